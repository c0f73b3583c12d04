/*
 * Loads a supplier's deliveries from an XML file into the section-2 table of a declaration, and
 * clears them again on request. The file is parsed into a node tree checked against a registered
 * schema, then walked by product kind, producer and delivery. Lines that pass every test are
 * collected in memory and written afterwards in one unit of work, while refused ones are reported
 * through the caller's AddInfo. Both operations pick the table by form and mark the declaration
 * for recalculation.
 */
#include "decl/import_da.h"

#include <libxml/tree.h>

#include <QDate>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"

namespace {

// The section-2 table of the form; empty for any other.
QString Section2Table(const QString& tip) {
  // The result goes into SQL as a table name, so it is always one of these literals and never the
  // text of tip. An empty result makes ImportSupplies refuse and ClearSupplies skip its delete.
  if (tip == QLatin1String("11")) return QStringLiteral("DECL_11_2");
  if (tip == QLatin1String("12")) return QStringLiteral("DECL_12_2");
  if (tip == QLatin1String("7")) return QStringLiteral("DECL_7_2");
  if (tip == QLatin1String("8")) return QStringLiteral("DECL_8_2");
  return QString();
}

// The last return takes every form but 11, 12 and 7, so it relies on ImportSupplies having turned
// away unknown forms through Section2Table first.
bool KindBelongs(const QString& tip, const QString& code) {
  if (tip == QLatin1String("11")) return IsForm11KindCode(code);
  if (tip == QLatin1String("12")) return IsForm12KindCode(code, false);
  if (tip == QLatin1String("7")) return IsAlcoKindCode(code);
  return IsForm12OnlyKindCode(code);
}

// The producer's id: the first with the file's INN and KPP (or no KPP); a
// new one when the requisites are sound; else what the user makes of it.
QString FindProducer(const TSuppliesImport& import, const QString& inn, const QString& kpp, const QString& name) {
  // An empty KPP matches both NULL and an empty string in the table. Ordering by id makes repeated
  // imports settle on the same card when several share the requisites.
  const QString found =
      kpp.isEmpty()
          ? dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM proizv WHERE inn=%s AND (kpp IS NULL OR kpp='') "
                                                "ORDER BY id LIMIT 1"),
                                 {inn}, QString())
          : dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM proizv WHERE inn=%s AND kpp=%s ORDER BY id LIMIT 1"),
                                 {inn, kpp}, QString());
  if (!found.isEmpty()) return found;
  // A producer without a KPP never gets a card here, even with a valid INN, and goes on to the
  // user instead. The card added here is found by the query above when the same requisites come up
  // again in the file.
  if (IsValidINN(inn) && kpp.size() == 9) {
    QString id;
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO proizv(name, full_name, inn, kpp, inostr) VALUES(%s, %s, %s, %s, 0)"),
                   {name, name, inn, kpp}, true, &id);
    return id;
  }
  // An empty id makes the caller skip all deliveries of this producer.
  if (!import.FixProducer) return QString();
  TKontr k;
  k.ID = QStringLiteral("импорт");
  k.NAME = name;
  k.FULL_NAME = name;
  k.INN = inn;
  k.KPP = kpp;
  return import.FixProducer(k);
}

// One accepted delivery waiting to be written. The producer's id stays text until the insert
// converts it, while date and volume are already in their stored integer form.
struct TRow {
  QString code, proizv, ttn, gtd;
  qint64 date = 0, volume = 0;
};

}  // namespace

void RegisterSuppliesNodes() {
  using namespace nodeschema;
  // Only KPP is optional, which is why FindProducer has to cope with an empty one. The schema must
  // be registered before ImportSupplies builds its tree from TN_FDA.
  RegisterNodeSchema("nodes_fda", {
      {"TN_FDA", {Attr("ДатаДок"), Attr("ВерсФорм"), Attr("НаимПрог"), Child("Документ", "TN_DocDA")}},
      {"TN_DocDA", {Child("Оборот", "TN_ObDA")}},
      {"TN_ObDA", {Attr("ПN"), Attr("П000000000003"), Child("СведПроизвИмпорт", "TN_SvedDA")}},
      {"TN_SvedDA", {Attr("INN"), Attr("NameOrg"), AttrOpt("KPP"), Child("Продукция", "TN_ProdDA")}},
      {"TN_ProdDA",
       {Attr("П200000000013"), Attr("П200000000014"), Attr("П200000000015"), Attr("П200000000016")}},
  });
}

bool ImportSupplies(const TSuppliesImport& import, const QString& path) {
  RegisterSuppliesNodes();
  // The callback may be unset; refused lines are then skipped without a report.
  auto info = [&](const QString& text) {
    if (import.AddInfo) import.AddInfo(text);
  };
  std::unique_ptr<TNode> root;
  {
    // The raw bytes and the parsed document live only in this block; the rest of the import works
    // on the node tree, which outlives them.
    QByteArray bytes;
    QString refusal;
    if (!ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal)) {
      ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось прочитать файл!") : refusal);
      return false;
    }
    TXmlDoc doc;
    try {
      doc = ReadXmlDocument(bytes);
    } catch (const Exception& e) {
      ShowMsg(QStringLiteral("Не удалось прочитать файл!\n") + e.Message());
      return false;
    }
    root = TNode::CreateFromElement(TNodeClass("TN_FDA"), xmlDocGetRootElement(doc.get()), false);
  }
  if (!root->TreeValid()) {
    ShowMsg(QStringLiteral("Неверный формат файла. Загрузка невозможна!"));
    ShowMsg(root->GetErrors());
    return false;
  }
  TNode* document = root->FindNode(QStringLiteral("Документ"));
  if (!document || !document->HasNode(QStringLiteral("Оборот"))) {
    ShowMsg(QStringLiteral("В файле нет данных!"));
    return false;
  }
  const QString table = Section2Table(import.Tip);
  if (table.isEmpty()) {
    ShowMsg(QStringLiteral("Неверный тип декларации! Загрузка невозможна!"));
    return false;
  }
  const SqlArg podr = NullIfEmpty(import.PodrId);
  // The answer is only remembered here; the delete waits until the whole file has been walked.
  // After a "no" the imported rows are added to those already there.
  bool replace = false;
  if (dm->GetFirstValueFmt(QStringLiteral("SELECT COUNT(*) AS C FROM %s WHERE DECL=%s AND PODR=%s AND POSTAV=%s"),
                           {SqlArg::Trusted(table), import.DeclId, podr, import.PostavId}, QStringLiteral("0"))
          .toInt() > 0)
    replace = AskYesNo(QStringLiteral("Удалить ранее занесенные накладные поставщика по этому подразделению?"));

  // Producers are written as they are met (the card saves its own); the rows wait.
  QList<TRow> rows;
  for (TNodeIterator ob = document->GetIterator(QStringLiteral("Оборот")); ob.Next();) {
    const QString code = ob.GetValue(QStringLiteral("П000000000003"));
    // Kinds of another form are passed over without a message, unlike the refusals further down.
    if (!KindBelongs(import.Tip, code)) continue;
    for (TNodeIterator sved = ob.GetIterator(QStringLiteral("СведПроизвИмпорт")); sved.Next();) {
      const QString inn = sved.GetValue(QStringLiteral("INN")), kpp = sved.GetValue(QStringLiteral("KPP"));
      const QString name = sved.GetValue(QStringLiteral("NameOrg"));
      // Resolved once per producer element, before its deliveries are looked at, so a new card can
      // appear even if every delivery under it is then refused.
      const QString proizv = FindProducer(import, inn, kpp, name);
      if (proizv.isEmpty()) {
        // The many-argument arg() fills all places in one pass, so a percent sign in a name from
        // the file is not taken for a place marker.
        info(QStringLiteral("Данные по производителю %1 ИНН %2 КПП %3 не импортированы!").arg(name, inn, kpp));
        continue;
      }
      for (TNodeIterator prod = sved.GetIterator(QStringLiteral("Продукция")); prod.Next();) {
        const QString dateText = prod.GetValue(QStringLiteral("П200000000013"));
        const QString number = prod.GetValue(QStringLiteral("П200000000014"));
        const QString volumeText = prod.GetValue(QStringLiteral("П200000000016"));
        qint64 volume = 0;
        // Unreadable text becomes 0, so the single test below refuses it together with a real zero
        // and quotes the text as the file had it.
        try {
          volume = DecimalTextToFixed5(volumeText);
        } catch (const Exception&) {
          volume = 0;
        }
        if (volume == 0) {
          info(QStringLiteral("Неверный объем %1. Накладная № %2 от %3. Код продукции %4, производитель %5")
                   .arg(volumeText, number, dateText, code, name));
          continue;
        }
        // The file's dates are DD.MM.YYYY whatever the desktop's short date is.
        const QDate date = QDate::fromString(dateText.trimmed(), QStringLiteral("dd.MM.yyyy"));
        // Catches impossible days as well as other layouts: both "30.02.2024" and "2024-02-01" end
        // up here.
        if (!date.isValid()) {
          info(QStringLiteral("%1. Неверный формат даты накладной № %2. Код продукции %3, производитель %4")
                   .arg(dateText, number, code, name));
          continue;
        }
        if (!IsDateInPeriod(import.Period, date)) {
          info(QStringLiteral("%1. Дата накладной № %2 не попадает в период декларации. Код продукции %3, "
                              "производитель %4")
                   .arg(dateText, number, code, name));
          continue;
        }
        rows.append({code, proizv, number, prod.GetValue(QStringLiteral("П200000000015")), DateToUnix(date), volume});
      }
    }
  }

  // Opened only after all questions to the user are over, so it spans just the delete, the inserts
  // and the recalculation mark, which are committed together.
  TUnitOfWork unit;
  if (replace)
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM %s WHERE DECL=%s AND POSTAV=%s AND PODR=%s"),
                   {SqlArg::Trusted(table), import.DeclId, import.PostavId, podr}, false);
  // The forms differ in their last columns: 11 also stores the licence, 12 has nothing extra, and
  // 7 and 8 have a vozvrat flag, written as 0 for every imported row.
  for (const TRow& r : rows) {
    if (import.Tip == QLatin1String("11"))
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL_11_2(decl, podr, code, proizv, postav, date_zak, ttn, gtd, "
                                    "volume, lic) VALUES(%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)"),
                     {import.DeclId.toLongLong(), NullIfEmptyLower(import.PodrId), r.code, r.proizv.toLongLong(),
                      import.PostavId.toLongLong(), r.date, r.ttn, r.gtd, r.volume, NullIfEmptyLower(import.LicId)},
                     false);
    else if (import.Tip == QLatin1String("12"))
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL_12_2(decl, podr, code, proizv, postav, date_zak, ttn, gtd, "
                                    "volume) VALUES(%s, %s, %s, %s, %s, %s, %s, %s, %s)"),
                     {import.DeclId.toLongLong(), NullIfEmptyLower(import.PodrId), r.code, r.proizv.toLongLong(),
                      import.PostavId.toLongLong(), r.date, r.ttn, r.gtd, r.volume},
                     false);
    else
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO %s(decl, podr, code, proizv, postav, date_zak, ttn, gtd, volume, "
                                    "vozvrat) VALUES(%s, %s, %s, %s, %s, %s, %s, %s, %s, 0)"),
                     {SqlArg::Trusted(table), import.DeclId.toLongLong(), NullIfEmptyLower(import.PodrId), r.code,
                      r.proizv.toLongLong(), import.PostavId.toLongLong(), r.date, r.ttn, r.gtd, r.volume},
                     false);
  }
  // Set even when no line was accepted, since the delete above may have changed the section by
  // itself.
  dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {import.DeclId}, false);
  unit.Commit();
  ShowMsg(QStringLiteral("Данные импортированы!"));
  return true;
}

// Deletes without asking, so any confirmation is up to the caller. For an unknown form no rows are
// touched, but the declaration is still marked and the message still shown.
void ClearSupplies(const QString& declId, const QString& tip, const QString& podrId, const QString& postavId) {
  TUnitOfWork unit;
  const QString table = Section2Table(tip);
  if (!table.isEmpty())
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM %s WHERE DECL=%s AND POSTAV=%s AND PODR=%s"),
                   {SqlArg::Trusted(table), declId, postavId, NullIfEmpty(podrId)}, false);
  dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {declId}, false);
  unit.Commit();
  ShowMsg(QStringLiteral("Данные очищены"));
}
