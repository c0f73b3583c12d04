/*
 * Imports an exchange XML file of one organisation into the database by reading it twice.
 * LoadExchangeFile checks the request, makes the first reading and then runs a TExchangeLoader
 * inside a unit of work. The loader files producers, suppliers with their licences, groups and
 * goods, in that order, and remembers which row each file id became. The second reading streams
 * documents and unwritten-off marks, which are resolved through those maps. A TLoadAbort thrown at
 * any step leaves the unit of work uncommitted, so a load is stored whole or not at all.
 */
#include "reports/exchange_load.h"

#include <sqlite3.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QHash>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/decimal.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes_read.h"
#include "core/ref_codes.h"
#include "refbooks/doc_save.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/nodes_import.h"
#include "services/mouse_cursor.h"
#include "utm/mark_kinds.h"
#include "utm/utm_marks.h"

namespace {

// The end of a load that stops with a line in the messages panel.
struct TLoadAbort {
  QString line;  // empty: the user said "Нет"
};

// A statement kept by the database module, and the id of the row an INSERT made.
struct TKept {
  TPreparedSQL& q;
  void Exec(const QList<QVariant>& params) { q.Exec(params); }
  // The row id is taken straight after the INSERT, because SQLite keeps only one last id per
  // connection and a later INSERT would replace it.
  qint64 ExecInsert(const QList<QVariant>& params) {
    q.Exec(params);
    return sqlite3_last_insert_rowid(dm->Handle());
  }
};
TKept Kept(const QString& sql) { return {dm->Prepared(sql)}; }

// Turns "no row" (0) into NULL, for optional references and for comparisons written as "parent IS
// ?", where NULL finds the top-level groups.
QVariant Id(qint64 id) { return id ? QVariant(id) : QVariant(); }

// Rounds through a decimal, so that the digits are cut in base ten; a value that makes no decimal
// comes back unrounded.
double Round(double v, int places) {
  const auto d = TDecimal::FromDouble(v, places);
  return d ? d->ToDouble() : v;
}

// Serves one load. It keeps references to the request and the info callback, so both must outlive
// it; the id maps live as long as the object and are filled by Run before any document is read.
class TExchangeLoader {
 public:
  TExchangeLoader(const TExchangeLoadRequest& r, const std::function<void(const QString&)>& info)
      : r_(r),
        o_(r.Options),
        info_(info),
        podr_(r.PodrId.isEmpty() ? QVariant() : QVariant(r.PodrId.toLongLong())),
        org_(r.OrgId.toLongLong()) {}

  // Steps after the checks, from the first reading's tree (freed once its
  // references are filed) and the file's bytes, which are read a second time
  // for the documents and marks; raises TLoadAbort or a database error.
  void Run(std::unique_ptr<TNode>& root, const QByteArray& bytes);

 private:
  [[noreturn]] void Abort(const QString& line) { throw TLoadAbort{line}; }
  qint64 FindOrAddKontr(const char* table, TNode& k, bool postav);
  void LoadGoods(TNode& g);
  qint64 FindGoods(const QString& alccode, const QString& barcode, const QString& code, const QString& name);
  void EraseDocuments();
  void LoadDoc(TNode& d);
  void LoadMark(TNode& m);

  const TExchangeLoadRequest& r_;
  const TExchangeLoadOptions& o_;
  const std::function<void(const QString&)>& info_;
  // NULL when the request names no subdivision. The queries therefore compare it with "podr IS ?",
  // since "=" never matches NULL in SQL.
  QVariant podr_;
  qint64 org_;
  // Each maps the file's own Ид to a row id. A lookup of an unknown key gives 0, which the load
  // methods read as "not found", so 0 must never be stored as a real id.
  QHash<QString, qint64> proizvs_, postavs_, lics_, groups_, goods_;
  TMarkRegistrar marks_;
};

// A missing container gives an empty list, so callers can pass FindNode's result unchecked and an
// absent section is just skipped. The pointers belong to the tree and die with it.
QList<TNode*> Children(TNode* container, const QString& name) {
  QList<TNode*> out;
  if (!container) return out;
  for (const auto& c : container->Children)
    if (SameNodeName(c->Name, name)) out << c.get();
  return out;
}

// Finds a counterparty by its ИНН and КПП together, or adds it, and returns the row id. The table
// name is pasted into the SQL text, so it must come from a literal in the code and never from the
// file. A stored NULL КПП is compared as empty text.
qint64 TExchangeLoader::FindOrAddKontr(const char* table, TNode& k, bool postav) {
  const QString t = QString::fromLatin1(table);
  const QString inn = k.GetValue(QStringLiteral("ИНН"));
  const QString kpp = k.GetValue(QStringLiteral("КПП"));
  // The FSRAR_ID travels with the row, so that another installation's unload
  // carries it on: a stored row without one takes the file's, a stored one stays.
  const QString fsrarId = k.GetValue(QStringLiteral("FSRAR_ID"));
  TPreparedSQL& find =
      dm->Prepared(QStringLiteral("SELECT id, IFNULL(fsrar_id,'') FROM %1 WHERE inn=? AND IFNULL(kpp,'')=? LIMIT 1").arg(t));
  find.Open({inn, kpp});
  if (find.Next()) {
    const qint64 id = find.Int64(0);
    const bool without = find.Text(1).isEmpty();
    // Steps the shared statement to its end, since an SQLite statement left standing on a row
    // keeps its read open while the UPDATE below writes to the same table. The values needed are
    // copied out before this.
    while (find.Next()) {
    }
    if (without && !fsrarId.isEmpty())
      dm->Prepared(QStringLiteral("UPDATE %1 SET fsrar_id=? WHERE id=?").arg(t)).Exec({fsrarId, id});
    return id;
  }
  const QString name = k.GetValue(QStringLiteral("Наименование"));
  const QString inostr = k.GetValue(QStringLiteral("Иностранный"));
  if (postav) {
    TKept add = Kept(QStringLiteral(
        "INSERT INTO postav (inn, kpp, name, full_name, inostr, vid, fsrar_id) VALUES (?, ?, ?, ?, ?, 0, ?)"));
    return add.ExecInsert({inn, kpp, name, name, inostr, fsrarId});
  }
  TKept add = Kept(
      QStringLiteral("INSERT INTO proizv (inn, kpp, name, full_name, inostr, fsrar_id) VALUES (?, ?, ?, ?, ?, ?)"));
  return add.ExecInsert({inn, kpp, name, name, inostr, fsrarId});
}

// Tries the keys in the order of the table below and returns the first match, or 0. The alcohol
// code is tried whatever the options say. With an empty AlcCode, SeekBarcode off and SeekCode on,
// the search goes straight to the code, and the name is tried only if the code finds nothing.
qint64 TExchangeLoader::FindGoods(const QString& alccode, const QString& barcode, const QString& code,
                                  const QString& name) {
  struct TSeek {
    bool on;
    const QString& value;
    const char* sql;
  };
  const TSeek seeks[] = {
      {true, alccode, "SELECT id FROM goods WHERE alccode=? LIMIT 1"},
      {o_.SeekBarcode, barcode, "SELECT id FROM goods WHERE barcode=? LIMIT 1"},
      {o_.SeekCode, code, "SELECT id FROM goods WHERE code=? LIMIT 1"},
      {o_.SeekName, name, "SELECT id FROM goods WHERE name=? LIMIT 1"},
  };
  for (const TSeek& s : seeks) {
    // An empty value is skipped, as it would otherwise match the first goods row that has the
    // field empty and overwrite an unrelated item.
    if (!s.on || s.value.isEmpty()) continue;
    const QString id = dm->Prepared(QString::fromLatin1(s.sql)).FirstValue({s.value});
    if (!id.isEmpty()) return id.toLongLong();
  }
  return 0;
}

// The file's value when the switch says so and it is not empty, else the
// stored one unless that is empty.
// The kinds of goods without an alcohol code a file may give: 1 piece goods,
// 6 weight goods.
bool IsGoodsKind(const QString& kind) { return kind == QLatin1String("1") || kind == QLatin1String("6"); }

// With stored "A" and file "B", the result is "B" when change is on and "A" when it is off. An
// empty side never wins over a filled one: stored "" gives "B" even with change off, and file ""
// gives "A" even with change on.
QString Chosen(bool change, const QString& file, const QString& stored) {
  if (change && !file.isEmpty()) return file;
  return stored.isEmpty() ? file : stored;
}

// Updates the goods row FindGoods returns or inserts a new one, and in both cases records the id
// in goods_ for the document rows. Groups and producers must be filed already, because their file
// ids are resolved here. A dangling reference or a wrong kind code aborts the load, while a
// missing producer or volume of alcohol is only reported.
void TExchangeLoader::LoadGoods(TNode& g) {
  const QString id = g.GetValue(QStringLiteral("Ид"));
  const QString name = g.GetValue(QStringLiteral("Наименование"));
  const QString vid = g.GetValue(QStringLiteral("КодВида"));
  const QString group = g.GetValue(QStringLiteral("Группа"));
  const QString proizv = g.GetValue(QStringLiteral("Производитель"));
  const QString volumeText = g.GetValue(QStringLiteral("Объем"));
  qint64 groupId = 0, proizvId = 0;
  if (!group.isEmpty()) {
    groupId = groups_.value(group);
    if (!groupId)
      Abort(QStringLiteral("При загрузке товара с Ид ") + id + QStringLiteral(" не была найдена группа с Ид ") + group);
  }
  if (!vid.isEmpty() && !IsDeclKindCode(vid))
    Abort(QStringLiteral("При загрузке товара с Ид ") + id +
          QStringLiteral(" обнаружен неверный код алкогольной продукции ") + vid);
  // A filled КодВида is what makes the file's item alcohol; the Вид field is read only for goods
  // without one.
  const bool alco = !vid.isEmpty();
  const QString missing = QStringLiteral("Для товара ") + name + QStringLiteral(" с Ид ") + id +
                          QStringLiteral(" и кодом алкогольной продукции ") + vid;
  if (!proizv.isEmpty()) {
    proizvId = proizvs_.value(proizv);
    if (!proizvId)
      Abort(QStringLiteral("При загрузке товара с Ид ") + id + QStringLiteral(" не был найден производитель с Ид ") +
            proizv);
  } else if (alco) {
    info_(missing + QStringLiteral(" не указан производитель"));
  }
  double volume = 0;
  if (!volumeText.isEmpty()) {
    // Text that does not read counts as volume 0, which below means "no volume given" and never
    // replaces a stored one.
    if (!TryTextToFloat(volumeText, volume)) volume = 0;
    if (alco && volume == 0)
      info_(QStringLiteral("Для товара с Ид ") + id + QStringLiteral(" неверно указан объем ") + volumeText);
  } else if (alco) {
    info_(missing + QStringLiteral(" не указан объем"));
  }
  const QString code = g.GetValue(QStringLiteral("Код"));
  const QString barcode = g.GetValue(QStringLiteral("Штрихкод"));
  const QString price = StoredNumberText(g.GetValue(QStringLiteral("Цена")));
  const QString alccode = g.GetValue(QStringLiteral("AlcCode"));
  const qint64 found = FindGoods(alccode, barcode, code, name);
  if (found) {
    TPreparedSQL& read = dm->Prepared(QStringLiteral(
        "SELECT name, code, barcode, alccode, vid, parent, proizv, volume, price, not_alco FROM goods WHERE id=?"));
    read.Open({found});
    if (!read.Next()) Abort(QString());  // cannot happen: the row was just found
    const QString sName = read.Text(0), sCode = read.Text(1), sBarcode = read.Text(2), sAlc = read.Text(3),
                  sVid = read.Text(4), sParent = read.Text(5), sProizv = read.Text(6), sPrice = read.Text(8);
    const double sVolume = read.Double(7);
    const qint64 sNotAlco = read.Int64(9);
    while (read.Next()) {
    }
    // The merged kind, not the file's, picks the UPDATE below: an item stored with a kind stays
    // alcohol when the file leaves КодВида empty.
    const QString cVid = Chosen(o_.ChangeVid, vid, sVid);
    const QString cProizv =
        Chosen(o_.ChangeProizv, proizvId ? QString::number(proizvId) : QString(), sProizv);
    // Differs from the other fields: with the switch on, a file without a group clears the stored
    // group, and with it off the file's group is ignored even if none is stored.
    const QString cParent = o_.ChangeParent ? (groupId ? QString::number(groupId) : QString()) : sParent;
    // File 0.5 and stored 0.7 give 0.5 with the switch on and 0.7 with it off; a stored 0 takes
    // the file's 0.5 either way.
    const double cVolume = (o_.ChangeVolume && volume != 0) ? volume : (sVolume != 0 ? sVolume : volume);
    // The order must match the first seven placeholders of both UPDATE statements below, which
    // append their own values and the id after these.
    const QList<QVariant> common = {Chosen(o_.ChangeName, name, sName), Chosen(o_.ChangeCode, code, sCode),
                                    Chosen(o_.ChangeBarcode, barcode, sBarcode), cVid,
                                    cParent.isEmpty() ? QVariant() : QVariant(cParent.toLongLong()),
                                    cProizv.isEmpty() ? QVariant() : QVariant(cProizv.toLongLong()),
                                    Chosen(o_.ChangePrice, price, sPrice)};
    if (!cVid.isEmpty()) {
      // A stored alcohol code is kept and the file's only fills an empty one. The other branch
      // leaves alccode and volume as they are.
      dm->Prepared(QStringLiteral("UPDATE goods SET name=?, code=?, barcode=?, vid=?, parent=?, proizv=?, price=?, "
                                  "alccode=?, volume=?, not_alco=0 WHERE id=?"))
          .Exec(common + QList<QVariant>{sAlc.isEmpty() ? alccode : sAlc, Round(cVolume, 4), found});
    } else {
      // Weight goods stay weight goods: the file's Вид, else the stored kind.
      const QString kind = g.GetValue(QStringLiteral("Вид"));
      // A Вид of 1 or 6 decides. Otherwise a stored 6 stays 6, and anything else, such as the 0 of
      // a former alcohol row, becomes 1.
      const int notAlco = IsGoodsKind(kind) ? kind.toInt() : (sNotAlco == 6 ? 6 : 1);
      dm->Prepared(QStringLiteral(
                       "UPDATE goods SET name=?, code=?, barcode=?, vid=?, parent=?, proizv=?, price=?, not_alco=? "
                       "WHERE id=?"))
          .Exec(common + QList<QVariant>{notAlco, found});
    }
    goods_.insert(id, found);
    return;
  }
  // Strength, VAT and tax system are written only for new goods; the updates above do not touch
  // them.
  const QString gradus = g.GetValue(QStringLiteral("Градус"));
  const QString nds = g.GetValue(QStringLiteral("НДС"));
  const QString taxs = g.GetValue(QStringLiteral("Система"));
  qint64 added;
  if (alco) {
    added = Kept(QStringLiteral("INSERT INTO goods (name, code, barcode, alccode, vid, parent, proizv, volume, "
                                        "price, not_alco, gradus, nds, taxs) VALUES (?,?,?,?,?,?,?,?,?,0,?,?,?)"))
                .ExecInsert({name, code, barcode, alccode, vid, Id(groupId), Id(proizvId), Round(volume, 4), price,
                             gradus, nds, taxs});
  } else {
    const QString kind = g.GetValue(QStringLiteral("Вид"));
    const int notAlco = IsGoodsKind(kind) ? kind.toInt() : 1;
    added = Kept(QStringLiteral("INSERT INTO goods (name, code, barcode, vid, parent, proizv, price, not_alco, "
                                        "gradus, nds, taxs) VALUES (?,?,?,'',?,?,?,?,?,?,?)"))
                .ExecInsert({name, code, barcode, Id(groupId), Id(proizvId), price, notAlco, gradus, nds, taxs});
  }
  goods_.insert(id, added);
}

// Deletes the documents of the chosen organisation and subdivision dated within the period, both
// end dates included. Run calls it before the second reading, otherwise it would delete the
// documents just loaded.
void TExchangeLoader::EraseDocuments() {
  TPreparedSQL list(*dm, QStringLiteral("SELECT id FROM doc WHERE org=? AND podr IS ? AND date BETWEEN ? AND ?"));
  // The ids are collected first, so that no row is deleted from doc while the SELECT is still
  // walking over it.
  QList<qint64> ids;
  list.Open({org_, podr_, DateToUnix(o_.EraseFrom), DateToUnix(o_.EraseTo)});
  while (list.Next()) ids << list.Int64(0);
  for (qint64 id : ids) {
    dm->Prepared(QStringLiteral("DELETE FROM rests WHERE doc=?")).Exec({id});
    EraseDocumentRows(QString::number(id));
  }
}

// Writes one document: the header first, because the rows need its id, then the rows, and last an
// UPDATE with the references and the total, which is known only after the rows. An abort in
// between leaves a half-written document for the unit of work to discard.
void TExchangeLoader::LoadDoc(TNode& d) {
  const QString kind = d.GetValue(QStringLiteral("Вид"));
  const QString num = d.GetValue(QStringLiteral("Номер"));
  const QString dateText = d.GetValue(QStringLiteral("Дата"));
  const QString docName = kind + QStringLiteral(" № ") + num + QStringLiteral(" от ") + dateText;
  const int tip = GetDocTipByName(kind);
  // This range check relies on the order of the kind constants, with DocPurchase the lowest and
  // DocCorrection the highest.
  if (tip < DocPurchase || tip > DocCorrection) Abort(QStringLiteral("Неверный вид документа ") + docName);
  QDate date;
  if (!TryTextToDate(dateText, date))
    Abort(QStringLiteral("При загрузке документа ") + kind + QStringLiteral(" № ") + num +
          QStringLiteral(" не удалось определить дату ") + dateText);
  const qint64 unix = DateToUnix(date);
  qint64 docId = 0;
  // Mode 1 replaces the rows of a matching document and mode 2 skips it with a message; in the
  // other modes each document is added without a search. The search also finds documents written
  // earlier in the same load, so of two with equal kind, date and number the later one wins in
  // mode 1 and the first in mode 2.
  if (o_.DocMode == 1 || o_.DocMode == 2) {
    const QString found =
        dm->Prepared(QStringLiteral("SELECT id FROM doc WHERE org=? AND podr IS ? AND tip=? AND date=? AND num=? "
                                    "LIMIT 1"))
            .FirstValue({org_, podr_, tip, unix, num});
    if (!found.isEmpty()) {
      if (o_.DocMode == 2) {
        info_(QStringLiteral("Документ ") + docName + QStringLiteral(" уже был загружен ранее!"));
        return;
      }
      docId = found.toLongLong();
      // Only the rows go; the header keeps its id, and its remaining fields are overwritten by the
      // UPDATE at the end.
      dm->Prepared(QStringLiteral("DELETE FROM doc_table WHERE doc=?")).Exec({docId});
    }
  }
  if (!docId)
    docId = Kept(QStringLiteral("INSERT INTO doc (tip, num, date, org, podr) VALUES (?, ?, ?, ?, ?)"))
                .ExecInsert({tip, num, unix, org_, podr_});
  // The supplier, licence and receiver rules follow the kind found, in any
  // letter case: a "закупка" is a purchase, and goes out again as "Закупка".
  qint64 postav = 0, lic = 0, receiver = 0;
  const QString ttn = d.GetValue(QStringLiteral("ТТН"));
  const bool purchase = tip == DocPurchase;
  if (purchase || tip == DocReturnToSupplier) {
    const QString key = d.GetValue(QStringLiteral("Поставщик"));
    postav = postavs_.value(key);
    if (!postav)
      Abort(QStringLiteral("Для документа ") + docName + QStringLiteral(" не удалось определить поставщика с Ид ") +
            key);
  }
  if (purchase) {
    lic = lics_.value(d.GetValue(QStringLiteral("Лицензия")));
    // A licence the file does not resolve is replaced by the supplier's first one, by id, that is
    // valid at the moment of the load. If there is none, lic stays 0 and is stored as NULL.
    if (!lic) {
      const qint64 now = NowUnix();
      lic = dm->Prepared(QStringLiteral("SELECT id FROM postav_lic WHERE postav=? AND begin<=? AND end>=? "
                                        "ORDER BY id LIMIT 1"))
                .FirstValue({postav, now, now})
                .toLongLong();
    }
    if (ttn.isEmpty()) info_(QStringLiteral("В документе ") + docName + QStringLiteral(" не указан номер ТТН"));
  }
  // The receiver is looked up by name among this organisation's subdivisions and is never created,
  // so it has to exist before the load.
  if (tip == DocTransfer) {
    const QString name = d.GetValue(QStringLiteral("Получатель"));
    receiver = dm->Prepared(QStringLiteral("SELECT id FROM podr WHERE org=? AND name=? LIMIT 1"))
                   .FirstValue({org_, name})
                   .toLongLong();
    if (!receiver)
      Abort(QStringLiteral("Для документа ") + docName +
            QStringLiteral(" не удалось найти подразделение-получатель с наименованием ") + name);
  }
  TPreparedSQL& addRow = dm->Prepared(
      QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, gtd) VALUES (?,?,?,?,?,?,?)"));
  // Sums are added as decimals, so 0.1 and 0.2 make exactly 0.3. A sum that does not parse adds
  // nothing to the total and does not stop the load.
  TDecimal total;
  int n = 0;
  for (TNode* row : Children(&d, QStringLiteral("Товар"))) {
    const QString key = row->GetValue(QStringLiteral("Ид"));
    const qint64 goods = goods_.value(key);
    if (!goods)
      Abort(QStringLiteral("При загрузке документа ") + docName + QStringLiteral(" не был найден товар с Ид ") + key);
    const QString amountText = row->GetValue(QStringLiteral("Количество"));
    double amount = 0;
    if (!TryTextToFloat(amountText, amount))
      Abort(QStringLiteral("При загрузке документа ") + docName + QStringLiteral(" не удалось определить количество ") +
            amountText);
    const QString sum = row->GetValue(QStringLiteral("Сумма"));
    if (const auto s = TDecimal::Parse(sum)) total += *s;
    addRow.Exec({docId, ++n, goods, Round(amount, 5), StoredNumberText(row->GetValue(QStringLiteral("Цена"))),
                 StoredNumberText(sum), row->GetValue(QStringLiteral("ГТД"))});
  }
  // References the kind does not use are still 0 here and become NULL, which also clears old ones
  // when a document is replaced.
  dm->Prepared(QStringLiteral("UPDATE doc SET podr_pol=?, postav=?, lic=?, ttn=?, itogo=? WHERE id=?"))
      .Exec({Id(receiver), Id(postav), Id(lic), ttn, total.Rounded(5).ToDouble(), docId});
}

// Adds one mark to the organisation's and subdivision's list. A mark already listed there is left
// with its stored date and price, so loading the same file again adds no duplicates.
void TExchangeLoader::LoadMark(TNode& m) {
  const QString dateText = m.GetValue(QStringLiteral("Дата"));
  qint64 stamp = 0;
  if (!TryExchangeMarkDate(dateText, stamp))
    Abort(QStringLiteral("При загрузке несписанной марки не удалось определить дату ") + dateText);
  // Looked up under the id it is registered with: an excise mark's of its
  // canonical form, whatever the spelling in the file; any other code (a
  // beer code) as written, since its letters' case is part of it.
  const QString written = m.GetValue(QStringLiteral("Код"));
  const QString code = StoredMarkText(written, !IsExciseMark(written));
  const QString known =
      dm->Prepared(QStringLiteral("SELECT 1 FROM unreg_marks WHERE org=? AND podr IS ? AND marka=? LIMIT 1"))
          .FirstValue({org_, podr_, MarkIdValue(code)});
  if (!known.isEmpty()) return;
  const qint64 id = marks_.RegisterCanonical(code, QString());
  Kept(QStringLiteral("INSERT INTO unreg_marks (org, podr, date, marka, price) VALUES (?,?,?,?,?)"))
      .Exec({org_, podr_, stamp, id, StoredNumberText(m.GetValue(QStringLiteral("Цена")))});
}

// The tree comes by reference because Run frees it halfway, before the second reading builds its
// own nodes.
void TExchangeLoader::Run(std::unique_ptr<TNode>& tree, const QByteArray& bytes) {
  TNode& root = *tree;
  if (!root.TreeValid()) {
    ShowMsg(QStringLiteral("Неверный формат файла. Загрузка невозможна!"));
    ShowMsg(root.GetErrors());
    // The messages were shown just above, so the abort carries no line of its own.
    throw TLoadAbort{};
  }
  TNode* org = root.FindNode(QStringLiteral("Организация"));
  const QString inn = org->GetValue(QStringLiteral("ИНН"));
  if (inn != r_.OrgInn)
    Abort(QStringLiteral("В файле содержатся данные организации ") + org->GetValue(QStringLiteral("Наименование")) +
          QStringLiteral(" ИНН ") + inn +
          QStringLiteral(". Для импорта занесите информацию об этой организации перейдя по ссылке Выбрать другую"));
  const QString podrName = org->GetValue(QStringLiteral("Подразделение"));
  // A different ИНН always stops the load, but a different subdivision name only asks, and the
  // data then goes to the subdivision chosen in the request.
  if (podrName != r_.PodrName &&
      !AskYesNo(QStringLiteral("Наименование подразделения в файле выгрузки \"") + podrName +
                QStringLiteral("\" не совпадает с выбранным. Продолжить?")))
    throw TLoadAbort{};
  // The order of these sections is fixed by their references: goods need producers and groups, and
  // documents need suppliers, licences and goods.
  for (TNode* p : Children(root.FindNode(QStringLiteral("Производители")), QStringLiteral("Производитель")))
    proizvs_.insert(p->GetValue(QStringLiteral("Ид")), FindOrAddKontr("proizv", *p, false));
  for (TNode* p : Children(root.FindNode(QStringLiteral("Поставщики")), QStringLiteral("Поставщик"))) {
    const qint64 postav = FindOrAddKontr("postav", *p, true);
    postavs_.insert(p->GetValue(QStringLiteral("Ид")), postav);
    for (TNode* l : Children(p, QStringLiteral("Лицензия"))) {
      const QString ser = l->GetValue(QStringLiteral("НомерСерия"));
      qint64 lic = dm->Prepared(QStringLiteral("SELECT id FROM postav_lic WHERE postav=? AND ser=? LIMIT 1"))
                       .FirstValue({postav, ser})
                       .toLongLong();
      if (!lic) {
        QDate begin, end;
        // A date that does not read is stored as 0. Such an end date can never pass the validity
        // search in LoadDoc.
        const qint64 b = TryTextToDate(l->GetValue(QStringLiteral("ДатаВыдачи")), begin) ? DateToUnix(begin) : 0;
        const qint64 e = TryTextToDate(l->GetValue(QStringLiteral("ДатаОкончания")), end) ? DateToUnix(end) : 0;
        lic = Kept(QStringLiteral("INSERT INTO postav_lic (postav, ser, vidano, begin, end) VALUES (?,?,?,?,?)"))
                  .ExecInsert({postav, ser, l->GetValue(QStringLiteral("КемВыдана")), b, e});
      }
      lics_.insert(l->GetValue(QStringLiteral("Ид")), lic);
    }
  }
  for (TNode* g : Children(root.FindNode(QStringLiteral("Группы")), QStringLiteral("Группа"))) {
    const QString id = g->GetValue(QStringLiteral("Ид"));
    const QString parent = g->GetValue(QStringLiteral("Родитель"));
    qint64 parentId = 0;
    if (!parent.isEmpty()) {
      // A parent must stand before its children in the file: group 2 with parent 5 aborts when
      // group 5 comes later, as groups_ does not know it yet.
      parentId = groups_.value(parent);
      if (!parentId)
        Abort(QStringLiteral("При загрузке группы c Ид ") + id + QStringLiteral(" не была найдена группа с Ид ") +
              parent + QStringLiteral(". Проверьте порядок следования элементов!"));
    }
    const QString name = g->GetValue(QStringLiteral("Наименование"));
    // Name and parent are matched together, so equal names under different parents stay separate
    // groups.
    qint64 groupId = dm->Prepared(QStringLiteral("SELECT id FROM goods_group WHERE name=? AND parent IS ? LIMIT 1"))
                         .FirstValue({name, Id(parentId)})
                         .toLongLong();
    if (!groupId)
      groupId = Kept(QStringLiteral("INSERT INTO goods_group (name, parent) VALUES (?, ?)"))
                    .ExecInsert({name, Id(parentId)});
    groups_.insert(id, groupId);
  }
  for (TNode* g : Children(root.FindNode(QStringLiteral("Товары")), QStringLiteral("Товар"))) LoadGoods(*g);
  // Marks follow the documents; in a file that gives them first they wait
  // for the documents' end.
  const auto at = [&root](const QString& name) {
    for (size_t i = 0; i < root.Children.size(); ++i)
      if (SameNodeName(root.Children[i]->Name, name)) return int(i);
    return -1;
  };
  // A missing list has position -1. Marks at 3 and documents at 5 make the marks wait; marks
  // without any documents are loaded as they are read.
  const bool marksWait = at(QStringLiteral("НесписанныеМарки")) < at(QStringLiteral("Документы"));
  // From here the reference root and the lambda that captured it are dangling and must not be
  // used.
  tree.reset();
  // The documents written below leave no mark of stale rests: the ledger is
  // rebuilt whole at the end.
  TOwnDocWrites own;
  bool docsChanged = false;
  if (o_.DocMode == 3) {
    EraseDocuments();
    docsChanged = true;
  }
  // The second reading: one document with its rows at a time, then freed.
  std::unique_ptr<TNode> rest =
      StreamNodeTree(TNodeClass(kImpClass), bytes, false, 2, [&](TNode& n) {
        const QString list = n.Parent() ? n.Parent()->ClassName() : QString();
        if (list == QLatin1String("TN_imp.Docs")) {
          docsChanged = true;
          LoadDoc(n);
        } else if (list == QLatin1String("TN_imp.Marks")) {
          if (marksWait) return TNodeFate::Keep;
          LoadMark(n);
        }
        return TNodeFate::Drop;
      });
  if (marksWait)
    for (TNode* m : Children(rest->FindNode(QStringLiteral("НесписанныеМарки")), QStringLiteral("Марка"))) LoadMark(*m);
  rest.reset();
  // One rebuild serves all documents; a load that neither erased nor met any leaves the ledger
  // alone.
  if (docsChanged) RebuildAllRests();
}

// The first reading keeps the references, the organisation and the lists,
// and of the documents and marks only those that fail their checks (for the
// messages); so the whole file is checked before anything is written.
TNodeFate FirstReading(TNode& n) {
  const QString list = n.Parent() ? n.Parent()->ClassName() : QString();
  const bool passing = list == QLatin1String("TN_imp.Docs") || list == QLatin1String("TN_imp.Marks");
  return passing && n.TreeValid() ? TNodeFate::Drop : TNodeFate::Keep;
}

// Gives the freed heap and the database's unused cache back to the system: a
// load of a hundred megabytes would otherwise stay in the process's memory.
void ReturnMemory() {
  if (dm) sqlite3_db_release_memory(dm->Handle());
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

// Runs a whole load and tells how it ended. Refusals before the writing starts leave Result at its
// default, some of them with FailField naming the input to correct. A TLoadAbort gives Aborted,
// and other exceptions are shown and passed on to the caller.
TExchangeLoadOutcome LoadExchangeFile(const TExchangeLoadRequest& r, const std::function<void(const QString&)>& info,
                                      const std::function<void()>& saveSettings) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TExchangeLoadOutcome out;
  const TExchangeLoadOptions& o = r.Options;
  if (r.FileName.isEmpty()) {
    ShowMsg(QStringLiteral("Не указан файл!"));
    out.FailField = QStringLiteral("edFile1C");
    return out;
  }
  if (r.PodrIndex < 0) {
    ShowMsg(QStringLiteral("Не выбрано подразделение!"));
    out.FailField = QStringLiteral("cbPodr4");
    return out;
  }
  // With all three switches off only the alcohol code can find existing goods, so items without
  // one would all be added as new.
  if (!o.SeekBarcode && !o.SeekCode && !o.SeekName &&
      !AskYesNo(QStringLiteral("Не выбран ни один режимов поиска товаров. Все товары из файла, у которых не указан "
                               "Alccode, будут добавлены к существующему списку товаров. Продолжить?")))
    return out;
  // Every path from here gives the file's memory back.
  QByteArray bytes;
  std::unique_ptr<TNode> root;
  // Declared after bytes and root, so its destructor runs while both still exist. The tree and the
  // bytes are released first, since ReturnMemory can hand back only what is already free.
  struct TGiveBack {
    QByteArray& bytes;
    std::unique_ptr<TNode>& root;
    ~TGiveBack() {
      root.reset();
      bytes = QByteArray();
      ReturnMemory();
    }
  } giveBack{bytes, root};
  QString refusal;
  if (!ReadImportedFile(r.FileName, kExchangeXmlMaxBytes, bytes, refusal)) {
    ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось прочитать файл!") : refusal);
    return out;
  }
  RegisterImportNodes();
  try {
    // Read before the erasing questions below, so a file that is not readable XML is refused
    // before the user is asked to give up documents.
    root = StreamNodeTree(TNodeClass(kImpClass), bytes, false, 2, FirstReading);
  } catch (const EXMLReadError& e) {
    ShowMsg(QStringLiteral("Не удалось прочитать файл!\n") + e.Message());
    return out;
  }
  if (o.DocMode == 3) {
    if (!o.EraseFrom.isValid()) {
      ShowMsg(QStringLiteral("Не указана дата начала!"));
      out.FailField = QStringLiteral("DateEdit9");
      return out;
    }
    if (!o.EraseTo.isValid()) {
      ShowMsg(QStringLiteral("Не указана дата окончания!"));
      out.FailField = QStringLiteral("DateEdit10");
      return out;
    }
    if (!AskYesNo(QStringLiteral("Внимание! Все ранее введенные документы по выбранному подразделению за выбранный "
                                 "период будут удалены. Восстановить их будет невозможно! Обязательно сохраните "
                                 "папку программы! Продолжить?")))
      return out;
  }
  // Runs after the last question here and outside the unit of work, so an import that aborts later
  // does not undo it. The callback may be empty.
  if (saveSettings) saveSettings();
  out.Result = TExchangeLoadResult::Aborted;
  try {
    // Lives inside the try block, so an exception destroys it without Commit before the handlers
    // show their messages.
    TUnitOfWork uow;
    TExchangeLoader(r, info).Run(root, bytes);
    uow.Commit();
  } catch (const TLoadAbort& a) {
    if (!a.line.isEmpty()) info(a.line);
    ShowMsg(QStringLiteral("Импорт прерван!"));
    return out;
  } catch (...) {
    ShowMsg(QStringLiteral("Импорт прерван!"));
    throw;
  }
  TouchGoodsGroups();
  out.Result = TExchangeLoadResult::Done;
  ShowMsg(QStringLiteral("Импорт завершен!"));
  return out;
}
