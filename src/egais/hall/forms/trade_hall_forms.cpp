#include "egais/hall/forms/trade_hall_forms.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/views/forms/utm_productinfo.h"
#include "services/forms/grid_utils.h"
#include "services/input_value.h"
#include "utm/utm_int.h"

QLineEdit* AddHeaderEdit(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption, int width) {
  row->addWidget(new QLabel(caption, parent));
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (width > 0) {
    e->setFixedWidth(width);
    row->addWidget(e);
  } else {
    row->addWidget(e, 1);
  }
  return e;
}

QDateEdit* MakeDateEdit(QWidget* parent, const char* name) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setCalendarPopup(true);
  e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return e;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(hint);
  b->setToolTip(hint);
  return b;
}

QLineEdit* AddInfoEdit(QGridLayout* l, QWidget* parent, const char* name, const QString& caption, int row, int col,
                       int span) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  l->addWidget(new QLabel(caption, parent), row, col);
  l->addWidget(e, row, col + 1, 1, span);
  return e;
}

void FitInfoEdits(QLineEdit* producer, QLineEdit* inn, QLineEdit* kpp, QLineEdit* alccode) {
  // The codes fit whole (INN of 12 digits, alccode of 19), a producer's usual name too.
  const QFontMetrics fm(alccode->font());
  inn->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000000")) + 16);
  kpp->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000")) + 16);
  producer->setMinimumWidth(fm.averageCharWidth() * 32);
  alccode->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0000000000000000000")) + 16);
}

QTableWidget* MakeLinesGrid(QWidget* parent, const QStringList& titles, const QList<int>& widths, int stretchColumn) {
  auto* grid = new QTableWidget(0, int(titles.size()), parent);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  for (int c = 0; c < widths.size(); ++c) grid->setColumnWidth(c, widths[c]);
  grid->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
  grid->setWordWrap(false);
  return grid;
}

TAcsRows GridRows(const QTableWidget* grid, int columns) {
  TAcsRows rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < columns; ++c) row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    rows << row;
  }
  return rows;
}

void SetGridRows(QTableWidget* grid, const TAcsRows& rows, int columns, const QList<int>& readOnlyColumns) {
  grid->setRowCount(0);
  for (const QStringList& cells : rows) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem(cells.value(c));
      if (readOnlyColumns.contains(c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, c, item);
    }
  }
}

TTradeHallForm::~TTradeHallForm() {
  if (shown_) TSettingsForms::SaveFormSize(this);
}

void TTradeHallForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (e->spontaneous()) return;
  shown_ = true;
  OpenOrReject(this, [this] { FormShow(); }, [this] { FormClose(); });
}

bool TTradeHallForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TTradeHallForm::done(int r) {
  if (r == Accepted && !readOnly_) {
    if (!Save()) return;
  } else if (r != Accepted && !readOnly_ && HasChanges()) {
    if (!ConfirmSaveChanges([this] { return Save(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  FormClose();
  if (shown_) TSettingsForms::SaveFormSize(this);
  QDialog::done(r);
}

void FindLine(QTableWidget* grid, QString& text, bool fromStart, const QList<int>& textColumns,
              const QList<int>& codeColumns) {
  if (fromStart || text.isEmpty()) {
    const QString wanted = InputText(QStringLiteral("Введите наименование, штрихкод или алкокод"), QString());
    if (wanted.isEmpty()) return;
    if (FindCodeInGrid(grid, wanted, true, textColumns, codeColumns)) {
      text = wanted;
    } else {
      text.clear();
      ShowMsgFmt(QStringLiteral("Позиция \"%s\" не найдена!"), wanted);
    }
    return;
  }
  if (FindCodeInGrid(grid, text, false, textColumns, codeColumns)) return;
  if (grid->currentRow() > 0) {
    if (AskYesNoFmt(QStringLiteral("Позиция \"%s\" ниже не найдена! Вернуться в начало?"), text))
      grid->setCurrentCell(0, 1);
  } else {
    ShowMsgFmt(QStringLiteral("Позиция \"%s\" ниже не найдена!"), text);
  }
}

bool ShowProductPanel(const QString& alccode, const QList<QLineEdit*>& edits, std::unique_ptr<TNode>& card) {
  card.reset();
  if (alccode.isEmpty() || !LoadUtmProduct(alccode, card)) {
    for (QLineEdit* e : edits) e->clear();
    return false;
  }
  const TNode* producer = GetOrgNode(card->FindNode(QStringLiteral("Producer")));
  // A producer without its optional short name shows its full name.
  const QString values[] = {GetOrgShortName(producer),
                            producer ? producer->GetValue(QStringLiteral("INN")) : QString(),
                            producer ? producer->GetValue(QStringLiteral("KPP")) : QString(),
                            card->GetValue(QStringLiteral("ProductVCode")),
                            card->GetValue(QStringLiteral("AlcVolume")),
                            card->GetValue(QStringLiteral("AlcCode")),
                            card->GetValue(QStringLiteral("Capacity"))};
  for (qsizetype i = 0; i < edits.size() && i < 7; ++i) {
    edits[i]->setText(values[i]);
    edits[i]->setCursorPosition(0);
  }
  return true;
}

TChooseAlccode ChooseAlccodeOfGoods(TUTM* utm) {
  return [utm](const QString& barcode, QString& alccode) {
    TGoods goods;
    if (!TFormChequeEgais::ChooseGoods ||
        !TFormChequeEgais::ChooseGoods(barcode, utm ? utm->Org.ID : QString(), utm ? utm->PodrId : QString(), goods))
      return false;
    alccode = goods.ALCCODE;
    return true;
  };
}

void OpenStoredProductCard(TUTM* utm, const QString& alccode) {
  std::unique_ptr<TNode> card;
  if (alccode.isEmpty() || !LoadUtmProduct(alccode, card)) return;
  TFormProductInfo* window = FormProductInfo();
  window->Node = card.get();
  window->EditMode = false;
  window->Utm = utm;
  ExecDialog(*window);
  window->Node = nullptr;
}

QString CellOf(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text() : QString();
}

namespace {

class TMarkPictureDelegate : public QStyledItemDelegate {
 public:
  TMarkPictureDelegate(QObject* parent, int pictureColumn, int keyColumn)
      : QStyledItemDelegate(parent), pictureColumn_(pictureColumn), keyColumn_(keyColumn) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == pictureColumn_ &&
        !index.model()->index(index.row(), keyColumn_).data().toString().isEmpty())
      DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }

 private:
  int pictureColumn_, keyColumn_;
};

}  // namespace

void ShowMarkPictures(QTableWidget* grid, int pictureColumn, int keyColumn) {
  grid->setItemDelegate(new TMarkPictureDelegate(grid, pictureColumn, keyColumn));
}
