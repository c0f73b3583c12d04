#include "refbooks/doc_save.h"

#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "refbooks/rests.h"

// The rests move by the document's kind: an income adds at its subdivision,
// an outcome subtracts, a transfer does both (out of podr, into podr_pol), a
// correction writes its checkpoints. A document whose subdivision or date
// changed is taken out where it was and put in where it is now.
bool SaveDocument(TDocRecord& d, const TDocRecord* stored) {
  TUnitOfWork uow;
  if (!stored) {
    dm->ExecSQLFmt("INSERT INTO doc (tip, org, podr, podr_pol, date) VALUES (%d, %s, %s, %s, %d)",
                   {d.tip, d.org, NullIfEmptyLower(d.podr), NullIfEmptyLower(d.podrPol), d.date},
                   false, &d.id);
  } else {
    dm->ExecSQLFmt("UPDATE doc SET podr=%s, podr_pol=%s, date=%d WHERE id=%s",
                   {NullIfEmptyLower(d.podr), NullIfEmptyLower(d.podrPol), d.date, d.id}, false);
    dm->ExecSQLFmt("DELETE FROM doc_table WHERE doc=%s", {d.id}, false);
  }
  TRestList oldL, newL;
  int num = 0;
  for (auto& [g, a] : d.lines) {
    dm->ExecSQLFmt("INSERT INTO doc_table (doc, num, goods, amount) VALUES (%s, %d, %d, %.5f)",
                   {d.id, ++num, g, a}, false);
    newL.AddAmount(QString::number(g), a);
  }
  if (stored)
    for (auto& [g, a] : stored->lines) oldL.Add(g, a);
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
      if (isNew) d.id.clear();
      return false;  // the unit of work rolls the whole save back
    }
  }
  uow.Release();
  dm->Commit();
  return true;
}

void DeleteDocument(const TDocRecord& d) {
  TUnitOfWork uow;
  ReverseDocRests(d.id);
  dm->ExecSQLFmt("DELETE FROM doc_table WHERE doc=%s", {d.id}, false);
  dm->ExecSQLFmt("DELETE FROM doc WHERE id=%s", {d.id}, false);
  uow.Commit();
}
