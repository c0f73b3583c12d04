/*
 * Holds the goods card's logic: choice lists with their stored forms, reading, checking and saving
 * a card, routing a scanned code to a field, making in-store barcodes and finding or adding a
 * producer. A card is read into TGoodsCard, edited by the caller, then checked and written by
 * SaveGoodsCard, which also fills a TGoods with the result. Tax choices live in the card as list
 * positions and are turned into stored text only at the database border.
 */
#include "refbooks/goodsedit.h"

#include <QRandomGenerator>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "fiscal/fr_int.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/goods_groups.h"
#include "services/program_settings.h"

const QStringList& GoodsKindNames() {
  static const QStringList names = {"Алкоголь",      "Товар", "Акцизный", "Услуга",
                                    "Маркированный", "Табак", "Весовой"};
  return names;
}

const QStringList& NdsNames() {
  // The position is what gets stored, so reordering or inserting entries changes the meaning of
  // saved goods; new entries belong at the end.
  static const QStringList names = {"20%", "10%", "0%", "20% / 120%", "10% / 110%", "Без НДС"};
  return names;
}

// The first entry is stored as empty text, so "20%" and "nothing chosen" are the same in the
// table; "10%" is stored as "1".
QString NdsIndexToStored(int index) { return index <= 0 ? QString() : QString::number(index); }

int StoredToNdsIndex(const QString& stored) {
  int index = 0;
  // Empty, non-numeric or out-of-range text falls back to the first entry: with six names "5" is
  // kept and "6" becomes 0.
  if (!TryStrToInt(stored, index) || index < 0 || index >= NdsNames().size()) return 0;
  return index;
}

const QStringList& TaxsNames() {
  // Positions are stored here as well. The last entry stands for no choice of its own and has to
  // stay at TaxsDefaultIndex.
  static const QStringList names = {"Основная",
                                    "Упрощенная Доход",
                                    "Упрощенная Доход минус Расход",
                                    "Единый налог на вмененный доход",
                                    "Единый сельскохозяйственный налог",
                                    "Патентная система налогообложения",
                                    "По умолчанию"};
  return names;
}

QString TaxsIndexToStored(int index) {
  // Unlike the NDS list, position 0 is a real choice and is stored as "0"; the default entry and
  // anything out of range become empty text.
  return index >= 0 && index < TaxsDefaultIndex ? QString::number(index) : QString();
}

int StoredToTaxsIndex(const QString& stored) {
  int index = 0;
  // The mirror of TaxsIndexToStored: whatever is not a valid stored position reads as the default
  // entry.
  if (!TryStrToInt(stored, index) || index < 0 || index >= TaxsDefaultIndex) return TaxsDefaultIndex;
  return index;
}

const QStringList& KindCodeItems() {
  // Built once, on the first call. Each item begins with its code, which FindKindIndex and the
  // card's checking and saving rely on.
  static const QStringList items = [] {
    QStringList list;
    for (const TAlco_code& kind : AlcoCodes)
      if (IsDeclKindCode(kind.code)) list << kind.code + QStringLiteral(", ") + kind.name;
    return list;
  }();
  return items;
}

int FindKindIndex(const QStringList& items, const QString& code) {
  // Every string starts with an empty one, so without this test an empty code would select the
  // first item.
  if (code.isEmpty()) return -1;
  for (int i = 0; i < items.size(); ++i)
    if (items[i].startsWith(code)) return i;
  return -1;
}

bool IsNdsShown() { return TSettings::GetBool(kSettingNds, false); }
bool IsMultiTaxsShown() { return TSettings::GetBool("SYSTEM", "", "MULTI_TAXS", false); }
bool IsLookupOnline() { return TSettings::GetBool(kSettingGepir1, true); }

// The outer joins keep goods that have no group or producer. The kind code goes into Vid only,
// while CheckGoodsCard and SaveGoodsCard read VidText, so the caller must fill that before saving
// an alcohol card.
bool ReadGoodsCard(const QString& id, TGoodsCard& card) {
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT GOODS.ID AS ID, GOODS.NAME AS NAME, GOODS.CODE AS CODE, GOODS.BARCODE AS BARCODE, "
      "GOODS.ALCCODE AS ALCCODE, GOODS.VOLUME AS VOLUME, GOODS.PRICE AS PRICE, GOODS.GRADUS AS GRADUS, "
      "GOODS.VID AS VID, GOODS.PARENT AS PARENT, GOODS.NOT_ALCO AS NOT_ALCO, GOODS_GROUP.NAME AS PARENT_NAME, "
      "GOODS.PROIZV AS PROIZV, GOODS.NDS AS NDS, GOODS.TAXS AS TAXS, PROIZV.NAME AS PROIZV_NAME FROM GOODS "
      "LEFT JOIN GOODS_GROUP ON GOODS.PARENT=GOODS_GROUP.ID LEFT JOIN PROIZV ON GOODS.PROIZV = PROIZV.ID "
      "WHERE GOODS.ID=%s",
      {id});
  if (q->IsEmpty()) return false;
  auto f = [&](const char* name) { return q->FieldByName(QString::fromLatin1(name)).AsString(); };
  // Clears what an earlier card left: requisites are appended, and the producer and kind fields
  // are skipped for goods other than alcohol. A missing row returns before this and leaves card as
  // it was.
  card = TGoodsCard();
  card.Id = f("ID");
  card.Name = f("NAME");
  card.Code = f("CODE");
  card.Barcode = f("BARCODE");
  card.AlcCode = f("ALCCODE");
  card.GroupId = f("PARENT");
  card.GroupName = f("PARENT_NAME");
  card.Price = f("PRICE");
  card.Gradus = f("GRADUS");
  card.Volume = f("VOLUME");
  card.Kind = q->FieldByName("NOT_ALCO").AsInteger();
  card.NdsIndex = StoredToNdsIndex(f("NDS"));
  card.TaxsIndex = StoredToTaxsIndex(f("TAXS"));
  if (card.Kind == gkAlco) {
    card.ProizvId = f("PROIZV");
    card.ProizvName = f("PROIZV_NAME");
    card.Vid = f("VID");
  }
  TQueryPtr r = dm->OpenSQLFmt("SELECT * FROM goods_rekv WHERE goods=%s", {id});
  for (r->First(); !r->Eof(); r->Next())
    card.Rekv.append({r->FieldByName("name").AsString(), r->FieldByName("value").AsString()});
  return true;
}

// Stops at the first fault, shows it and, if asked, reports the field and row to go to. Producer,
// volume, kind code and alcohol code are checked for alcohol only; requisites for every kind.
bool CheckGoodsCard(const TGoodsCard& card, TCardFault* fault) {
  auto fail = [fault](const QString& message, const char* field, int row = 0) {
    ShowMsg(message);
    if (fault) *fault = TCardFault{QString::fromLatin1(field), row};
    return false;
  };
  if (card.Name.isEmpty()) return fail(QStringLiteral("Не указано наименование!"), "edName");
  if (card.Kind == gkAlco) {
    if (card.ProizvId.isEmpty()) return fail(QStringLiteral("Не выбран производитель!"), "edProizv");
    double volume = 0;
    if (!TryTextToFloat(card.Volume, volume)) return fail(QStringLiteral("Неверный объем!"), "edVolume");
    // The list text begins with the code: "200, ..." gives "200".
    const QString vid = card.VidText.left(3);
    if (!IsDeclKindCode(vid)) return fail(QStringLiteral("Неверный код продукции ") + vid, "cbVid");
    if (!card.AlcCode.isEmpty() &&
        !dm->GetFirstValueFmt("SELECT id FROM goods WHERE alccode=\"%s\" AND id<>%s LIMIT 1",
                              {card.AlcCode, NullIfEmpty(card.Id)}, QString())
             .isEmpty())
      return fail(QStringLiteral("Такой Alccode уже назначен другому товару!"), "edAlcCode");
  }
  for (int i = 0; i < card.Rekv.size(); ++i) {
    // Rows are reported from 1, so row 0 in a fault means that it doesn't concern the requisites.
    if (card.Rekv[i].first.isEmpty())
      return fail(Format(QStringLiteral("Не указано наименование реквизита в строке %d"), {i + 1}), "RekvGrid",
                  i + 1);
    if (card.Rekv[i].second.isEmpty())
      return fail(Format(QStringLiteral("Не указано значение реквизита в строке %d"), {i + 1}), "RekvGrid",
                  i + 1);
  }
  return true;
}

// Repeats the checks itself, so a caller needn't run them first; a refused card shows the specific
// message and then the general one. Database exceptions are not caught here and pass to the
// caller.
bool SaveGoodsCard(TGoodsCard& card, TGoods& goods, TCardFault* fault) {
  if (!CheckGoodsCard(card, fault)) {
    ShowMsg(QStringLiteral("Не удалось записать данные!"));
    return false;
  }
  double volume = 0;
  // An alcohol card has already passed this parse, so the fallback to 0 concerns other goods,
  // whose volume is not checked.
  if (!TryTextToFloat(card.Volume, volume)) volume = 0;
  // The marker is a tree node's id, not a group's; cleared, it is saved as no group.
  if (card.GroupId == NoGroupMarker) card.GroupId.clear();
  const QString nds = NdsIndexToStored(card.NdsIndex);
  const QString taxs = TaxsIndexToStored(card.TaxsIndex);
  const SqlArg parent = NullIfEmptyLower(card.GroupId);
  const bool alco = card.Kind == gkAlco;
  const QString vid = alco ? card.VidText.left(3) : QString();
  // Stored as every number is, however typed ("12 345,67").
  card.Price = StoredNumberText(card.Price);

  // The row and its requisites are one unit: a failure leaves neither changed.
  TUnitOfWork work;
  QString id = card.Id;
  if (!id.isEmpty()) {
    // Requisites are replaced as a whole: all old rows go here and the card's rows are inserted
    // below, so removed or renamed ones need no matching.
    dm->ExecSQLFmt("DELETE FROM goods_rekv WHERE goods=%s", {id}, false);
    if (alco)
      dm->ExecSQLFmt("UPDATE goods SET name=\"%s\", code=\"%s\", barcode=\"%s\", alccode=\"%s\", vid=\"%s\", "
                     "price=\"%s\", gradus=\"%s\", nds=\"%s\", taxs=\"%s\", parent=%s, proizv=%s, "
                     "volume=%.4f, not_alco=0 WHERE id=%s",
                     {card.Name, card.Code, card.Barcode, card.AlcCode, vid, card.Price, card.Gradus, nds, taxs,
                      parent, card.ProizvId, volume, id},
                     false);
    else
      dm->ExecSQLFmt("UPDATE goods SET name=\"%s\", code=\"%s\", barcode=\"%s\", price=\"%s\", nds=\"%s\", "
                     "taxs=\"%s\", parent=%s, volume=%.4f, not_alco=%d, alccode=\"\", vid=\"\" WHERE id=%s",
                     {card.Name, card.Code, card.Barcode, card.Price, nds, taxs, parent, volume, card.Kind, id},
                     false);
  } else if (alco) {
    // The insert hands back the new row's id, which the requisites below need; that is why they
    // are written last.
    dm->ExecSQLFmt("INSERT INTO goods (name, code, barcode, alccode, vid, price, gradus, nds, taxs, parent, "
                   "proizv, volume, not_alco) VALUES (\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", "
                   "\"%s\", \"%s\", %s, %s, %.4f, 0)",
                   {card.Name, card.Code, card.Barcode, card.AlcCode, vid, card.Price, card.Gradus, nds, taxs,
                    parent, card.ProizvId, volume},
                   false, &id);
  } else {
    dm->ExecSQLFmt("INSERT INTO goods (name, code, barcode, parent, price, volume, not_alco, nds, taxs) "
                   "VALUES (\"%s\", \"%s\", \"%s\", %s, \"%s\", %.4f, %d, \"%s\", \"%s\")",
                   {card.Name, card.Code, card.Barcode, parent, card.Price, volume, card.Kind, nds, taxs}, false,
                   &id);
  }
  for (const auto& [name, value] : card.Rekv)
    dm->ExecSQLFmt("INSERT INTO goods_rekv (goods, name, value) VALUES (%s, \"%s\", \"%s\")", {id, name, value},
                   false);
  work.Commit();

  // Set only after the commit: if the unit fails, a new card keeps its empty id and the next
  // attempt inserts again rather than updating a row that doesn't exist.
  card.Id = id;
  goods.ID = id;
  goods.NAME = card.Name;
  goods.PRICE = card.Price;
  goods.BARCODE = card.Barcode;
  goods.CODE = card.Code;
  goods.ALCCODE = alco ? card.AlcCode : QString();
  goods.GRADUS = card.Gradus;
  goods.NDS = nds;
  goods.NOT_ALCO = QString::number(card.Kind);
  goods.TAXS = taxs;
  if (alco) goods.VID = vid;
  return true;
}

// Decides only where a code goes and what it implies; nothing is read from the database. An empty
// code returns the action as constructed.
TScanAction RouteScannedCode(const QString& code) {
  TScanAction a;
  if (code.isEmpty()) return a;
  switch (GetCodeKind(code)) {
    case ckExciseOld:
    case ckExciseNew:
      a.Target = TScanAction::AlcCode;
      // The whole mark is passed on, not an alcohol code taken from it; ByAlccode marks it as such
      // for the caller.
      a.Text = code;
      a.Kind = gkAlco;
      a.ByAlccode = true;
      break;
    case ckEAN8:
    case ckEAN13:
      a.Target = TScanAction::Barcode;
      // An EAN says nothing about the kind of goods, so Kind is left as constructed.
      a.Text = code;
      break;
    case ckPackMark:
      a.Target = TScanAction::Barcode;
      // A pack code carries more than the barcode: the GTIN goes to the field and the price is
      // taken along.
      a.Text = GetPackCodeGtin(code);
      a.SetsPrice = true;
      a.Price = GetPackCodePrice(code);
      a.Kind = gkTobacco;
      break;
    case ckGS1:
      a.Target = TScanAction::Barcode;
      a.Text = GetDataMatrixGtin(code);
      a.Kind = gkMarked;
      break;
    default:
      // A shop's own code (UPC-A, ITF-14, Code 128 ...) is still the goods'
      // barcode; the lookup knows only the kinds above.
      a.Target = TScanAction::Barcode;
      a.Text = code;
      a.Lookup = false;
      break;
  }
  return a;
}

QString MakeInStoreBarcode(quint64 number) {
  // The number is not padded. Ten digits give a 12-digit body and, with the check digit, the 13 of
  // an EAN-13; the prefix 20 lies in the range set aside for in-store use. Empty when no check
  // digit can be computed.
  const QString body = QStringLiteral("20") + QString::number(number);
  QChar check;
  if (!CalcCheckDigit(body, check)) return QString();
  return body + check;
}

// Draws until a valid code is found that no goods row has. There is no limit on attempts, so a
// supplied draw must not keep returning the same number. Nothing is reserved: the code stays free
// only until some row is saved with it.
QString GenerateInStoreBarcode(const std::function<quint64()>& draw) {
  auto next = draw ? draw : [] { return QRandomGenerator::global()->bounded(quint64(9999999999ULL)); };
  for (;;) {
    const QString code = MakeInStoreBarcode(next());
    if (code.isEmpty()) continue;
    if (dm->GetFirstValueFmt("SELECT id FROM goods WHERE barcode=\"%s\" LIMIT 1", {code}, QString()).isEmpty())
      return code;
  }
}

QString ProducerIdForLookup(const QString& fsrarId, const QString& inn, const QString& kpp, const QString& name) {
  // Without this id a producer can be neither matched nor added, so the caller gets an empty id.
  if (fsrarId.isEmpty()) return QString();
  // If several producers share the id, the lowest row id wins, so repeated lookups agree. A
  // producer found this way keeps its stored inn, kpp and name; the arguments are used only for a
  // new row.
  const QString id = dm->GetFirstValueFmt("SELECT id FROM proizv WHERE fsrar_id=\"%s\" ORDER BY id LIMIT 1",
                                          {fsrarId}, QString());
  if (!id.isEmpty()) return id;
  QString newId;
  dm->ExecSQLFmt("INSERT INTO proizv (fsrar_id, inn, kpp, name) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                 {fsrarId, inn, kpp, name}, true, &newId);
  return newId;
}
