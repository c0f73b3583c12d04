/*
 * Turns a document type into the opening XML of an EGAIS document and writes the mark lists that
 * go inside one. A constant table maps each type to the attributes of its root element; Standard,
 * Transfer and QueryFilter build the three shapes those attributes take. OpenUtmEnvelope looks the
 * type up through UtmEnvelopeAttributes, writes the owner and leaves the document node open. The
 * caller then writes its content through the same writer, where the mark list functions rely on
 * prefixes declared at the root.
 */
#include "utm/utm_envelope.h"

#include <QHash>
#include <initializer_list>
#include <utility>

#include "core/errors.h"
#include "core/myxmlwrite.h"
#include "utm/mark_kinds.h"

namespace {

// Both are built during static initialisation and copied into the table on its first use, so the
// table must not be asked for from another unit's static initialiser.
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXs = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Parallel lists: values[i] belongs to names[i], so both must grow together and in the order the
// attributes are written.
struct TEnvelope {
  QStringList names;
  QStringList values;
};

using TDecls = std::initializer_list<std::pair<const char*, const char*>>;

// Version, xmlns:xsi, xmlns:ns, then the type's own declarations.
TEnvelope Standard(TDecls decls, const char* version = "1.0") {
  TEnvelope e;
  e.names = {QStringLiteral("Version"), QStringLiteral("xmlns:xsi"), QStringLiteral("xmlns:ns")};
  e.values = {QString::fromLatin1(version), kXsi, EgaisNamespace(QStringLiteral("WB_DOC_SINGLE_01"))};
  // For example {"ce", "CommonV3"} adds the name xmlns:ce with the value kEgaisNamespaceBase +
  // "/CommonV3".
  for (const auto& [prefix, name] : decls) {
    e.names << QStringLiteral("xmlns:") + QString::fromLatin1(prefix);
    e.values << EgaisNamespace(QString::fromLatin1(name));
  }
  return e;
}

// Transfers between the registers declare the schema namespace instead of
// the instance one, after xmlns:ns.
TEnvelope Transfer(const char* prefix, const char* type) {
  TEnvelope e;
  // Six names here pair by position with the six values below; only the last pair depends on the
  // arguments, giving xmlns:tts for TransferToShop.
  e.names = {QStringLiteral("Version"), QStringLiteral("xmlns:ns"), QStringLiteral("xmlns:xs"),
             QStringLiteral("xmlns:c"), QStringLiteral("xmlns:pref"),
             QStringLiteral("xmlns:") + QString::fromLatin1(prefix)};
  e.values = {QStringLiteral("1.0"), EgaisNamespace(QStringLiteral("WB_DOC_SINGLE_01")), kXs,
              EgaisNamespace(QStringLiteral("Common")), EgaisNamespace(QStringLiteral("ProductRef_v2")),
              EgaisNamespace(QString::fromLatin1(type))};
  return e;
}

// The query of marks: no xmlns:xsi, and a default namespace so that its bc
// elements go without a prefix.
TEnvelope QueryFilter() {
  TEnvelope e;
  e.names = {QStringLiteral("Version"), QStringLiteral("xmlns:ns"), QStringLiteral("xmlns")};
  e.values = {QStringLiteral("1.0"), EgaisNamespace(QStringLiteral("WB_DOC_SINGLE_01")),
              EgaisNamespace(QStringLiteral("QueryFilter"))};
  return e;
}

// Keys are matched exactly, letter case included: "waybill_v4" finds nothing. A type added twice
// keeps only its last envelope.
QHash<QString, TEnvelope> BuildTable() {
  QHash<QString, TEnvelope> t;
  const auto add = [&t](std::initializer_list<const char*> types, const TEnvelope& e) {
    for (const char* type : types) t.insert(QString::fromLatin1(type), e);
  };
  add({"QueryAP", "QueryAP_v2", "QueryRests_v2", "QueryRestsShop_v2", "QueryForm2History", "QueryWriteOffCheque",
       "QueryHistoryRestShop", "QueryRestBCode", "QueryNATTN", "QueryResendDoc"},
      Standard({{"qp", "QueryParameters"}}));
  add({"QueryClients_v2"}, Standard({{"oref", "ClientRef"}, {"qp", "QueryParameters"}}));
  add({"QueryFormF1", "QueryFormF2"}, Standard({{"qf", "QueryFormF1F2"}}));
  // The prefix ce stands for CommonEnum here and in the shop acts, but for CommonV3 in the version
  // 3 and 4 waybills and their acts, so a declaration can't be copied between types by its prefix
  // alone.
  add({"QueryBarcode"}, Standard({{"bk", "QueryBarcode"}, {"ce", "CommonEnum"}}));
  add({"QueryFilter"}, QueryFilter());
  add({"WayBillAct"}, Standard({{"oref", "ClientRef"}, {"pref", "ProductRef"}, {"wa", "ActTTNSingle"}}));
  // Unlike WayBill_v2, this act keeps the ClientRef and ProductRef namespaces without a version
  // suffix.
  add({"WayBillAct_v2"}, Standard({{"oref", "ClientRef"}, {"pref", "ProductRef"}, {"wa", "ActTTNSingle_v2"}}));
  add({"WayBillAct_v3"}, Standard({{"wa", "ActTTNSingle_v3"}, {"ce", "CommonV3"}}));
  add({"WayBillAct_v4"}, Standard({{"wa", "ActTTNSingle_v4"}, {"ce", "CommonV3"}}));
  add({"WayBill_v2"}, Standard({{"oref", "ClientRef_v2"}, {"pref", "ProductRef_v2"}, {"wb", "TTNSingle_v2"}}));
  add({"WayBill_v3"}, Standard({{"oref", "ClientRef_v2"}, {"pref", "ProductRef_v2"}, {"wb", "TTNSingle_v3"},
                                {"ce", "CommonV3"}}));
  add({"WayBill_v4"}, Standard({{"oref", "ClientRef_v2"}, {"pref", "ProductRef_v2"}, {"wb", "TTNSingle_v4"},
                                {"ce", "CommonV3"}}));
  add({"TransferToShop"}, Transfer("tts", "TransferToShop"));
  add({"TransferFromShop"}, Transfer("tfs", "TransferFromShop"));
  // The two shop acts are the only types whose Version attribute is "2.0"; the rest send "1.0".
  add({"ActWriteOffShop_v2"}, Standard({{"pref", "ProductRef_v2"}, {"oref", "ClientRef_v2"},
                                        {"awr", "ActWriteOffShop_v2"}, {"ce", "CommonEnum"}},
                                       "2.0"));
  add({"ActChargeOnShop_v2"}, Standard({{"oref", "ClientRef_v2"}, {"pref", "ProductRef_v2"},
                                        {"ainp", "ActChargeOnShop_v2"}, {"ce", "CommonEnum"}},
                                       "2.0"));
  add({"ActWriteOff_v3"}, Standard({{"pref", "ProductRef_v2"}, {"awr", "ActWriteOff_v3"}, {"ce", "CommonV3"}}));
  add({"ActFixBarCode"}, Standard({{"pref", "ProductRef_v2"}, {"awr", "ActFixBarCode"}, {"ce", "CommonV3"}}));
  add({"ActUnFixBarCode"},
      Standard({{"pref", "ProductRef_v2"}, {"awr", "ActUnFixBarCode"}, {"ce", "CommonV3"}}));
  add({"RequestRepealWB"}, Standard({{"qp", "RequestRepealWB"}}));
  add({"RequestRepealAWO"}, Standard({{"qp", "RequestRepealAWO"}}));
  add({"InfoVersionTTN"}, Standard({{"qp", "InfoVersionTTN"}}));
  add({"ConfirmTicket"}, Standard({{"wt", "ConfirmTicket"}}));
  add({"ConfirmRepealWB"}, Standard({{"wt", "ConfirmRepealWB"}}));
  return t;
}

const QHash<QString, TEnvelope>& Table() {
  // Built once, on the first lookup, and only read afterwards.
  static const QHash<QString, TEnvelope> table = BuildTable();
  return table;
}

}  // namespace

QString EgaisNamespace(const QString& name) {
  return QString::fromLatin1(kEgaisNamespaceBase) + QLatin1Char('/') + name;
}

bool UtmEnvelopeAttributes(const QString& docType, QStringList& names, QStringList& values) {
  const auto it = Table().constFind(docType);
  // An unknown type leaves the caller's lists as they were; a known one replaces their contents
  // instead of appending.
  if (it == Table().cend()) return false;
  names = it->names;
  values = it->values;
  return true;
}

void OpenUtmEnvelope(TXMLWrite& xml, const QString& docType, const QString& fsrarId) {
  QStringList names, values;
  // The lookup comes before any output, so the exception leaves the writer untouched.
  if (!UtmEnvelopeAttributes(docType, names, values))
    throw Exception(QStringLiteral("Неизвестный тип документа ЕГАИС: ") + docType);
  xml.OpenNodeWithAttrs(QStringLiteral("ns:Documents"), names, values);
  xml.OpenNode(QStringLiteral("ns:Owner"));
  xml.WriteNode(QStringLiteral("ns:FSRAR_ID"), fsrarId);
  xml.Close(QStringLiteral("ns:Owner"));
  // Left open on purpose: the owner is already closed, so what the caller writes next lands inside
  // this node.
  xml.OpenNode(QStringLiteral("ns:Document"));
}

namespace {

// Opens the list only at the first mark that isn't blank. Marks {"", " ", "A"} give one list with
// the single element A, while {"", " "} write nothing. markName is called only for marks that are
// written.
template <typename F>
void WriteMarks(TXMLWrite& xml, const QString& listName, const QStringList& marks, F&& markName) {
  bool open = false;
  for (const QString& mark : marks) {
    // Trimming serves the test alone; a mark with surrounding spaces is written with them.
    if (mark.trimmed().isEmpty()) continue;
    if (!open) xml.OpenNode(listName);
    open = true;
    xml.WriteNode(markName(mark), mark);
  }
  if (open) xml.Close(listName);
}

}  // namespace

void WriteMarkList(TXMLWrite& xml, const QString& listName, const QString& markName, const QStringList& marks) {
  WriteMarks(xml, listName, marks, [&](const QString&) { return markName; });
}

// Chooses the element name mark by mark, so ce:amc and ce:ms elements can alternate in one list,
// in the order of marks. The document's type must declare the ce prefix in BuildTable, as
// ActWriteOff_v3 does.
void WriteExciseMarkList(TXMLWrite& xml, const QString& listName, const QStringList& marks) {
  WriteMarks(xml, listName, marks, [](const QString& mark) {
    return IsExciseMark(mark) ? QStringLiteral("ce:amc") : QStringLiteral("ce:ms");
  });
}
