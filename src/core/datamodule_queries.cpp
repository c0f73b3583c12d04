#include "core/datamodule_queries.h"

#include <QLocale>

#include "core/datamodule_records.h"
#include "core/misc_dates.h"

// ---------------------------------------------------------------------------
// Macro values

Tdm::TMacroValue::TMacroValue(int value) : TMacroValue(qint64(value)) {}

Tdm::TMacroValue::TMacroValue(qint64 value) : Sql(QString::number(value)), Shown(Sql) {}

Tdm::TMacroValue::TMacroValue(const QString& text)
    : Sql(QStringLiteral("?")), Params{QVariant(text)}, Shown(text) {}

Tdm::TMacroValue::TMacroValue(const char* text) : TMacroValue(QString::fromUtf8(text)) {}

Tdm::TMacroValue::TMacroValue(const SqlArg& arg) {
  switch (arg.kind()) {
    case SqlArg::Int:
      Sql = Shown = QString::number(arg.intValue());
      break;
    case SqlArg::Float:
      Sql = Shown = QLocale::c().toString(arg.floatValue(), 'g', 15);
      break;
    case SqlArg::Trusted_:
      Sql = Shown = arg.textValue();
      break;
    case SqlArg::Null:
      Sql = Shown = QStringLiteral("NULL");
      break;
    case SqlArg::OptionalId:
    case SqlArg::Text:
      Sql = QStringLiteral("?");
      if (arg.isNull()) {
        Params << QVariant();
        Shown = QStringLiteral("NULL");
      } else {
        Params << QVariant(arg.textValue());
        Shown = arg.textValue();
      }
      break;
  }
}

Tdm::TMacroValue::TMacroValue(const TSqlText& fragment)
    : Sql(fragment.Sql), Params(fragment.Params), Shown(fragment.Sql) {}

// ---------------------------------------------------------------------------
// List queries

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Turns every :name of a plain SQL line into a placeholder bound to the
// parameter's value; quoted texts and comments are left alone.
void AppendPlainLine(const QString& line, const QHash<QString, QVariant>& params, TSqlText& out) {
  const int n = line.size();
  int i = 0;
  while (i < n) {
    QChar c = line[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      int j = i + 1;
      while (j < n) {
        if (line[j] == c) {
          if (j + 1 < n && line[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      j = qMin(j + 1, n);
      out.Sql += line.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('-') && i + 1 < n && line[i + 1] == QLatin1Char('-')) {
      out.Sql += line.mid(i);
      i = n;
    } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(line[i + 1])) {
      int j = i + 1;
      while (j < n && IsNameChar(line[j])) ++j;
      out.Sql += QLatin1Char('?');
      out.Params << params.value(line.mid(i + 1, j - i - 1).toLower());
      i = j;
    } else {
      out.Sql += c;
      ++i;
    }
  }
}

QString WithColon(const QString& name) {
  return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

}  // namespace

Tdm::TListQuery::TListQuery(Tdm& db, QString name, QString dataSource, const QString& sql)
    : db_(db), name_(std::move(name)), dataSource_(std::move(dataSource)) {
  SetSQL(sql);
}

void Tdm::TListQuery::SetSqlLines(const QStringList& lines) {
  lines_ = lines;
  values_.clear();
}

void Tdm::TListQuery::SetSQL(const QString& sql) {
  SetSqlLines(sql.isEmpty() ? QStringList() : sql.split(QLatin1Char('\n')));
}

Tdm::TMacroValue Tdm::TListQuery::LineValue(int index) const {
  auto it = values_.constFind(index);
  if (it != values_.constEnd()) return *it;
  return TMacroValue(TSqlText(lines_.value(index)));
}

void Tdm::TListQuery::SetLine(int index, const TMacroValue& value) {
  if (index < 0 || index >= lines_.size()) return;
  lines_[index] = value.Shown;
  values_.insert(index, value);
}

void Tdm::TListQuery::SetParam(const QString& name, const QVariant& value) {
  QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
  params_.insert(key.toLower(), value);
}

TSqlText Tdm::TListQuery::BuildSql() const {
  TSqlText out;
  for (int i = 0; i < lines_.size(); ++i) {
    if (i > 0) out.Sql += QLatin1Char('\n');
    auto it = values_.constFind(i);
    if (it != values_.constEnd()) {
      out.Sql += it->Sql;
      out.Params += it->Params;
    } else {
      AppendPlainLine(lines_[i], params_, out);
    }
  }
  return out;
}

void Tdm::TListQuery::Open() {
  lastBuilt_ = BuildSql();
  try {
    db_.OpenSQLIn(*this, lastBuilt_);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

void Tdm::TListQuery::Reopen() {
  const TSqlText last = SQL();
  const bool fromLines = last.Sql.isEmpty() ||
                         (last.Sql == lastBuilt_.Sql && last.Params == lastBuilt_.Params);
  if (fromLines) {
    Open();
    return;
  }
  try {
    db_.OpenSQLIn(*this, last);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

void Tdm::TListQuery::Close() {
  TQuery::Close();
  Changed();
}

QStringList Tdm::TListQuery::FieldNames() const {
  QStringList names;
  for (int i = 0; i < FieldCount(); ++i) names << FieldNameAt(i);
  return names + CalcFieldNames;
}

bool Tdm::TListQuery::IsCalcField(const QString& name) const {
  return CalcFieldNames.contains(name, Qt::CaseInsensitive);
}

QVariant Tdm::TListQuery::FieldValue(int row, const QString& name) const {
  if (row < 0 || row >= RecordCount()) return QVariant();
  if (IsCalcField(name)) return OnCalcFields ? QVariant(OnCalcFields(*this, row, name.toLower())) : QVariant(QString());
  return ValueAt(row, FieldIndex(name));
}

QString Tdm::TListQuery::DisplayText(int row, const QString& name) const {
  if (row < 0 || row >= RecordCount()) return QString();
  auto handler = OnGetText.constFind(name.toLower());
  if (handler != OnGetText.constEnd()) return (*handler)(*this, row);
  const QVariant v = FieldValue(row, name);
  if (v.isNull()) return QString();
  auto format = DisplayFormats.constFind(name.toLower());
  if (format != DisplayFormats.constEnd()) {
    bool ok = false;
    double d = v.toDouble(&ok);
    if (ok) {
      const int dot = format->indexOf(QLatin1Char('.'));
      QString t = QLocale::c().toString(d, 'f', dot < 0 ? 0 : int(format->size() - dot - 1));
      // "#" decimals are shown only where they are not trailing zeros ("0.###").
      if (dot >= 0 && format->endsWith(QLatin1Char('#'))) {
        const int optional = int(format->mid(dot).count(QLatin1Char('#')));
        int cut = 0;
        while (cut < optional && t.endsWith(QLatin1Char('0'))) t.chop(1), ++cut;
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
      }
      return t;
    }
  }
  if (v.typeId() == QMetaType::Double) return QLocale::c().toString(v.toDouble(), 'g', 15);
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  return v.toString();
}

void Tdm::TListQuery::AddListener(const void* owner, std::function<void()> changed) {
  listeners_.append({owner, std::move(changed)});
}

void Tdm::TListQuery::RemoveListener(const void* owner) {
  listeners_.removeIf([owner](const auto& l) { return l.first == owner; });
}

void Tdm::TListQuery::Changed() {
  const auto listeners = listeners_;
  for (const auto& l : listeners) l.second();
}

// ---------------------------------------------------------------------------
// Named variants

namespace {

using TVariants = QList<QStringList>;  // each: [marker, piece or macro, ...]

QHash<QString, TVariants> BuildVariants() {
  QHash<QString, TVariants> v;

  const QString G = QStringLiteral(
      "SELECT goods.id, goods.code, goods.barcode, goods.vid, goods.name AS name, goods.volume, "
      "goods.price, goods.alccode, goods.not_alco, goods.gradus, goods.nds, goods.taxs, "
      "proizv.name AS proizv_name, proizv.inn AS proizv_inn, proizv.kpp AS proizv_kpp");
  const QStringList restsHead = {
      G + QStringLiteral(" , TOTAL(rests.amount) AS samount FROM goods LEFT JOIN proizv ON "
                         "goods.proizv=proizv.id "),
      QStringLiteral("LEFT JOIN rests ON (goods.id=rests.goods) and (rests.date=0) and (rests.org="),
      QStringLiteral(":org"), QStringLiteral(") and (rests.podr IS"), QStringLiteral(":podr")};
  const TVariants goods = {
      {QStringLiteral("--main--"),
       G + QStringLiteral(" FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id ORDER BY"),
       QStringLiteral(":order")},
      {QStringLiteral("--filter--"),
       G + QStringLiteral("  FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id WHERE "),
       QStringLiteral(":filter"), QStringLiteral(" ORDER BY"), QStringLiteral(":order")},
      QStringList{QStringLiteral("--rests--")} + restsHead +
          QStringList{QStringLiteral(") GROUP BY goods.id HAVING (samount>0) OR "), QStringLiteral(":all"),
                      QStringLiteral(" ORDER BY "), QStringLiteral(":order")},
      QStringList{QStringLiteral("--rests-filter--")} + restsHead +
          QStringList{QStringLiteral(") WHERE "), QStringLiteral(":filter"),
                      QStringLiteral(" GROUP BY goods.id HAVING (samount>0) OR "), QStringLiteral(":all"),
                      QStringLiteral(" ORDER BY "), QStringLiteral(":order")},
  };
  v.insert(QStringLiteral("sqgoods"), goods);
  v.insert(QStringLiteral("sqgoods1"), goods);

  const QString D = QStringLiteral(
      "doc.id, doc.tip, doc.num, doc.ttn, doc.date, doc.itogo, org.name AS org_name, "
      "podr.name AS podr_name, postav.name AS postav_name");
  const QString J1 = QStringLiteral(
      "LEFT JOIN org ON doc.org=org.id LEFT JOIN podr on doc.podr=podr.id LEFT JOIN postav ON "
      "doc.postav=postav.id");
  const QString J2 = J1 + QStringLiteral(
                              " INNER JOIN doc_table ON doc.id=doc_table.doc INNER JOIN goods ON "
                              "doc_table.goods=goods.id");
  const QStringList T = {
      QStringLiteral("AND (doc.date>="), QStringLiteral(":date1"), QStringLiteral("AND doc.date<="),
      QStringLiteral(":date2"), QStringLiteral("OR  NOT"), QStringLiteral(":d_filter"),
      QStringLiteral(") AND (doc.podr IS"), QStringLiteral(":podr"), QStringLiteral("OR NOT "),
      QStringLiteral(":pd_filter"), QStringLiteral(") AND (doc.postav IS"), QStringLiteral(":postav"),
      QStringLiteral("OR NOT "), QStringLiteral(":p_filter"), QStringLiteral(")")};
  const QString docOrder = QStringLiteral("ORDER BY date desc, doc.id desc");
  v.insert(QStringLiteral("sqdoc"),
           {
               {QStringLiteral("--main--"),
                QStringLiteral("SELECT ") + D +
                    QStringLiteral(" FROM doc LEFT JOIN org ON doc.org=org.id LEFT JOIN podr ON "
                                   "doc.podr=podr.id LEFT JOIN postav ON doc.postav=postav.id WHERE "
                                   "doc.org IS"),
                QStringLiteral(":org"), QStringLiteral(":tip"), docOrder},
               QStringList{QStringLiteral("--filter--"),
                           QStringLiteral("SELECT ") + D + QStringLiteral(" from doc ") + J1 +
                               QStringLiteral(" WHERE doc.org IS"),
                           QStringLiteral(":org")} +
                   T + QStringList{QStringLiteral(":tip"), docOrder},
               QStringList{QStringLiteral("--filter-goods--"),
                           QStringLiteral("SELECT DISTINCT ") + D + QStringLiteral(" from doc ") + J2 +
                               QStringLiteral(" WHERE doc.org IS"),
                           QStringLiteral(":org")} +
                   T +
                   QStringList{QStringLiteral("AND goods.id IS"), QStringLiteral(":goods"),
                               QStringLiteral(":tip"), docOrder},
               QStringList{QStringLiteral("--filter-group--"),
                           QStringLiteral("SELECT DISTINCT ") + D + QStringLiteral(" from doc ") + J2 +
                               QStringLiteral(" LEFT JOIN goods_group ON goods.parent=goods_group.id "
                                              "WHERE doc.org IS"),
                           QStringLiteral(":org")} +
                   T +
                   QStringList{QStringLiteral("AND goods_group.id IS"), QStringLiteral(":group"),
                               QStringLiteral(":tip"), docOrder},
           });

  for (const char* table : {"postav", "proizv"}) {
    const QString t = QString::fromLatin1(table);
    v.insert(QStringLiteral("sq") + t,
             {
                 {QStringLiteral("--main--"), QStringLiteral("SELECT * FROM %1 ORDER BY").arg(t),
                  QStringLiteral(":order")},
                 {QStringLiteral("--filter--"), QStringLiteral("SELECT * FROM %1 WHERE").arg(t),
                  QStringLiteral(":filter"), QStringLiteral("ORDER BY"), QStringLiteral(":order")},
             });
  }

  // The EGAIS lists: one variant each, filtered by organisation and subdivision.
  auto utm = [](const QString& head, const QString& table) {
    return TVariants{{QStringLiteral("--main--"), head, QStringLiteral(":org"),
                      QStringLiteral("AND %1.podr IS").arg(table), QStringLiteral(":podr"),
                      QStringLiteral("ORDER BY %1.date desc, %1.id desc").arg(table)}};
  };
  v.insert(QStringLiteral("squtm_ttn"),
           utm(QStringLiteral("SELECT * FROM utm_ttn  WHERE utm_ttn.inout<=1 AND utm_ttn.org IS"),
               QStringLiteral("utm_ttn")));
  v.insert(QStringLiteral("squtm_ttn_r"),
           utm(QStringLiteral("SELECT * FROM utm_ttn  WHERE utm_ttn.inout>=2 AND utm_ttn.org IS"),
               QStringLiteral("utm_ttn")));
  v.insert(QStringLiteral("squtm_cheque"),
           utm(QStringLiteral("SELECT * FROM utm_cheque WHERE utm_cheque.org IS"),
               QStringLiteral("utm_cheque")));
  v.insert(QStringLiteral("squtm_tts"),
           utm(QStringLiteral("SELECT * FROM utm_tts  WHERE utm_tts.org IS"), QStringLiteral("utm_tts")));
  v.insert(QStringLiteral("squtm_mu"),
           utm(QStringLiteral("SELECT * FROM utm_mu WHERE utm_mu.org IS"), QStringLiteral("utm_mu")));
  return v;
}

const QHash<QString, TVariants>& Variants() {
  static const QHash<QString, TVariants> v = BuildVariants();
  return v;
}

const QStringList& NamedQueries() {
  static const QStringList names = {"sqdoc",     "sqpostav",    "sqproizv",     "sqgoods",
                                    "sqgoods1",  "squtm_ttn",   "squtm_ttn_r",  "squtm_cheque",
                                    "squtm_tts", "squtm_mu"};
  return names;
}

}  // namespace

QStringList Tdm::GetSqlParts(const QString& queryName, const QString& marker) {
  if (queryName.isEmpty()) return NamedQueries();
  const auto it = Variants().constFind(queryName.toLower());
  if (it == Variants().constEnd()) return {};
  for (const QStringList& parts : *it)
    if (parts.first() == marker) return parts;
  return {};
}

void Tdm::InitSqlVariants() {
  for (const QString& name : NamedQueries()) {
    if (TListQuery* q = FindListQuery(name)) {
      q->Close();
      q->SetSqlLines(GetSqlParts(name, QStringLiteral("--main--")));
    }
  }
}

Tdm::TListQuery* Tdm::FindListQuery(const QString& name) const {
  for (const auto& q : listQueries_)
    if (q->Name().compare(name, Qt::CaseInsensitive) == 0) return q.get();
  return nullptr;
}

QString Tdm::GetMacro(const TListQuery& query, const QString& name) {
  const QStringList parts = GetSqlParts(query.Name(), query.SqlLines().value(0));
  const QString macro = WithColon(name);
  for (int i = 1; i < parts.size(); ++i)
    if (parts[i].compare(macro, Qt::CaseInsensitive) == 0) return query.SqlLines().value(i);
  return QString();
}

void Tdm::SetMacros(TListQuery& query, const QStringList& names, const QList<TMacroValue>& values) {
  const QStringList parts = GetSqlParts(query.Name(), query.SqlLines().value(0));
  const bool wasOpen = query.Active();
  if (wasOpen) query.Close();
  for (int n = 0; n < names.size() && n < values.size(); ++n) {
    const QString macro = WithColon(names[n]);
    for (int i = 1; i < parts.size(); ++i) {
      if (parts[i].compare(macro, Qt::CaseInsensitive) == 0) {
        query.SetLine(i, values[n]);
        break;
      }
    }
  }
  if (wasOpen) query.Open();
}

void Tdm::SetSqlVariantMacros(TListQuery& query, const QString& marker, const QStringList& names,
                              const QList<TMacroValue>& values) {
  const bool wasOpen = query.Active();
  if (wasOpen) query.Close();
  if (query.SqlLines().value(0) != marker) {
    const QStringList newParts = GetSqlParts(query.Name(), marker);
    const QStringList oldParts = GetSqlParts(query.Name(), query.SqlLines().value(0));
    // Values already set survive the switch where both variants have the macro.
    // A macro line without a value stays a macro line (a parameter), not
    // its name copied as SQL text.
    QList<std::pair<int, TMacroValue>> kept;
    for (int i = 1; i < newParts.size(); ++i) {
      if (!newParts[i].startsWith(QLatin1Char(':'))) continue;
      const int old = oldParts.indexOf(newParts[i], 1);
      if (old > 0 && query.values_.contains(old)) kept.append({i, query.LineValue(old)});
    }
    query.SetSqlLines(newParts);
    for (const auto& [i, value] : kept) query.SetLine(i, value);
  }
  SetMacros(query, names, values);
  if (wasOpen) query.Open();
}

void Tdm::SetSqlVariant(TListQuery& query, const QString& marker) {
  SetSqlVariantMacros(query, marker, {}, {});
}

// ---------------------------------------------------------------------------
// The list queries of the module and their display handlers

namespace {

qint64 IntAt(const TQuery& q, int row, const char* field) {
  const QVariant v = q.ValueAt(row, q.FieldIndex(QString::fromLatin1(field)));
  bool ok = false;
  qint64 n = v.toLongLong(&ok);
  if (!ok) n = qint64(v.toDouble(&ok));
  return ok ? n : 0;
}

QString DateTextAt(const TQuery& q, int row, const char* field) {
  return UnixToDateText(IntAt(q, row, field));
}

QString DateTimeTextAt(const TQuery& q, int row, const char* field) {
  return UnixToDateTimeText(IntAt(q, row, field));
}

}  // namespace

Tdm::TListQuery& Tdm::AddListQuery(const char* name, const char* dataSource, const char* sql) {
  auto q = std::make_shared<TListQuery>(*this, QString::fromLatin1(name), QString::fromLatin1(dataSource),
                                        QString::fromUtf8(sql));
  const QByteArray n(name);
  auto text = [&](const char* field, TListQuery::TTextHandler h) {
    q->OnGetText.insert(QString::fromLatin1(field), std::move(h));
  };
  if (n == "sqLic" || n == "sqPostavLic") {
    q->CalcFieldNames = QStringList{QStringLiteral("begin_p"), QStringLiteral("end_p")};
    const bool lic = n == "sqLic";
    text("begin_p", lic ? sqLicbegin_p1GetText : sqPostavLicbegin_p1GetText);
    text("end_p", lic ? sqLicend_p1GetText : sqPostavLicend_p1GetText);
  } else if (n == "sqDecl") {
    q->CalcFieldNames = QStringList{QStringLiteral("kvartal"), QStringLiteral("year")};
    q->OnCalcFields = sqDeclCalcFields;
  } else if (n == "sqDoc") {
    q->CalcFieldNames = QStringList{QStringLiteral("tip_name"), QStringLiteral("date_p")};
    text("tip_name", sqDoctip_nameGetText);
    text("date_p", sqDocdate_pGetText);
    q->DisplayFormats.insert(QStringLiteral("itogo"), QStringLiteral("0.00"));
  } else if (n == "sqUtm_ttn" || n == "sqUtm_ttn_r") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_egais"), QStringLiteral("st_date")};
    q->OnCalcFields = sqUtm_ttnCalcFields;
  } else if (n == "sqUtm_cheque") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_date")};
    q->OnCalcFields = sqUtm_chequeCalcFields;
  } else if (n == "sqUtm_tts") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")};
    q->OnCalcFields = sqUtm_ttsCalcFields;
  } else if (n == "sqUtm_mu") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")};
    q->OnCalcFields = sqUtm_muCalcFields;
  } else if (n == "sqStorno") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_date")};
    q->OnCalcFields = sqStornoCalcFields;
  } else if (n == "sqUpd") {
    q->CalcFieldNames = QStringList{QStringLiteral("st_date")};
    q->OnCalcFields = sqUpdCalcFields;
  }
  listQueries_.append(q);
  return *q;
}

QString Tdm::sqDeclCalcFields(const TQuery& q, int row, const QString& field) {
  const qint64 period = IntAt(q, row, "period");
  if (field == QLatin1String("kvartal")) return QStringLiteral("%1 квартал").arg(period % 10);
  if (field == QLatin1String("year")) return QStringLiteral("%1 год").arg(period / 10);
  return QString();
}

QString Tdm::sqDoctip_nameGetText(const TQuery& q, int row) {
  return GetDocTipName(int(IntAt(q, row, "tip")));
}

QString Tdm::sqDocdate_pGetText(const TQuery& q, int row) { return DateTimeTextAt(q, row, "date"); }
QString Tdm::sqLicbegin_p1GetText(const TQuery& q, int row) { return DateTextAt(q, row, "begin"); }
QString Tdm::sqLicend_p1GetText(const TQuery& q, int row) { return DateTextAt(q, row, "end"); }
QString Tdm::sqPostavLicbegin_p1GetText(const TQuery& q, int row) { return DateTextAt(q, row, "begin"); }
QString Tdm::sqPostavLicend_p1GetText(const TQuery& q, int row) { return DateTextAt(q, row, "end"); }

QString Tdm::sqStornoCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? DateTimeTextAt(q, row, "date") : QString();
}

QString Tdm::sqUpdCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? DateTextAt(q, row, "date") : QString();
}

QString Tdm::sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? DateTimeTextAt(q, row, "date") : QString();
}

QString Tdm::sqUtm_ttnCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtnStatusName(int(IntAt(q, row, "status")));
  if (field == QLatin1String("st_date")) return DateTextAt(q, row, "date");
  return QString();
}

QString Tdm::sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtsStatusName(int(IntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetTtsKindName(int(IntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return DateTextAt(q, row, "date");
  return QString();
}

QString Tdm::sqUtm_muCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetMuStatusName(int(IntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetMuKindName(int(IntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return DateTextAt(q, row, "date");
  return QString();
}
