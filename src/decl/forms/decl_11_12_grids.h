#pragma once
// The pieces the declaration editor of forms 11, 12, 7 and 8 is built from:
// its grids (the section-1 table with its frozen heading), the delegates
// that draw and edit their cells, and small widget helpers. Shared by the
// window (decl_11_12_form.cpp) and its two sections' handlers.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>

#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "decl/decl.h"
#include "decl/forms/decl_11_12_form.h"
#include "services/forms/grid_utils.h"

namespace declform {

inline const QColor kComputedBrush(245, 245, 240);  // 0xF0F5F5
inline const QColor kCurrentHeader(0, 64, 128);     // 0x804000
inline const QColor kPanelColor(254, 252, 252);     // 0xFCFCFE

inline QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  return MakeNamedButton(parent, name, text);
}

template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

inline QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& titles, const QList<int>& widths) {
  auto* g = Named(new QTableWidget(0, int(titles.size()), parent), name);
  g->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < widths.size(); ++i) g->setColumnWidth(i, widths[i]);
  FitGridColumns(g, 0);  // the first column takes the width the others leave
  g->verticalHeader()->hide();
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

// Sets a flag for its lifetime: changes made by the program itself run no handlers.
class TLoading {
 public:
  explicit TLoading(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TLoading() { flag_ = was_; }
  TLoading(const TLoading&) = delete;
  TLoading& operator=(const TLoading&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// A table whose first rows (its heading) stay in place above the scrolling
// data: a second view over the same model draws them in the place of the
// column header, which stays underneath for resizing the columns by their
// borders. The main view hides those rows.
class TFrozenHeadTable : public QTableView {
 public:
  TFrozenHeadTable(int rows, QWidget* parent) : QTableView(parent), rows_(rows), head_(new QTableView(horizontalHeader())) {
    head_->setObjectName(QStringLiteral("FrozenHead"));
    head_->setFocusPolicy(Qt::NoFocus);
    head_->setAttribute(Qt::WA_TransparentForMouseEvents);
    head_->verticalHeader()->hide();
    head_->horizontalHeader()->hide();
    head_->setFrameShape(QFrame::NoFrame);
    head_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    head_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    head_->setHorizontalScrollMode(ScrollPerPixel);
    head_->setSelectionMode(NoSelection);
    head_->setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, head_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, head_,
            [this](int col, int, int width) { head_->setColumnWidth(col, width); });
  }
  void setModel(QAbstractItemModel* model) override {
    QTableView::setModel(model);
    head_->setModel(model);
    SyncHead();
  }
  QTableView* Head() const { return head_; }
  // Takes the heading's spans, the hidden columns, the widths and the delegate.
  void SyncHead() {
    QAbstractItemModel* m = model();
    if (!m) return;
    head_->setItemDelegate(itemDelegate());
    head_->clearSpans();
    int height = 0;
    for (int r = 0; r < rows_ && r < m->rowCount(); ++r) {
      setRowHidden(r, true);
      height += head_->rowHeight(r);
      for (int c = 0; c < m->columnCount(); ++c) {
        const QSize span = m->span(m->index(r, c));
        if (span.width() > 1 || span.height() > 1) head_->setSpan(r, c, span.height(), span.width());
      }
    }
    for (int c = 0; c < m->columnCount(); ++c) {
      head_->setColumnHidden(c, isColumnHidden(c));
      head_->setColumnWidth(c, columnWidth(c));
    }
    horizontalHeader()->setFixedHeight(height);
    head_->viewport()->update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == horizontalHeader() && event->type() == QEvent::Resize) {
      head_->setGeometry(horizontalHeader()->rect());
      head_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    }
    return QTableView::eventFilter(watched, event);
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    head_->viewport()->update();  // the current column's heading is drawn bold
  }

 private:
  int rows_;
  QTableView* head_;
};

inline QString VolumeText(TFixed5 v) { return v == 0 ? QString() : Fixed5Text(v); }

// Draws the section-1 grid: header rows, computed cells, numbers; makes
// editors only for the cells a user types into.
class TGrid1Delegate : public QStyledItemDelegate {
 public:
  explicit TGrid1Delegate(TFormDecl* form) : QStyledItemDelegate(form), form_(form) {}

  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    const int col = i.column(), row = i.row();
    if (row < 2) {
      o->backgroundBrush = o->palette.button();
      o->displayAlignment = Qt::AlignCenter;
      o->state &= ~QStyle::State_Selected;
      if (form_->IsCurrentHeader(col, row)) {
        o->font.setBold(true);
        o->palette.setColor(QPalette::Text, kCurrentHeader);
      }
      return;
    }
    if (form_->IsComputedCell(col, row)) o->backgroundBrush = kComputedBrush;
    if (col < 2 || o->text.isEmpty()) return;
    o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    bool ok = false;
    const double v = o->text.toDouble(&ok);
    if (!ok || v < 0)
      o->palette.setColor(QPalette::Text, Qt::red);
    else if (v == 0)
      o->palette.setColor(QPalette::Text, o->backgroundBrush.style() == Qt::NoBrush ? o->palette.color(QPalette::Base)
                                                                                    : o->backgroundBrush.color());
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (form_->ReadOnlyMode || i.row() < 2 || i.column() < 2 || form_->IsComputedCell(i.column(), i.row()) ||
        form_->IsBlankCell(i.column(), i.row()))
      return nullptr;
    return QStyledItemDelegate::createEditor(parent, o, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    const QString before = i.data().toString();
    QStyledItemDelegate::setModelData(editor, model, i);
    if (i.data().toString() != before) form_->KGrid1Changed(i.column(), i.row());
  }

 private:
  TFormDecl* form_;
};

// The invoice lines: each entry is checked as it is taken.
class TLinesDelegate : public QStyledItemDelegate {
 public:
  explicit TLinesDelegate(TFormDecl* form) : QStyledItemDelegate(form), form_(form) {}
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (i.row() == 0) {
      o->backgroundBrush = o->palette.button();
      o->font.setBold(true);
      o->displayAlignment = Qt::AlignCenter;
      o->state &= ~QStyle::State_Selected;
    } else if (i.column() == 2) {
      o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (form_->ReadOnlyMode || i.column() == 1) return nullptr;
    if (i.column() == 4 && form_->LineLicences()) {
      auto* box = new QComboBox(parent);
      box->addItems(form_->Lines()->PickList(4));
      return box;
    }
    return QStyledItemDelegate::createEditor(parent, o, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    const QString before = i.data().toString();
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      text = box->currentText();
      model->setData(i, text);
      form_->Lines()->SetCell(6, i.row(), form_->LineLicenceId(box->currentIndex()));
    } else {
      text = static_cast<QLineEdit*>(editor)->text();
      form_->LinesGridValidateEntry(i.column(), i.row(), before, text);
      model->setData(i, text);
    }
    if (text != before) form_->SetTable2Changed(true);
  }

 private:
  TFormDecl* form_;
};

}  // namespace declform
