#include "shell/xmlviewer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

bool FormatXmlText(const QByteArray& data, QString& text) {
  // NOBLANKS drops the layout whitespace of the source, so the writer can indent.
  xmlDocPtr doc = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                                    XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
  text = QString::fromUtf8(reinterpret_cast<const char*>(out), size);
  xmlFree(out);
  xmlFreeDoc(doc);
  return true;
}
