/*
 * Keeps one declaration in memory and in the database: its header, its organisation and
 * subdivisions, and the suppliers and invoices of the selected subdivision. The constructor loads
 * the header and the subdivisions; SetPodrIndex then selects the one that the loaders and savers
 * filter by, so codes and suppliers have to be loaded again after it changes. PostavIndex and
 * InvoiceIndex mark the invoice that the update, delete and save operations act on. Related writes
 * share a TUnitOfWork, and nothing of them is kept unless Commit is reached. The grid helpers and
 * DeleteDecl at the end work without a TDecl object.
 */
#include "decl/decl.h"

#include <algorithm>

#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "decl/decl_grid.h"

// Empty, unreadable and overflowing texts all count as 0, so a bad cell adds nothing to a sum
// instead of stopping it.
TFixed5 Fixed5FromText(const QString& text) {
  if (text.trimmed().isEmpty()) return 0;
  const std::optional<TDecimal> d = TDecimal::Parse(text);
  if (!d) return 0;
  try {
    return d->Rounded(TDecimal::kFixed5Scale).Units();
  } catch (const EDecimalOverflow&) {
    return 0;
  }
}

QString Fixed5Text(TFixed5 value) { return TDecimal::FromUnits(value, TDecimal::kFixed5Scale).ToString(); }

// ---------------------------------------------------------------------------
// TPostav

TPostav::TPostav(const TKontr& kontr) : Id(kontr.ID), Name(kontr.NAME), Inn(kontr.INN), Kpp(kontr.KPP) {}

TKontr TPostav::GetKontr() const {
  TKontr k;
  k.ID = Id;
  k.NAME = Name;
  k.INN = Inn;
  k.KPP = Kpp;
  return k;
}

QString TPostav::GetPresentation() const { return KontrToText(GetKontr()); }

// TDecl uses -1 for "nothing selected"; the check turns that into an exception before the cast to
// size_t would make it a huge index.
void TPostav::CheckIndex(int i) const {
  if (i < 0 || i >= InvoiceCount()) throw Exception(QStringLiteral("Неверный индекс накладной ") + QString::number(i));
}

TInvoice TPostav::GetInvoice(int i) const {
  CheckIndex(i);
  return Invoices[size_t(i)];
}

void TPostav::SetInvoice(int i, const TInvoice& invoice) {
  CheckIndex(i);
  Invoices[size_t(i)] = invoice;
}

// The flag comes second here but last in the record, so the arguments are reordered.
bool TPostav::AddInvoice(const QString& ttn, bool vozvrat, qint64 date, TFixed5 volume) {
  return AddInvoiceRec(TInvoice{ttn, date, volume, vozvrat});
}

// Neither looks for duplicates nor sorts: TDecl::AddInvoice does both around this call, and
// LoadPostav relies on the order of its query.
bool TPostav::AddInvoiceRec(const TInvoice& invoice) {
  Invoices.push_back(invoice);
  return true;
}

// Returns the first invoice with the same number and date, or -1; volume and return flag are not
// compared.
int TPostav::IndexOfInvoice(const TInvoice& invoice) const {
  for (int i = 0; i < InvoiceCount(); ++i)
    if (Invoices[size_t(i)].Ttn == invoice.Ttn && Invoices[size_t(i)].DateZak == invoice.DateZak) return i;
  return -1;
}

// Numbers are compared as text, so "10" comes before "9" on the same date. The stable sort keeps
// invoices with equal date and number in the order they were added.
void TPostav::SortInvoices() {
  std::stable_sort(Invoices.begin(), Invoices.end(), [](const TInvoice& a, const TInvoice& b) {
    if (a.DateZak != b.DateZak) return a.DateZak < b.DateZak;
    return QString::compare(a.Ttn, b.Ttn, Qt::CaseSensitive) < 0;
  });
}

// ---------------------------------------------------------------------------
// TDecl: construction and header

int TDecl::LastFinishedPeriod(const QDate& day) {
  // A period is the year times 10 plus the quarter. May 2024 is in quarter (5 - 1) / 3 + 1 = 2, so
  // the last finished one is 20241; February 2024 is in quarter 1 and falls back to 20234.
  const int quarter = (day.month() - 1) / 3 + 1;
  return quarter == 1 ? (day.year() - 1) * 10 + 4 : day.year() * 10 + quarter - 1;
}

// An empty id starts a new declaration for orgId. With an id, orgId is ignored and the
// organisation comes from the stored row; an unknown id raises.
TDecl::TDecl(const QString& id, const QString& orgId) {
  if (!id.isEmpty()) {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM DECL WHERE ID=%s"), {id});
    if (q->IsEmpty()) throw Exception(QStringLiteral("Не найдена декларация с id ") + id);
    Id = q->FieldByName(QStringLiteral("id")).AsString();
    Org.ID = q->FieldByName(QStringLiteral("org")).AsString();
    Korr = q->FieldByName(QStringLiteral("korr")).AsInteger();
    Period = q->FieldByName(QStringLiteral("period")).AsInteger();
    ReadOnly = q->FieldByName(QStringLiteral("readonly")).AsString() == QLatin1String("1");
  } else {
    Org.ID = orgId;
    ReadOnly = false;
    Korr = 0;
    Period = LastFinishedPeriod(TodayDate());
  }
  // Has to come last: it reads the organisation by Org.ID and decides which subdivisions are
  // included by whether Id is empty.
  LoadOrgAndPodr();
}

TDecl::~TDecl() = default;

namespace {
// Captions of the subdivision tabs: names, or KPPs where neighbouring names
// repeat, or both where the KPPs repeat too.
void FillShortNames(TNamedStringList& list) {
  // Compares adjacent rows only, so it depends on the order in which the list was filled. Names
  // Shop, Shop with KPPs 1, 2 give the captions 1 and 2; if the KPPs were 1, 1 as well, the
  // captions would be "Shop 1" twice.
  auto repeats = [&](const char* column) {
    for (int i = 1; i < list.Count(); ++i)
      if (list.Get(QString::fromLatin1(column), i) == list.Get(QString::fromLatin1(column), i - 1)) return true;
    return false;
  };
  const bool names = repeats("NAME");
  const bool kpps = names && repeats("KPP");
  for (int i = 0; i < list.Count(); ++i) {
    const QString name = list.Get(QStringLiteral("NAME"), i);
    const QString kpp = list.Get(QStringLiteral("KPP"), i);
    list.Put(QStringLiteral("SHORT_NAME"), i, !names ? name : !kpps ? kpp : name + QLatin1Char(' ') + kpp);
  }
}

QString Presentation(const QString& name, const QString& kpp, const QString& address) {
  return QStringLiteral("%1. КПП %2. Адрес:%3").arg(name, kpp, address);
}
}  // namespace

// Row 0 of PodrList is the organisation itself, with an empty ID, and its subdivisions follow.
// PodrIncluded holds row numbers of that list, not database ids, so both have to be rebuilt
// together.
void TDecl::LoadOrgAndPodr() {
  PodrList = std::make_unique<TNamedStringList>(QStringList{
      QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("KPP"), QStringLiteral("ADDRESS"),
      QStringLiteral("PRESENTATION"), QStringLiteral("SHORT_NAME")});
  PodrIncluded.Clear();
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM ORG WHERE ID=%s"), {Org.ID});
  if (q->IsEmpty()) throw Exception(QStringLiteral("Не найдена организация с id ") + Org.ID);
  dm->ReadOrg(*q, Org);
  // The last column, SHORT_NAME, stays empty until FillShortNames has the whole list to compare.
  PodrList->Add({QString(), Org.NAME, Org.KPP, Org.ADDRESS, Presentation(Org.NAME, Org.KPP, Org.ADDRESS), QString()});
  auto addPodr = [&](const TQuery& r) {
    const QString name = r.FieldByName(QStringLiteral("NAME")).AsString();
    const QString kpp = r.FieldByName(QStringLiteral("KPP")).AsString();
    const QString address = r.FieldByName(QStringLiteral("ADDRESS")).AsString();
    PodrList->Add({r.FieldByName(QStringLiteral("ID")).AsString(), name, kpp, address,
                   Presentation(name, kpp, address), QString()});
    return PodrList->Count() - 1;
  };
  if (!Id.isEmpty()) {
    // A DECL_PODR row without a PODR stands for the organisation itself, which is row 0.
    if (dm->GetFirstValueFmt(QStringLiteral("SELECT ID FROM DECL_PODR WHERE DECL=%s AND PODR IS NULL"), {Id},
                             QString()) != QString())
      PodrIncluded.Add(0);
    // The left join also returns subdivisions that are not part of the declaration. They get a row
    // in PodrList, but their INCLUDED is null and so they stay out of PodrIncluded.
    q = dm->OpenSQLFmt(QStringLiteral(
                           "SELECT PODR.ID AS ID, PODR.NAME AS NAME, PODR.KPP AS KPP, PODR.ADDRESS AS ADDRESS, "
                           "DECL_PODR.ID AS INCLUDED FROM PODR LEFT JOIN (SELECT * FROM DECL_PODR WHERE DECL=%s) "
                           "AS DECL_PODR ON DECL_PODR.PODR=PODR.ID WHERE PODR.ORG=%s ORDER BY NAME, KPP"),
                       {Id, Org.ID});
    for (q->First(); !q->Eof(); q->Next()) {
      const int row = addPodr(*q);
      if (!q->FieldByName(QStringLiteral("INCLUDED")).IsNull()) PodrIncluded.Add(row);
    }
  } else {
    // A new declaration starts with the organisation and all its subdivisions included.
    PodrIncluded.Add(0);
    q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM PODR WHERE ORG=%s ORDER BY NAME, KPP"), {Org.ID});
    for (q->First(); !q->Eof(); q->Next()) PodrIncluded.Add(addPodr(*q));
  }
  FillShortNames(*PodrList);
}

// Today, when set, replaces the clock; the default period of a new declaration depends on the
// result.
QDate TDecl::TodayDate() { return Today ? Today() : NowLocal().date(); }

// Decides whether the supplier and invoice statements below name the VOZVRAT column at all.
bool TDecl::WithReturns() const { return FormTip() == QLatin1String("7") || FormTip() == QLatin1String("8"); }

// Writes the header, the included subdivisions and the licences as one unit. False means that the
// insert gave no id or that the licences were not saved; database errors are thrown on.
bool TDecl::Save() {
  // Kept for a failed licence save: without it a new declaration would go on holding the id of a
  // row that was rolled back, and the next Save would update nothing.
  const QString oldId = Id;
  TUnitOfWork uow;
  if (!Id.isEmpty()) {
    dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET PERIOD=%d, KORR=%d WHERE ID=%s"), {Period, Korr, Id}, false);
  } else {
    QString newId;
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL (ORG, TIP, PERIOD, KORR) VALUES (%s, %s, %d, %d)"),
                   {Org.ID, FormTip(), Period, Korr}, false, &newId);
    if (newId.isEmpty()) return false;
    Id = newId;
  }
  // The list is replaced as a whole, so subdivisions no longer included disappear. Row 0 has an
  // empty ID, stored as NULL, which is the form LoadOrgAndPodr looks for.
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM DECL_PODR WHERE DECL=%s"), {Id}, false);
  for (int row : PodrIncluded.Items())
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL_PODR (DECL, PODR) VALUES (%s, %s)"),
                   {Id, NullIfEmptyLower(PodrList->Get(QStringLiteral("ID"), row))}, false);
  bool saved = false;
  try {
    saved = SaveLicences();
  } catch (...) {
    Id = oldId;
    throw;
  }
  if (!saved) {
    // The unit rolls back: a new declaration was not written after all.
    Id = oldId;
    return false;
  }
  uow.Commit();
  return true;
}

// Does nothing for a declaration that was never saved or already has the wanted state.
void TDecl::SetReadOnly(bool flag) {
  if (Id.isEmpty() || flag == ReadOnly) return;
  TUnitOfWork uow;
  // Recalculation belongs to the same unit, so if it throws the declaration does not become
  // read-only.
  if (flag) Recalc();
  dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET READONLY=%d WHERE ID=%s"), {flag ? 1 : 0, Id}, false);
  uow.Commit();
  // Changed only after the commit, so that a failure leaves the member agreeing with the stored
  // flag.
  ReadOnly = flag;
}

// Quarters 1, 2 and 3 give 3, 6 and 9; the fourth, like any unexpected value, gives 0.
int TDecl::GetPeriodCode() const {
  const int q = GetQuarter();
  return q >= 1 && q <= 3 ? q * 3 : 0;
}

qint64 TDecl::PeriodStartUnix() const { return DateToUnix(PeriodStartDate(Period)); }
qint64 TDecl::PeriodEndUnix() const { return DateToUnix(PeriodEndDate(Period)); }

// ---------------------------------------------------------------------------
// Subdivisions, codes, section 1

void TDecl::SetPodrIndex(int i) {
  if (i < 0 || i >= PodrIncluded.Count())
    throw Exception(QStringLiteral("Неверный индекс подразделения ") + QString::number(i));
  PodrIndex = PodrIncluded.Get(i);
}

QString TDecl::GetPodrPresentation() const { return PodrList->Get(QStringLiteral("PRESENTATION"), PodrIndex); }

QString TDecl::CurrentPodrId() const { return PodrList->Get(QStringLiteral("ID"), PodrIndex); }

// The codes are those of the current subdivision only, so the list is out of date once
// SetPodrIndex selects another.
void TDecl::LoadCodes() {
  Codes.Clear();
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT DISTINCT CODE FROM %s WHERE DECL = %s AND PODR=%s ORDER BY CODE"),
                               {SqlArg::Trusted(GetTable1Name()), Id, NullIfEmpty(CurrentPodrId())});
  for (q->First(); !q->Eof(); q->Next()) Codes.Add(q->Field(0).AsString());
}

// Reports failure by false, with the reason in LastError for the cases checked here and for
// exceptions. When SaveTable1 itself returns false, no text is added here.
bool TDecl::SaveTable1ForCode(const QString& code) {
  LastError.clear();
  if (Id.isEmpty()) {
    LastError = QStringLiteral("Ошибка записи таблицы 1. Не создана декларация");
    return false;
  }
  if (!IsDeclKindCode(code)) {
    LastError = QStringLiteral("Ошибка записи таблицы 1. Неверный код ") + code;
    return false;
  }
  try {
    TUnitOfWork uow;
    // The old lines for the code go first and SaveTable1 writes the new ones. If it returns false,
    // the unit ends without Commit and the old lines are back.
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM %s WHERE DECL=%s AND PODR=%s AND CODE=%s"),
                   {SqlArg::Trusted(GetTable1Name()), Id, NullIfEmpty(CurrentPodrId()), code}, false);
    // Set in the same unit as the lines, so changed lines are never stored without the mark.
    dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {Id}, false);
    if (!SaveTable1(CurrentPodrId(), code)) return false;
    uow.Commit();
    return true;
  } catch (const std::exception& e) {
    LastError = ExceptionMessage(e);
    return false;
  }
}

// Unlike SaveTable1ForCode, a declaration without an id raises here instead of setting LastError.
void TDecl::LoadTable1ForCode(const QString& code) {
  if (Id.isEmpty()) throw Exception(QStringLiteral("Ошибка чтения таблицы 1. Не найдена декларация"));
  LoadTable1(CurrentPodrId(), code);
}

// ---------------------------------------------------------------------------
// Suppliers and invoices

void TDecl::LoadPostav() {
  const bool returns = WithReturns();
  const QString t2 = GetTable2Name();
  // SUM keeps the fixed-five volumes integral.
  const QString sql =
      returns ? QStringLiteral("SELECT postav AS ID, name, inn, kpp, vozvrat, ttn, date_zak, IFNULL(SUM(volume),0) "
                               "AS volume FROM %s INNER JOIN postav ON %s.postav = postav.id WHERE decl = %s AND "
                               "podr=%s GROUP BY postav.id, name, inn, kpp, vozvrat, ttn, date_zak "
                               "ORDER BY name, inn, kpp, date_zak, vozvrat, ttn")
              : QStringLiteral("SELECT postav AS ID, name, inn, kpp, ttn, date_zak, IFNULL(SUM(volume),0) AS volume "
                               "FROM %s INNER JOIN postav ON %s.postav = postav.id WHERE decl = %s AND podr=%s "
                               "GROUP BY postav.id, name, inn, kpp, ttn, date_zak "
                               "ORDER BY name, inn, kpp, date_zak, ttn");
  TQueryPtr q = dm->OpenSQLFmt(sql, {SqlArg::Trusted(t2), SqlArg::Trusted(t2), Id, NullIfEmpty(CurrentPodrId())});
  // Done after the query has opened, so a query that fails there leaves the former list in place.
  ClearPostav();
  QString last;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString id = q->FieldByName(QStringLiteral("ID")).AsString();
    // A new supplier starts where the id differs from the row before, which works because the
    // query orders the rows by supplier.
    if (PostavList.empty() || id != last) {
      TKontr k;
      dm->ReadKontr(*q, k);
      PostavList.push_back(std::make_unique<TPostav>(k));
      last = id;
    }
    // The vozvrat field is read only when returns is true, because the other query does not select
    // it.
    PostavList.back()->AddInvoice(q->FieldByName(QStringLiteral("ttn")).AsString(),
                                  returns && q->FieldByName(QStringLiteral("vozvrat")).AsInteger() == 1,
                                  q->FieldByName(QStringLiteral("date_zak")).AsLargeInt(),
                                  q->FieldByName(QStringLiteral("volume")).AsLargeInt());
  }
  // A supplier is created together with its first invoice, so index 0 is valid for both whenever
  // the list is not empty.
  PostavIndex = InvoiceIndex = PostavList.empty() ? -1 : 0;
}

// Destroys the suppliers, so references obtained from GetCurrentPostav must not be used
// afterwards.
void TDecl::ClearPostav() {
  PostavList.clear();
  PostavIndex = InvoiceIndex = -1;
}

// PostavIndex is not adjusted to the new order; AddInvoice sets it again after sorting.
void TDecl::SortPostav() {
  std::stable_sort(PostavList.begin(), PostavList.end(),
                   [](const std::unique_ptr<TPostav>& a, const std::unique_ptr<TPostav>& b) {
                     if (int c = QString::compare(a->Name, b->Name, Qt::CaseSensitive)) return c < 0;
                     if (int c = QString::compare(a->Inn, b->Inn, Qt::CaseSensitive)) return c < 0;
                     return QString::compare(a->Kpp, b->Kpp, Qt::CaseSensitive) < 0;
                   });
}

// InvoiceIndex is left alone, so SetInvoiceIndex should follow: an index of 5 kept from a longer
// list makes GetCurrentInvoice raise for a supplier with two invoices.
void TDecl::SetPostavIndex(int i) {
  if (i < 0 || i >= int(PostavList.size()))
    throw Exception(QStringLiteral("Неверный индекс поставщика ") + QString::number(i));
  PostavIndex = i;
}

void TDecl::SetInvoiceIndex(int i) {
  // The supplier index is tested first, so that without a supplier the message is about the
  // invoice and GetCurrentPostav is not reached.
  if (PostavIndex < 0 || i < 0 || i >= GetCurrentPostav().InvoiceCount())
    throw Exception(QStringLiteral("Неверный индекс накладной ") + QString::number(i));
  InvoiceIndex = i;
}

TPostav& TDecl::GetCurrentPostav() {
  if (PostavIndex < 0 || PostavIndex >= int(PostavList.size()))
    throw Exception(QStringLiteral("Неверный индекс поставщика ") + QString::number(PostavIndex));
  return *PostavList[size_t(PostavIndex)];
}

TInvoice TDecl::GetCurrentInvoice() const {
  if (PostavIndex < 0 || PostavIndex >= int(PostavList.size()))
    throw Exception(QStringLiteral("Неверный индекс поставщика ") + QString::number(PostavIndex));
  return PostavList[size_t(PostavIndex)]->GetInvoice(InvoiceIndex);
}

void TDecl::SetCurrentInvoice(const TInvoice& invoice) { GetCurrentPostav().SetInvoice(InvoiceIndex, invoice); }

// Changes only the lists in memory and makes the invoice current. Returns -1 when form 11 finds no
// licence for the supplier, 0 when the invoice is already there, 1 when it joined a listed
// supplier and 2 when the supplier was added too. After -1 the selection is as it was.
int TDecl::AddInvoice(const TKontr& kontr, const TInvoice& invoice) {
  // A licence counts if it overlaps the period at all: one that ends in the middle of the quarter
  // still passes, one that ended the day before it does not.
  if (FormTip() == QLatin1String("11") &&
      dm->GetFirstValueFmt(QStringLiteral("SELECT ID FROM POSTAV_LIC WHERE POSTAV=%s AND END>=%d AND BEGIN<=%d"),
                           {kontr.ID, PeriodStartUnix(), PeriodEndUnix()}, QString())
          .isEmpty())
    return -1;
  for (size_t p = 0; p < PostavList.size(); ++p) {
    TPostav& postav = *PostavList[p];
    if (postav.Id != kontr.ID) continue;
    for (int i = 0; i < postav.InvoiceCount(); ++i) {
      const TInvoice& have = postav.Invoices[size_t(i)];
      // An existing invoice is selected with the volume it has; the volume passed in is not taken
      // over.
      if (have.Ttn == invoice.Ttn && have.DateZak == invoice.DateZak && have.Vozvrat == invoice.Vozvrat) {
        PostavIndex = int(p);
        InvoiceIndex = i;
        return 0;
      }
    }
    postav.AddInvoiceRec(invoice);
    // Sorting may move the new invoice, so its index is looked up only afterwards.
    postav.SortInvoices();
    PostavIndex = int(p);
    InvoiceIndex = postav.IndexOfInvoice(invoice);
    return 1;
  }
  auto added = std::make_unique<TPostav>(kontr);
  added->AddInvoiceRec(invoice);
  added->SortInvoices();
  // push_back and the sort move the owning pointers, not the supplier itself, so this address
  // still identifies it when its new position is searched for.
  TPostav* raw = added.get();
  PostavList.push_back(std::move(added));
  SortPostav();
  for (size_t p = 0; p < PostavList.size(); ++p)
    if (PostavList[p].get() == raw) PostavIndex = int(p);
  InvoiceIndex = raw->IndexOfInvoice(invoice);
  return 2;
}

// Builds the condition that picks out the table 2 lines of one invoice and appends its values to
// args. The values have to stay in the order of the placeholders, with the return flag last in
// both.
QString TDecl::InvoiceWhere(const QString& postavId, const TInvoice& invoice, QList<SqlArg>& args,
                           const QString& prefix) const {
  args << Id << NullIfEmpty(CurrentPodrId()) << postavId << invoice.Ttn << invoice.DateZak;
  // arg replaces every %1 with the prefix, while %s and %d are left for the database call.
  QString where = QStringLiteral("%1DECL=%s AND %1PODR=%s AND %1POSTAV=%s AND %1TTN=%s AND %1DATE_ZAK=%d").arg(prefix);
  if (WithReturns()) {
    where += QStringLiteral(" AND %1VOZVRAT=%d").arg(prefix);
    args << (invoice.Vozvrat ? 1 : 0);
  }
  return where;
}

// Changes the supplier, number, date and return flag of the stored lines, not their volume. Any
// exception, including that for a missing selection, ends as false.
bool TDecl::UpdateCurrentInvoice(const TKontr& kontr, const TInvoice& invoice) {
  try {
    const QString oldPostav = GetCurrentPostav().Id;
    const TInvoice old = GetCurrentInvoice();
    // The return flag counts too: an invoice turned into a return is a change.
    if (oldPostav == kontr.ID && old.Ttn == invoice.Ttn && old.DateZak == invoice.DateZak &&
        (!WithReturns() || old.Vozvrat == invoice.Vozvrat))
      return true;
    TUnitOfWork uow;
    QList<SqlArg> args{kontr.ID, invoice.Ttn, invoice.DateZak};
    QString set = QStringLiteral("POSTAV=%s, TTN=%s, DATE_ZAK=%d");
    if (WithReturns()) {
      set += QStringLiteral(", VOZVRAT=%d");
      args << (invoice.Vozvrat ? 1 : 0);
    }
    QList<SqlArg> whereArgs;
    // The condition uses the old supplier and invoice, since the stored lines still carry those
    // values.
    const QString where = InvoiceWhere(oldPostav, old, whereArgs);
    // SET comes before WHERE in the statement, so its values have to come first in the joined
    // list.
    dm->ExecSQLFmt(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(GetTable2Name(), set, where), args + whereArgs,
                   false);
    dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {Id}, false);
    uow.Commit();
    LoadPostav();
    // LoadPostav has put the selection on the first invoice, so the changed one is searched for
    // again. If it now equals another invoice, the reload has already merged the two and added up
    // their volumes.
    for (size_t p = 0; p < PostavList.size(); ++p) {
      if (PostavList[p]->Id != kontr.ID) continue;
      PostavIndex = int(p);
      InvoiceIndex = PostavList[p]->IndexOfInvoice(invoice);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDecl::DeleteCurrentInvoice() {
  try {
    QList<SqlArg> args;
    // Built while the selection is still valid; without a current invoice it raises, and the
    // method returns false.
    const QString where = InvoiceWhere(GetCurrentPostav().Id, GetCurrentInvoice(), args);
    TUnitOfWork uow;
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM %1 WHERE %2").arg(GetTable2Name(), where), args, false);
    dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {Id}, false);
    uow.Commit();
    // The selection moves to the first invoice of the first supplier, or to -1 when nothing is
    // left.
    LoadPostav();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Replaces the stored lines of the current invoice with what SaveTable2 writes and returns its
// total. Unlike the update and delete above, it lets exceptions through; only a failure reported
// by SaveTable2 becomes -1.
TFixed5 TDecl::SaveCurrentInvoice() {
  if (Id.isEmpty()) throw Exception(QStringLiteral("Ошибка записи таблицы 2. Не создана декларация"));
  QList<SqlArg> args;
  const QString where = InvoiceWhere(GetCurrentPostav().Id, GetCurrentInvoice(), args);
  TUnitOfWork uow;
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM %1 WHERE %2").arg(GetTable2Name(), where), args, false);
  const TFixed5 total = SaveTable2(CurrentPodrId());
  if (total == -1) return -1;  // the unit rolls back: the old lines stay
  dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=1 WHERE ID=%s"), {Id}, false);
  uow.Commit();
  return total;
}

// ---------------------------------------------------------------------------
// Grid operations

int FindItemByPrefix(const QStringList& items, const QString& text, bool& unique) {
  int found = -1;
  unique = true;
  for (int i = 0; i < items.size(); ++i) {
    if (!items[i].startsWith(text, Qt::CaseSensitive)) continue;
    if (found < 0) {
      found = i;
    } else {
      unique = false;
      break;
    }
  }
  return found;
}

// With fewer than two fixed rows the grid shrinks to just those. Otherwise it keeps four rows, and
// rows 2 and 3 are blanked because setting the count does not by itself empty cells that remain.
void ClearGrid(TDeclGrid& grid) {
  if (grid.FixedRows() < 2) {
    grid.SetRowCount(grid.FixedRows());
    return;
  }
  grid.SetRowCount(4);
  for (int row = 2; row < 4; ++row)
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetCell(col, row, QString());
}

// Fixed rows are skipped, so a grid that holds nothing but its headings counts as empty.
bool IsGridEmpty(const TDeclGrid& grid) {
  for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
    for (int col = 0; col < grid.ColCount(); ++col)
      if (!grid.Cell(col, row).isEmpty()) return false;
  return true;
}

// Adds whole fixed-five units, so tenths and hundredths gather no binary rounding error.
// Unreadable texts count as 0, and result is overwritten, not added to.
void SumTexts(const QStringList& add, const QStringList& subtract, QString& result) {
  TFixed5 sum = 0;
  for (const QString& t : add) sum += Fixed5FromText(t);
  for (const QString& t : subtract) sum -= Fixed5FromText(t);
  result = Fixed5Text(sum);
}

void DeleteDecl(const QString& id) {
  // Tables whose rows point to a declaration through a decl column. They are emptied before the
  // declaration's own row goes, all in one unit, so a failure part way leaves the declaration
  // whole. A new table of this kind has to be added here, or its rows would outlive the
  // declaration.
  static const char* const kTables[] = {"decl_2",    "decl_3",    "decl_4",    "decl_7_2",  "decl_7_1",
                                        "decl_8_2",  "decl_8_1",  "decl_11_2", "decl_11_1", "decl_12_2",
                                        "decl_12_1", "decl_podr", "decl_lic",  "decl_kontr_addr"};
  TUnitOfWork uow;
  for (const char* table : kTables)
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM %s WHERE decl=%s"), {SqlArg::Trusted(QString::fromLatin1(table)), id},
                   false);
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM decl WHERE id=%s"), {id}, false);
  uow.Commit();
}
