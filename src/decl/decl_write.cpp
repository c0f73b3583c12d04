#include "decl/decl_write.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "decl/decl_7_8.h"

namespace {

constexpr qint64 kUnixEpochJulianDay = 2440588;  // 01.01.1970

// The form as the file shows it: which blocks it has and how they are named.
struct TFileForm {
  int form;  // 11, 12, 7 or 8
  const char* nomForm;
  const char* prefix;  // of the file name
  const char* writer;  // names the writer in its errors
};

constexpr TFileForm kForm11{11, "11", "R1_", "Write_decl_11"};
constexpr TFileForm kForm12{12, "12", "R2_", "Write_decl_12"};
constexpr TFileForm kForm7{7, "37", "07_", "Write_decl_7"};
constexpr TFileForm kForm8{8, "38", "08_", "Write_decl_8"};

const TFileForm* FileFormOf(const QString& tip) {
  for (const TFileForm* f : {&kForm11, &kForm12, &kForm7, &kForm8})
    if (tip == QString::number(f->form)) return f;
  return nullptr;
}

// A section's group, code and producer, in SQLite's order: NULL first,
// codes as texts, producers as numbers.
struct TGroupKey {
  bool codeNull = true, proizvNull = true;
  QString code;
  qint64 proizv = 0;

  static TGroupKey Of(const TPreparedSQL& q) {
    TGroupKey k;
    k.codeNull = q.IsNull(0);
    k.code = q.Text(0);
    k.proizvNull = q.IsNull(1);
    k.proizv = q.Int64(1);
    return k;
  }
  int CompareCode(const TGroupKey& o) const {
    if (codeNull != o.codeNull) return codeNull ? -1 : 1;
    return code.compare(o.code);
  }
  int Compare(const TGroupKey& o) const {
    if (const int c = CompareCode(o)) return c;
    if (proizvNull != o.proizvNull) return proizvNull ? -1 : 1;
    return proizv < o.proizv ? -1 : proizv > o.proizv ? 1 : 0;
  }
};

// A column's value as SQLite gives it, read without a QVariant: the lines
// are many, and each is read whole to be ordered and summed.
struct TCell {
  int type = SQLITE_NULL;
  qint64 i = 0;
  double r = 0;
  QString s;     // a text; a real's or a blob's text as SQLite gives it
  QByteArray b;  // a blob

  void Read(const TPreparedSQL& q, int col) {
    type = q.ColumnType(col);
    switch (type) {
      case SQLITE_INTEGER: i = q.Int64(col); break;
      case SQLITE_FLOAT:
        r = q.Double(col);
        s = q.Text(col);
        break;
      case SQLITE_TEXT: s = q.Text(col); break;
      case SQLITE_BLOB:
        b = q.Value(col).toByteArray();
        s = q.Text(col);
        break;
      default: break;
    }
  }
  bool IsNull() const { return type == SQLITE_NULL; }
  // The text the file shows.
  QString Text() const {
    switch (type) {
      case SQLITE_NULL: return QString();
      case SQLITE_INTEGER: return QString::number(i);
      default: return s;
    }
  }
};

// Two values as SQLite orders them by the binary collation: NULL, then
// numbers by value, texts by their UTF-8 bytes (code points), blobs by bytes.
int SqlCompare(const TCell& a, const TCell& b) {
  const auto rank = [](const TCell& v) {
    switch (v.type) {
      case SQLITE_NULL: return 0;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT: return 1;
      case SQLITE_TEXT: return 2;
      default: return 3;
    }
  };
  const auto sign = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return sign(ra, rb);
  switch (ra) {
    case 0: return 0;
    case 1: {
      const bool ia = a.type == SQLITE_INTEGER, ib = b.type == SQLITE_INTEGER;
      if (ia && ib) return sign(a.i, b.i);
      if (!ia && !ib) return sign(a.r, b.r);
      // An integer against a real, exactly.
      const qint64 i = ia ? a.i : b.i;
      const double r = ia ? b.r : a.r;
      int c;
      if (r < -9223372036854775808.0)
        c = 1;
      else if (r >= 9223372036854775808.0)
        c = -1;
      else if (const int byInt = sign(i, qint64(r)))
        c = byInt;
      else
        c = sign(double(i), r);
      return ia ? c : -c;
    }
    case 2: {
      // UTF-16 units put in code point order: surrogates after the rest.
      const QString &x = a.s, &y = b.s;
      const auto order = [](char16_t u) { return u >= 0xD800 ? (u >= 0xE000 ? u - 0x800 : u + 0x2000) : int(u); };
      const qsizetype n = std::min(x.size(), y.size());
      for (qsizetype k = 0; k < n; ++k)
        if (x[k] != y[k]) return sign(order(x[k].unicode()), order(y[k].unicode()));
      return sign(x.size(), y.size());
    }
    default: {
      const QByteArray &x = a.b, &y = b.b;
      const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
      return c != 0 ? sign(c, 0) : sign(x.size(), y.size());
    }
  }
}

// A unit's section-2 rows, in the order of codes and producers, read as the
// file's lines: each code and producer's rows ordered by supplier, licence
// or return mark, date, waybill and customs declaration, and rows alike in
// all of these summed into one line (as SQL's SUM gives it). Ordered and
// summed here: a code and producer has few rows, and SQL would sort them
// apart for each one and then once more to group them.
class TSupplyLines {
 public:
  explicit TSupplyLines(std::unique_ptr<TPreparedSQL> q) : q_(std::move(q)) { more_ = q_->Next(); }

  // Steps to the following line; False after the last.
  bool Next() {
    if (at_ == n_ && !ReadGroup()) return false;
    const TRow& first = rows_[order_[at_]];
    key.codeNull = first.values[0].IsNull();
    key.code = first.values[0].Text();
    key.proizvNull = first.values[1].IsNull();
    key.proizv = first.proizv;
    date = first.date;
    for (int c : {2, 3, 5, 6}) text_[c] = first.values[c].Text();
    bool any = false, approx = false;
    qint64 sum = 0;
    double real = 0;
    const size_t from = at_;
    for (; at_ < n_ && (at_ == from || CompareLine(first, rows_[order_[at_]]) == 0); ++at_) {
      const TCell& v = rows_[order_[at_]].volume;
      if (v.IsNull()) continue;
      any = true;
      if (v.type == SQLITE_INTEGER) {
        sum += v.i;
        real += double(v.i);
      } else {
        approx = true;
        real += v.r;
      }
    }
    volume = !any ? 0 : !approx ? sum : RealToInt64(real);
    return true;
  }

  // The line's supplier, licence or return mark, waybill and customs declaration.
  const QString& Text(int col) const { return text_[col]; }

  TGroupKey key;
  qint64 date = 0, volume = 0;

 private:
  static constexpr int kKey = 7;  // the columns before the volume
  struct TRow {
    std::array<TCell, kKey> values;
    qint64 proizv = 0, date = 0;
    TCell volume;  // a real for any value not an integer, as SQL's SUM reads it
  };

  // Supplier, licence or return mark, date, waybill, customs declaration.
  static int CompareLine(const TRow& a, const TRow& b) {
    for (int c = 2; c < kKey; ++c)
      if (const int d = SqlCompare(a.values[c], b.values[c])) return d;
    return 0;
  }

  // The statement's current row into a reused slot.
  void ReadRow(TRow& r) const {
    for (int c = 0; c < kKey; ++c) r.values[c].Read(*q_, c);
    r.proizv = q_->Int64(1);
    r.date = q_->Int64(4);
    TCell& v = r.volume;
    v.type = q_->ColumnType(kKey);
    if (v.type == SQLITE_INTEGER)
      v.i = q_->Int64(kKey);
    else if (v.type != SQLITE_NULL)
      v.r = q_->Double(kKey);
  }

  TRow& Slot(size_t i) {
    if (i >= rows_.size()) rows_.resize(i + 1);
    return rows_[i];
  }

  // The rows of the next code and producer, ordered; False after the last.
  bool ReadGroup() {
    at_ = 0;
    if (!more_) {
      n_ = 0;
      return false;
    }
    // The row read past the last group begins this one.
    if (n_ > 0)
      std::swap(rows_[0], rows_[n_]);
    else
      ReadRow(Slot(0));
    n_ = 1;
    while ((more_ = q_->Next())) {
      TRow& r = Slot(n_);
      ReadRow(r);
      if (SqlCompare(r.values[0], rows_[0].values[0]) != 0 || SqlCompare(r.values[1], rows_[0].values[1]) != 0) break;
      ++n_;
    }
    order_.resize(n_);
    for (size_t i = 0; i < n_; ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return CompareLine(rows_[a], rows_[b]) < 0; });
    return true;
  }

  // A real read as an integer column, as SQLite does.
  static qint64 RealToInt64(double r) {
    if (r <= double(std::numeric_limits<qint64>::min())) return std::numeric_limits<qint64>::min();
    if (r >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
    return qint64(r);
  }

  std::unique_ptr<TPreparedSQL> q_;
  bool more_ = false;
  std::vector<TRow> rows_;    // of the current code and producer, then the row read past them
  size_t n_ = 0, at_ = 0;     // the group's rows, the next line's place in order_
  std::vector<size_t> order_;  // the group's rows in the file's order
  std::array<QString, kKey> text_;
};

class TDeclWriter {
 public:
  TDeclWriter(TDeclForm& decl, const TFileForm& form, const QString& version)
      : d_(decl), l_(decl.Layout()), f_(form), version_(version), x_(QStringLiteral("windows-1251")) {}

  bool Write(const QString& folder) {
    WriteHeader();
    WriteRefs();
    x_.OpenNode(QStringLiteral("Документ"));
    WriteOrganisation();
    if (d_.PodrIncluded.Count() == 0)
      WriteEmptyOrgUnit();
    else
      for (int row : d_.PodrIncluded.Items()) WriteUnit(row);
    return x_.SaveToFile(QDir(folder).filePath(DeclFileName(d_)));
  }

 private:
  bool Is(int form) const { return f_.form == form; }
  bool Nested() const { return Is(12) || Is(8); }  // ЮЛ or ФЛ inside the reference entries
  bool V430() const { return version_ == QLatin1String("4.30"); }
  QString T1() const { return d_.GetTable1Name(); }
  QString T2() const { return d_.GetTable2Name(); }

  void WriteHeader() {
    const QString ver = Is(11) || Is(12) ? version_ : QStringLiteral("4.4");
    x_.OpenNodeWithAttrs(
        QStringLiteral("Файл"), {QStringLiteral("ДатаДок"), QStringLiteral("ВерсФорм"), QStringLiteral("НаимПрог")},
        {DateToText(TDecl::TodayDate()), ver, QStringLiteral("Зорный Zudidozav: ЕГАИС ") + GetProgramVersion()});
    x_.OpenNodeWithAttrs(
        QStringLiteral("ФормаОтч"),
        {QStringLiteral("НомФорм"), QStringLiteral("ПризПериодОтч"), QStringLiteral("ГодПериодОтч")},
        {QString::fromLatin1(f_.nomForm), QString::number(d_.GetPeriodCode()), QString::number(d_.GetYear())});
    if (d_.Korr == 0)
      x_.WriteEmptyNode(QStringLiteral("Первичная"), {}, {});
    else
      x_.WriteEmptyNode(QStringLiteral("Корректирующая"), {QStringLiteral("НомерКорр")}, {QString::number(d_.Korr)});
    x_.Close(QStringLiteral("ФормаОтч"));
  }

  // The legal-entity element of a counterparty: ЮЛ with INN and KPP when it
  // is domestic and has a KPP, else ФЛ with the INN.
  void WriteEntity(const TKontr& k, const QString& innAttr, const QString& kppAttr, bool always) {
    if (always || (!k.INOSTR && !k.KPP.isEmpty()))
      x_.WriteEmptyNode(QStringLiteral("ЮЛ"), {innAttr, kppAttr}, {k.INN, k.KPP});
    else
      x_.WriteEmptyNode(QStringLiteral("ФЛ"), {innAttr}, {k.INN});
  }

  void WriteRefs() {
    x_.OpenNode(QStringLiteral("Справочники"));
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT PROIZV.ID AS ID, FULL_NAME, NAME, INN, KPP, INOSTR FROM "
                                                "(SELECT DISTINCT PROIZV FROM %s WHERE DECL=%s) t "
                                                "INNER JOIN PROIZV ON t.PROIZV=PROIZV.ID ORDER BY PROIZV.ID"),
                                 {SqlArg::Trusted(T1()), d_.Id});
    for (q->First(); !q->Eof(); q->Next()) {
      TKontr k;
      dm->ReadKontr(*q, k);
      const QString name = QStringLiteral("ПроизводителиИмпортеры");
      if (Nested()) {
        x_.OpenNodeWithAttrs(name, {QStringLiteral("ИДПроизвИмп"), QStringLiteral("П000000000004")},
                             {k.ID, k.FULL_NAME});
        WriteEntity(k, QStringLiteral("П000000000005"), QStringLiteral("П000000000006"), false);
        x_.Close(name);
      } else if (!k.INOSTR && !k.KPP.isEmpty()) {
        x_.WriteEmptyNode(name,
                          {QStringLiteral("ИДПроизвИмп"), QStringLiteral("П000000000004"),
                           QStringLiteral("П000000000005"), QStringLiteral("П000000000006")},
                          {k.ID, k.FULL_NAME, k.INN, k.KPP});
      } else {
        x_.WriteEmptyNode(
            name, {QStringLiteral("ИДПроизвИмп"), QStringLiteral("П000000000004"), QStringLiteral("П000000000005")},
            {k.ID, k.FULL_NAME, k.INN});
      }
    }
    if (Is(11))
      WriteSuppliersWithLicences();
    else
      WriteSuppliers();
    x_.Close(QStringLiteral("Справочники"));
  }

  void OpenSupplier(const TKontr& k) {
    x_.OpenNodeWithAttrs(QStringLiteral("Поставщики"), {QStringLiteral("ИдПостав"), QStringLiteral("П000000000007")},
                         {k.ID, k.FULL_NAME});
  }

  void WriteSuppliers() {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT POSTAV.ID AS ID, NAME, FULL_NAME, INN, KPP, INOSTR FROM "
                                                "(SELECT DISTINCT POSTAV FROM %s WHERE DECL=%s) t "
                                                "INNER JOIN POSTAV ON t.POSTAV=POSTAV.ID ORDER BY ID"),
                                 {SqlArg::Trusted(T2()), d_.Id});
    for (q->First(); !q->Eof(); q->Next()) {
      TKontr k;
      dm->ReadKontr(*q, k);
      OpenSupplier(k);
      WriteEntity(k, QStringLiteral("П000000000009"), QStringLiteral("П000000000010"), Is(7));
      x_.Close(QStringLiteral("Поставщики"));
    }
  }

  // One Лицензии per licence the lines cite, then the supplier's ЮЛ.
  void WriteSuppliersWithLicences() {
    TQueryPtr q = dm->OpenSQLFmt(
        QStringLiteral("SELECT POSTAV.ID AS ID, NAME, FULL_NAME, INN, KPP, INOSTR, POSTAV_LIC.ID AS LIC_ID, "
                       "SER, BEGIN, END, VIDANO FROM (SELECT DISTINCT POSTAV, LIC FROM %s WHERE DECL=%s) t "
                       "INNER JOIN POSTAV ON t.POSTAV=POSTAV.ID LEFT JOIN POSTAV_LIC ON t.LIC=POSTAV_LIC.ID "
                       "ORDER BY ID, LIC_ID"),
        {SqlArg::Trusted(T2()), d_.Id});
    TKontr open;
    auto finish = [&] {
      if (open.ID.isEmpty()) return;
      WriteEntity(open, QStringLiteral("П000000000009"), QStringLiteral("П000000000010"), true);
      x_.Close(QStringLiteral("Поставщики"));
    };
    for (q->First(); !q->Eof(); q->Next()) {
      TKontr k;
      dm->ReadKontr(*q, k);
      if (k.ID != open.ID) {
        finish();
        open = k;
        OpenSupplier(k);
      }
      const QString lic = q->FieldByName(QStringLiteral("LIC_ID")).AsString();
      if (lic.isEmpty()) continue;
      x_.OpenNode(QStringLiteral("Лицензии"));
      x_.WriteEmptyNode(QStringLiteral("Лицензия"),
                        {QStringLiteral("ИдЛицензии"), QStringLiteral("П000000000011"), QStringLiteral("П000000000012"),
                         QStringLiteral("П000000000013"), QStringLiteral("П000000000014")},
                        {lic, q->FieldByName(QStringLiteral("SER")).AsString(),
                         DeclDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                         DeclDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt()),
                         q->FieldByName(QStringLiteral("VIDANO")).AsString()});
      x_.Close(QStringLiteral("Лицензии"));
    }
    finish();
  }

  void WriteOrganisation() {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM ORG WHERE ID=%s"), {d_.Org.ID});
    if (q->IsEmpty())
      throw Exception(QString::fromLatin1(f_.writer) + QStringLiteral(":Не найдена организация с id") + d_.Org.ID);
    auto field = [&](const char* name) { return q->FieldByName(QString::fromLatin1(name)).AsString(); };
    orgName_ = field("NAME");
    orgKpp_ = field("KPP");
    orgAddress_ = field("ADDRESS");
    const QString inn = field("INN");
    x_.OpenNode(QStringLiteral("Организация"));
    const QString phone = field("PHONE"), email = field("EMAIL");
    if (Is(11) && V430())
      x_.OpenNodeWithAttrs(QStringLiteral("Реквизиты"),
                           {QStringLiteral("НаимЮЛ"), QStringLiteral("ИННЮЛ"), QStringLiteral("КППЮЛ"),
                            QStringLiteral("ТелОрг"), QStringLiteral("EmailОтпр")},
                           {orgName_, inn, orgKpp_, phone, email});
    else
      x_.OpenNodeWithAttrs(QStringLiteral("Реквизиты"),
                           {Is(12) && V430() ? QStringLiteral("НаимОрг") : QStringLiteral("Наим"),
                            QStringLiteral("ТелОрг"), QStringLiteral("EmailОтпр")},
                           {orgName_, phone, email});
    x_.WriteAddress(orgAddress_, QStringLiteral("АдрОрг"));
    if (!(Is(11) && V430())) {
      if (Nested() && orgKpp_.isEmpty())
        x_.WriteEmptyNode(QStringLiteral("ФЛ"), {QStringLiteral("ИННФЛ")}, {inn});
      else
        x_.WriteEmptyNode(QStringLiteral("ЮЛ"), {QStringLiteral("ИННЮЛ"), QStringLiteral("КППЮЛ")}, {inn, orgKpp_});
    }
    x_.Close(QStringLiteral("Реквизиты"));
    x_.OpenNode(QStringLiteral("ОтветЛицо"));
    x_.OpenNode(QStringLiteral("Руководитель"));
    x_.WriteFio(field("RUK"));
    x_.Close(QStringLiteral("Руководитель"));
    x_.OpenNode(QStringLiteral("Главбух"));
    x_.WriteFio(field("BUH"));
    x_.Close(QStringLiteral("Главбух"));
    x_.Close(QStringLiteral("ОтветЛицо"));
    if (Is(11) || Is(7)) WriteActivity();
    x_.Close(QStringLiteral("Организация"));
  }

  void WriteActivity() {
    x_.OpenNode(QStringLiteral("Деятельность"));
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT LIC.SER AS SER, LIC.BEGIN AS BEGIN, LIC.END AS END FROM LIC "
                                                "INNER JOIN DECL_LIC ON DECL_LIC.LIC=LIC.ID WHERE DECL_LIC.DECL=%s "
                                                "ORDER BY LIC.ID"),
                                 {d_.Id});
    // Лицензируемая holds at least one Лицензия: without a licence the
    // activity is the unlicensed one, as the older forms write it.
    if (q->IsEmpty()) {
      if (Is(11)) {
        x_.WriteEmptyNode(QStringLiteral("Нелицензируемая"), {QStringLiteral("ВидДеят")}, {QStringLiteral("09")});
      } else {
        x_.OpenNode(QStringLiteral("Нелицензируемая"));
        x_.WriteNode(QStringLiteral("ВидДеят"), QStringLiteral("09"));
        x_.Close(QStringLiteral("Нелицензируемая"));
      }
      x_.Close(QStringLiteral("Деятельность"));
      return;
    }
    x_.OpenNode(QStringLiteral("Лицензируемая"));
    for (q->First(); !q->Eof(); q->Next()) {
      const QStringList names{QStringLiteral("ВидДеят"), QStringLiteral("СерНомЛиц"), QStringLiteral("ДатаНачЛиц"),
                              QStringLiteral("ДатаОконЛиц")};
      const QStringList values{QStringLiteral("06"), q->FieldByName(QStringLiteral("SER")).AsString(),
                               DeclDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                               DeclDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt())};
      if (Is(11)) {
        x_.WriteEmptyNode(QStringLiteral("Лицензия"), names, values);
        continue;
      }
      x_.OpenNode(QStringLiteral("Лицензия"));
      for (int i = 0; i < names.size(); ++i) x_.WriteNode(names[i], values[i]);
      x_.Close(QStringLiteral("Лицензия"));
    }
    x_.Close(QStringLiteral("Лицензируемая"));
    x_.Close(QStringLiteral("Деятельность"));
  }

  // The opening tag of a unit's ОбъемОборота.
  void OpenUnit(const QString& name, const QString& kpp, bool hasRows, bool kppAlways) {
    QStringList names{(Is(11) || Is(12)) && V430() ? QStringLiteral("НаимЮЛ") : QStringLiteral("Наим")}, values{name};
    if (kppAlways || !orgKpp_.isEmpty()) {
      names << QStringLiteral("КППЮЛ");
      values << kpp;
    }
    if (Is(11) || Is(12)) {
      names << QStringLiteral("НаличиеОборота");
      values << (hasRows ? QStringLiteral("true") : QStringLiteral("false"));
    }
    x_.OpenNodeWithAttrs(QStringLiteral("ОбъемОборота"), names, values);
  }

  // A declaration without units: the organisation with its address only.
  void WriteEmptyOrgUnit() {
    QStringList names{(Is(11) || Is(12)) && V430() ? QStringLiteral("НаимЮЛ") : QStringLiteral("Наим")},
        values{orgName_};
    if (Is(11) || Is(7)) {
      names << QStringLiteral("КППЮЛ");
      values << orgKpp_;
    }
    if (Is(11) || Is(12)) {
      names << QStringLiteral("НаличиеОборота");
      values << QStringLiteral("false");
    }
    x_.OpenNodeWithAttrs(QStringLiteral("ОбъемОборота"), names, values);
    x_.WriteAddress(orgAddress_, QStringLiteral("АдрОрг"));
    x_.Close(QStringLiteral("ОбъемОборота"));
  }

  // The unit's section-2 rows in the order of section 1's codes and producers.
  std::unique_ptr<TPreparedSQL> OpenLines(const QVariant& podr) {
    const QString extra = Is(11) ? QStringLiteral("lic") : (Is(7) || Is(8)) ? QStringLiteral("vozvrat") : QString();
    const QString ex = extra.isEmpty() ? QStringLiteral("NULL") : extra;
    auto q = std::make_unique<TPreparedSQL>(
        *dm, QStringLiteral("SELECT code, proizv, postav, %1, date_zak, ttn, gtd, volume FROM %2 "
                            "WHERE decl=? AND podr IS ? ORDER BY code, proizv")
                 .arg(ex, T2()));
    q->Open({d_.Id.toLongLong(), podr});
    return q;
  }

  void WriteUnit(int row) {
    const QString id = d_.PodrList->Get(QStringLiteral("ID"), row);
    const QVariant podr = id.isEmpty() ? QVariant() : QVariant(id.toLongLong());
    QStringList sums;
    for (const QString& c : l_.Stored()) sums << QStringLiteral("IFNULL(SUM(%1),0)").arg(c);
    TPreparedSQL q(*dm, QStringLiteral("SELECT code, proizv, %1 FROM %2 WHERE decl=? AND podr IS ? "
                                       "GROUP BY code, proizv ORDER BY code, proizv")
                            .arg(sums.join(QStringLiteral(", ")), T1()));
    q.Open({d_.Id.toLongLong(), podr});
    const bool hasRows = q.Next();
    const QString name = d_.PodrList->Get(QStringLiteral("NAME"), row);
    const QString kpp = d_.PodrList->Get(QStringLiteral("KPP"), row);
    // Form 7 names the KPP of a unit with rows always; forms 12 and 8 only for an organisation with one.
    OpenUnit(name, kpp, hasRows, Is(11) || (Is(7) && hasRows));
    x_.WriteAddress(d_.PodrList->Get(QStringLiteral("ADDRESS"), row), QStringLiteral("АдрОрг"));
    if (!hasRows) {
      x_.Close(QStringLiteral("ОбъемОборота"));
      return;
    }
    TSupplyLines lines(OpenLines(podr));
    bool moreLines = lines.Next();
    const QString producerElem =
        Is(7) || Is(8) ? QStringLiteral("СведПроизвИмпортер") : QStringLiteral("СведПроизвИмпорт");
    TGroupKey key;
    int codeNo = 0, producerNo = 0;
    do {
      const TGroupKey next = TGroupKey::Of(q);
      if (codeNo == 0 || next.CompareCode(key) != 0) {
        if (codeNo > 0) x_.Close(QStringLiteral("Оборот"));
        x_.OpenNodeWithAttrs(QStringLiteral("Оборот"), {QStringLiteral("ПN"), QStringLiteral("П000000000003")},
                             {QString::number(++codeNo), next.code});
        producerNo = 0;
      }
      key = next;
      x_.OpenNodeWithAttrs(producerElem, {QStringLiteral("ПN"), QStringLiteral("ИдПроизвИмп")},
                           {QString::number(++producerNo), q.Text(1)});
      // Lines of a code and producer that section 1 lacks have no place in the file.
      while (moreLines && lines.key.Compare(key) < 0) moreLines = lines.Next();
      WriteSupplies(lines, moreLines, key);
      WriteMovement(q);
      x_.Close(producerElem);
    } while (q.Next());
    x_.Close(QStringLiteral("ОбъемОборота"));
  }

  // The lines of one code and producer, by supplier.
  void WriteSupplies(TSupplyLines& lines, bool& more, const TGroupKey& key) {
    const bool returns = Is(7) || Is(8);
    static const QStringList supplyNames{QStringLiteral("П000000000013"), QStringLiteral("П000000000014"),
                                         QStringLiteral("П000000000015"), QStringLiteral("П000000000016")};
    static const QStringList productNames{QStringLiteral("П200000000013"), QStringLiteral("П200000000014"),
                                          QStringLiteral("П200000000015"), QStringLiteral("П200000000016")};
    static const QStringList supplierNames{QStringLiteral("ПN"), QStringLiteral("ИдПоставщика")};
    static const QStringList licensedSupplierNames = supplierNames + QStringList{QStringLiteral("ИдЛицензии")};
    QString postav, lic;
    int supplierNo = 0;
    for (; more && lines.key.Compare(key) == 0; more = lines.Next()) {
      const QString linePostav = lines.Text(2), lineExtra = lines.Text(3);
      if (supplierNo == 0 || linePostav != postav || (Is(11) && lineExtra != lic)) {
        if (supplierNo > 0) x_.Close(QStringLiteral("Поставщик"));
        postav = linePostav;
        lic = lineExtra;
        const QString no = QString::number(++supplierNo);
        if (Is(11))
          x_.OpenNodeWithAttrs(QStringLiteral("Поставщик"), licensedSupplierNames, {no, postav, lic});
        else
          x_.OpenNodeWithAttrs(QStringLiteral("Поставщик"), supplierNames, {no, postav});
      }
      const QStringList values{DeclDateText(lines.date), lines.Text(5), lines.Text(6),
                               DeclNumberText(lines.volume)};
      if (returns)
        x_.WriteEmptyNode(lineExtra == QLatin1String("1") ? QStringLiteral("Возврат") : QStringLiteral("Поставка"),
                          supplyNames, values);
      else
        x_.WriteEmptyNode(QStringLiteral("Продукция"), productNames, values);
    }
    if (supplierNo > 0) x_.Close(QStringLiteral("Поставщик"));
  }

  // Движение: the stored columns' totals, and between them in column order
  // the purchases total, the receipts total, the issues total and the
  // closing rest.
  struct TMovementPlan {
    QStringList names;
    QList<int> source;  // per column: the stored column's index, or -1 − the computed total's
    QList<int> purchases, plus, minus;
    int opening = 0;
  };

  const TMovementPlan& Plan() {
    if (!plan_.names.isEmpty()) return plan_;
    const QStringList stored = l_.Stored();
    auto indices = [&](const QStringList& cols) {
      QList<int> out;
      for (const QString& c : cols) out << int(stored.indexOf(c));
      return out;
    };
    QStringList purchases{QString::fromLatin1(l_.producers), QString::fromLatin1(l_.wholesalers)};
    if (l_.import) purchases << QString::fromLatin1(l_.import);
    plan_.purchases = indices(purchases);
    plan_.plus = indices(l_.plus);
    plan_.minus = indices(l_.minus);
    plan_.opening = int(stored.indexOf(QStringLiteral("p6")));
    plan_.names << QStringLiteral("ПN");
    const int last = 5 + int(stored.size()) + 4;
    for (int col = 6, computed = 0; col <= last; ++col) {
      plan_.names << QStringLiteral("П1000000000") + QString::number(col).rightJustified(2, QLatin1Char('0'));
      const qsizetype i = stored.indexOf(QStringLiteral("p%1").arg(col));
      plan_.source << (i >= 0 ? int(i) : -1 - computed++);
    }
    return plan_;
  }

  void WriteMovement(const TPreparedSQL& q) {
    const TMovementPlan& plan = Plan();
    auto total = [&](const QList<int>& cols) {
      qint64 s = 0;
      for (int c : cols) s += q.Int64(2 + c);
      return s;
    };
    const qint64 plus = total(plan.plus), minus = total(plan.minus);
    const qint64 computed[] = {total(plan.purchases), plus - q.Int64(2 + plan.opening), minus, plus - minus};
    QStringList values{QStringLiteral("1")};
    for (int source : plan.source) values << DeclNumberText(source >= 0 ? q.Int64(2 + source) : computed[-1 - source]);
    x_.WriteEmptyNode(QStringLiteral("Движение"), plan.names, values);
  }

  TDeclForm& d_;
  const TDeclLayout& l_;
  const TFileForm& f_;
  QString version_;
  TXMLWrite x_;
  QString orgName_, orgKpp_, orgAddress_;
  TMovementPlan plan_;
};

template <typename T>
bool WriteDecl(const QString& declId, const QString& folder, const TFileForm& form, const QString& version) {
  if (folder.isEmpty()) return false;
  T decl(declId, QString());
  decl.Recalc();
  return TDeclWriter(decl, form, version).Write(folder);
}

}  // namespace

bool Write_decl_11(const QString& declId, const QString& folder, const QString& version) {
  return WriteDecl<TDecl_11>(declId, folder, kForm11, version);
}

bool Write_decl_12(const QString& declId, const QString& folder, const QString& version) {
  return WriteDecl<TDecl_12>(declId, folder, kForm12, version);
}

bool Write_decl_7(const QString& declId, const QString& folder) {
  return WriteDecl<TDecl_7>(declId, folder, kForm7, QStringLiteral("4.4"));
}

bool Write_decl_8(const QString& declId, const QString& folder) {
  return WriteDecl<TDecl_8>(declId, folder, kForm8, QStringLiteral("4.4"));
}

QString DeclDateText(qint64 seconds) {
  // The calendar day of the seconds as they stand, no zone applied; a file
  // holds many dates, so the text is put together directly.
  const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const QDate date = QDate::fromJulianDay(kUnixEpochJulianDay + days);
  const int d = date.day(), m = date.month(), y = date.year();
  if (y < 0 || y > 9999) return date.toString(QStringLiteral("dd.MM.yyyy"));
  const char text[10] = {char('0' + d / 10),   char('0' + d % 10),       '.',
                         char('0' + m / 10),   char('0' + m % 10),       '.',
                         char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                         char('0' + y % 10)};
  return QString::fromLatin1(text, 10);
}

QString DeclNumberText(qint64 value) {
  // The integer part truncated toward zero, then five places of the
  // remainder; a minus the integer part cannot carry is written ahead.
  // Digits are put down directly: a file holds hundreds of thousands.
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  quint64 rest = value < 0 ? quint64(0) - quint64(value) : quint64(value);
  for (int i = 0; i < 5; ++i, rest /= 10) *--p = char('0' + rest % 10);
  *--p = '.';
  do {
    *--p = char('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (value < 0) *--p = '-';
  return QString::fromLatin1(p, end - p);
}

QString DeclFileName(const TDecl& decl) {
  const TFileForm* form = FileFormOf(decl.FormTip());
  if (!form) return QString();
  return DeclFileNameFor(QString::fromLatin1(form->prefix), decl.Org.INN, decl.GetPeriodCode(), decl.GetYear());
}

QString DeclFileNameFor(const QString& prefix, const QString& inn, int quarterCode, int year) {
  const QString guid = DeclNewGuid ? DeclNewGuid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
  return prefix + QStringLiteral("%1_0%2%3_%4_%5.xml")
                      .arg(inn)
                      .arg(quarterCode)
                      .arg(year % 10)
                      .arg(TDecl::TodayDate().toString(QStringLiteral("ddMMyyyy")), guid.toLower());
}
