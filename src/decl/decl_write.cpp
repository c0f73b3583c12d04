#include "decl/decl_write.h"

#include <QDir>
#include <QHash>
#include <QUuid>

#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "decl/decl_7_8.h"

namespace {

// The form as the file shows it: which blocks it has and how they are named.
struct TFileForm {
  int form;            // 11, 12, 7 or 8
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

QString S(const char* text) { return QString::fromUtf8(text); }

// A section-2 line of a producer within a code, as the file groups them.
struct TLine {
  QString postav, licOrReturn, ttn, gtd;
  qint64 date = 0, volume = 0;
};

QString KeyOf(const QVariant& v) { return v.isNull() ? QStringLiteral("\x01") : v.toString(); }

class TDeclWriter {
 public:
  TDeclWriter(TDeclForm& decl, const TFileForm& form, const QString& version)
      : d_(decl), l_(decl.Layout()), f_(form), version_(version), x_(QStringLiteral("windows-1251")) {}

  bool Write(const QString& folder) {
    WriteHeader();
    WriteRefs();
    x_.OpenNode(S("Документ"));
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
    x_.OpenNodeWithAttrs(S("Файл"), {S("ДатаДок"), S("ВерсФорм"), S("НаимПрог")},
                         {DateToText(TDecl::TodayDate()), ver, S("Зорный Zudidozav: ЕГАИС ") + GetProgramVersion()});
    x_.OpenNodeWithAttrs(S("ФормаОтч"), {S("НомФорм"), S("ПризПериодОтч"), S("ГодПериодОтч")},
                         {QString::fromLatin1(f_.nomForm), QString::number(d_.GetPeriodCode()),
                          QString::number(d_.GetYear())});
    if (d_.Korr == 0)
      x_.WriteEmptyNode(S("Первичная"), {}, {});
    else
      x_.WriteEmptyNode(S("Корректирующая"), {S("НомерКорр")}, {QString::number(d_.Korr)});
    x_.Close(S("ФормаОтч"));
  }

  // The legal-entity element of a counterparty: ЮЛ with INN and KPP when it
  // is domestic and has a KPP, else ФЛ with the INN.
  void WriteEntity(const TKontr& k, const char* innAttr, const char* kppAttr, bool always) {
    if (always || (!k.INOSTR && !k.KPP.isEmpty()))
      x_.WriteEmptyNode(S("ЮЛ"), {S(innAttr), S(kppAttr)}, {k.INN, k.KPP});
    else
      x_.WriteEmptyNode(S("ФЛ"), {S(innAttr)}, {k.INN});
  }

  void WriteRefs() {
    x_.OpenNode(S("Справочники"));
    TQueryPtr q = dm->OpenSQLFmt(
        QStringLiteral("SELECT DISTINCT PROIZV.ID AS ID, FULL_NAME, NAME, INN, KPP, INOSTR FROM %s t "
                       "INNER JOIN PROIZV ON t.PROIZV=PROIZV.ID WHERE t.DECL=%s ORDER BY PROIZV.ID"),
        {SqlArg::Trusted(T1()), d_.Id});
    for (q->First(); !q->Eof(); q->Next()) {
      TKontr k;
      dm->ReadKontr(*q, k);
      const QString name = S("ПроизводителиИмпортеры");
      if (Nested()) {
        x_.OpenNodeWithAttrs(name, {S("ИДПроизвИмп"), S("П000000000004")}, {k.ID, k.FULL_NAME});
        WriteEntity(k, "П000000000005", "П000000000006", false);
        x_.Close(name);
      } else if (!k.INOSTR && !k.KPP.isEmpty()) {
        x_.WriteEmptyNode(name, {S("ИДПроизвИмп"), S("П000000000004"), S("П000000000005"), S("П000000000006")},
                          {k.ID, k.FULL_NAME, k.INN, k.KPP});
      } else {
        x_.WriteEmptyNode(name, {S("ИДПроизвИмп"), S("П000000000004"), S("П000000000005")},
                          {k.ID, k.FULL_NAME, k.INN});
      }
    }
    if (Is(11))
      WriteSuppliersWithLicences();
    else
      WriteSuppliers();
    x_.Close(S("Справочники"));
  }

  void OpenSupplier(const TKontr& k) {
    x_.OpenNodeWithAttrs(S("Поставщики"), {S("ИдПостав"), S("П000000000007")}, {k.ID, k.FULL_NAME});
  }

  void WriteSuppliers() {
    TQueryPtr q = dm->OpenSQLFmt(
        QStringLiteral("SELECT DISTINCT POSTAV.ID AS ID, NAME, FULL_NAME, INN, KPP, INOSTR FROM %s t "
                       "INNER JOIN POSTAV ON t.POSTAV=POSTAV.ID WHERE t.DECL=%s ORDER BY ID"),
        {SqlArg::Trusted(T2()), d_.Id});
    for (q->First(); !q->Eof(); q->Next()) {
      TKontr k;
      dm->ReadKontr(*q, k);
      OpenSupplier(k);
      WriteEntity(k, "П000000000009", "П000000000010", Is(7));
      x_.Close(S("Поставщики"));
    }
  }

  // One Лицензии per licence the lines cite, then the supplier's ЮЛ.
  void WriteSuppliersWithLicences() {
    TQueryPtr q = dm->OpenSQLFmt(
        QStringLiteral("SELECT DISTINCT POSTAV.ID AS ID, NAME, FULL_NAME, INN, KPP, INOSTR, POSTAV_LIC.ID AS LIC_ID, "
                       "SER, BEGIN, END, VIDANO FROM %s t INNER JOIN POSTAV ON t.POSTAV=POSTAV.ID "
                       "LEFT JOIN POSTAV_LIC ON t.LIC=POSTAV_LIC.ID WHERE t.DECL=%s ORDER BY ID, LIC_ID"),
        {SqlArg::Trusted(T2()), d_.Id});
    TKontr open;
    auto finish = [&] {
      if (open.ID.isEmpty()) return;
      WriteEntity(open, "П000000000009", "П000000000010", true);
      x_.Close(S("Поставщики"));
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
      x_.OpenNode(S("Лицензии"));
      x_.WriteEmptyNode(S("Лицензия"),
                        {S("ИдЛицензии"), S("П000000000011"), S("П000000000012"), S("П000000000013"),
                         S("П000000000014")},
                        {lic, q->FieldByName(QStringLiteral("SER")).AsString(),
                         DeclDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                         DeclDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt()),
                         q->FieldByName(QStringLiteral("VIDANO")).AsString()});
      x_.Close(S("Лицензии"));
    }
    finish();
  }

  void WriteOrganisation() {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM ORG WHERE ID=%s"), {d_.Org.ID});
    if (q->IsEmpty())
      throw Exception(QString::fromLatin1(f_.writer) + S(":Не найдена организация с id") + d_.Org.ID);
    auto field = [&](const char* name) { return q->FieldByName(QString::fromLatin1(name)).AsString(); };
    orgName_ = field("NAME");
    orgKpp_ = field("KPP");
    orgAddress_ = field("ADDRESS");
    const QString inn = field("INN");
    x_.OpenNode(S("Организация"));
    const QString phone = field("PHONE"), email = field("EMAIL");
    if (Is(11) && V430())
      x_.OpenNodeWithAttrs(S("Реквизиты"), {S("НаимЮЛ"), S("ИННЮЛ"), S("КППЮЛ"), S("ТелОрг"), S("EmailОтпр")},
                           {orgName_, inn, orgKpp_, phone, email});
    else
      x_.OpenNodeWithAttrs(S("Реквизиты"), {Is(12) && V430() ? S("НаимОрг") : S("Наим"), S("ТелОрг"), S("EmailОтпр")},
                           {orgName_, phone, email});
    x_.WriteAddress(orgAddress_, S("АдрОрг"));
    if (!(Is(11) && V430())) {
      if (Nested() && orgKpp_.isEmpty())
        x_.WriteEmptyNode(S("ФЛ"), {S("ИННФЛ")}, {inn});
      else
        x_.WriteEmptyNode(S("ЮЛ"), {S("ИННЮЛ"), S("КППЮЛ")}, {inn, orgKpp_});
    }
    x_.Close(S("Реквизиты"));
    x_.OpenNode(S("ОтветЛицо"));
    x_.OpenNode(S("Руководитель"));
    x_.WriteFio(field("RUK"));
    x_.Close(S("Руководитель"));
    x_.OpenNode(S("Главбух"));
    x_.WriteFio(field("BUH"));
    x_.Close(S("Главбух"));
    x_.Close(S("ОтветЛицо"));
    if (Is(11) || Is(7)) WriteActivity();
    x_.Close(S("Организация"));
  }

  void WriteActivity() {
    x_.OpenNode(S("Деятельность"));
    x_.OpenNode(S("Лицензируемая"));
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT LIC.SER AS SER, LIC.BEGIN AS BEGIN, LIC.END AS END FROM LIC "
                                                "INNER JOIN DECL_LIC ON DECL_LIC.LIC=LIC.ID WHERE DECL_LIC.DECL=%s "
                                                "ORDER BY LIC.ID"),
                                 {d_.Id});
    for (q->First(); !q->Eof(); q->Next()) {
      const QStringList names{S("ВидДеят"), S("СерНомЛиц"), S("ДатаНачЛиц"), S("ДатаОконЛиц")};
      const QStringList values{QStringLiteral("06"), q->FieldByName(QStringLiteral("SER")).AsString(),
                               DeclDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                               DeclDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt())};
      if (Is(11)) {
        x_.WriteEmptyNode(S("Лицензия"), names, values);
        continue;
      }
      x_.OpenNode(S("Лицензия"));
      for (int i = 0; i < names.size(); ++i) x_.WriteNode(names[i], values[i]);
      x_.Close(S("Лицензия"));
    }
    x_.Close(S("Лицензируемая"));
    x_.Close(S("Деятельность"));
  }

  // The opening tag of a unit's ОбъемОборота.
  void OpenUnit(const QString& name, const QString& kpp, bool hasRows, bool kppAlways) {
    QStringList names{(Is(11) || Is(12)) && V430() ? S("НаимЮЛ") : S("Наим")}, values{name};
    if (kppAlways || !orgKpp_.isEmpty()) {
      names << S("КППЮЛ");
      values << kpp;
    }
    if (Is(11) || Is(12)) {
      names << S("НаличиеОборота");
      values << (hasRows ? QStringLiteral("true") : QStringLiteral("false"));
    }
    x_.OpenNodeWithAttrs(S("ОбъемОборота"), names, values);
  }

  // A declaration without units: the organisation with its address only.
  void WriteEmptyOrgUnit() {
    QStringList names{(Is(11) || Is(12)) && V430() ? S("НаимЮЛ") : S("Наим")}, values{orgName_};
    if (Is(11) || Is(7)) {
      names << S("КППЮЛ");
      values << orgKpp_;
    }
    if (Is(11) || Is(12)) {
      names << S("НаличиеОборота");
      values << QStringLiteral("false");
    }
    x_.OpenNodeWithAttrs(S("ОбъемОборота"), names, values);
    x_.WriteAddress(orgAddress_, S("АдрОрг"));
    x_.Close(S("ОбъемОборота"));
  }

  // The unit's section-2 lines by code and producer, grouped as the file shows them.
  QHash<QString, QList<TLine>> ReadLines(const QVariant& podr) {
    const QString extra = Is(11) ? QStringLiteral("lic") : (Is(7) || Is(8)) ? QStringLiteral("vozvrat") : QString();
    const QString ex = extra.isEmpty() ? QStringLiteral("NULL") : extra;
    const QString by = extra.isEmpty() ? QString() : extra + QStringLiteral(", ");
    TPreparedSQL q(*dm, QStringLiteral("SELECT code, proizv, postav, %1, date_zak, ttn, gtd, SUM(volume) FROM %2 "
                                       "WHERE decl=? AND podr IS ? GROUP BY code, proizv, postav, %3date_zak, ttn, gtd "
                                       "ORDER BY code, proizv, postav, %3date_zak, ttn, gtd")
                            .arg(ex, T2(), by));
    q.Open({d_.Id.toLongLong(), podr});
    QHash<QString, QList<TLine>> out;
    while (q.Next()) {
      TLine line{q.Value(2).toString(), q.Value(3).toString(), q.Value(5).toString(), q.Value(6).toString(),
                 q.Value(4).toLongLong(), q.Value(7).toLongLong()};
      out[KeyOf(q.Value(0)) + QLatin1Char('|') + KeyOf(q.Value(1))].append(line);
    }
    return out;
  }

  void WriteUnit(int row) {
    const QString id = d_.PodrList->Get(QStringLiteral("ID"), row);
    const QVariant podr = id.isEmpty() ? QVariant() : QVariant(id.toLongLong());
    const QStringList stored = l_.Stored();
    QStringList sums;
    for (const QString& c : stored) sums << QStringLiteral("IFNULL(SUM(%1),0)").arg(c);
    TPreparedSQL q(*dm, QStringLiteral("SELECT code, proizv, %1 FROM %2 WHERE decl=? AND podr IS ? "
                                       "GROUP BY code, proizv ORDER BY code, proizv")
                            .arg(sums.join(QStringLiteral(", ")), T1()));
    q.Open({d_.Id.toLongLong(), podr});
    const bool hasRows = q.Next();
    const QString name = d_.PodrList->Get(QStringLiteral("NAME"), row);
    const QString kpp = d_.PodrList->Get(QStringLiteral("KPP"), row);
    // Form 7 names the KPP of a unit with rows always; forms 12 and 8 only for an organisation with one.
    OpenUnit(name, kpp, hasRows, Is(11) || (Is(7) && hasRows));
    x_.WriteAddress(d_.PodrList->Get(QStringLiteral("ADDRESS"), row), S("АдрОрг"));
    if (!hasRows) {
      x_.Close(S("ОбъемОборота"));
      return;
    }
    const QHash<QString, QList<TLine>> lines = ReadLines(podr);
    const QString producerElem = Is(7) || Is(8) ? S("СведПроизвИмпортер") : S("СведПроизвИмпорт");
    QVariant code;
    int codeNo = 0, producerNo = 0;
    do {
      if (codeNo == 0 || KeyOf(q.Value(0)) != KeyOf(code)) {
        if (codeNo > 0) x_.Close(S("Оборот"));
        code = q.Value(0);
        x_.OpenNodeWithAttrs(S("Оборот"), {S("ПN"), S("П000000000003")}, {QString::number(++codeNo), code.toString()});
        producerNo = 0;
      }
      x_.OpenNodeWithAttrs(producerElem, {S("ПN"), S("ИдПроизвИмп")},
                           {QString::number(++producerNo), q.Value(1).toString()});
      WriteSupplies(lines.value(KeyOf(code) + QLatin1Char('|') + KeyOf(q.Value(1))));
      WriteMovement(q, stored);
      x_.Close(producerElem);
    } while (q.Next());
    x_.Close(S("ОбъемОборота"));
  }

  void WriteSupplies(const QList<TLine>& lines) {
    const bool returns = Is(7) || Is(8);
    QString postav, lic;
    int supplierNo = 0;
    for (const TLine& line : lines) {
      if (supplierNo == 0 || line.postav != postav || (Is(11) && line.licOrReturn != lic)) {
        if (supplierNo > 0) x_.Close(S("Поставщик"));
        postav = line.postav;
        lic = line.licOrReturn;
        QStringList names{S("ПN"), S("ИдПоставщика")}, values{QString::number(++supplierNo), postav};
        if (Is(11)) {
          names << S("ИдЛицензии");
          values << lic;
        }
        x_.OpenNodeWithAttrs(S("Поставщик"), names, values);
      }
      const QStringList values{DeclDateText(line.date), line.ttn, line.gtd, DeclNumberText(line.volume)};
      if (returns)
        x_.WriteEmptyNode(line.licOrReturn == QLatin1String("1") ? S("Возврат") : S("Поставка"),
                          {S("П000000000013"), S("П000000000014"), S("П000000000015"), S("П000000000016")}, values);
      else
        x_.WriteEmptyNode(S("Продукция"),
                          {S("П200000000013"), S("П200000000014"), S("П200000000015"), S("П200000000016")}, values);
    }
    if (supplierNo > 0) x_.Close(S("Поставщик"));
  }

  // Движение: the stored columns' totals, and between them in column order
  // the purchases total, the receipts total, the issues total and the
  // closing rest.
  void WriteMovement(const TPreparedSQL& q, const QStringList& stored) {
    QHash<int, qint64> value;
    QHash<QString, qint64> byName;
    for (int i = 0; i < stored.size(); ++i) {
      const qint64 v = q.Value(2 + i).toLongLong();
      value[stored[i].mid(1).toInt()] = v;
      byName[stored[i]] = v;
    }
    auto total = [&](const QStringList& cols) {
      qint64 s = 0;
      for (const QString& c : cols) s += byName.value(c);
      return s;
    };
    QStringList purchases{QString::fromLatin1(l_.producers), QString::fromLatin1(l_.wholesalers)};
    if (l_.import) purchases << QString::fromLatin1(l_.import);
    const qint64 plus = total(l_.plus), minus = total(l_.minus);
    const qint64 computed[] = {total(purchases), plus - byName.value(QStringLiteral("p6")), minus, plus - minus};
    const int last = 5 + int(stored.size()) + 4;
    QStringList names{S("ПN")}, values{QStringLiteral("1")};
    int next = 0;
    for (int col = 6; col <= last; ++col) {
      names << S("П1000000000") + QString::number(col).rightJustified(2, QLatin1Char('0'));
      values << DeclNumberText(value.contains(col) ? value.value(col) : computed[next++]);
    }
    x_.WriteEmptyNode(S("Движение"), names, values);
  }

  TDeclForm& d_;
  const TDeclLayout& l_;
  const TFileForm& f_;
  QString version_;
  TXMLWrite x_;
  QString orgName_, orgKpp_, orgAddress_;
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

QString DeclDateText(qint64 seconds) { return DateToText(UnixToDate(seconds)); }

QString DeclNumberText(qint64 value) {
  return TDecimal::FromUnits(value, TDecimal::kFixed5Scale).ToString(TDecimal::kFixed5Scale);
}

QString DeclFileName(const TDecl& decl) {
  const TFileForm* form = FileFormOf(decl.FormTip());
  if (!form) return QString();
  const QString guid = DeclNewGuid ? DeclNewGuid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
  return QString::fromLatin1(form->prefix) +
         QStringLiteral("%1_0%2%3_%4_%5.xml")
             .arg(decl.Org.INN)
             .arg(decl.GetPeriodCode())
             .arg(decl.GetYear() % 10)
             .arg(TDecl::TodayDate().toString(QStringLiteral("ddMMyyyy")), guid.toLower());
}
