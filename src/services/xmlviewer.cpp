#include "services/xmlviewer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/nodes.h"

namespace {

// Drops the whitespace that only laid out the source between elements, so
// the writer can indent; text inside an element without child elements stays.
void DropLayoutBlanks(xmlNode* parent) {
  bool hasElement = false;
  for (xmlNode* n = parent->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) hasElement = true;
  for (xmlNode* n = parent->children; n;) {
    xmlNode* next = n->next;
    if (n->type == XML_ELEMENT_NODE) {
      DropLayoutBlanks(n);
    } else if (hasElement && n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    n = next;
  }
}

}  // namespace

bool FormatXmlText(const QByteArray& data, QString& text) {
  // The program's own reader: the same encodings (windows-1251 by our own
  // table) and the same protections as every other document.
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(data);
  } catch (const Exception&) {
    return false;
  }
  DropLayoutBlanks(xmlDocGetRootElement(doc.get()));
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &out, &size, "UTF-8", 1);
  text = QString::fromUtf8(reinterpret_cast<const char*>(out), size);
  xmlFree(out);
  return true;
}
