/*
 * Builds a write-off by marks as a list of lines plus groups of marks, tied together by the key in
 * awKey; a line outside the groups has an empty key. Lines come from the stored act, from scans,
 * from the cash desk's marks or from a file, and the last three look a mark up in the groups
 * before adding it, so that a bottle isn't taken twice. A line and its group have to change
 * together. The checks and the merge by form-2 id work on the whole list and write into it as
 * well.
 */
#include "egais/hall/awr_v3.h"

#include <QHash>
#include <QSet>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/imported_file.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/awr_settings.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"

int TAwrV3Doc::RowOfKey(const QString& key) const {
  // Lines without marks have an empty key, so an empty one would otherwise find the first of them.
  if (key.isEmpty()) return -1;
  for (int r = 0; r < Rows.size(); ++r)
    if (Rows[r].value(awKey) == key) return r;
  return -1;
}

// Short cells are filled up to awCount so that later indexing holds. The number is the line's
// place, whatever cells says. Without a mark no group is made, and a caller that wants one adds it
// itself, as ReadWriteOffV3 does.
int TAwrV3Doc::AppendRow(const QStringList& cells, const QString& mark) {
  QStringList row = cells;
  while (row.size() < awCount) row.append(QString());
  row[awNum] = QString::number(Rows.size() + 1);
  if (!mark.isEmpty()) {
    row[awKey] = dm->NewUuidHex();
    Marks.AddMark(row[awKey], mark);
  }
  Rows.append(row);
  return int(Rows.size()) - 1;
}

// Call it after the mark is in the group, with the texts from before: 2 bottles for 500 and a
// third added give 250 each and a sum of 750. A quantity or price of 0, or a text that is no
// number, leaves the sum as it is; the quantity is replaced either way.
void TAwrV3Doc::Reprice(int row, const QString& oldQuantity, const QString& oldSum) {
  QStringList& cells = Rows[row];
  const int size = Marks.CountOf(cells[awKey]);
  double quantity = 0, sum = 0;
  if (TryTextToFloat(oldQuantity, quantity) && TryTextToFloat(oldSum, sum) && quantity != 0) {
    const double price = sum / quantity;
    if (price != 0) cells[awSum] = FloatToStrG(size * price);
  }
  cells[awQuantity] = QString::number(size);
}

void TAwrV3Doc::Clear() {
  Rows.clear();
  Marks.Clear();
}

// The alccode cell itself isn't written; the caller sets it. Without a card the kind and capacity
// are emptied, so that nothing of a former product stays in the line.
bool FillProductCells(QStringList& row, const QString& alccode) {
  while (row.size() < awCount) row.append(QString());
  std::unique_ptr<TNode> card;
  if (!alccode.isEmpty() && LoadUtmProduct(alccode, card)) {
    row[awName] = card->GetValue(QStringLiteral("FullName"));
    row[awKind] = card->GetValue(QStringLiteral("ProductVCode"));
    row[awCapacity] = card->GetValue(QStringLiteral("Capacity"));
    return true;
  }
  row[awName] = alccode;
  row[awKind].clear();
  row[awCapacity].clear();
  return false;
}

void ReadWriteOffV3(const QString& id, TAwrV3Header& header, TAwrV3Doc& doc) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, status, data FROM utm_mu WHERE id=%s", {id});
  // Raised before doc is cleared, so a missing act leaves its lines in place.
  if (row->IsEmpty()) throw Exception(QStringLiteral("Акт списания не найден в базе данных. Id:") + id);
  header.Num = row->Field(0).AsString();
  header.Date = UnixToDateTime(row->Field(1).AsLargeInt());
  header.Status = row->Field(2).AsString();
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_AWRv3", row->Field(3).AsBlob(), false, false);
  const TNode* act = tree->FindNode(QStringLiteral("Document/ActWriteOff_v3"));
  const TNode* head = act ? act->FindNode(QStringLiteral("Header")) : nullptr;
  header.Note = head ? head->GetValue(QStringLiteral("Note")) : QString();
  header.Kind = head ? head->GetValue(QStringLiteral("TypeWriteOff")) : QString();
  doc.Clear();
  const TNode* content = act ? act->FindNode(QStringLiteral("Content")) : nullptr;
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    QStringList cells(awCount);
    const TNode* f2 = position->FindNode(QStringLiteral("InformF1F2/InformF2"));
    cells[awF2] = f2 ? f2->GetValue(QStringLiteral("F2RegId")) : QString();
    cells[awQuantity] = position->GetValue(QStringLiteral("Quantity"));
    cells[awSum] = position->GetValue(QStringLiteral("SumSale"));
    const QList<TNode*> infos = utmdoc::ChildrenNamed(position, QStringLiteral("MarkCodeInfo"));
    const int r = doc.AppendRow(cells);
    QStringList& line = doc.Rows[r];
    line[awNum] = position->GetValue(QStringLiteral("Identity"));
    if (infos.isEmpty()) {
      std::unique_ptr<TNode> card;
      if (LoadProductByF2(line[awF2], card)) {
        line[awName] = card->GetValue(QStringLiteral("FullName"));
        line[awKind] = card->GetValue(QStringLiteral("ProductVCode"));
        line[awCapacity] = card->GetValue(QStringLiteral("Capacity"));
      }
      continue;
    }
    line[awKey] = dm->NewUuidHex();
    doc.Marks.AddKey(line[awKey]);
    for (const TNode* info : infos)
      for (const TNode* amc : GetMarkNodes(info)) {
        doc.Marks.AddMark(line[awKey], amc->Text);
        // The first mark that yields an alccode names the product of the line; later marks still
        // join the group above.
        if (!line[awAlccode].isEmpty()) continue;
        line[awAlccode] = GetMarkAlccode(amc->Text);
        if (!line[awAlccode].isEmpty()) FillProductCells(line, line[awAlccode]);
      }
  }
}

QString NextMuNumber(const QString& orgId, const QString& podrId, int vid) {
  // The cast ranks 10 above 9, so the next number is 11; in text order 9 would win and give 10
  // again. A number like 12a ranks as 12 and, when it comes out on top, makes the result empty.
  const QString last = dm->GetFirstValueFmt(
      "SELECT num FROM utm_mu WHERE org IS %s AND podr IS %s AND vid=%d ORDER BY CAST(num AS INTEGER) desc LIMIT 1",
      {NullIfEmpty(orgId), NullIfEmpty(podrId), vid}, QString());
  bool whole = false;
  const qint64 n = last.toLongLong(&whole);
  return whole ? QString::number(n + 1) : QString();
}

QString MarkF2(const QString& mark) {
  return dm->GetFirstValueFmt("SELECT f2 FROM marks_f2 WHERE marka=%s", {MarkIdValue(mark)}, QString());
}

int AddScannedWriteOffMark(TAwrV3Doc& doc, const QString& text, QString& message) {
  message.clear();
  if (text.isEmpty()) return -1;
  if (!IsExciseMark(text)) {
    message = QStringLiteral("Необходимо сканировать марку!");
    return -1;
  }
  const QString mark = FixMarkLayout(text);
  const QString key = doc.Marks.FindKeyOfMark(mark);
  if (!key.isEmpty()) {
    const int row = doc.RowOfKey(key);
    message = QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(row + 1);
    return -1;
  }
  const QString alccode = GetMarkAlccode(mark), f2 = MarkF2(mark);
  // Both have to be known to join a line: bottles of two unknown lots would otherwise pass for the
  // same one.
  if (!alccode.isEmpty() && !f2.isEmpty()) {
    for (int r = 0; r < doc.Rows.size(); ++r) {
      QStringList& row = doc.Rows[r];
      if (row[awAlccode] != alccode || row[awF2] != f2) continue;
      const QString quantity = row[awQuantity], sum = row[awSum];
      if (row[awKey].isEmpty()) row[awKey] = dm->NewUuidHex();
      doc.Marks.AddMark(row[awKey], mark);
      // A line that had no marks gets its first one here, and its typed quantity gives way to the
      // count: 3 for 300 becomes 1 for 100.
      doc.Reprice(r, quantity, sum);
      return r;
    }
  }
  // The new line has no sum, which CheckWriteOffV3Rows refuses for a sale until one is filled in.
  // An unknown form-2 id doesn't stop the line: its index is returned along with a message.
  QStringList cells(awCount);
  cells[awAlccode] = alccode;
  FillProductCells(cells, alccode);
  cells[awQuantity] = QStringLiteral("1");
  cells[awF2] = f2;
  if (f2.isEmpty())
    message = QStringLiteral("Не удалось определить номер справки 2. Укажите его самостоятельно!");
  return doc.AppendRow(cells, mark);
}

int AddUnregWriteOffMarks(TAwrV3Doc& doc, const QString& orgId, const QString& podrId) {
  int added = 0;
  bool noF2 = false;
  // One card read per product, however many bottles of it were sold.
  QHash<QString, QStringList> products;
  for (const TUnregMark& unreg : LoadUnregMarks(orgId, podrId, false)) {
    if (!IsExciseMark(unreg.Mark)) continue;
    const QString mark = FixMarkLayout(unreg.Mark);
    const QString alccode = unreg.Alccode.isEmpty() ? GetMarkAlccode(mark) : unreg.Alccode;
    const QString key = doc.Marks.FindKeyOfMark(mark);
    if (!key.isEmpty()) {
      AddMessageFmt(QStringLiteral("Бутылка с маркой %s уже занесена в строку %d"), mark, doc.RowOfKey(key) + 1);
      continue;
    }
    auto product = products.find(alccode);
    if (product == products.end()) {
      QStringList cells(awCount);
      FillProductCells(cells, alccode);
      const QString name = GetAlccodeName(alccode);
      cells[awName] = name.isEmpty() ? alccode : name;
      product = products.insert(alccode, cells);
    }
    // A copy, so that the price and form-2 id of one bottle don't get into the cells kept for the
    // product.
    QStringList cells = *product;
    cells[awQuantity] = QStringLiteral("1");
    cells[awSum] = unreg.Price;
    cells[awAlccode] = alccode;
    cells[awF2] = MarkF2(mark);
    noF2 = noF2 || cells[awF2].isEmpty();
    doc.AppendRow(cells, mark);
    ++added;
  }
  if (noF2) AddMessage(QStringLiteral("Не удалось определить номера справок 2. Укажите их самостоятельно!"));
  return added;
}

bool AwrImportPrice(const QStringList& fields, const TAwrImportLayout& l, const QString& mark, QString& price) {
  TGoods goods;
  auto field = [&](int col) { return col > 0 ? StripQuotes(fields.value(col - 1)) : QString(); };
  bool found = (l.Alc > 0 && GetGoodsByAlccode(field(l.Alc), goods)) ||
               (l.Bar > 0 && GetGoodsByBarcode(field(l.Bar), goods)) ||
               (l.Kod > 0 && GetGoodsByCode(field(l.Kod), goods));
  if (!found && !mark.isEmpty()) {
    const QString alccode =
        dm->GetFirstValueFmt("SELECT alccode FROM marks_f2 WHERE marka=%s", {MarkIdValue(mark)}, QString());
    found = !alccode.isEmpty() && GetGoodsByAlccode(alccode, goods);
  }
  if (!found) return false;
  double value = 0;
  // Goods without a numeric price still count as found. The price then keeps what the caller
  // passed in, which is empty in ImportWriteOffV3, as the sum column isn't read there when prices
  // come from the goods.
  if (TryTextToFloat(goods.PRICE, value)) price = goods.PRICE;
  return true;
}

// Judges the stored settings and asks for more than CheckAwrSettings: a layout with a quantity
// column but no mark column can be saved, yet is refused here, since these lines are made from
// marks.
QString AwrV3ImportRefusal() {
  if (!TSettings::GetBool(kSettingAwrImport, false)) return QStringLiteral("Необходимо настроить формат файла импорта!");
  const TAwrImportLayout l = LoadAwrImportLayout();
  if (l.Delimiter.isEmpty())
    return QStringLiteral("Не указан разделитель. Необходимо настроить формат файла импорта!");
  if (l.Marka == 0)
    return QStringLiteral("Не указан номер колонки марки. Необходимо настроить формат файла импорта!");
  return QString();
}

bool ImportWriteOffV3(TAwrV3Doc& doc, const QString& fileName, QString& message) {
  // Past this check the delimiter isn't empty and a mark column is named, which the split and the
  // mark's index below rely on. Just the first character of the delimiter is used.
  message = AwrV3ImportRefusal();
  if (!message.isEmpty()) return false;
  const TAwrImportLayout l = LoadAwrImportLayout();
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(fileName, kImportTextMaxBytes, bytes, refusal)) {
    message = refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal;
    return false;
  }
  const QStringList lines = ImportedTextLines(bytes);
  const int maxColumn = l.MaxColumn();
  // With prices from the goods the file's sum isn't read, though its column still counts in
  // maxColumn: with Marka 2 and Sum 5 as the highest, a line of four fields is skipped.
  const int sumColumn = l.UseSprPrice ? 0 : l.Sum;
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList fields = lines[n - 1].split(l.Delimiter[0]);
    if (fields.size() < maxColumn) {
      AddMessageFmt(QStringLiteral("В строке %d недостаточно данных"), n);
      continue;
    }
    const QString mark = FixMarkLayout(StripQuotes(fields.value(l.Marka - 1)));
    QString sum = sumColumn > 0 ? StripQuotes(fields.value(sumColumn - 1)) : QString();
    if (!IsExciseMark(mark)) {
      AddMessageFmt(QStringLiteral("Неверное значение %s в поле \"Марка\" в строке %d"), mark, n);
      continue;
    }
    // Lines appended from this file are in the groups already, so a mark repeated within the file
    // is caught as well as one the document had.
    const QString key = doc.Marks.FindKeyOfMark(mark);
    if (!key.isEmpty()) {
      AddMessageFmt(QStringLiteral("Марка %s из строки файла %d уже занесена в строку документа %d"), mark, n,
                    doc.RowOfKey(key) + 1);
      continue;
    }
    const QString f2 = MarkF2(mark);
    if (f2.isEmpty()) AddMessageFmt(QStringLiteral("Не удалось определить номер справки 2 в строке %d"), n);
    if (l.UseSprPrice && !AwrImportPrice(fields, l, mark, sum))
      AddMessageFmt(QStringLiteral("Не удалось определить цену товара в строке %d"), n);
    auto field = [&](int col) { return col > 0 ? StripQuotes(fields.value(col - 1)) : QString(); };
    std::unique_ptr<TNode> card;
    // The first lookup that finds a card wins, and the alccode read from the mark is the last
    // resort. The line takes the card's alccode, so a column of the file goes before what the mark
    // says.
    const bool carded = (l.Alc > 0 && LoadUtmProduct(field(l.Alc), card)) ||
                        (l.Bar > 0 && LoadUtmProductByBarcode(field(l.Bar), card)) ||
                        (l.Kod > 0 && LoadUtmProductByCode(field(l.Kod), card)) ||
                        LoadUtmProduct(GetMarkAlccode(mark), card);
    QStringList cells(awCount);
    if (carded) {
      cells[awName] = card->GetValue(QStringLiteral("FullName"));
      cells[awKind] = card->GetValue(QStringLiteral("ProductVCode"));
      cells[awCapacity] = card->GetValue(QStringLiteral("Capacity"));
      cells[awAlccode] = card->GetValue(QStringLiteral("AlcCode"));
    } else {
      cells[awName] = cells[awAlccode] = GetMarkAlccode(mark);
    }
    // Every line of the file is one bottle, whatever its quantity column says.
    cells[awQuantity] = QStringLiteral("1");
    cells[awSum] = sum;
    cells[awF2] = f2;
    doc.AppendRow(cells, mark);
  }
  return true;
}

QString CheckWriteOffV3Rows(TAwrV3Doc& doc, const QString& kind, bool doubleControl, bool checkMarkRests,
                            TUTM* utm, int& row) {
  row = -1;
  const bool sale = kind == kAwrSaleKind;
  QSet<QString> forbidden;
  // The forbidden kinds hold for a sale alone. Stored lists may contain empty codes; taken in,
  // they would match a line whose product has no card and so no kind.
  if (sale)
    for (const QString& code : LoadAwrCodeList(QString::fromLatin1(kAwrForbiddenCodes)))
      if (!code.isEmpty()) forbidden.insert(code);
  for (int r = 0; r < doc.Rows.size(); ++r) {
    QStringList& cells = doc.Rows[r];
    const QString line = QString::number(r + 1);
    // Set before the checks, so that whichever of them returns has its line named; it goes back to
    // -1 after the loop.
    row = r;
    if (sale && cells[awSum].isEmpty()) return QString::asprintf("Не указана сумма в строке %d!", r + 1);
    // An empty quantity goes out as 1; a typed one must be a positive number.
    double quantity = 0;
    if (!cells[awQuantity].isEmpty() && (!TryTextToFloat(cells[awQuantity], quantity) || quantity <= 0))
      return QString::asprintf("Неверное количество в строке %d!", r + 1);
    cells[awNum] = line;
    if (forbidden.contains(cells[awKind])) return QString::asprintf("Запрещенный вид продукции в строке %d!", r + 1);
    if (doubleControl && utm)
      if (const TMyStringList* marks = doc.Marks.GetMarks(cells[awKey]))
        for (const QString& mark : marks->Items()) {
          QString message;
          if (!utm->CheckSoldMarks(mark, r + 1, message)) return message;
        }
    double minimum = 0;
    QString message;
    if (!CheckMinPrice(cells[awKind], cells[awSum], cells[awQuantity], cells[awCapacity], minimum, message))
      return message + QString::asprintf(" в строке %d!", r + 1);
  }
  row = -1;
  if (checkMarkRests && utm) {
    QStringList all = doc.Marks.GetAllMarks().Items();
    const qsizetype before = all.size();
    // Lines are refused just when FilterMarks succeeds and the list got shorter; when it returns
    // false, the document passes without this check.
    if (utm->FilterMarks(all) && all.size() < before) {
      // The marks the register does not hold were taken out of the list.
      QHash<QString, int> left;
      for (const QString& mark : all) ++left[mark];
      for (int r = 0; r < doc.Rows.size(); ++r)
        if (const TMyStringList* marks = doc.Marks.GetMarks(doc.Rows[r][awKey]))
          for (const QString& mark : marks->Items()) {
            // Counted, since a mark may repeat: if it stands in two lines but was left once in the
            // list, the first line uses it up and the second is the one named.
            if (left.value(mark) > 0) {
              --left[mark];
              continue;
            }
            row = r;
            return QString::asprintf(
                "Марка %s в строке %d не найдена в остатках ЕГАИС. Отключить контроль можно в настройках",
                mark.toUtf8().constData(), r + 1);
          }
    }
  }
  return QString();
}

void MergeWriteOffRowsByF2(TAwrV3Doc& doc) {
  // The topmost line of each lot, and whether another line joins it.
  QHash<QString, int> top;
  QList<int> into(doc.Rows.size(), -1);
  bool any = false;
  for (int r = 0; r < doc.Rows.size(); ++r) {
    auto it = top.constFind(doc.Rows[r][awF2]);
    if (it == top.cend()) {
      top.insert(doc.Rows[r][awF2], r);
    } else {
      into[r] = *it;
      any = true;
    }
  }
  if (!any) return;
  auto quantityOf = [](const QString& text) {
    double value = 0;
    return TryTextToFloat(text, value) ? value : 0.0;
  };
  // Each kept line's marks in line order, and what its unmarked lines hold.
  // The groups are rebuilt at once: merging them one by one would reindex
  // the whole list for every line.
  QList<QStringList> marks(doc.Rows.size());
  QList<double> unmarked(doc.Rows.size(), 0.0);
  QList<bool> merged(doc.Rows.size(), false);
  for (int r = 0; r < doc.Rows.size(); ++r) {
    const int k = into[r] < 0 ? r : into[r];
    QStringList& cells = doc.Rows[r];
    if (cells[awKey].isEmpty()) {
      unmarked[k] += quantityOf(cells[awQuantity]);
    } else {
      // A kept line without marks takes the key of the first marked line that joins it. That line
      // is dropped below, so the key stays with one line.
      if (doc.Rows[k][awKey].isEmpty()) doc.Rows[k][awKey] = cells[awKey];
      if (const TMyStringList* group = doc.Marks.GetMarks(cells[awKey])) marks[k] += group->Items();
    }
    if (k == r) continue;
    merged[k] = true;
    double a = 0, b = 0;
    if (TryTextToFloat(doc.Rows[k][awSum], a) && TryTextToFloat(cells[awSum], b))
      doc.Rows[k][awSum] = FloatToStrG(a + b);
  }
  // The groups can go now that marks holds copies of their contents; cleared earlier, the loop
  // above would find nothing to gather.
  doc.Marks.Clear();
  TUtmGridRows kept;
  for (int r = 0; r < doc.Rows.size(); ++r) {
    if (into[r] >= 0) continue;
    QStringList& cells = doc.Rows[r];
    if (!cells[awKey].isEmpty()) {
      doc.Marks.AddKey(cells[awKey]);
      for (const QString& mark : marks[r]) doc.Marks.AddMark(cells[awKey], mark);
    }
    // Counted after the rebuild, when repeats are gone: 2 marks, a joined line with 1 more and an
    // unmarked one of 4 give 7. A line that nothing joined keeps the quantity text it had.
    if (merged[r])
      cells[awQuantity] =
          FloatToStrG((cells[awKey].isEmpty() ? 0 : doc.Marks.CountOf(cells[awKey])) + unmarked[r]);
    kept.append(cells);
  }
  doc.Rows = kept;
}
