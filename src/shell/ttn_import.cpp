#include "shell/ttn_import.h"

#include <QDir>
#include <QFileInfo>
#include <libxml/tree.h>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

QStringList ListWayBillFiles(const QString& folder) {
  QStringList out;
  const QDir dir(folder);
  for (const QFileInfo& info :
       dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
    out << info.filePath();
  return out;
}

namespace {

// One way of reading a waybill file: its schema, where the consignee's FSRAR
// id stands, the handler and the document name it gets.
struct TWayBillVersion {
  const char* nodeClass;
  const char* consignee;  // empty for format 1, which has its own layout
  bool (TUTM::*handler)(TNode&, const QByteArray&, const QString&);
  const char* suffix;
};

// Format 3 first, then 2, then 1; format 4 (handled like 3) is tried after 3
// so that the errors reported for a file matching none are those of format 1.
const TWayBillVersion kVersions[] = {
    {"TN_TTN_V3", "Document/WayBill_v3/Header", &TUTM::ProcessWayBillV3, "_v3"},
    {"TN_TTN_V4", "Document/WayBill_v4/Header", &TUTM::ProcessWayBillV3, "_v4"},
    {"TN_TTN_V2", "Document/WayBill_v2/Header", &TUTM::ProcessWayBillV2, "_v2"},
    {"TN_TTN", "", &TUTM::ProcessWayBill, ""},
};

QString ConsigneeId(const TNode& tree, const TWayBillVersion& v) {
  if (!*v.consignee) {
    const TNode* header = tree.FindNode(QStringLiteral("ns:Document/ns:WayBill/wb:Header"));
    const TNode* consignee = header ? header->FindNode(QStringLiteral("wb:Consignee")) : nullptr;
    return consignee ? consignee->GetValue(QStringLiteral("oref:ClientRegId")) : QString();
  }
  const TNode* header = tree.FindNode(QString::fromLatin1(v.consignee));
  if (!header) return QString();
  const TNode* party = header->FindNode(QStringLiteral("Consignee/FL"));
  if (!party) party = header->FindNode(QStringLiteral("Consignee/UL"));
  return party ? party->GetValue(QStringLiteral("ClientRegId")) : QString();
}

// The organisation, then the subdivision, whose FSRAR id is fsrarId.
bool FindOwner(const QString& fsrarId, QString& orgId, QString& podrId) {
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT id AS org, '' AS podr FROM org WHERE fsrar_id=%s "
                     "UNION ALL SELECT org, id FROM podr WHERE fsrar_id=%s"),
      {fsrarId, fsrarId});
  if (q->IsEmpty()) return false;
  orgId = q->FieldByName(QStringLiteral("ORG")).AsString();
  podrId = q->FieldByName(QStringLiteral("PODR")).AsString();
  return true;
}

// Puts the client's organisation and subdivision back however the import ends.
class TUtmOwnerGuard {
 public:
  explicit TUtmOwnerGuard(TUTM& utm) : utm_(utm), org_(utm.Org), podrId_(utm.PodrId) {}
  ~TUtmOwnerGuard() {
    utm_.Org = org_;
    utm_.PodrId = podrId_;
  }
  TUtmOwnerGuard(const TUtmOwnerGuard&) = delete;
  TUtmOwnerGuard& operator=(const TUtmOwnerGuard&) = delete;

 private:
  TUTM& utm_;
  TOrg org_;
  QString podrId_;
};

bool ImportOne(TUTM& utm, const QString& file) {
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(file, kImportXmlMaxBytes, bytes, refusal)) {
    AddMessage(refusal.isEmpty() ? file + QStringLiteral(": не удалось открыть файл. Файл не загружен") : refusal);
    return false;
  }
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(bytes);
  } catch (const EXMLReadError&) {
    AddMessage(file + QStringLiteral(": некорректный xml. Файл не загружен"));
    return false;
  }
  std::unique_ptr<TNode> tree;
  const TWayBillVersion* version = nullptr;
  for (const TWayBillVersion& v : kVersions) {
    tree = TNode::CreateFromElement(TNodeClass(QString::fromLatin1(v.nodeClass)), xmlDocGetRootElement(doc.get()), false);
    if (tree && tree->TreeValid()) {
      version = &v;
      break;
    }
  }
  if (!version) {
    AddMessage(file + QStringLiteral(": формат файла не соответствует схеме ТТН. Файл не загружен"));
    AddMessage(tree ? tree->GetErrors().trimmed() : QString());
    return false;
  }
  const QString fsrarId = ConsigneeId(*tree, *version);
  QString orgId, podrId;
  if (fsrarId.isEmpty() || !FindOwner(fsrarId, orgId, podrId)) {
    AddMessage(file + QStringLiteral(": не найдена организация или подразделение с FSRAR_ID: %1. Перед загрузкой ТТН "
                                     "занесите эту организацию или подразделение в программу")
                          .arg(fsrarId));
    return false;
  }
  TOrg org;
  dm->GetOrg(orgId, org);
  utm.Org = org;
  utm.PodrId = podrId;
  // A format-1 name must not look like a later format to GetDocVersion.
  QString name = *version->suffix ? file + QString::fromLatin1(version->suffix) : QString(file).remove(QStringLiteral("v2"));
  // The handler stores the file in a unit of work of its own and reports
  // its own failures in the log.
  return (utm.*version->handler)(*tree, bytes, name);
}

}  // namespace

int ImportWayBillFiles(TUTM& utm, const QStringList& files) {
  TUtmOwnerGuard owner(utm);
  int loaded = 0;
  for (const QString& file : files)
    if (ImportOne(utm, file)) ++loaded;
  return loaded;
}
