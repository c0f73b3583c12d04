#include "decl/xsd_check.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "core/errors.h"
#include "core/imported_file.h"
#include "core/nodes.h"

namespace {

const QString kNoErrors = QStringLiteral("Ошибок не обнаружено!");

QString ErrorText(int line, int column, const QString& reason) {
  // The reason is appended as it is: a percent sign in it stays a percent sign.
  return QStringLiteral("Ошибка в строке %1 колонке %2\r\n").arg(line).arg(column) + reason;
}

// Schema includes and imports are followed on this machine only, and read
// as any imported file is: a FIFO or a device named by a schema is refused
// like one the user chose. The first refusal is kept for the message.
xmlExternalEntityLoader g_defaultLoader = nullptr;
QString g_includeRefusal;

xmlParserInputPtr LocalOnlyLoader(const char* url, const char*, xmlParserCtxtPtr ctxt) {
  const QString u = QString::fromUtf8(url ? url : "");
  const qsizetype scheme = u.indexOf(QStringLiteral("://"));
  if (scheme > 1 && !u.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) return nullptr;
  const QString path = scheme > 1 ? QUrl(u).toLocalFile() : u;
  QByteArray bytes;
  QString refusal;
  if (path.isEmpty() || !ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal)) {
    if (g_includeRefusal.isEmpty()) g_includeRefusal = refusal;
    return nullptr;
  }
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateMem(bytes.constData(), int(bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buffer) return nullptr;
  xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
  if (!input) {
    xmlFreeParserInputBuffer(buffer);
    return nullptr;
  }
  // Its own includes are found beside it.
  input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  return input;
}

class TLoaderGuard {
 public:
  TLoaderGuard() {
    g_defaultLoader = xmlGetExternalEntityLoader();
    g_includeRefusal.clear();
    xmlSetExternalEntityLoader(&LocalOnlyLoader);
  }
  ~TLoaderGuard() { xmlSetExternalEntityLoader(g_defaultLoader); }
  TLoaderGuard(const TLoaderGuard&) = delete;
  TLoaderGuard& operator=(const TLoaderGuard&) = delete;
};

// Keeps the first error the validator reports.
struct TFirstError {
  bool set = false;
  int line = 0, column = 0;
  QString reason;
};

void KeepFirst(void* data, xmlErrorPtr error) {
  auto* first = static_cast<TFirstError*>(data);
  if (first->set || !error) return;
  first->set = true;
  first->line = error->line;
  first->column = error->int2 > 0 ? error->int2 : 0;
  first->reason = QString::fromUtf8(error->message ? error->message : "").trimmed();
}

void IgnoreError(void*, xmlErrorPtr) {}

// The file through the capped reader; refusal says why it was not read,
// when the reader said.
QByteArray ReadAll(const QString& path, bool* ok, QString& refusal) {
  QByteArray bytes;
  refusal.clear();
  *ok = !path.isEmpty() && ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal);
  return bytes;
}

}  // namespace

QString CheckXmlAgainstXsd(const QString& xmlPath, const QString& xsdPath) {
  const QString badSchema = QStringLiteral("Не удалось прочитать схему %1").arg(xsdPath);
  bool ok = false;
  QString refusal;
  const QByteArray xsdBytes = ReadAll(xsdPath, &ok, refusal);
  if (!refusal.isEmpty()) throw Exception(badSchema + QStringLiteral(":\r\n") + refusal);
  if (!ok || xsdBytes.trimmed().isEmpty()) throw Exception(badSchema);
  TXmlDoc xsdDoc;
  try {
    xsdDoc = ReadXmlDocument(xsdBytes);
  } catch (const Exception& e) {
    throw Exception(badSchema + QStringLiteral(":\r\n") + e.Message());
  }
  // Relative includes are found beside the schema file.
  const QByteArray base = QFile::encodeName(QFileInfo(xsdPath).absoluteFilePath());
  xmlNodeSetBase(reinterpret_cast<xmlNodePtr>(xsdDoc.get()), reinterpret_cast<const xmlChar*>(base.constData()));

  TLoaderGuard localOnly;
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(xsdDoc.get());
  if (!pctxt) throw Exception(badSchema);
  TFirstError schemaError;
  xmlSchemaSetParserStructuredErrors(pctxt, &KeepFirst, &schemaError);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (!schema) {
    QString msg = badSchema;
    if (!g_includeRefusal.isEmpty()) msg += QStringLiteral(":\r\n") + g_includeRefusal;
    else if (!schemaError.reason.isEmpty()) msg += QStringLiteral(":\r\n") + schemaError.reason;
    throw Exception(msg);
  }

  QString result;
  const QByteArray xmlBytes = ReadAll(xmlPath, &ok, refusal);
  TXmlDoc doc;
  if (!refusal.isEmpty()) {
    result = ErrorText(0, 0, refusal);
  } else if (!ok) {
    result = ErrorText(0, 0, QStringLiteral("Не удалось открыть файл %1").arg(xmlPath));
  } else {
    try {
      doc = ReadXmlDocument(xmlBytes);
    } catch (const Exception& e) {
      // The reader puts the line at the end of its message.
      static const QRegularExpression kLine(QStringLiteral("\\s*\\(строка (\\d+)\\)$"));
      QString reason = e.Message();
      int line = 0;
      const QRegularExpressionMatch m = kLine.match(reason);
      if (m.hasMatch()) {
        line = m.captured(1).toInt();
        reason.truncate(m.capturedStart());
      }
      result = ErrorText(line, 0, reason);
    }
  }
  if (doc) {
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
    TFirstError first;
    if (vctxt) {
      xmlSchemaSetValidStructuredErrors(vctxt, &KeepFirst, &first);
      const int rc = xmlSchemaValidateDoc(vctxt, doc.get());
      xmlSchemaSetValidStructuredErrors(vctxt, &IgnoreError, nullptr);
      xmlSchemaFreeValidCtxt(vctxt);
      if (rc == 0)
        result = kNoErrors;
      else
        result = ErrorText(first.line, first.column,
                           first.set ? first.reason : QStringLiteral("Файл не соответствует схеме"));
    } else {
      result = ErrorText(0, 0, QStringLiteral("Не удалось проверить файл"));
    }
  }
  xmlSchemaFree(schema);
  return result;
}
