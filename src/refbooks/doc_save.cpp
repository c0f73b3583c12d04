#include "refbooks/doc_save.h"

#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_numbers.h"
#include "refbooks/doc_settings.h"
#include "refbooks/rests.h"

namespace {

// A number however typed or loaded ("1 234,50", "1e3") is stored plain: SQL
// reads the first as the figure before its blank, a reader of plain decimals
// the second not at all.
QString StoredText(const TDocAmount& a) {
  return a.value ? PlainNumberText(a.text, *a.value) : StoredNumberText(a.text);
}

void WriteLines(const TDocRecord& d, TRestList& newL) {
  TPreparedSQL ins(*dm,
                   QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount_buh, amount, price, sum, gtd) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  const qint64 doc = d.id.toLongLong();
  int pos = 0;
  for (const TDocLine& l : d.lines) {
    ++pos;
    ins.Exec({doc, l.num.isEmpty() ? QVariant(pos) : QVariant(l.num), l.goods,
              l.amountBuh ? QVariant(l.amountBuh->ToDouble()) : QVariant(), l.amount.ToDouble(),
              StoredText(l.price), StoredText(l.sum), l.gtd});
    newL.AddAmount(QString::number(l.goods), l.amount.ToDouble());
  }
}

}  // namespace

// The rests move by the document's kind: an income adds at its subdivision,
// an outcome subtracts, a transfer does both (out of podr, into podr_pol), a
// correction writes its checkpoints. A document whose subdivision or date
// changed is taken out where it was and put in where it is now.
bool SaveDocument(TDocRecord& d, const TDocRecord* stored, const TDocSettings* settings, QString* conflictName) {
  TUnitOfWork uow;
  TOwnDocWrites own;
  const QString keptId = d.id;
  if (!stored) {
    dm->ExecSQLFmt(
        "INSERT INTO doc (tip, num, date, org, podr, podr_pol, postav, lic, ttn, itogo, ttn_id) "
        "VALUES (%d, %s, %d, %s, %s, %s, %s, %s, %s, %.5f, %s)",
        {d.tip, d.num, d.date, d.org, NullIfEmptyLower(d.podr), NullIfEmptyLower(d.podrPol),
         NullIfEmptyLower(d.postav), NullIfEmptyLower(d.lic), d.ttn, d.itogo, NullIfEmptyLower(d.ttnId)},
        false, &d.id);
  } else {
    dm->ExecSQLFmt(
        "UPDATE doc SET num=%s, date=%d, org=%s, podr=%s, podr_pol=%s, postav=%s, lic=%s, ttn=%s, itogo=%.5f "
        "WHERE id=%s",
        {d.num, d.date, d.org, NullIfEmptyLower(d.podr), NullIfEmptyLower(d.podrPol), NullIfEmptyLower(d.postav),
         NullIfEmptyLower(d.lic), d.ttn, d.itogo, d.id},
        false);
    dm->ExecSQLFmt("DELETE FROM doc_table WHERE doc=%s", {d.id}, false);
  }
  // A failure from here on must not leave a new document holding the id of
  // a row that was rolled back.
  struct TIdGuard {
    TDocRecord& d;
    QString kept;
    bool done = false;
    ~TIdGuard() {
      if (!done) d.id = kept;
    }
  } idGuard{d, keptId};
  if (settings) SaveDocSettings(*settings, d.id);
  TRestList oldL, newL;
  WriteLines(d, newL);
  if (stored)
    for (const TDocLine& l : stored->lines) oldL.Add(l.goods, l.amount.ToDouble());
  const bool isNew = stored == nullptr;
  const QString sPodr = isNew ? QString() : stored->podr;
  const QString sPodrPol = isNew ? QString() : stored->podrPol;
  const qint64 sDate = isNew ? 0 : stored->date;
  const bool moved = isNew || d.podr != sPodr || d.date != sDate;
  auto incoming = [&](const QString& podr, const QString& storedPodr, bool mv, TRestList& o,
                      TRestList& n) {
    if (mv) {
      if (!isNew) SubtractDocRests(d.org, storedPodr, sDate, o);
      AddDocRests(d.org, podr, d.date, n);
    } else {
      ChangeDocRests(d.org, podr, d.date, o, n);
    }
  };
  auto outgoing = [&](const QString& podr, const QString& storedPodr, bool mv, TRestList& o,
                      TRestList& n) {
    if (mv) {
      if (!isNew) AddDocRests(d.org, storedPodr, sDate, o);
      SubtractDocRests(d.org, podr, d.date, n);
    } else {
      ChangeDocRests(d.org, podr, d.date, n, o);
    }
  };
  if (IsIncomeDocTip(d.tip)) {
    incoming(d.podr, sPodr, moved, oldL, newL);
  } else if (IsOutcomeDocTip(d.tip)) {
    outgoing(d.podr, sPodr, moved, oldL, newL);
  } else if (d.tip == DocTransfer) {
    std::unique_ptr<TRestList> oc(oldL.Clone()), nc(newL.Clone());
    outgoing(d.podr, sPodr, moved, oldL, newL);
    const bool movedPol = isNew || d.podrPol != sPodrPol || d.date != sDate;
    incoming(d.podrPol, sPodrPol, movedPol, *oc, *nc);
  } else if (d.tip == DocCorrection) {
    QString conflict;
    if (moved) {
      if (!isNew) DeleteDocCheckpoints(d.id);
      InsertDocRests(d.org, d.podr, d.id, d.date, newL, conflict);
    } else {
      UpdateDocCheckpoints(d.org, d.podr, d.id, d.date, oldL, newL, conflict);
    }
    if (!conflict.isEmpty()) {
      if (conflictName) *conflictName = conflict;
      return false;  // the unit of work rolls the whole save back
    }
  }
  uow.Release();
  dm->Commit();
  idGuard.done = true;
  return true;
}

bool LoadDocument(const QString& id, TDocRecord& d) {
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT doc.id, tip, num, date, org, podr, podr_pol, postav, lic, ttn, itogo, ttn_id FROM doc WHERE "
      "doc.id=%s",
      {id});
  if (q->IsEmpty()) return false;
  q->First();
  auto s = [&](const char* f) { return q->FieldByName(QString::fromLatin1(f)).AsString(); };
  d = TDocRecord();
  d.id = s("id");
  d.tip = q->FieldByName("tip").AsInteger();
  d.num = s("num");
  d.date = q->FieldByName("date").AsLargeInt();
  d.org = s("org");
  d.podr = s("podr");
  d.podrPol = s("podr_pol");
  d.postav = s("postav");
  d.lic = s("lic");
  d.ttn = s("ttn");
  d.itogo = q->FieldByName("itogo").AsFloat();
  d.ttnId = s("ttn_id");
  TQueryPtr l = dm->OpenSQLFmt(
      "SELECT doc_table.num, goods, amount_buh, amount, doc_table.price, sum, gtd, goods.name, goods.vid FROM "
      "doc_table LEFT JOIN goods ON doc_table.goods=goods.id WHERE doc=%s ORDER BY doc_table.num",
      {id});
  for (l->First(); !l->Eof(); l->Next()) {
    TDocLine line(l->Field(1).AsInteger(), l->Field(3).AsFloat());
    line.num = l->Field(0).AsString();
    if (!l->Field(2).IsNull()) line.amountBuh = TDecimal::FromDouble(l->Field(2).AsFloat()).value_or(TDecimal());
    line.price = l->Field(4).AsString();
    line.sum = l->Field(5).AsString();
    line.gtd = l->Field(6).AsString();
    line.name = l->Field(7).AsString();
    line.vid = l->Field(8).AsString();
    d.lines.append(line);
  }
  return true;
}

void EraseDocumentRows(const QString& id) {
  const QString ttnId = dm->GetFirstValueFmt("SELECT ttn_id FROM doc WHERE id=%s", {id}, QString());
  dm->ExecSQLFmt("DELETE FROM doc_table WHERE doc=%s", {id}, false);
  dm->ExecSQLFmt("DELETE FROM doc_settings WHERE doc=%s", {id}, false);
  dm->ExecSQLFmt("DELETE FROM doc WHERE id=%s", {id}, false);
  // The waybill can be turned into a document again.
  if (!ttnId.isEmpty()) dm->ExecSQLFmt("UPDATE utm_ttn SET saved=0 WHERE id=%s", {ttnId}, false);
  ForgetDocSettings();
}

void DeleteDocument(const QString& id) {
  TUnitOfWork uow;
  TOwnDocWrites own;
  ReverseDocRests(id);
  EraseDocumentRows(id);
  uow.Commit();
}

void DeleteDocument(const TDocRecord& d) { DeleteDocument(d.id); }
