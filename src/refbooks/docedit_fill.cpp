#include "refbooks/docedit_fill.h"

#include <QSet>
#include <cmath>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "refbooks/rests.h"
#include "services/show_messages.h"

namespace {

constexpr qint64 kDay = 86400;

// Rests and movements carry 5 decimals; sums of them are rounded back so
// that 3 − 2.9 is no 0.10000000000000009.
double Round5(double v) { return std::round(v * 1e5) / 1e5; }

// quantity × price to two places; empty without a numeric price.
QString SumText(double amount, const QString& priceText) {
  const auto price = TDecimal::Parse(priceText);
  const auto quantity = TDecimal::FromDouble(amount);
  if (!price || !quantity) return QString();
  return quantity->Mul(*price, TDecimal::kMoneyScale).ToString();
}

// The names of the goods a filling could not use, for its closing message:
// the first four are listed, the rest only counted as " и других".
class TNameNote {
 public:
  explicit TNameNote(QString lead) : lead_(std::move(lead)) {}
  void Add(const QString& name) {
    ++count_;
    if (count_ == 1) text_ = lead_ + name;
    else if (count_ <= 4) text_ += QStringLiteral(", ") + name;
    else if (count_ == 5) text_ += QStringLiteral(" и других");
  }
  const QString& Text() const { return text_; }

 private:
  QString lead_, text_;
  int count_ = 0;
};

void ShowFillDone(const TNameNote& note) {
  QString text = QStringLiteral("Заполнение завершено!");
  if (!note.Text().isEmpty()) text += QLatin1Char('\n') + note.Text();
  ShowMsg(text);
}

// A line of goods q with the goods' own fields.
TDocRow FillRow(int num, const TQuery& q, double amount) {
  TDocRow r = EmptyDocRow();
  r[dcNum] = QString::number(num);
  r[dcName] = q.FieldByName(QStringLiteral("name")).AsString();
  r[dcAmount] = FloatToStrG(amount);
  r[dcPrice] = StoredNumberText(q.FieldByName(QStringLiteral("price")).AsString());
  r[dcSum] = SumText(amount, r[dcPrice]);
  r[dcId] = q.FieldByName(QStringLiteral("goods")).AsString();
  r[dcVid] = q.FieldByName(QStringLiteral("vid")).AsString();
  return r;
}

bool Passes(const TDocSettings& s, const TQuery& q) {
  return GoodsMatchesSettings(s, q.FieldByName(QStringLiteral("vid")).AsString(),
                              q.FieldByName(QStringLiteral("group_id")).AsInteger(),
                              q.FieldByName(QStringLiteral("name")).AsString());
}

// The rest of a goods on a day as the ledger counts it: the checkpoints of
// corrections of that day when there are any (one per line after a rebuild),
// otherwise the snapshot.
const char* const kDayRest =
    "(SELECT goods, CASE WHEN COUNT(doc)>0 THEN TOTAL(CASE WHEN doc IS NOT NULL THEN amount END) "
    "ELSE TOTAL(amount) END AS amt FROM rests WHERE org=%s AND podr=%s AND date>0 AND date>=%d AND date<%d "
    "GROUP BY goods)";

// Sales, other receipts and other issues: what is missing (or in surplus)
// against a correction of the document's day. B is the rest at the end of
// the previous day, I and O the day's movements in and out, E the rest at the
// end of the day; without a correction B + I − O = E.
bool FillByDifference(const TDocFillArgs& a, TDocRows& rows) {
  if (!rows.isEmpty() && !AskYesNo(QStringLiteral("Табличная часть будет очищена!"))) return false;
  const qint64 d = a.date;
  TQueryPtr q;
  {
    TUnitOfWork work;
    RecalcRests(a.org, a.podr, d - kDay, QString());
    RecalcRests(a.org, a.podr, d, QString());
    const QString dayRest = QString::fromLatin1(kDayRest);
    q = dm->OpenSQLFmt(
        "SELECT g.id AS goods, g.name AS name, g.volume AS volume, g.price AS price, g.vid AS vid, "
        "IFNULL(gg.id,0) AS group_id, IFNULL(rb.amt,0) AS b, IFNULL(re.amt,0) AS e, IFNULL(mv.i,0) AS i, "
        "IFNULL(mv.o,0) AS o FROM goods g LEFT JOIN goods_group gg ON g.parent=gg.id "
        "LEFT JOIN " + dayRest + " rb ON rb.goods=g.id LEFT JOIN " + dayRest + " re ON re.goods=g.id "
        "LEFT JOIN (SELECT t.goods AS goods, "
        "TOTAL(CASE WHEN (d.podr=%s AND is_income(d.tip)) OR (d.tip=6 AND d.podr_pol=%s) THEN t.amount END) AS i, "
        "TOTAL(CASE WHEN d.podr=%s AND (is_outcome(d.tip) OR d.tip=6) THEN t.amount END) AS o "
        "FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.org=%s AND d.date>=%d AND d.date<%d "
        "GROUP BY t.goods) mv ON mv.goods=g.id ORDER BY g.name",
        {NullIfEmpty(a.org), NullIfEmpty(a.podr), d - kDay, d, NullIfEmpty(a.org), NullIfEmpty(a.podr), d, d + kDay,
         NullIfEmpty(a.podr), NullIfEmpty(a.podr), NullIfEmpty(a.podr), NullIfEmpty(a.org), d, d + kDay});
    work.Commit();  // the snapshots are valid cached rests
  }
  // A sale or issue that finds more than computed has found a surplus, a
  // receipt that finds less a shortage: those goods are named, not filled.
  TNameNote note(a.tip == DocOtherIncome ? QStringLiteral("Обнаружена недостача товара ")
                                         : QStringLiteral("Обнаружены излишки товара "));
  rows.clear();
  for (q->First(); !q->Eof(); q->Next()) {
    if (!Passes(a.settings, *q)) continue;
    auto f = [&](const char* n) { return q->FieldByName(QString::fromLatin1(n)).AsFloat(); };
    double amount = Round5(f("b") + f("i") - f("o") - f("e"));
    if (a.tip == DocOtherIncome) amount = -amount;
    if (amount > 0) rows << FillRow(int(rows.size()) + 1, *q, amount);
    else if (amount < 0) note.Add(q->FieldByName(QStringLiteral("name")).AsString());
  }
  if (rows.isEmpty())
    ShowMsg(QStringLiteral("Не обнаружено подходящих остатков! Проверьте наличие документа Корректировка остатков на "
                           "окончание периода!"));
  else
    ShowFillDone(note);
  return true;
}

// Every goods with its rest row of the document's day; docCond picks the rows:
// a NULL id the computed rests, a correction's id its own checkpoints.
TQueryPtr RestsOfDay(const TDocFillArgs& a, const SqlArg& docCond) {
  return dm->OpenSQLFmt(
      "SELECT goods.id AS goods, goods.name AS name, goods.price AS price, goods.vid AS vid, "
      "IFNULL(goods_group.id, 0) AS group_id, IFNULL(fr.amount,0) AS rest FROM goods "
      "LEFT JOIN goods_group ON goods.parent=goods_group.id "
      "LEFT JOIN (SELECT * FROM rests WHERE org=%s AND podr=%s AND date=%d) fr ON goods.id=fr.goods "
      "WHERE fr.doc=%s ORDER BY name",
      {NullIfEmpty(a.org), NullIfEmpty(a.podr), a.date, docCond});
}

// A correction without lines: the computed rests of its day.
bool FillCorrection(const TDocFillArgs& a, TDocRows& rows) {
  TQueryPtr q;
  {
    TUnitOfWork work;
    RecalcRests(a.org, a.podr, a.date, QString());
    q = RestsOfDay(a, NullIfEmpty(a.docId));
    work.Commit();
  }
  const bool skipZero = a.settings.Flags[4];
  TNameNote note(QStringLiteral("Обнаружены отрицательные остатки товара "));
  for (q->First(); !q->Eof(); q->Next()) {
    if (!Passes(a.settings, *q)) continue;
    const double rest = Round5(q->FieldByName(QStringLiteral("rest")).AsFloat());
    if (rest < 0) {
      note.Add(q->FieldByName(QStringLiteral("name")).AsString());
      continue;
    }
    if (rest == 0 && skipZero) continue;
    TDocRow r = FillRow(int(rows.size()) + 1, *q, rest);
    if (a.settings.AmountVar != 2) r[dcAmountBuh] = FloatToStrG(rest);
    if (a.settings.AmountVar == 1) r[dcAmount] = QStringLiteral("0");
    rows << r;
  }
  if (rows.isEmpty()) ShowMsg(QStringLiteral("Не обнаружено подходящих остатков!"));
  else ShowFillDone(note);
  return !rows.isEmpty();
}

// A correction with lines: every other goods of the filter with zeros.
bool AddRemainingGoods(const TDocFillArgs& a, TDocRows& rows) {
  if (a.settings.Flags[4]) return false;
  QSet<QString> present;
  for (const TDocRow& r : rows) present.insert(r[dcId]);
  TQueryPtr q = dm->OpenSQL(TSqlText(
      "SELECT goods.id AS goods, goods.name AS name, goods.price AS price, goods.vid AS vid, "
      "IFNULL(goods_group.id, 0) AS group_id FROM goods LEFT JOIN goods_group ON goods.parent=goods_group.id "
      "ORDER BY name"));
  const int before = int(rows.size());
  for (q->First(); !q->Eof(); q->Next()) {
    if (!Passes(a.settings, *q) || present.contains(q->FieldByName(QStringLiteral("goods")).AsString())) continue;
    TDocRow r = FillRow(int(rows.size()) + 1, *q, 0);
    if (a.settings.AmountVar != 2) r[dcAmountBuh] = QStringLiteral("0");
    r[dcSum] = QStringLiteral("0");
    rows << r;
  }
  return rows.size() > before;
}

// A transfer: everything in stock on the day, except goods fixed by a
// correction of that day.
bool FillTransfer(const TDocFillArgs& a, TDocRows& rows) {
  if (!rows.isEmpty() && !AskYesNo(QStringLiteral("Табличная часть будет очищена!"))) return false;
  TQueryPtr q;
  {
    TUnitOfWork work;
    RecalcRests(a.org, a.podr, a.date, QString());
    q = RestsOfDay(a, NullIfEmpty(QString()));
    work.Commit();
  }
  rows.clear();
  TNameNote note(QStringLiteral("Обнаружены отрицательные остатки товара "));
  for (q->First(); !q->Eof(); q->Next()) {
    if (!Passes(a.settings, *q)) continue;
    const double rest = Round5(q->FieldByName(QStringLiteral("rest")).AsFloat());
    if (rest > 0) rows << FillRow(int(rows.size()) + 1, *q, rest);
    else if (rest < 0) note.Add(q->FieldByName(QStringLiteral("name")).AsString());
  }
  if (rows.isEmpty()) ShowMsg(QStringLiteral("Не обнаружено подходящих остатков!"));
  else ShowFillDone(note);
  return true;
}

}  // namespace

bool GoodsMatchesSettings(const TDocSettings& s, const QString& vid, int groupId, const QString& name) {
  if (!s.Vid.isEmpty() && vid != s.Vid) return false;
  if (s.GroupId != 0 && groupId != s.GroupId) return false;
  if (!s.Name.isEmpty() && !name.toUpper().contains(s.Name.toUpper())) return false;
  return s.Flags[0] || (s.Flags[1] && IsAlcoKindCode(vid)) || (s.Flags[2] && IsForm12OnlyKindCode(vid)) ||
         (s.Flags[3] && vid.isEmpty());
}

bool AutoFillDoc(const TDocFillArgs& a, TDocRows& rows) {
  switch (a.tip) {
    case DocSale:
    case DocOtherIncome:
    case DocOtherOutcome: return FillByDifference(a, rows);
    case DocTransfer: return FillTransfer(a, rows);
    case DocCorrection: return rows.isEmpty() ? FillCorrection(a, rows) : AddRemainingGoods(a, rows);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Import of lines.

TDocImportSettings LoadDocImportSettings() {
  TDocImportSettings s;
  s.delimiter = TSettings::GetValue(kSettingDocImpDelimiter, QStringLiteral(";"));
  s.kol = TSettings::GetInt(kSettingDocImpKol, 0);
  s.alc = TSettings::GetInt(kSettingDocImpAlc, 0);
  s.bar = TSettings::GetInt(kSettingDocImpBar, 0);
  s.kod = TSettings::GetInt(kSettingDocImpKod, 0);
  s.price = TSettings::GetInt(kSettingDocImpPrice, 0);
  s.sum = TSettings::GetInt(kSettingDocImpSum, 0);
  return s;
}

void SaveDocImportSettings(const TDocImportSettings& s) {
  TSettingsBatch batch;
  TSettings::SetValue(kSettingDocImpDelimiter, s.delimiter);
  TSettings::SetInt(kSettingDocImpKol, s.kol);
  TSettings::SetInt(kSettingDocImpAlc, s.alc);
  TSettings::SetInt(kSettingDocImpBar, s.bar);
  TSettings::SetInt(kSettingDocImpKod, s.kod);
  TSettings::SetInt(kSettingDocImpPrice, s.price);
  TSettings::SetInt(kSettingDocImpSum, s.sum);
  batch.Commit();
}

QString DocImpSettingsRefusal(const TDocImportSettings& s) {
  if (s.delimiter.isEmpty()) return QStringLiteral("Не указан разделитель полей!");
  if (s.kol <= 0) return QStringLiteral("Не указан номер колонки количества!");
  if (s.alc <= 0 && s.bar <= 0 && s.kod <= 0) return QStringLiteral("Не указана ни одна из колонок идентификатора товара!");
  return QString();
}

QString DocImportRefusal(const TDocImportSettings& s) {
  if (s.delimiter.isEmpty())
    return QStringLiteral("Не указан разделитель. Необходимо настроить формат файла импорта!");
  if (s.kol <= 0)
    return QStringLiteral("Не указан номер колонки количества. Необходимо настроить формат файла импорта!");
  if (s.alc <= 0 && s.bar <= 0 && s.kod <= 0)
    return QStringLiteral(
        "Не указана ни одна из колонок идентификатора товара. Необходимо настроить формат файла импорта!");
  return QString();
}

namespace {

// The first goods whose column holds the code; an empty code finds none
// (goods without that code would all match it).
bool FindGoodsBy(const char* column, const QString& code, TQueryPtr& row) {
  if (code.isEmpty()) return false;
  row = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM goods WHERE %s=\"%s\" LIMIT 1"),
                       {SqlArg::Trusted(QString::fromLatin1(column)), code});
  return !row->IsEmpty();
}

}  // namespace

bool ImportDocLines(const QString& path, const TDocImportSettings& s, TDocRows& rows) {
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(path, kImportTextMaxBytes, bytes, refusal)) {
    ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal);
    return false;
  }
  const QStringList lines = ImportedTextLines(bytes);
  const QChar delimiter = s.delimiter.isEmpty() ? QLatin1Char(';') : s.delimiter[0];
  const int needed = std::max({s.kol, s.alc, s.bar, s.kod, s.price, s.sum});
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList fields = SplitImportLine(lines[n - 1], delimiter);
    if (fields.size() < needed) {
      AddMessageFmt("В строке %d недостаточно данных", n);
      continue;
    }
    auto field = [&](int col) { return col > 0 ? fields[col - 1].trimmed() : QString(); };
    QString amount = field(s.kol);
    double value = 0;
    if (!TryTextToFloat(amount, value)) {
      AddMessageFmt("Неверное значение %s в поле \"Количество\" в строке %d", amount, n);
      continue;
    }
    TQueryPtr goods;
    const bool found = (s.alc > 0 && FindGoodsBy("alccode", field(s.alc), goods)) ||
                       (s.bar > 0 && FindGoodsBy("barcode", field(s.bar), goods)) ||
                       (s.kod > 0 && FindGoodsBy("code", field(s.kod), goods));
    if (!found) {
      AddMessageFmt("Не найден товар в строке %d", n);
      continue;
    }
    goods->First();
    NormalizeDecimalPointVar(amount);
    TDocRow r = EmptyDocRow();
    r[dcNum] = QString::number(rows.size() + 1);
    r[dcName] = goods->FieldByName(QStringLiteral("name")).AsString();
    r[dcAmount] = amount;
    if (s.price > 0) r[dcPrice] = StripQuotes(field(s.price));
    if (s.sum > 0) r[dcSum] = StripQuotes(field(s.sum));
    r[dcId] = goods->FieldByName(QStringLiteral("id")).AsString();
    r[dcVid] = goods->FieldByName(QStringLiteral("vid")).AsString();
    rows << r;
  }
  return true;
}
