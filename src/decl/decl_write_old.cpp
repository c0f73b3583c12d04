/*
 * Builds the XML of declaration forms 2, 3 and 4 from the database and puts it in a stream or in a
 * file under the given folder. Each Write_decl function creates a writer for one form, whose Write
 * loads the declaration and its organisation and then appends elements to one shared XML object in
 * document order: reference lists, form header, organisation, turnover per unit. The turnover
 * queries and the loop that nests their rows belong together, because elements open and close when
 * a sorted key changes. In forms 3 and 4 the turnover rows carry only ids, which point back to the
 * entries in the reference lists.
 */
#include "decl/decl_write_old.h"

#include <QDir>
#include <QIODevice>
#include <cmath>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "decl/decl.h"
#include "decl/decl_write.h"

namespace {

// Attribute name for a numbered column: the number is padded with zeros to twelve digits, so 7
// gives П000000000007 and 26 gives П000000000026.
QString P(int n) { return QStringLiteral("П%1").arg(n, 12, 10, QLatin1Char('0')); }

// A TOTAL() of fixed-five integers, which SQLite hands back as a real.
QString Total(const TQuery& q, const QString& field) {
  // The real is rounded to the nearest integer, not truncated, so a sum held as 149999.9999 still
  // becomes 150000 and prints as 1.50000.
  return DeclNumberText(std::llround(q.FieldByName(field).AsFloat()));
}

// Writes one declaration once: x_ gathers the whole document and is not reset between calls, so
// each export needs a new object. The form number picks the reference lists, the section query and
// the element names.
class TOldDeclWriter {
 public:
  TOldDeclWriter(int form, const QString& declId) : form_(form), id_(declId), x_(QStringLiteral("windows-1251")) {}

  // Returns false when the declaration or its organisation is not found, before any element is
  // written. A non-null stream takes the document and folder is then ignored; otherwise the result
  // is that of saving the file.
  bool Write(const QString& folder, QIODevice* stream) {
    TQueryPtr decl = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM decl WHERE id=%s"), {id_});
    if (decl->IsEmpty()) return false;
    org_ = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM org WHERE id=%s"),
                          {decl->FieldByName(QStringLiteral("org")).AsString()});
    if (org_->IsEmpty()) return false;
    // The period holds the year followed by one quarter digit: 20243 is split into year 2024 and
    // quarter 3, whose code is 9.
    const int period = decl->FieldByName(QStringLiteral("period")).AsInteger();
    const int korr = decl->FieldByName(QStringLiteral("korr")).AsInteger();
    const int quarterCode = DeclQuarterCode(period);

    x_.OpenNodeWithAttrs(
        QStringLiteral("Файл"), {QStringLiteral("ДатаДок"), QStringLiteral("ВерсФорм"), QStringLiteral("НаимПрог")},
        {DateToText(TDecl::TodayDate()), QStringLiteral("4.4"),
         QStringLiteral("Зорный Zudidozav: ЕГАИС ") + GetProgramVersion()});
    // Form 2 gets no reference lists, because WriteForm2Producer puts the name, INN and KPP of the
    // producer straight into each turnover row. Forms 3 and 4 list producers and partners here,
    // and the rows refer to them by id.
    if (form_ == 3) {
      x_.OpenNode(QStringLiteral("Справочники"));
      WriteCounterparties(QStringLiteral("decl_3"), QStringLiteral("poluch"), QStringLiteral("Контрагенты"),
                          QStringLiteral("ИдКонтр"), true);
      WriteProducers(QStringLiteral("decl_3"));
      x_.Close(QStringLiteral("Справочники"));
    } else if (form_ == 4) {
      x_.OpenNode(QStringLiteral("Справочники"));
      WriteProducers(QStringLiteral("decl_4"));
      WriteCounterparties(QStringLiteral("decl_4"), QStringLiteral("postav"), QStringLiteral("Поставщики"),
                          QStringLiteral("ИдПостав"), false);
      x_.Close(QStringLiteral("Справочники"));
    }
    x_.OpenNodeWithAttrs(QStringLiteral("ФормаОтч"),
                         {QStringLiteral("НомФорм"), QStringLiteral("ПризПериодОтч"), QStringLiteral("ГодПериодОтч")},
                         {QStringLiteral("3%1").arg(form_), QString::number(quarterCode), QString::number(period / 10)});
    // Correction number 0 marks the first filing; other values are written as the number of the
    // correcting one.
    if (korr == 0)
      x_.WriteEmptyNode(QStringLiteral("Первичная"), {}, {});
    else
      x_.WriteEmptyNode(QStringLiteral("Корректирующая"), {QStringLiteral("НомерКорр")}, {QString::number(korr)});
    x_.Close(QStringLiteral("ФормаОтч"));
    x_.OpenNode(QStringLiteral("Документ"));
    WriteOrganisation();
    WriteUnits();
    x_.Close(QStringLiteral("Документ"));
    if (stream) {
      x_.SaveToStream(*stream);
      return true;
    }
    // The prefix is the form number after a zero, so form 3 gives 03_.
    const QString name = DeclFileNameFor(QStringLiteral("0%1_").arg(form_), Org(QStringLiteral("INN")),
                                         quarterCode, period / 10);
    return x_.SaveToFile(QDir(folder).filePath(name));
  }

 private:
  // Needs org_ to be loaded, which Write does before it calls the methods that write elements.
  QString Org(const QString& field) const { return org_->FieldByName(field).AsString(); }

  void WriteOrganisation() {
    x_.OpenNode(QStringLiteral("Организация"));
    x_.OpenNodeWithAttrs(QStringLiteral("Реквизиты"),
                         {QStringLiteral("Наим"), QStringLiteral("ТелОрг"), QStringLiteral("EmailОтпр")},
                         {Org(QStringLiteral("NAME")), Org(QStringLiteral("PHONE")), Org(QStringLiteral("EMAIL"))});
    x_.WriteAddress(Org(QStringLiteral("ADDRESS")), QStringLiteral("АдрОрг"));
    x_.WriteEmptyNode(QStringLiteral("ЮЛ"), {QStringLiteral("ИННЮЛ"), QStringLiteral("КППЮЛ")},
                      {Org(QStringLiteral("INN")), Org(QStringLiteral("KPP"))});
    x_.Close(QStringLiteral("Реквизиты"));
    x_.OpenNode(QStringLiteral("ОтветЛицо"));
    x_.OpenNode(QStringLiteral("Руководитель"));
    x_.WriteFio(Org(QStringLiteral("RUK")));
    x_.Close(QStringLiteral("Руководитель"));
    x_.OpenNode(QStringLiteral("Главбух"));
    x_.WriteFio(Org(QStringLiteral("BUH")));
    x_.Close(QStringLiteral("Главбух"));
    x_.Close(QStringLiteral("ОтветЛицо"));
    x_.OpenNode(QStringLiteral("Деятельность"));
    TQueryPtr lic = dm->OpenSQLFmt(QStringLiteral("SELECT lic.ser AS ser, lic.begin AS begin, lic.end AS end FROM lic "
                                                  "INNER JOIN decl_lic ON decl_lic.lic=lic.id WHERE decl_lic.decl=%s"),
                                   {id_});
    // The licences linked to this declaration decide the branch: with none, a single unlicensed
    // activity of kind 09 is written; otherwise there is one entry of kind 03 for each licence
    // row.
    if (lic->IsEmpty()) {
      x_.OpenNode(QStringLiteral("Нелицензируемая"));
      x_.WriteNode(QStringLiteral("ВидДеят"), QStringLiteral("09"));
      x_.Close(QStringLiteral("Нелицензируемая"));
    } else {
      x_.OpenNode(QStringLiteral("Лицензируемая"));
      for (lic->First(); !lic->Eof(); lic->Next()) {
        x_.OpenNode(QStringLiteral("Лицензия"));
        x_.WriteNode(QStringLiteral("ВидДеят"), QStringLiteral("03"));
        x_.WriteNode(QStringLiteral("СерНомЛиц"), lic->FieldByName(QStringLiteral("ser")).AsString());
        x_.WriteNode(QStringLiteral("ДатаНачЛиц"), DeclDateText(lic->FieldByName(QStringLiteral("begin")).AsLargeInt()));
        x_.WriteNode(QStringLiteral("ДатаОконЛиц"), DeclDateText(lic->FieldByName(QStringLiteral("end")).AsLargeInt()));
        x_.Close(QStringLiteral("Лицензия"));
      }
      x_.Close(QStringLiteral("Лицензируемая"));
    }
    x_.Close(QStringLiteral("Деятельность"));
    x_.Close(QStringLiteral("Организация"));
  }

  // One entry per counterparty of the table's column: a foreign one as
  // Иностр, a domestic one as Резидент with (recipients) its licences used here.
  void WriteCounterparties(const QString& table, const QString& column, const QString& element, const QString& idAttr,
                           bool licences) {
    // The address is joined with LEFT JOIN so that a counterparty without one for this declaration
    // is still listed. Table and column names go into the SQL text as identifiers, so they must
    // stay fixed names such as the literals passed by Write.
    TQueryPtr q = dm->OpenSQLFmt(
        QStringLiteral("SELECT DISTINCT postav.id AS id, name, full_name, inn, kpp, inostr, address FROM %s "
                       "INNER JOIN postav ON %s.%s=postav.id LEFT JOIN decl_kontr_addr ON %s.decl=decl_kontr_addr.decl "
                       "AND postav.id=decl_kontr_addr.kontr WHERE %s.decl=%s ORDER BY id"),
        {SqlArg::Trusted(table), SqlArg::Trusted(table), SqlArg::Trusted(column), SqlArg::Trusted(table),
         SqlArg::Trusted(table), id_});
    // DISTINCT still leaves several rows for a counterparty with several addresses. ORDER BY id
    // puts them next to each other, so comparing with the previous id is enough to keep the first
    // and skip the rest.
    QString previous;
    for (q->First(); !q->Eof(); q->Next()) {
      const QString id = q->FieldByName(QStringLiteral("id")).AsString();
      if (id == previous) continue;  // one address per counterparty is enough
      previous = id;
      const QString inn = q->FieldByName(QStringLiteral("inn")).AsString();
      const QString address = q->FieldByName(QStringLiteral("address")).AsString();
      x_.OpenNodeWithAttrs(element, {idAttr, P(7)}, {id, q->FieldByName(QStringLiteral("full_name")).AsString()});
      if (q->FieldByName(QStringLiteral("inostr")).AsInteger() != 0) {
        // For a foreign counterparty the first three characters of the address go into one
        // attribute and the remainder into the next: 276Berlin is split into 276 and Berlin. The
        // inn column supplies the number.
        x_.WriteEmptyNode(QStringLiteral("Иностр"), {P(81), P(82), QStringLiteral("Номер")},
                          {address.left(3), address.mid(3), inn});
      } else {
        x_.OpenNode(QStringLiteral("Резидент"));
        if (licences) WriteRecipientLicences(id);
        x_.WriteAddress(address, P(8));
        // The length of the INN tells the two kinds apart: ten characters mean a legal entity,
        // written with its KPP, and any other length a person, written with the INN alone.
        if (inn.size() == 10)
          x_.WriteEmptyNode(QStringLiteral("ЮЛ"), {P(9), P(10)}, {inn, q->FieldByName(QStringLiteral("kpp")).AsString()});
        else
          x_.WriteEmptyNode(QStringLiteral("ФЛ"), {P(9)}, {inn});
        x_.Close(QStringLiteral("Резидент"));
      }
      x_.Close(element);
    }
  }

  // Lists only those licences of the recipient that rows of this declaration use, each in its own
  // wrapper element. The ids written here are the ones WriteRows puts into ИдЛицензии, so both
  // must come from the same lic column.
  void WriteRecipientLicences(const QString& postav) {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT DISTINCT postav_lic.id AS lic_id, ser, begin, end, vidano "
                                                "FROM decl_3 INNER JOIN postav_lic ON decl_3.lic=postav_lic.id "
                                                "WHERE decl_3.decl=%s AND postav_lic.postav=%s ORDER BY lic_id"),
                                 {id_, postav});
    for (q->First(); !q->Eof(); q->Next()) {
      x_.OpenNode(QStringLiteral("Лицензии"));
      x_.WriteEmptyNode(QStringLiteral("Лицензия"), {QStringLiteral("ИдЛицензии"), P(11), P(12), P(13), P(14)},
                        {q->FieldByName(QStringLiteral("lic_id")).AsString(),
                         q->FieldByName(QStringLiteral("ser")).AsString(),
                         DeclDateText(q->FieldByName(QStringLiteral("begin")).AsLargeInt()),
                         DeclDateText(q->FieldByName(QStringLiteral("end")).AsLargeInt()),
                         q->FieldByName(QStringLiteral("vidano")).AsString()});
      x_.Close(QStringLiteral("Лицензии"));
    }
  }

  // Lists each producer used in the table once, under the id that the turnover rows repeat.
  void WriteProducers(const QString& table) {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT DISTINCT proizv AS id, full_name, name, inn, kpp, inostr FROM %s "
                                                "INNER JOIN proizv ON %s.proizv=proizv.id WHERE %s.decl=%s"),
                                 {SqlArg::Trusted(table), SqlArg::Trusted(table), SqlArg::Trusted(table), id_});
    for (q->First(); !q->Eof(); q->Next()) {
      QString name = q->FieldByName(QStringLiteral("full_name")).AsString();
      // The short name stands in when the full one is empty.
      if (name.isEmpty()) name = q->FieldByName(QStringLiteral("name")).AsString();
      const QString kpp = q->FieldByName(QStringLiteral("kpp")).AsString();
      QStringList names{QStringLiteral("ИдПроизвИмп"), P(4), P(5)};
      QStringList values{q->FieldByName(QStringLiteral("id")).AsString(), name,
                         q->FieldByName(QStringLiteral("inn")).AsString()};
      // The KPP attribute is left out altogether for a foreign producer or an empty KPP, not
      // written as an empty value. Names and values are matched by position, so both lists must
      // grow together.
      if (q->FieldByName(QStringLiteral("inostr")).AsInteger() == 0 && !kpp.isEmpty()) {
        names << P(6);
        values << kpp;
      }
      x_.WriteEmptyNode(QStringLiteral("ПроизводителиИмпортеры"), names, values);
    }
  }

  void WriteUnits() {
    // LEFT JOIN keeps a decl_podr row whose podr is empty; such a row stands for the organisation
    // itself and has no match in podr.
    TQueryPtr units =
        dm->OpenSQLFmt(QStringLiteral("SELECT decl_podr.podr AS podr, podr.name AS name, podr.kpp AS kpp, "
                                      "podr.address AS address FROM decl_podr LEFT JOIN podr ON decl_podr.podr=podr.id "
                                      "WHERE decl_podr.decl=%s"),
                       {id_});
    bool any = false;
    for (units->First(); !units->Eof(); units->Next()) {
      const QString podr = units->FieldByName(QStringLiteral("podr")).AsString();
      TQueryPtr rows = OpenSection(podr);
      // A unit without turnover rows is left out before its element is opened.
      if (rows->IsEmpty()) continue;
      any = true;
      const bool self = podr.isEmpty();
      // Takes the name, KPP and address from the organisation when the unit id is empty, and from
      // the joined podr row otherwise.
      auto unit = [&](const char* unitField, const char* orgField) {
        return self ? Org(QString::fromLatin1(orgField)) : units->FieldByName(QString::fromLatin1(unitField)).AsString();
      };
      x_.OpenNodeWithAttrs(QStringLiteral("ОбъемОборота"), {QStringLiteral("Наим"), QStringLiteral("КППЮЛ")},
                           {unit("name", "NAME"), unit("kpp", "KPP")});
      x_.WriteAddress(unit("address", "ADDRESS"), QStringLiteral("АдрОрг"));
      WriteRows(*rows);
      x_.Close(QStringLiteral("ОбъемОборота"));
    }
    if (any) return;
    // With no turnover in any unit, one empty section is still written under the organisation's
    // own name, KPP and address.
    x_.OpenNodeWithAttrs(QStringLiteral("ОбъемОборота"), {QStringLiteral("Наим"), QStringLiteral("КППЮЛ")},
                         {Org(QStringLiteral("NAME")), Org(QStringLiteral("KPP"))});
    x_.WriteAddress(Org(QStringLiteral("ADDRESS")), QStringLiteral("АдрОрг"));
    x_.Close(QStringLiteral("ОбъемОборота"));
  }

  // Opens the turnover of one unit, summed by the keys that WriteRows nests by. ORDER BY must
  // begin with those keys in nesting order, or the same code, producer or partner would be opened
  // more than once.
  TQueryPtr OpenSection(const QString& podr) {
    // The sums build on each other: p11 is p8 to p10, p15 adds p12 to p14, p20 is p16 to p19, p24
    // adds p21 to p23, and p25 is p7 plus p15 less p24. With p7=100, p8=20, p16=30 and the rest 0,
    // p15 is 20, p24 is 30 and p25 is 90.
    static const QString kForm2 = QStringLiteral(
        "SELECT code, proizv, TOTAL(p7) AS p7, TOTAL(p8) AS p8, TOTAL(p9) AS p9, TOTAL(p10) AS p10, "
        "TOTAL(p8+p9+p10) AS p11, TOTAL(p12) AS p12, TOTAL(p13) AS p13, TOTAL(p14) AS p14, "
        "TOTAL(p8+p9+p10+p12+p13+p14) AS p15, TOTAL(p16) AS p16, TOTAL(p17) AS p17, TOTAL(p18) AS p18, "
        "TOTAL(p19) AS p19, TOTAL(p16+p17+p18+p19) AS p20, TOTAL(p21) AS p21, TOTAL(p22) AS p22, "
        "TOTAL(p23) AS p23, TOTAL(p16+p17+p18+p19+p21+p22+p23) AS p24, "
        "TOTAL(p7+p8+p9+p10+p12+p13+p14-(p16+p17+p18+p19+p21+p22+p23)) AS p25, TOTAL(p26) AS p26 "
        "FROM decl_2 WHERE decl=%s AND podr=%s GROUP BY code, proizv ORDER BY code, proizv");
    // The date and the other document columns are part of the grouping, so only rows that agree in
    // all of them are merged and have p15 added up.
    static const QString kForm3 = QStringLiteral(
        "SELECT code, proizv, poluch, lic, vozvrat, p12, p13, p14, TOTAL(p15) AS p15 FROM decl_3 "
        "WHERE decl=%s AND podr=%s GROUP BY code, proizv, poluch, lic, vozvrat, p12, p13, p14 "
        "ORDER BY code, proizv, poluch, lic, vozvrat");
    static const QString kForm4 = QStringLiteral(
        "SELECT code, proizv, postav, vozvrat, p18, p19, p20, TOTAL(p21) AS p21 FROM decl_4 "
        "WHERE decl=%s AND podr=%s GROUP BY code, proizv, postav, vozvrat, p18, p19, p20 "
        "ORDER BY code, proizv, postav, vozvrat");
    return dm->OpenSQLFmt(form_ == 2 ? kForm2 : form_ == 3 ? kForm3 : kForm4, {id_, NullIfEmpty(podr)});
  }

  QString F(const TQuery& q, const char* name) const { return q.FieldByName(QString::fromLatin1(name)).AsString(); }

  // Turns sorted rows into nested elements: code, then producer, then partner, then one element
  // per document. Numbers restart inside each parent: rows 200/A/X, 200/A/Y and 500/A/Y are
  // numbered 1/1/1, 1/1/2 and 2/1/1. A counter of 0 means that no element of that level is open
  // yet under the current parent.
  void WriteRows(TQuery& q) {
    QString code, producer, partner;
    int codeNo = 0, producerNo = 0, partnerNo = 0;
    bool first = true;
    const QString producerElem = QStringLiteral("СведПроизвИмпорт");
    const QString partnerElem = form_ == 3 ? QStringLiteral("Получатель") : QStringLiteral("Поставщик");
    for (q.First(); !q.Eof(); q.Next()) {
      const QString rowCode = F(q, "code"), rowProducer = F(q, "proizv");
      // The test of first is needed because an empty code in the first row would equal the initial
      // empty string and no element would be opened.
      if (first || rowCode != code) {
        // In forms 3 and 4 a producer and a partner are still open at this point, so closing by
        // name has to end them along with the code element.
        if (!first) x_.Close(QStringLiteral("Оборот"));
        x_.OpenNodeWithAttrs(QStringLiteral("Оборот"), {QStringLiteral("ПN"), P(3)},
                             {QString::number(++codeNo), rowCode});
        code = rowCode;
        // Zeroing the counter makes the next test open a new producer even when the same one
        // continues under the new code; that in turn resets the partner.
        producerNo = 0;
        producer.clear();
      }
      // Grouping leaves one row per code and producer in form 2, so each row is a complete element
      // and the partner levels are skipped.
      if (form_ == 2) {
        WriteForm2Producer(q, rowProducer, ++producerNo);
        first = false;
        continue;
      }
      if (producerNo == 0 || rowProducer != producer) {
        if (producerNo > 0) x_.Close(producerElem);
        x_.OpenNodeWithAttrs(producerElem, {QStringLiteral("ПN"), QStringLiteral("ИдПроизвИмп")},
                             {QString::number(++producerNo), rowProducer});
        producer = rowProducer;
        partnerNo = 0;
      }
      // In form 3 the licence is part of the partner key, so recipient 5 with licences 12 and 13
      // gives keys 5/12 and 5/13 and two elements.
      const QString rowPartner = form_ == 3 ? F(q, "poluch") + QLatin1Char('/') + F(q, "lic") : F(q, "postav");
      if (partnerNo == 0 || rowPartner != partner) {
        if (partnerNo > 0) x_.Close(partnerElem);
        QStringList names{QStringLiteral("ПN")}, values{QString::number(++partnerNo)};
        if (form_ == 3) {
          names << QStringLiteral("ИдПолучателя");
          values << F(q, "poluch");
          if (!F(q, "lic").isEmpty()) {
            names << QStringLiteral("ИдЛицензии");
            values << F(q, "lic");
          }
        } else {
          names << QStringLiteral("ИдПоставщика");
          values << F(q, "postav");
        }
        x_.OpenNodeWithAttrs(partnerElem, names, values);
        partner = rowPartner;
      }
      const bool isReturn = F(q, "vozvrat") == QLatin1String("1");
      if (form_ == 3) {
        // Supplies and returns read the same columns p12 to p15, but a return is written under
        // attribute numbers 16 to 19. In form 4 both kinds share the numbers 18 to 21 and only the
        // element name differs.
        const int base = isReturn ? 16 : 12;
        x_.WriteEmptyNode(isReturn ? QStringLiteral("Возврат") : QStringLiteral("Поставка"),
                          {P(base), P(base + 1), P(base + 2), P(base + 3)},
                          {DeclDateText(q.FieldByName(QStringLiteral("p12")).AsLargeInt()), F(q, "p13"), F(q, "p14"),
                           Total(q, QStringLiteral("p15"))});
      } else {
        x_.WriteEmptyNode(isReturn ? QStringLiteral("Возврат") : QStringLiteral("Закупка"), {P(18), P(19), P(20), P(21)},
                          {DeclDateText(q.FieldByName(QStringLiteral("p18")).AsLargeInt()), F(q, "p19"), F(q, "p20"),
                           Total(q, QStringLiteral("p21"))});
      }
      first = false;
    }
    // If first is still true there were no rows and nothing was opened, so there is nothing to
    // close.
    if (!first) x_.Close(QStringLiteral("Оборот"));
  }

  // Writes one producer row of form 2 with its details inline. A producer that is not found still
  // gets a row, with empty name and INN and no KPP attribute, so its amounts stay in the document.
  void WriteForm2Producer(const TQuery& q, const QString& producer, int number) {
    TQueryPtr p = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM proizv WHERE id=%s"), {NullIfEmpty(producer)});
    const QString kpp = p->IsEmpty() ? QString() : p->FieldByName(QStringLiteral("kpp")).AsString();
    QStringList names{QStringLiteral("ПN"), P(4), P(5)};
    QStringList values{QString::number(number),
                       p->IsEmpty() ? QString() : p->FieldByName(QStringLiteral("full_name")).AsString(),
                       p->IsEmpty() ? QString() : p->FieldByName(QStringLiteral("inn")).AsString()};
    if (!kpp.isEmpty()) {
      names << P(6);
      values << kpp;
    }
    // The column number gives both the attribute and the query field, so the form 2 query must
    // return every alias from p7 to p26, the calculated ones included.
    for (int col = 7; col <= 26; ++col) {
      names << P(col);
      values << Total(q, QStringLiteral("p%1").arg(col));
    }
    x_.WriteEmptyNode(QStringLiteral("СведПроизвИмпорт"), names, values);
  }

  int form_;
  QString id_;
  TXMLWrite x_;
  // The organisation's row, kept open for the whole export, since the header and the unit sections
  // both read from it.
  TQueryPtr org_;
};

}  // namespace

// Gives the last month of the quarter, with 0 in place of 12: 20241 gives 3, 20242 gives 6, 20243
// gives 9 and 20244 gives 0. One digit is thus enough for the code.
int DeclQuarterCode(int period) {
  const int code = (period % 10) * 3;
  return code == 12 ? 0 : code;
}

bool Write_decl_2(const QString& declId, const QString& folder, QIODevice* stream) {
  return TOldDeclWriter(2, declId).Write(folder, stream);
}

bool Write_decl_3(const QString& declId, const QString& folder, QIODevice* stream) {
  return TOldDeclWriter(3, declId).Write(folder, stream);
}

bool Write_decl_4(const QString& declId, const QString& folder, QIODevice* stream) {
  return TOldDeclWriter(4, declId).Write(folder, stream);
}
