/*
 * Reads UPD documents from XML files and records them in table upd. A file passes through a fixed
 * chain: it is read within a size limit, parsed, checked against the TN_UPD node class, matched by
 * its buyer to an organisation or subdivision in the database, and only then stored with its
 * seller, number and date. A step that fails ends the work on that file alone, so a folder import
 * goes on with the next one. The row keeps the whole file zipped beside the fields taken from it.
 */
#include "cashdesk/upd_xml.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <libxml/tree.h>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "utm/utm_docs.h"

// Reads "DD.MM.YYYY" by position and gives 0 for what is not a date: "05.03.2024" yields day 5,
// month 3, year 2024, while "31.02.2024" has the right form but fails isValid. Text after the
// tenth character is ignored.
qint64 ParseUpdDate(const QString& text) {
  // The length test must come first, as the positions read after it exist only in a text that is
  // long enough.
  if (text.size() < 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.')) return 0;
  bool okDay = false, okMonth = false, okYear = false;
  const int day = text.mid(0, 2).toInt(&okDay);
  const int month = text.mid(3, 2).toInt(&okMonth);
  const int year = text.mid(6, 4).toInt(&okYear);
  const QDate date(year, month, day);
  if (!okDay || !okMonth || !okYear || !date.isValid()) return 0;
  return DateToUnix(date);
}

// Describes a participant by the first kind of node present: a Russian legal entity, a sole
// proprietor, then the two foreign kinds, which have only a name here. A missing node, or one of
// no known kind, gives an empty text.
QString TUPD::ParticipantText(const TNode* idSv) {
  if (!idSv) return QString();
  if (const TNode* ul = idSv->FindNode(QStringLiteral("СвЮЛУч")))
    return Format(QStringLiteral("%s ИНН %s КПП %s"),
                  {ul->GetValue(QStringLiteral("НаимОрг")), ul->GetValue(QStringLiteral("ИННЮЛ")),
                   ul->GetValue(QStringLiteral("КПП"))});
  if (const TNode* ip = idSv->FindNode(QStringLiteral("СвИП"))) {
    const TNode* fio = ip->FindNode(QStringLiteral("ФИО"));
    // The name node may be missing; its parts are then empty and the INN is still shown.
    const auto part = [fio](const char* name) { return fio ? fio->GetValue(QString::fromUtf8(name)) : QString(); };
    return Format(QStringLiteral("%s %s %s ИНН %s"),
                  {part("Имя"), part("Отчество"), part("Фамилия"), ip->GetValue(QStringLiteral("ИННФЛ"))});
  }
  for (const char* foreign : {"СвЮлНеУч", "СвИнНеУч"})
    if (const TNode* nu = idSv->FindNode(QString::fromUtf8(foreign))) return nu->GetValue(QStringLiteral("НаимОрг"));
  return QString();
}

QStringList TUPD::FolderFiles(const QString& folder) {
  QStringList out;
  // Special files stay in the list so that the reader refuses them by name.
  const QDir dir(folder);
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden | QDir::System,
                                                 QDir::Name))
    if (!info.isDir()) out << info.filePath();
  return out;
}

// Counts the files for which ImportFile gives True; a refused one is passed over and the loop goes
// on, in the name order of FolderFiles.
int TUPD::ImportFolder(const QString& folder) {
  int loaded = 0;
  for (const QString& file : FolderFiles(folder))
    if (ImportFile(file)) ++loaded;
  return loaded;
}

namespace {

// The buyer's organisation and subdivision (empty: the organisation itself);
// False, with the log line written, when the file names none of ours.
bool FindBuyer(const QString& path, const TNode& tree, QString& orgId, QString& podrId) {
  const TNode* idSv = tree.FindNode(QStringLiteral("Документ/СвСчФакт/СвПокуп/ИдСв"));
  QString inn, kpp;
  if (const TNode* ul = idSv ? idSv->FindNode(QStringLiteral("СвЮЛУч")) : nullptr) {
    inn = ul->GetValue(QStringLiteral("ИННЮЛ"));
    kpp = ul->GetValue(QStringLiteral("КПП"));
  } else if (const TNode* ip = idSv ? idSv->FindNode(QStringLiteral("СвИП")) : nullptr) {
    // No KPP is read for a sole proprietor, so kpp stays empty and the document goes to the
    // organisation itself.
    inn = ip->GetValue(QStringLiteral("ИННФЛ"));
  } else {
    AddMessage(path + QStringLiteral(": в файле нет данных об организации. Файл не загружен"));
    return false;
  }
  orgId = dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM org WHERE inn=%s"), {inn}, QString());
  if (orgId.isEmpty()) {
    AddMessageFmt(path + QStringLiteral(": не найдена организация с ИНН: %s. Перед загрузкой УПД занесите эту "
                                        "организацию в программу"),
                  inn);
    return false;
  }
  // Cleared before the first successful return, so a value the caller had there cannot pass for a
  // subdivision.
  podrId.clear();
  if (kpp.isEmpty()) return true;
  // The organisation's own KPP first (-1: no subdivision), then its subdivisions'.
  const QString found = dm->GetFirstValueFmt(
      QStringLiteral("SELECT -1 FROM org WHERE id=%s AND kpp=%s UNION ALL SELECT id FROM podr WHERE org=%s AND kpp=%s"),
      {orgId, kpp, orgId, kpp}, QString());
  if (found.isEmpty()) {
    AddMessageFmt(path + QStringLiteral(": не найдено подразделение организации %s с КПП: %s. Перед загрузкой УПД "
                                        "занесите эту организацию в программу"),
                  inn, kpp);
    return false;
  }
  // "-1" means that the KPP is the organisation's own, and podrId stays empty; another result, say
  // "7", is the id of the subdivision.
  if (found != QLatin1String("-1")) podrId = found;
  return true;
}

}  // namespace

// Each check here writes its own log line before it gives False. The buyer is looked up after the
// check against the schema, so FindBuyer works on a valid tree.
bool TUPD::ImportFile(const QString& path) {
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal)) {
    // The reader may give its own reason, which is logged as it stands; the general message is for
    // when it gives none.
    AddMessage(refusal.isEmpty() ? path + QStringLiteral(": не удалось открыть файл. Файл не загружен") : refusal);
    return false;
  }
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(bytes);
  } catch (const EXMLReadError&) {
    AddMessage(path + QStringLiteral(": некорректный xml. Файл не загружен"));
    return false;
  }
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromElement(TNodeClass("TN_UPD"), xmlDocGetRootElement(doc.get()), false);
  if (!tree || !tree->TreeValid()) {
    AddMessage(path + QStringLiteral(": формат файла не соответствует схеме. Файл не загружен!"));
    AddMessage(tree ? tree->GetErrors().trimmed() : QString());
    return false;
  }
  QString orgId, podrId;
  if (!FindBuyer(path, *tree, orgId, podrId)) return false;
  // The bytes go along with the tree so that the stored copy is the file as it was read, not one
  // written anew from the tree.
  return Store(*tree, bytes, orgId, podrId);
}

bool TUPD::Store(const TNode& tree, const QByteArray& bytes, const QString& orgId, const QString& podrId) {
  const QString idFile = tree.GetValue(QStringLiteral("ИдФайл"));
  const TNode* sf = tree.FindNode(QStringLiteral("Документ/СвСчФакт"));
  if (!sf) return false;
  QString sellerInn, sellerName;
  // Takes the seller's identifier and name from whichever kind of node is there. Without a seller
  // node both stay empty.
  const TNode* seller = sf->FindNode(QStringLiteral("СвПрод/ИдСв"));
  if (const TNode* ul = seller ? seller->FindNode(QStringLiteral("СвЮЛУч")) : nullptr) {
    sellerInn = ul->GetValue(QStringLiteral("ИННЮЛ"));
    sellerName = ul->GetValue(QStringLiteral("НаимОрг"));
  } else if (const TNode* ip = seller ? seller->FindNode(QStringLiteral("СвИП")) : nullptr) {
    sellerInn = ip->GetValue(QStringLiteral("ИННФЛ"));
    const TNode* fio = ip->FindNode(QStringLiteral("ФИО"));
    if (fio) sellerName = fio->GetValue(QStringLiteral("Имя")) + QLatin1Char(' ') + fio->GetValue(QStringLiteral("Фамилия"));
  } else if (seller) {
    // No INN is read for a foreign seller, so the name also serves as the identifier in sender_id.
    for (const char* foreign : {"СвЮлНеУч", "СвИнНеУч"})
      if (const TNode* nu = seller->FindNode(QString::fromUtf8(foreign)))
        sellerInn = sellerName = nu->GetValue(QStringLiteral("НаимОрг"));
  }
  const QString num = sf->GetValue(QStringLiteral("НомерСчФ"));
  const qint64 date = ParseUpdDate(sf->GetValue(QStringLiteral("ДатаСчФ")));
  // The test and the insert in one unit of work: a failure leaves nothing.
  return RecordUtmDoc(QStringLiteral("Не удалось сохранить УПД в базе данных: "), [&] {
    const QString found = dm->GetFirstValueFmt(
        QStringLiteral("SELECT id FROM upd WHERE org=%s AND podr=%s AND sender_id=%s AND num=%s AND date=%d"),
        {orgId, NullIfEmpty(podrId), sellerInn, num, date}, QString());
    // Leaving here ends the unit of work without an insert, and the row found stays as it is.
    if (!found.isEmpty()) return;
    // The arguments follow the order of the columns, the last two of which are constants. The file
    // is packed as a ZIP with one entry, the form UnzipFieldToStream unpacks.
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO upd (data, org, podr, idfile, sender_id, sender, num, date, saved, new) "
                                  "VALUES (%s, %s, %s, %s, %s, %s, %s, %d, 0, 1)"),
                   {SqlArg::Blob(ZipOneEntry(QStringLiteral("data.xml"), bytes)), NullIfEmptyLower(orgId),
                    NullIfEmptyLower(podrId), idFile, sellerInn, sellerName, num, date},
                   false);
  });
}

// The index serves the search in Store, which compares these four columns for equality; podr is
// compared on the rows it finds. IF NOT EXISTS lets the call be repeated on a database that has
// the index.
void CreateUpdIndexes(Tdm& db) {
  db.ExecDirect(db.FormatSQL(
      QStringLiteral("CREATE INDEX IF NOT EXISTS upd_sender ON upd(org, sender_id, num, date)"), {}));
}
