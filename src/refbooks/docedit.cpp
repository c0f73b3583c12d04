#include "refbooks/docedit.h"

#include <QSet>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "core/misc_numbers.h"

const QStringList& DocColumnTitles() {
  static const QStringList t = {QStringLiteral("№"),          QStringLiteral("Товар"), QStringLiteral("Уч.кол-во"),
                                QStringLiteral("Количество"), QStringLiteral("Цена"),  QStringLiteral("Сумма"),
                                QStringLiteral("Номер ГТД"),  QStringLiteral("id"),    QStringLiteral("vid")};
  return t;
}

TDocRow EmptyDocRow() {
  TDocRow r;
  for (int i = 0; i < DocColumnCount; ++i) r << QString();
  return r;
}

std::optional<TDecimal> DocCellNumber(const QString& text) { return TDecimal::Parse(text); }

QString DocMoneyText(const TDecimal& value) { return value.Rounded(TDecimal::kMoneyScale).ToString(); }

QString EnterDocCell(TDocRow& row, int col, const QString& entered) {
  QString text = entered;
  if (col != dcAmount && col != dcPrice && col != dcSum) {
    row[col] = text;
    return QString();
  }
  NormalizeDecimalPointVar(text);
  // Read once; stored plain: as typed, "1 234.00" would be read by SQL as 1
  // and "1e3" by a reader of plain decimals not at all.
  std::optional<TDecimal> value;
  if (RemoveSpaces(text).isEmpty())
    text.clear();
  else if ((value = DocCellNumber(text)))
    text = PlainNumberText(text, *value);
  else
    return QStringLiteral("Неверное значение в колонке \"%1\"!").arg(DocColumnTitles()[col]);
  row[col] = text;
  const auto amount = col == dcAmount ? value : DocCellNumber(row[dcAmount]);
  if (!amount) return QString();
  if (col == dcAmount || col == dcPrice) {
    if (const auto price = col == dcPrice ? value : DocCellNumber(row[dcPrice]))
      row[dcSum] = DocMoneyText(price->Mul(*amount, TDecimal::kMoneyScale));
  } else if (value) {
    const auto price = value->Div(*amount, TDecimal::kMoneyScale);
    row[dcPrice] = price ? DocMoneyText(*price) : QString();
  }
  return QString();
}

TDecimal DocLinesTotal(const TDocRows& rows) {
  QStringList sums;
  sums.reserve(rows.size());
  for (const TDocRow& r : rows) sums << r[dcSum];
  return DocSumsTotal(sums);
}

bool IsBlankDocRow(const TDocRow& r) {
  for (int c : {dcName, dcAmount, dcPrice, dcSum, dcGtd, dcId})
    if (!r[c].isEmpty()) return false;
  return true;
}

void RenumberDocRows(TDocRows& rows) {
  for (int i = 0; i < rows.size(); ++i) rows[i][dcNum] = QString::number(i + 1);
}

TDocCheck CheckDocument(const TDocHeaderInput& h, TDocRows& rows) {
  TDocCheck c;
  auto fail = [&](const QString& m, const QString& focus = QString(), int row = -1) {
    c.message = m;
    c.focus = focus;
    c.row = row;
    return c;
  };
  if (h.num.isEmpty()) return fail(QStringLiteral("Не указан номер!"), QStringLiteral("edNum"));
  if (!h.podrChosen) return fail(QStringLiteral("Не выбрано подразделение!"));
  if (h.tip == DocTransfer && !h.podrPolChosen) return fail(QStringLiteral("Не выбрано подразделение-получатель!"));
  if ((h.tip == DocPurchase || h.tip == DocReturnToSupplier) && h.postav.isEmpty())
    return fail(QStringLiteral("Не выбран поставщик!"), QStringLiteral("edPostav"));
  if (h.tip == DocPurchase && h.ttn.isEmpty()) return fail(QStringLiteral("Не указан номер ТТН!"), QStringLiteral("edTTN"));
  if (rows.isEmpty()) return fail(QStringLiteral("Не заполнена табличная часть!"));
  int filled = 0;
  QSet<QString> seen;  // tens of thousands of lines: no search per line
  for (int i = 0; i < rows.size(); ++i) {
    TDocRow& r = rows[i];
    if (IsBlankDocRow(r)) continue;
    if (r[dcNum].isEmpty()) r[dcNum] = QString::number(i + 1);
    const QString n = r[dcNum];
    if (r[dcId].isEmpty()) return fail(Format("В строке %s не выбран товар!", {n}), {}, i);
    if (r[dcAmount].isEmpty()) return fail(Format("В строке %s не указано количество!", {n}), {}, i);
    if (!DocCellNumber(r[dcAmount])) return fail(Format("В строке %s неверно указано количество!", {n}), {}, i);
    if (dm->GetFirstValueFmt("SELECT ID FROM GOODS WHERE ID=%s", {r[dcId]}, QString()).isEmpty())
      return fail(Format("В строке %s выбран несуществующий товар!", {n}), {}, i);
    if (h.tip == DocCorrection) {
      if (seen.contains(r[dcId])) return fail(Format("В строке %s продублирован товар!", {n}), {}, i);
      seen.insert(r[dcId]);
    }
    ++filled;
  }
  c.ok = filled > 0;
  return c;
}

QString GetLastPurchasePrice(const QString& postav, qint64 date, const QString& docId, const QString& goodsId) {
  return dm->GetFirstValueFmt(
      "SELECT price FROM doc_table INNER JOIN doc ON doc_table.doc=doc.id and doc.postav=%s and date<=%d and "
      "doc<>%s and goods=%s order by date desc limit 1",
      {postav, date, NullIfEmpty(docId), goodsId}, QString());
}

int AddGoodsUnit(TDocRows& rows, const TGoods& g, int tip, const QString& postav, qint64 date, const QString& docId) {
  for (int i = 0; i < rows.size(); ++i) {
    TDocRow& r = rows[i];
    const auto amount = r[dcId] == g.ID ? DocCellNumber(r[dcAmount]) : std::nullopt;
    if (!amount) continue;
    const TDecimal more = *amount + TDecimal::FromInt(1);
    r[dcAmount] = more.ToString();
    // The exact product, as many places as it takes.
    if (const auto price = DocCellNumber(r[dcPrice]))
      r[dcSum] = price->Mul(more, price->Scale() + more.Scale()).ToString();
    return i;
  }
  TDocRow r = EmptyDocRow();
  r[dcNum] = QString::number(rows.size() + 1);
  r[dcName] = g.NAME;
  r[dcAmount] = QStringLiteral("1");
  if (tip == DocPurchase || tip == DocReturnToSupplier)
    r[dcPrice] = postav.isEmpty() ? QString() : GetLastPurchasePrice(postav, date, docId, g.ID);
  else
    r[dcPrice] = StoredNumberText(g.PRICE);
  const auto price = DocCellNumber(r[dcPrice]);
  r[dcSum] = price ? price->ToString() : QString();
  r[dcId] = g.ID;
  r[dcVid] = g.VID;
  rows.append(r);
  return int(rows.size()) - 1;
}

TDocFind MakeDocFind(const QString& typed) {
  TDocFind f;
  f.text = typed.toUpper();
  if (f.text.size() <= 13) f.codeIds = GetGoodsIdByBarcode(f.text);
  if (f.text.size() >= 19) {
    QString code = f.text;
    TGoods g;
    if (GetGoodsByMarkOrAlccode(code, g)) f.markId = g.ID;
  }
  return f;
}

int FindDocRow(const TDocRows& rows, int from, const TDocFind& f, QString& findText) {
  for (int i = std::max(0, from); i < rows.size(); ++i) {
    const TDocRow& r = rows[i];
    if (!f.text.isEmpty() && r[dcName].toUpper().contains(f.text)) {
      findText = f.text;
      return i;
    }
    if (r[dcId].isEmpty()) continue;
    if (!f.codeIds.isEmpty() && BarcodeMatches(r[dcId], f.codeIds)) {
      findText = f.codeIds;
      return i;
    }
    if (!f.markId.isEmpty() && r[dcId] == f.markId) {
      findText = f.markId;
      return i;
    }
  }
  return -1;
}

int FindNextDocRow(const TDocRows& rows, int from, const QString& t) {
  for (int i = std::max(0, from); i < rows.size(); ++i) {
    const TDocRow& r = rows[i];
    if (r[dcName].toUpper().contains(t) || (!r[dcId].isEmpty() && (r[dcId] == t || BarcodeMatches(r[dcId], t))))
      return i;
  }
  return -1;
}

QVector<TDocLine> DocLinesFromRows(const TDocRows& rows, int amountVar) {
  QVector<TDocLine> lines;
  for (const TDocRow& r : rows) {
    if (IsBlankDocRow(r)) continue;
    const auto amount = DocCellNumber(r[dcAmount]);
    if (!amount) RaiseNotANumber(r[dcAmount]);
    TDocLine l(r[dcId].toInt(), *amount);
    l.num = r[dcNum];
    if (amountVar != 2) l.amountBuh = DocCellNumber(r[dcAmountBuh]).value_or(TDecimal());
    l.price = r[dcPrice];
    l.sum = r[dcSum];
    l.gtd = r[dcGtd];
    l.name = r[dcName];
    l.vid = r[dcVid];
    lines << l;
  }
  return lines;
}

TDocRows DocRowsFromLines(const QVector<TDocLine>& lines) {
  TDocRows rows;
  for (int i = 0; i < lines.size(); ++i) {
    const TDocLine& l = lines[i];
    TDocRow r = EmptyDocRow();
    r[dcNum] = QString::number(i + 1);
    r[dcName] = l.name;
    r[dcAmountBuh] = l.amountBuh ? l.amountBuh->ToString() : QString();
    r[dcAmount] = l.amount.ToString();
    r[dcPrice] = l.price.text;
    r[dcSum] = l.sum.text;
    r[dcGtd] = l.gtd;
    r[dcId] = QString::number(l.goods);
    r[dcVid] = l.vid;
    rows << r;
  }
  return rows;
}
