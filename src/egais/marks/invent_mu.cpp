/*
 * Compares the marks found in stock with those EGAIS reports and keeps the outcome as an XML
 * document. Each section has two halves, the rows to show and a TMarksList with the marks, tied
 * together by alccode, so both have to be changed together. FillEgaisMarks builds the EGAIS side,
 * AddFoundMark and ImportInventLines the real side, and CompareInventMarks derives shortage and
 * surplus from the two. Problems with single lots or lines go to the message list, and the work
 * continues.
 */
#include "egais/marks/invent_mu.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// Indexed by section number, so the order must follow the section enum. The names are also the
// element names in the document: changing one would make sections stored earlier impossible to
// find.
const QString kSectionNames[isCount] = {QStringLiteral("Реально"), QStringLiteral("ЕГАИС"),
                                         QStringLiteral("Недостача"), QStringLiteral("Излишки")};

// Product cards met during one operation: each alccode read once.
class TCardCache {
 public:
  // A failed lookup is cached as well, so an unknown alccode costs one read and not one per row.
  // On failure the row is left untouched; No and Count are never changed.
  bool Fill(TInventRow& row) {
    auto it = cards_.find(row.Alccode);
    if (it == cards_.end()) {
      TInventRow card;
      card.Alccode = row.Alccode;
      const bool found = FillInventRowCard(card);
      it = cards_.insert(row.Alccode, {found, card});
    }
    if (!it->first) return false;
    row.Name = it->second.Name;
    row.VCode = it->second.VCode;
    row.Capacity = it->second.Capacity;
    return true;
  }
  // Whether the product passes the kind filter: no filter, no card, or a
  // kind code the filter text holds.
  bool Passes(const QString& alccode, const QString& filter) {
    if (filter.isEmpty()) return true;
    TInventRow row;
    row.Alccode = alccode;
    // A product without a card cannot be judged by kind, so it is kept rather than silently left
    // out of the comparison.
    if (!Fill(row)) return true;
    // A plain substring test against the comma-separated text: "403" passes "200,403". A card
    // without a kind code fails any filter.
    return !row.VCode.isEmpty() && filter.contains(row.VCode);
  }

 private:
  QHash<QString, std::pair<bool, TInventRow>> cards_;
};

// Count stays blank for a group without a card unless countWithoutCard is set. The EGAIS side
// leaves it blank, while the comparison wants the number in any case.
TInventRow GroupRow(TCardCache& cards, const QString& alccode, int count, bool countWithoutCard) {
  TInventRow row;
  row.Alccode = alccode;
  const bool card = !alccode.isEmpty() && cards.Fill(row);
  if (card || countWithoutCard) row.Count = QString::number(count);
  return row;
}

}  // namespace

// FindKeyOfMark gives an empty text both for a mark not held and for one held under the empty key,
// so the empty group needs a look of its own.
bool HoldsMark(const TMarksList& list, const QString& mark) {
  if (!list.FindKeyOfMark(mark).isEmpty()) return true;
  // An empty key is a group too: the marks whose product is unknown.
  const TMyStringList* unknown = list.GetMarks(QString());
  return unknown && unknown->IndexOf(mark) >= 0;
}

// section is not range-checked; it has to be at least 0 and below isCount.
QString InventSectionName(int section) { return kSectionNames[section]; }

// Returns false, with the row unchanged, for an empty alccode or a product that cannot be loaded.
// Callers use that to keep or choose their own name.
bool FillInventRowCard(TInventRow& row) {
  std::unique_ptr<TNode> card;
  if (row.Alccode.isEmpty() || !LoadUtmProduct(row.Alccode, card) || !card) return false;
  row.Name = card->GetValue(QStringLiteral("FullName"));
  row.VCode = card->GetValue(QStringLiteral("ProductVCode"));
  row.Capacity = card->GetValue(QStringLiteral("Capacity"));
  return true;
}

// Orders by kind code, then name, as UTF-8 bytes, so the result does not depend on the locale. "~"
// sorts after digits and letters of ASCII: "200~~" comes before "20~~", and rows without a code
// follow those whose code starts with a digit.
bool InventRowLess(const TInventRow& a, const TInventRow& b) {
  const QByteArray ka = (a.VCode + QStringLiteral("~~") + a.Name).toUtf8();
  const QByteArray kb = (b.VCode + QStringLiteral("~~") + b.Name).toUtf8();
  return ka < kb;
}

// Rows that compare equal keep their order. Positions and numbers change, so a row index taken
// earlier, such as the one from AddFoundMark, no longer holds.
void SortAndNumberInventRows(TInventRows& rows) {
  std::stable_sort(rows.begin(), rows.end(), InventRowLess);
  for (int i = 0; i < rows.size(); ++i) rows[i].No = QString::number(i + 1);
}

// Works in three steps: gather the lots of the reply, look them all up at once, then read the
// marks lot by lot. egais is added to and not cleared, and the rows are made from all its groups,
// including those it held before. A reply without products gives no rows.
TInventRows FillEgaisMarks(TUTM& utm, TNode& reply, TMarksList& egais) {
  ClearMessages();
  TNode* products = reply.FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products"));
  TInventRows rows;
  if (!products) return rows;
  (void)utm.StoreProduct(*products, QStringLiteral("rst:StockPosition"), false);

  struct TLot {
    QString f2, quantity, alccode;
  };
  QList<TLot> lots;
  QStringList f2s;
  for (const auto& child : products->Children) {
    if (!SameNodeName(child->Name, QStringLiteral("rst:StockPosition"))) continue;
    const TNode* product = child->FindNode(QStringLiteral("rst:Product"));
    // The values follow the field order of TLot. A lot without a product gets an empty alccode,
    // and its marks land in the group of unknown products.
    TLot lot{child->GetValue(QStringLiteral("rst:InformF2RegId")), child->GetValue(QStringLiteral("rst:Quantity")),
             product ? product->GetValue(QStringLiteral("pref:AlcCode")) : QString()};
    f2s.append(lot.f2);
    lots.append(lot);
  }
  // Both lookups for the whole reply at once: a reply may hold a thousand lots.
  const QSet<QString> marks150 = F2sWithMarks150(f2s);
  const QHash<QString, TUTM::TFormBSource> sources = utm.GetFormBSources(f2s);

  // Prepared once and reopened for each lot. A mark counts as on the balance when it belongs to
  // the lot and is not recorded as sold, returned or lost.
  TPreparedSQL onBalance(
      *dm, QStringLiteral("SELECT n.marka FROM marks_f2 m INNER JOIN new_marks n ON n.id=m.marka "
                          "WHERE m.f2=? AND NOT EXISTS (SELECT 1 FROM sold_marks s WHERE s.marka=m.marka) "
                          "AND NOT EXISTS (SELECT 1 FROM returned_marks r WHERE r.marka=m.marka) "
                          "AND NOT EXISTS (SELECT 1 FROM lost_marks l WHERE l.marka=m.marka)"));
  for (const TLot& lot : lots) {
    // A lot outside this set contributes no marks. It is reported only if its source is unknown
    // too; with a known source it is passed over silently.
    if (!marks150.contains(lot.f2)) {
      if (!sources.contains(lot.f2))
        AddMessageFmt(QStringLiteral("Нет информации о справке 2 %s, данные инвентаризации могут быть некорректными! "
                                     "Рекомендуется запустить процесс Актуализации"),
                      lot.f2);
      continue;
    }
    double value = 0;
    // Stays 0 when the quantity cannot be read, which switches off the count comparison below.
    qint64 expected = 0;
    if (TryTextToFloat(lot.quantity, value))
      expected = qint64(std::nearbyint(value));  // the default rounding: halves to the even one
    else
      AddMessageFmt(QStringLiteral("Не удалось расшифровать значение %s указанное в остатках ЕГАИС как количество"),
                    lot.quantity);
    qint64 read = 0;
    onBalance.Open({lot.f2});
    while (onBalance.Next()) {
      egais.AddMark(lot.alccode, onBalance.Text(0));
      ++read;
    }
    // No marks at all is always reported. Otherwise the counts are compared only for a nonzero
    // expectation: 12 expected and 10 read gives a message, while an unreadable quantity with 10
    // read gives just the one about the quantity.
    if (read == 0 || (expected != 0 && read != expected))
      AddMessageFmt(QStringLiteral("Количество марок для справки 2 %s не соответствует остаткам ЕГАИС. Рекомендуем "
                                   "запросить остатки марок по этой справке или запустить процесс Актуализации"),
                    lot.f2);
  }

  TCardCache cards;
  // Built from the groups and not from the lots, so two lots of one product become a single row.
  for (const QString& key : egais.Keys()) rows.append(GroupRow(cards, key, egais.CountOf(key), false));
  SortAndNumberInventRows(rows);
  return rows;
}

// An empty result means no filter to TCardCache::Passes, whether it comes from all or from a list
// without codes. "200", "" and "403" give "200,403".
QString InventKindFilter(bool all, const QStringList& codes) {
  if (all) return QString();
  QStringList set;
  for (const QString& c : codes)
    if (!c.isEmpty()) set.append(c);
  return set.join(u',');
}

// shortage and surplus are cleared first, so they must not be the lists being compared. Products
// are compared before marks: one found on a single side goes over whole, one on both sides is
// split mark by mark. If EGAIS has m1 and m2 and stock has m2 and m3, m1 is short and m3 is
// surplus, with a count of 1 each.
TInventComparison CompareInventMarks(const TMarksList& real, const TMarksList& egais, const QString& filter,
                                     TMarksList& shortage, TMarksList& surplus) {
  shortage.Clear();
  surplus.Clear();
  TInventComparison result;
  TCardCache cards;
  TMyStringList onlyEgais, onlyReal, both;
  CompareStringLists(&egais.Keys(), &real.Keys(), onlyEgais, onlyReal, &both);
  // Adds the row and its marks together, so the count shown always comes from the same marks that
  // go into the list.
  auto addRow = [&](TInventRows& rows, TMarksList& list, const QString& key, const TMyStringList& marks) {
    TInventRow row = GroupRow(cards, key, marks.Count(), true);
    rows.append(row);
    list.AddMarks(key, marks);
  };
  for (const QString& key : onlyEgais)
    if (cards.Passes(key, filter)) addRow(result.shortage, shortage, key, *egais.GetMarks(key));
  for (const QString& key : onlyReal)
    if (cards.Passes(key, filter)) addRow(result.surplus, surplus, key, *real.GetMarks(key));
  // A product whose marks agree on both sides leaves both differences empty and produces no row.
  for (const QString& key : both) {
    if (!cards.Passes(key, filter)) continue;
    TMyStringList missing, extra;
    CompareStringLists(egais.GetMarks(key), real.GetMarks(key), missing, extra, nullptr);
    if (!missing.IsEmpty()) addRow(result.shortage, shortage, key, missing);
    if (!extra.IsEmpty()) addRow(result.surplus, surplus, key, extra);
  }
  SortAndNumberInventRows(result.shortage);
  SortAndNumberInventRows(result.surplus);
  return result;
}

// Returns the index of the row that took the mark. It does not look for duplicates, so the caller
// has to ask HoldsMark first, as the import does. A mark without an alccode gets a row of its own
// each time.
int AddFoundMark(TInventRows& rows, TMarksList& real, const QString& mark, const QString& alccode, bool scan) {
  int taken = -1;
  if (!alccode.isEmpty()) {
    for (int r = 0; r < rows.size(); ++r) {
      if (rows[r].Alccode != alccode) continue;
      // The mark is added once, at the first matching row, and before CountOf, so the count
      // includes it.
      if (taken < 0) real.AddMark(alccode, mark);
      rows[r].Count = QString::number(real.CountOf(alccode));
      if (taken < 0) taken = r;
      // A scan stops at the first row of the product; an import goes on and refreshes the count in
      // all rows with the same alccode.
      if (scan) break;
    }
  }
  if (taken >= 0) return taken;
  TInventRow row;
  row.No = QString::number(rows.size() + 1);
  row.Alccode = alccode;
  // Without a card a scanned row shows the alccode in place of the name; an imported one keeps the
  // name empty.
  if (!FillInventRowCard(row) && scan) row.Name = alccode;
  row.Count = QStringLiteral("1");
  real.AddMark(alccode, mark);
  rows.append(row);
  return int(rows.size() - 1);
}

// Column numbers count from one and 0 means not set. With the default mark column of 0,
// ImportInventLines takes nothing until the user chooses one.
TInventImportSettings LoadInventImportSettings() {
  TInventImportSettings s;
  s.delimiter = TSettings::GetValue(kSettingInvImpDelimiter, QStringLiteral(";"));
  s.marka = TSettings::GetInt(kSettingInvImpMarka, 0);
  s.alc = TSettings::GetInt(kSettingInvImpAlc, 0);
  return s;
}

void SaveInventImportSettings(const TInventImportSettings& s) {
  TSettings::SetValue(kSettingInvImpDelimiter, s.delimiter);
  TSettings::SetValue(kSettingInvImpMarka, QString::number(s.marka));
  TSettings::SetValue(kSettingInvImpAlc, QString::number(s.alc));
}

// Returns how many marks were taken. A bad line is reported by its number, counted from one, and
// skipped, so the lines after it are still read.
int ImportInventLines(const QStringList& lines, const TInventImportSettings& s, TInventRows& rows,
                      TMarksList& real) {
  if (s.delimiter.isEmpty() || s.marka <= 0) return 0;
  // Just the first character of the setting separates fields.
  const QChar delimiter = s.delimiter.at(0);
  int taken = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const int lineNo = i + 1;
    const QStringList fields = lines[i].split(delimiter);
    // Both configured columns must exist: with marka = 2 and alc = 3 the line "a;b" is refused. An
    // alc of 0 passes.
    if (fields.size() < s.marka || fields.size() < s.alc) {
      AddMessageFmt(QStringLiteral("В строке %d недостаточно данных"), lineNo);
      continue;
    }
    const QString mark = FixMarkLayout(StripQuotes(fields[s.marka - 1]));
    if (!IsExciseMark(mark)) {
      AddMessageFmt(QStringLiteral("Неверное значение %s в поле \"Марка\" в строке %d"), mark, lineNo);
      continue;
    }
    // Earlier lines are already in real, so this catches repeats within the file as well as marks
    // scanned before.
    if (HoldsMark(real, mark)) {
      const QString holder = real.FindKeyOfMark(mark);
      // Rows are counted from one in the message; 0 means that no row has the holder's alccode.
      int row = 0;
      for (int r = 0; r < rows.size(); ++r)
        if (rows[r].Alccode == holder) {
          row = r + 1;
          break;
        }
      AddMessageFmt(QStringLiteral("Марка %s из строки файла %d уже занесена в строку документа %d"), mark, lineNo,
                    row);
      continue;
    }
    // The product named by the mark itself wins; the file's column is used only when the mark
    // gives none.
    QString alccode = GetMarkAlccode(mark);
    if (alccode.isEmpty() && s.alc > 0) alccode = StripQuotes(fields[s.alc - 1]);
    AddFoundMark(rows, real, mark, alccode, false);
    ++taken;
  }
  return taken;
}

// A null entry in lists is allowed: that section is written without its marks. Name, kind code and
// capacity are not stored, as ReadInventDocument takes them from the product card.
QByteArray WriteInventDocument(const TInventDocument& doc, const std::array<const TMarksList*, isCount>& lists) {
  TXMLWrite xml(QStringLiteral("utf-8"));
  xml.OpenNode(QStringLiteral("Documents"));
  xml.OpenNode(QStringLiteral("Document"));
  xml.OpenNode(QStringLiteral("Header"));
  xml.WriteNode(QStringLiteral("Note"), doc.note);
  xml.WriteNode(QStringLiteral("consistent"), doc.consistent ? QStringLiteral("1") : QStringLiteral("0"));
  // Called for its joining alone: empty codes drop out, and with none left the element is omitted.
  const QString codes = InventKindFilter(false, doc.codes);
  if (!codes.isEmpty()) xml.WriteNode(QStringLiteral("codes"), codes);
  xml.Close(QStringLiteral("Header"));
  for (int s = 0; s < isCount; ++s) {
    xml.OpenNode(kSectionNames[s]);
    for (const TInventRow& row : doc.rows[s]) {
      xml.OpenNode(QStringLiteral("Position"));
      xml.WriteNode(QStringLiteral("Identity"), row.No);
      xml.WriteNode(QStringLiteral("Alccode"), row.Alccode);
      // A blank count, which GroupRow leaves for a product without a card, is stored as 1.
      xml.WriteNode(QStringLiteral("Quantity"), row.Count.isEmpty() ? QStringLiteral("1") : row.Count);
      if (const TMyStringList* marks = lists[s] ? lists[s]->GetMarks(row.Alccode) : nullptr) {
        xml.OpenNode(QStringLiteral("MarkCodeInfo"));
        for (const QString& m : *marks) xml.WriteNode(QStringLiteral("amc"), m);
        xml.Close(QStringLiteral("MarkCodeInfo"));
      }
      xml.Close(QStringLiteral("Position"));
    }
    xml.Close(kSectionNames[s]);
  }
  xml.Close(QStringLiteral("Documents"));
  return xml.Bytes();
}

// Returns an empty document when "Document" or "Header" is missing. Marks are added to lists
// without clearing them, and a null list just drops the marks of its section.
TInventDocument ReadInventDocument(const QByteArray& data, const std::array<TMarksList*, isCount>& lists) {
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_Invent", data, false, false);
  TInventDocument doc;
  TNode* document = tree->FindNode(QStringLiteral("Document"));
  if (!document) return doc;
  const TNode* header = document->FindNode(QStringLiteral("Header"));
  if (!header) return doc;
  doc.note = header->GetValue(QStringLiteral("Note"));
  doc.consistent = header->GetValue(QStringLiteral("consistent")) == u"1";
  // The reverse of the joined text: "200,403" becomes two codes, and pieces that are not kind
  // codes are left out.
  const QString codes = header->GetValue(QStringLiteral("codes"));
  if (!codes.isEmpty())
    for (const QString& code : codes.split(u','))
      if (IsAlcoKindCode(code)) doc.codes.append(code);
  TCardCache cards;
  for (int s = 0; s < isCount; ++s) {
    TNode* section = document->FindNode(kSectionNames[s]);
    if (!section) continue;
    for (const TNode* position : utmdoc::ChildrenNamed(section, QStringLiteral("position"))) {
      TInventRow row;
      row.No = position->GetValue(QStringLiteral("Identity"));
      row.Count = position->GetValue(QStringLiteral("Quantity"));
      row.Alccode = position->GetValue(QStringLiteral("Alccode"));
      // The marks are collected first because the alccode may still be taken from one of them.
      // They enter the list once it is final, as it is the key that links them to the row.
      QStringList marks;
      for (const TNode* info : utmdoc::ChildrenNamed(position, QStringLiteral("MarkCodeInfo")))
        for (const TNode* amc : utmdoc::ChildrenNamed(info, QStringLiteral("amc"))) marks.append(amc->Text);
      // The EGAIS side was stored by alccode; a found mark without one
      // names its product itself.
      if (s != isEgais && row.Alccode.isEmpty() && !marks.isEmpty()) row.Alccode = GetMarkAlccode(marks.first());
      for (const QString& m : marks)
        if (lists[s]) lists[s]->AddMark(row.Alccode, m);
      // Fills in what the document does not carry; the stored number and count stay as read.
      if (!row.Alccode.isEmpty()) cards.Fill(row);
      doc.rows[s].append(row);
    }
  }
  return doc;
}

// Looks at the inventories of one org and podr. The numbers are text, so the query sorts them as
// integers; as text "9" would rank above "10". "41" gives "42", and an absent or non-numeric last
// number gives an empty text.
QString NextInventNumber(const QString& org, const QString& podr) {
  const QString last = dm->GetFirstValueFmt(
      "SELECT num FROM utm_mu WHERE org=%s AND podr=%s AND vid=%d ORDER BY CAST(num AS INTEGER) desc LIMIT 1",
      {NullIfEmpty(org), NullIfEmpty(podr), int(muInventory)}, QString());
  bool whole = false;
  const qint64 n = last.trimmed().toLongLong(&whole);
  return whole ? QString::number(n + 1) : QString();
}
