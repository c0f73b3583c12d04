/*
 * Joins what EGAIS documents say about products, producers and suppliers to the local tables, and
 * answers lookups about marks, names and minimum prices. Local data is read through the shared dm;
 * organisations can also be asked from the vendor's registry through AskRegistry.
 * ImportEgaisProduct is the main writing path: it first has ImportEgaisProducer find or create the
 * producer, then puts that id into the goods row, both inside one unit of work. Lookups that
 * return a text give an empty one when nothing is found.
 */
#include "egais/egais_refs.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <iterator>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "core/sql_json.h"
#include "services/show_messages.h"
#include "services/vendor_client.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"

namespace {

QString FirstValue(const QString& tmpl, const QList<SqlArg>& args) {
  return dm->GetFirstValueFmt(tmpl, args, QString());
}

}  // namespace

bool GetOrgName(const TNode* node, QString& name, bool onlyName) {
  if (!node) return false;
  // org follows the node the names came from, so the INN and KPP below are read from that same
  // node and not mixed from two.
  const TNode* org = node;
  QString text = node->GetValue(QStringLiteral("ShortName"));
  if (text.isEmpty()) text = node->GetValue(QStringLiteral("FullName"));
  if (text.isEmpty()) {
    org = GetOrgNode(const_cast<TNode*>(node));
    if (!org) return false;
    text = org->GetValue(QStringLiteral("ShortName"));
    if (text.isEmpty()) text = org->GetValue(QStringLiteral("FullName"));
  }
  if (!onlyName) {
    const QString inn = org->GetValue(QStringLiteral("INN")), kpp = org->GetValue(QStringLiteral("KPP"));
    if (!kpp.isEmpty())
      text = Format(QStringLiteral("%s ИНН %s КПП %s"), {text, inn, kpp});
    else if (!inn.isEmpty())
      text = Format(QStringLiteral("%s ИНН %s"), {text, inn});
  }
  name = text;
  return true;
}

void LoadTtnMarks(const QString& ttnId, QStringList& marks) {
  marks.clear();
  // ttn_marks.marka holds the id of a new_marks row, not the text of the mark, hence the join.
  // ttnId goes in without quotes and has to be a number.
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT new_marks.marka FROM ttn_marks INNER JOIN new_marks ON ttn_marks.marka=new_marks.id "
      "WHERE ttn_marks.ttn=%s",
      {ttnId});
  for (q->First(); !q->Eof(); q->Next()) marks.append(q->Field(0).AsString());
}

void ReadInformF2Marks(const TNode& position, QStringList& marks) {
  using utmdoc::ChildrenNamed;
  marks.clear();
  const TNode* markInfo = position.FindNode(QStringLiteral("InformF2/MarkInfo"));
  // The marks of all boxes end up in one flat list: box borders are lost and repeated marks are
  // kept.
  for (const TNode* box : ChildrenNamed(markInfo, QStringLiteral("boxpos")))
    for (const TNode* list : ChildrenNamed(box, QStringLiteral("amclist")))
      for (const TNode* amc : GetMarkNodes(list)) marks.append(amc->Text);
}

namespace {

// A product card from the first alccode of rows that loads.
bool LoadFirstProduct(const QString& sql, const QString& key, std::unique_ptr<TNode>& product) {
  product.reset();
  // A quoted text is no barcode or code of ours.
  if (key.isEmpty() || key.contains(QLatin1Char('"'))) return false;
  TQueryPtr q = dm->OpenSQLFmt(sql, {key});
  // Several goods can share the key, and an alccode may have no card that loads, so the search
  // goes on until LoadUtmProduct succeeds.
  for (q->First(); !q->Eof(); q->Next()) {
    const QString alccode = q->Field(0).AsString();
    if (!alccode.isEmpty() && LoadUtmProduct(alccode, product)) return true;
  }
  return false;
}

// Asks the vendor's organisation registry. True when the reply is a JSON
// object with "success" true and every field, filled in this order (those
// before a missing one stay filled).
bool AskRegistry(const THttpFields& query, std::initializer_list<std::pair<const char*, QString*>> fields) {
  const TVendorClient vendor(LongReadTimeout);
  const THttpResponse r = vendor.Get(QStringLiteral("/reestr/zorny"), query);
  if (!r.Success()) return false;
  // A reply that is no JSON object is a refusal like any other.
  const QJsonObject o = QJsonDocument::fromJson(r.Body).object();
  if (!o.value(QStringLiteral("success")).toBool()) return false;
  for (const auto& [key, into] : fields) {
    const QJsonValue v = o.value(QString::fromLatin1(key));
    if (!v.isString()) return false;
    *into = v.toString();
  }
  return true;
}

}  // namespace

bool LoadProductByF2(const QString& f2, std::unique_ptr<TNode>& product) {
  product.reset();
  // Only one alccode is tried here, and without an ORDER BY the database decides which. The
  // barcode and code lookups go on to the next row when a card does not load.
  const QString alccode = FirstValue("SELECT alccode FROM f2_alccodes WHERE f2=\"%s\" LIMIT 1", {f2});
  return !alccode.isEmpty() && LoadUtmProduct(alccode, product);
}

bool LoadUtmProductByBarcode(const QString& barcode, std::unique_ptr<TNode>& product) {
  return LoadFirstProduct(QStringLiteral("SELECT alccode FROM goods WHERE barcode=\"%s\" ORDER BY id"), barcode, product);
}

bool LoadUtmProductByCode(const QString& code, std::unique_ptr<TNode>& product) {
  return LoadFirstProduct(QStringLiteral("SELECT alccode FROM goods WHERE code=\"%s\" ORDER BY id"), code, product);
}

bool UtmGoodsExists(const QString& alccode) {
  return !FirstValue("SELECT 1 FROM utm_goods WHERE id=\"%s\"", {alccode}).isEmpty();
}

bool F2HasMarks150(const QString& f2) {
  // The comparison is made in SQL and comes back as 1 or 0: lengths 68 and 150 give 1, lengths 150
  // and 151 give 0. Without marks MAX is NULL, which is not 1 either.
  return FirstValue("SELECT MAX(LENGTH(n.marka))=150 FROM marks_f2 m JOIN new_marks n ON n.id=m.marka "
                    "WHERE m.f2=\"%s\"",
                    {f2}) == u"1";
}

QSet<QString> F2sWithMarks150(const QStringList& f2s) {
  QSet<QString> found;
  if (f2s.isEmpty()) return found;
  // The ids travel as one JSON array that json_each unfolds, so the query has one placeholder
  // however many ids there are. An id without marks forms no group and stays out of the result.
  TQueryPtr q = dm->OpenSQLFmt("SELECT m.f2 FROM marks_f2 m JOIN new_marks n ON n.id=m.marka "
                               "WHERE m.f2 IN (SELECT value FROM json_each(\"%s\")) GROUP BY m.f2 "
                               "HAVING MAX(LENGTH(n.marka))=150",
                               {JsonTextArray(f2s)});
  for (; !q->Eof(); q->Next()) found.insert(q->Field(0).AsString());
  return found;
}

QString GetAlccodeName(const QString& alccode) {
  if (alccode.isEmpty()) return QString();
  const QString name = FirstValue("SELECT name FROM utm_goods WHERE id=\"%s\"", {alccode});
  if (!name.isEmpty()) return name;
  // A card stored with an empty name also ends up here. Among goods sharing the alccode the lowest
  // id decides.
  return FirstValue("SELECT name FROM goods WHERE alccode=\"%s\" ORDER BY id LIMIT 1", {alccode});
}

bool FindOrgByFsrarId(const QString& fsrarId, TEgaisOrgInfo& org, bool registryOnly) {
  if (!registryOnly) {
    // A hit here saves the network request but fills only these four fields: Address and FsrarId
    // keep what the caller had in org.
    TQueryPtr q = dm->OpenSQLFmt(
        "SELECT inn, kpp, name, full_name FROM proizv WHERE fsrar_id=\"%s\" "
        "UNION ALL SELECT inn, kpp, name, full_name FROM postav WHERE fsrar_id=\"%s\" LIMIT 1",
        {fsrarId, fsrarId});
    if (!q->IsEmpty()) {
      q->First();
      org.Inn = q->Field(0).AsString();
      org.Kpp = q->Field(1).AsString();
      org.Name = q->Field(2).AsString();
      org.FullName = q->Field(3).AsString();
      return true;
    }
  }
  if (!AskRegistry({{QStringLiteral("fsrar_id"), fsrarId}, {QStringLiteral("uuid"), TVendorClient::OrgUuidText()}},
                   {{"kpp", &org.Kpp},
                    {"inn", &org.Inn},
                    {"name", &org.Name},
                    {"full_name", &org.FullName},
                    {"address", &org.Address}}))
    return false;
  org.FsrarId = fsrarId;
  return true;
}

bool FindFsrarIdByInnKpp(const QString& inn, const QString& kpp, TEgaisOrgInfo& org) {
  return AskRegistry({{QStringLiteral("fsrar_id"), QString()},
                      {QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
                      {QStringLiteral("inn"), inn},
                      {QStringLiteral("kpp"), kpp}},
                     {{"fsrar_id", &org.FsrarId},
                      {"name", &org.Name},
                      {"full_name", &org.FullName},
                      {"address", &org.Address}});
}

// Compares the price of one unit with the minimum for its volume. With price 300, amount 2 and
// volume 0.7 the unit price is 150. If only MINPRICE (0.5 litre) is set, to 200, the minimum is
// 200 * 0.7 / 0.5 = 280, so the result is False and the message says 280.00.
bool CheckMinPrice(const QString& kind, const QString& price, const QString& amount, const QString& volume,
                   double& minimum, QString& message) {
  if (!TSettings::GetBool(QStringLiteral("SYSTEM"), QStringLiteral("EGAIS"), QStringLiteral("PRICE"), false))
    return true;
  double p = 0, a = 0, v = 0;
  if (!TryTextToFloat(price, p) || !TryTextToFloat(amount, a) || !TryTextToFloat(volume, v) || a == 0 || v == 0)
    return true;
  const double unitPrice = p / a;
  static const struct {
    const char* key;
    double volume;
    const char* litres;  // as the messages say it
  } rows[] = {{"MINPRICE", 0.5, "0.5 литра"},      {"MINPRICE_01", 0.1, "0.1 литра"},
              {"MINPRICE_025", 0.25, "0.25 литра"}, {"MINPRICE_0375", 0.375, "0.375 литра"},
              {"MINPRICE_07", 0.7, "0.7 литра"},    {"MINPRICE_075", 0.75, "0.75 литра"},
              {"MINPRICE_1", 1, "1 литр"}};
  double mins[std::size(rows)];
  // A price that is missing or no number becomes 0, which both loops below read as not set.
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (!TryTextToFloat(TSettings::GetValue(QStringLiteral("EGAIS"), QString::fromLatin1(rows[i].key), kind, QString()),
                        mins[i]))
      mins[i] = 0;
  }
  // The price for exactly this volume wins; else the first one given,
  // scaled to the volume.
  int row = -1;
  bool exact = false;
  // Volumes are compared without tolerance: 0.71 is not taken as 0.7 and goes on to the scaled
  // price.
  for (size_t i = 0; i < std::size(rows) && row < 0; ++i)
    if (rows[i].volume == v && mins[i] != 0) {
      row = int(i);
      exact = true;
    }
  // The fallback is the first price set in table order, not the one nearest in volume; 0.5 litre
  // stands first and so is preferred.
  for (size_t i = 0; i < std::size(rows) && row < 0; ++i)
    if (mins[i] != 0) row = int(i);
  if (row < 0) return true;
  minimum = exact ? mins[row] : mins[row] * v / rows[row].volume;
  // minimum is already assigned here, so the caller gets it for a passing price too. A price equal
  // to the minimum passes.
  if (minimum <= unitPrice) return true;
  const QString text = QString::number(minimum, 'f', 2);
  const QString litres = QString::fromUtf8(rows[row].litres);
  message = exact ? QStringLiteral("Цена меньше минимальной %1 рублей за %2").arg(text, litres)
                  : QStringLiteral("Цена меньше минимальной %1 рублей, рассчитанной на основании цены за %2")
                        .arg(text, litres);
  return false;
}

void ImportEgaisProducer(TNode* product, bool format2, bool& innMissing, QString& proizvId) {
  proizvId.clear();
  TNode* org = nullptr;
  bool importer = false;
  // With format2 only the Producer is read and the importer mark stays 0; otherwise an Importer
  // node wins over the Producer.
  if (format2) {
    org = GetOrgNode(product->FindNode(QStringLiteral("Producer")));
  } else if ((org = product->FindNode(QStringLiteral("Importer")))) {
    importer = true;
  } else {
    org = product->FindNode(QStringLiteral("Producer"));
  }
  // Without an organisation nothing is written and proizvId stays empty; ImportEgaisProduct then
  // goes on and stores the goods without a producer.
  if (!org) {
    AddMessageFmt(QStringLiteral("У товара %s не указан ни производитель, ни импортер. Обязательно укажите в карточке "
                                 "товара производителя!"),
                  product->GetValue(QStringLiteral("FullName")));
    return;
  }
  const QString regId = org->GetValue(QStringLiteral("ClientRegId"));
  const QString fullName = org->GetValue(QStringLiteral("FullName"));
  QString inn = org->GetValue(QStringLiteral("INN"));
  QString kpp = org->GetValue(QStringLiteral("KPP"));
  const QString importerMark = importer ? QStringLiteral("1") : QStringLiteral("0");

  TUnitOfWork work;
  proizvId = FirstValue("SELECT id FROM proizv WHERE fsrar_id=\"%s\"", {regId});
  if (!proizvId.isEmpty()) {
    // A producer known by its FSRAR id takes new INN and KPP only when both differ.
    if (!inn.isEmpty() && !kpp.isEmpty() &&
        !FirstValue("SELECT id FROM proizv WHERE fsrar_id=\"%s\" AND inn<>\"%s\" AND kpp<>\"%s\"", {regId, inn, kpp})
             .isEmpty()) {
      dm->ExecSQLFmt("UPDATE proizv SET inn=\"%s\", kpp=\"%s\", importer=%s WHERE id=%s",
                     {inn, kpp, importerMark, proizvId}, false);
      work.Commit();
      AddMessageFmt(QStringLiteral("Производитель %s перезаписан!"), fullName);
    }
    return;
  }
  // proizv has just been searched for this id without a hit, so the local half of FindOrgByFsrarId
  // can find only a supplier; failing that, the registry is asked. INN and KPP are taken together
  // so that the pair belongs to one organisation.
  if (inn.isEmpty() && !regId.isEmpty()) {
    TEgaisOrgInfo found;
    if (FindOrgByFsrarId(regId, found, false) && !found.Inn.isEmpty()) {
      inn = found.Inn;
      kpp = found.Kpp;
    }
  }
  const int inostr = org->ClassName() == QLatin1String("TN_TS") ? 1 : 0;
  // A producer without a short name is listed by its full name, not as an empty row.
  const QString shortName = GetOrgShortName(org);
  // Captures by reference, so it writes the inn and kpp as completed by the lookup above and
  // leaves the new row's id in proizvId.
  auto insert = [&] {
    dm->ExecSQLFmt("INSERT INTO proizv (inn, kpp, name, full_name, inostr, fsrar_id, importer) "
                   "VALUES (\"%s\", \"%s\", \"%s\", \"%s\", %d, \"%s\", %s)",
                   {inn, kpp, shortName, fullName, inostr, regId, importerMark}, false, &proizvId);
  };
  if (!inn.isEmpty()) {
    innMissing = false;
    // A row with the same INN and KPP is reused, not duplicated. Its FSRAR id is filled only when
    // empty; a different stored one is left alone.
    TQueryPtr q = dm->OpenSQLFmt("SELECT id, fsrar_id FROM proizv WHERE inn=\"%s\" AND kpp=\"%s\"", {inn, kpp});
    if (q->IsEmpty()) {
      insert();
    } else {
      q->First();
      proizvId = q->Field(0).AsString();
      if (q->Field(1).AsString().isEmpty()) {
        // The update has its own inner unit and catch, so an exception here does not stop the
        // import: proizvId is already set.
        try {
          TUnitOfWork fill;
          dm->ExecSQLFmt("UPDATE proizv SET fsrar_id=\"%s\" WHERE id=%s", {regId, proizvId}, false);
          fill.Release();
        } catch (const Exception&) {
          // the FSRAR id is a convenience; the producer is found anyway
        }
      }
    }
  } else {
    // The producer is still looked for and created without an INN. The flag makes
    // ImportEgaisProduct drop its warning about a differing producer.
    innMissing = true;
    AddMessageFmt(QStringLiteral("В ТТН поставщика не указан ИНН производителя %s. Укажите ИНН производителя в "
                                 "справочнике Производители или укажите у товара импортера!"),
                  fullName);
    proizvId = FirstValue("SELECT id FROM proizv WHERE fsrar_id=\"%s\"", {regId});
    if (proizvId.isEmpty()) insert();
  }
  work.Commit();
}

void ImportEgaisProduct(TNode* product, int& factor, bool format2, QString& goodsId, bool quiet, bool overwrite,
                        bool unpacked) {
  goodsId.clear();
  factor = 1;
  if (!product) return;
  // The Capacity of an unpacked product is ignored and the volume stays 1; a Capacity that is no
  // number gives 1 too.
  double volume = 1;
  if (!unpacked && !TryTextToFloat(product->GetValue(QStringLiteral("Capacity")), volume)) volume = 1;
  const QString alccode = product->GetValue(QStringLiteral("AlcCode"));
  const QString name = product->GetValue(QStringLiteral("FullName"));
  const QString vid = product->GetValue(QStringLiteral("ProductVCode"));
  const QString gradus = product->GetValue(QStringLiteral("AlcVolume"));
  // Without an alcohol code the product cannot be told from the goods that have none.
  if (alccode.isEmpty()) return;

  // This unit encloses the one ImportEgaisProducer opens, whose commit takes effect only with this
  // one. Producer and goods are therefore kept together, and each path below has to commit, even
  // one that writes no goods.
  TUnitOfWork work;
  bool innMissing = false;
  QString proizvId;
  ImportEgaisProducer(product, format2, innMissing, proizvId);

  TQueryPtr q = dm->OpenSQLFmt("SELECT id, vid, volume, proizv FROM goods WHERE alccode=\"%s\" LIMIT 1", {alccode});
  if (q->IsEmpty()) {
    const QString price = FirstValue("SELECT price FROM utm_alccodes WHERE id=\"%s\"", {alccode});
    dm->ExecSQLFmt("INSERT INTO goods (name, alccode, vid, proizv, price, volume, gradus, not_alco) "
                   "VALUES (\"%s\", \"%s\", \"%s\", %s, \"%s\", %.4f, \"%s\", 0)",
                   {name, alccode, vid, NullIfEmptyLower(proizvId), price, volume, gradus}, false, &goodsId);
    work.Commit();
    // The new goods were stored with volume 1, so 10 / 1 = 10 goods units make one decalitre, the
    // same rule as for stored goods below.
    if (unpacked) factor = 10;
    if (overwrite && !quiet) AddMessage(QStringLiteral("Товар создан!"));
    return;
  }
  q->First();
  goodsId = q->Field(0).AsString();
  const double storedVolume = q->Field(2).AsFloat();
  // A stored volume of 0.5 gives 20, 0.75 gives 13.33 and so 13, and 4 gives 2.5 and so 2. A
  // stored 0 keeps factor 1 and avoids dividing by zero.
  if (unpacked && storedVolume != 0) factor = int(std::nearbyint(10.0 / storedVolume));  // halves to even
  if (overwrite) {
    // For an unpacked product the volume column is left out: volume is only the default 1 here,
    // and writing it would change the factor of the next import. Neither update touches the price.
    if (unpacked)
      dm->ExecSQLFmt("UPDATE goods SET name=\"%s\", alccode=\"%s\", vid=\"%s\", proizv=%s, gradus=\"%s\", "
                     "not_alco=0 WHERE id=%s",
                     {name, alccode, vid, NullIfEmptyLower(proizvId), gradus, goodsId}, false);
    else
      dm->ExecSQLFmt("UPDATE goods SET name=\"%s\", alccode=\"%s\", vid=\"%s\", proizv=%s, gradus=\"%s\", "
                     "not_alco=0, volume=%.4f WHERE id=%s",
                     {name, alccode, vid, NullIfEmptyLower(proizvId), gradus, volume, goodsId}, false);
    work.Commit();
    if (!quiet) AddMessageFmt(QStringLiteral("Товар %s перезаписан!"), name);
    return;
  }
  work.Commit();  // the producer
  if (quiet) return;
  try {
    const QString storedVid = q->Field(1).AsString();
    const QString storedProizv = q->Field(3).AsString();
    // Only the first difference is reported, in the order kind, volume, producer. The volume is
    // not compared for an unpacked product, and a differing producer is accepted when the stored
    // one is marked as importer or the INN is missing.
    if (storedVid != vid) {
      AddMessageFmt(QStringLiteral("Внимание! Код вида %s товара %s c alccode %s в справочнике не совпадает с кодом "
                                   "вида %s товара в накладной! Необходимо установить верное значение!"),
                    storedVid, name, alccode, vid);
    } else if (!unpacked && storedVolume != volume) {
      AddMessageFmt(QStringLiteral("Внимание! Объем %f товара %s c alccode %s в справочнике не совпадает с объемом "
                                   "%f товара в накладной! Необходимо установить верное значение!"),
                    storedVolume, name, alccode, volume);
    } else if (storedProizv != proizvId && !innMissing &&
               FirstValue("SELECT importer FROM proizv WHERE id=%s", {NullIfEmpty(storedProizv)}) != u"1") {
      AddMessageFmt(QStringLiteral("Внимание! Производитель товара %s c alccode %s в справочнике не совпадает с "
                                   "производителем товара в накладной! Необходимо установить верное значение!"),
                    name, alccode);
    }
  } catch (const Exception&) {
    // the comparison only warns
  }
}

QString GetPostavId(const QString& inn, const QString& kpp, const QString& name, const QString& fullName) {
  if (inn.isEmpty()) {
    ShowMsg(QStringLiteral("Не указан ИНН поставщика!"));
    return QString();
  }
  // Both INN and KPP have to match, so another KPP of the same INN gets its own row. A row that is
  // found keeps its stored names; name and fullName serve only a new one.
  QString id = FirstValue("SELECT id FROM postav WHERE inn=\"%s\" AND kpp=\"%s\"", {inn, kpp});
  if (!id.isEmpty()) return id;
  TUnitOfWork work;
  dm->ExecSQLFmt("INSERT INTO postav (inn, kpp, name, full_name, inostr, vid) VALUES (\"%s\", \"%s\", \"%s\", "
                 "\"%s\", 0, 0)",
                 {inn, kpp, name, fullName}, false, &id);
  work.Commit();
  return id;
}
