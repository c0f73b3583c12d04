#include "services/forms/edit_grid.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTextEdit>
#include <QValidator>
#include <utility>

#include "core/forms/query_model.h"
#include "core/ui.h"
#include "services/forms/grid_utils.h"

QTableWidget* MakeEditGrid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels(titles);
  g->verticalHeader()->setDefaultSectionSize(22);
  g->verticalHeader()->hide();
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  FitGridColumns(g);
  return g;
}

QList<QStringList> GridTextRows(const QTableWidget* grid) {
  QList<QStringList> rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      row << (item ? item->text() : QString());
    }
    rows << row;
  }
  return rows;
}

void SetGridTextRows(QTableWidget* grid, const QList<QStringList>& rows, int rightAlignedFrom) {
  grid->setRowCount(0);
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem(rows[r].value(c));
      if (rightAlignedFrom >= 0 && c >= rightAlignedFrom) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
}

void GridAppendRow(QTableWidget* grid) {
  const int row = grid->rowCount();
  grid->setRowCount(row + 1);
  grid->setCurrentCell(row, 0);
  grid->setFocus();
}

void GridDeleteCurrentRow(QTableWidget* grid) {
  const int row = grid->currentRow();
  if (row >= 0 && row < grid->rowCount()) grid->removeRow(row);
}

// ---------------------------------------------------------------------------
// Ending a cell's edit.

namespace {

// Installed while an edit ends: the one-button messages are held back to be
// shown once the editor has closed; questions and value dialogs are passed on
// at once (their answers are needed). Either counts as the program speaking.
class THeldBoxes : public TUserInterface {
 public:
  THeldBoxes() : previous_(SetUserInterface(this)) {}
  ~THeldBoxes() override { Restore(); }
  THeldBoxes(const THeldBoxes&) = delete;
  THeldBoxes& operator=(const THeldBoxes&) = delete;

  int MessageBox(TMsgKind kind, const QString& caption, const QString& text, const QStringList& buttons) override {
    ++spoke_;
    if (buttons.size() <= 1) {
      held_.append({kind, caption, text, buttons});
      return 1;  // its only button
    }
    return previous_ ? previous_->MessageBox(kind, caption, text, buttons) : 0;
  }
  bool AskValue(const TValueRequest& request, QVariant& value) override {
    ++spoke_;
    return previous_ && previous_->AskValue(request, value);
  }
  void ShowMessageLog(const QString& header, const QStringList& lines) override {
    ++spoke_;
    if (previous_) previous_->ShowMessageLog(header, lines);
  }

  bool Spoke() const { return spoke_ > 0; }
  // Puts the interface back and shows what was held.
  void Show() {
    Restore();
    const QList<TBox> held = std::exchange(held_, {});
    for (const TBox& b : held) UI().MessageBox(b.kind, b.caption, b.text, b.buttons);
  }

 private:
  struct TBox {
    TMsgKind kind;
    QString caption, text;
    QStringList buttons;
  };
  void Restore() {
    if (!restored_) SetUserInterface(previous_);
    restored_ = true;
  }

  TUserInterface* previous_;
  bool restored_ = false;
  int spoke_ = 0;
  QList<TBox> held_;
};

// The editor whose value is being taken: its focus going to a box its check
// asks does not close it meanwhile.
QPointer<QWidget>& Committing() {
  static QPointer<QWidget> editor;
  return editor;
}

// Whether a view is editing a cell (its state is the view's own to read).
struct TViewState : QAbstractItemView {
  static bool Editing(const QAbstractItemView* view) {
    return (view->*(&TViewState::state))() == EditingState;
  }
};
bool IsEditing(const QAbstractItemView* view) { return TViewState::Editing(view); }

// The cell an open editor edits; invalid when the widget is none of the
// view's editors, or no cell is being edited (a widget put into a cell).
QModelIndex EditedCell(const QAbstractItemView* view, const QWidget* editor) {
  if (!IsEditing(view)) return QModelIndex();
  const QModelIndex cell = view->indexAt(editor->geometry().center());
  return cell.isValid() && view->indexWidget(cell) == editor ? cell : QModelIndex();
}

// The editor of the cell being edited that w is or lies in, in the window of
// its grid (not in a popup of its own), and that grid.
QWidget* EditorOf(QWidget* w, QAbstractItemView*& view) {
  for (QWidget* child = w; child && !child->isWindow(); child = child->parentWidget()) {
    QWidget* viewport = child->parentWidget();
    auto* v = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    if (!v || v->viewport() != viewport) continue;
    if (!EditedCell(v, child).isValid()) return nullptr;
    view = v;
    return child;
  }
  return nullptr;
}

// As the delegates have it: a line edit's text that its validator does not
// accept is fixed up first, and an edit that is still not acceptable does not end.
bool Acceptable(QWidget* editor) {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line || line->hasAcceptableInput()) return true;
  if (const QValidator* v = line->validator()) {
    QString text = line->text();
    v->fixup(text);
    line->setText(text);
  }
  return line->hasAcceptableInput();
}

// Takes the editor's value, its messages held back; true when nothing was said.
bool Take(QAbstractItemView* view, QWidget* editor, THeldBoxes& boxes) {
  QAbstractItemDelegate* delegate = view->itemDelegateForIndex(EditedCell(view, editor));
  if (!delegate) return true;
  const QPointer<QWidget> was = Committing();
  Committing() = editor;
  Q_EMIT delegate->commitData(editor);
  Committing() = was;
  return !boxes.Spoke();
}

// Takes the editor's value and closes it (hint says where the cursor goes
// next, when taken), then shows the held messages. False when refused.
bool EndEdit(QAbstractItemView* view, QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const QPersistentModelIndex cell(EditedCell(view, editor));
  QAbstractItemDelegate* delegate = view->itemDelegateForIndex(cell);
  const QPointer<QWidget> ed(editor);
  THeldBoxes boxes;
  const bool taken = Take(view, editor, boxes);
  // A question asked meanwhile may have let the lines change under it.
  if (ed && cell.isValid() && view->indexWidget(cell) == ed && delegate)
    Q_EMIT delegate->closeEditor(ed, taken ? hint : QAbstractItemDelegate::NoHint);
  boxes.Show();
  return taken;
}

class TCellEditGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if ((type != QEvent::KeyPress && type != QEvent::FocusOut) || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    QAbstractItemView* view = nullptr;
    QWidget* editor = EditorOf(w, view);
    if (!editor) return false;
    if (type == QEvent::KeyPress) return Key(view, editor, static_cast<QKeyEvent*>(e));
    return w == editor && FocusOut(view, editor);
  }

 private:
  static bool Key(QAbstractItemView* view, QWidget* editor, QKeyEvent* k) {
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    QAbstractItemDelegate::EndEditHint hint;
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter is a line of the text in an editor of many lines.
        if (qobject_cast<QTextEdit*>(editor) || qobject_cast<QPlainTextEdit*>(editor)) return false;
        hint = QAbstractItemDelegate::SubmitModelCache;
        break;
      case Qt::Key_Tab: hint = QAbstractItemDelegate::EditNextItem; break;
      case Qt::Key_Backtab: hint = QAbstractItemDelegate::EditPreviousItem; break;
      default: return false;
    }
    if (!Acceptable(editor)) return true;
    const QPointer<QAbstractItemView> v(view);
    if (!EndEdit(view, editor, hint) || !v) return true;
    // Enter goes on to the grid, as it would past a closed editor: a grid
    // that adds a line on it sees the value taken.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
      QKeyEvent again(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
      QCoreApplication::sendEvent(v, &again);
    }
    return true;
  }

  static bool FocusOut(QAbstractItemView* view, QWidget* editor) {
    // The focus moving inside the editor (or into a popup of its own).
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (w == editor) return false;
    if (Committing() == editor) return true;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->window() != editor->window() && editor->isVisible()) {
      // A box or dialog over the editor: what was typed counts, and the
      // editor is there again when it closes.
      THeldBoxes boxes;
      (void)Take(view, editor, boxes);
      boxes.Show();
      return true;
    }
    EndEdit(view, editor, QAbstractItemDelegate::NoHint);
    return true;
  }
};

}  // namespace

void InstallCellEditGuard() {
  static QPointer<TCellEditGuard> guard;
  if (guard || !qApp) return;
  guard = new TCellEditGuard(qApp);
  qApp->installEventFilter(guard);
}

bool EndCellEdit(QAbstractItemView* grid) {
  QAbstractItemView* view = nullptr;
  QWidget* editor = QApplication::focusWidget() ? EditorOf(QApplication::focusWidget(), view) : nullptr;
  if (view != grid) editor = grid->indexWidget(grid->currentIndex());
  if (!editor || !EditedCell(grid, editor).isValid()) return true;  // no cell being edited
  return EndEdit(grid, editor, QAbstractItemDelegate::NoHint);
}
