/*
 * Lets the user add or edit a goods group and pick one from a tree, through two dialogs that open
 * each other: the editor runs the chooser to pick a parent, and the chooser's add button runs the
 * editor. Data passes through public string ids, where empty means no group. Callers fill these
 * before running a dialog, since FormShow reads them as the window appears, and read them back
 * after it closes.
 */
#include "refbooks/forms/goodsgroupedit.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/goods_groups.h"


namespace {

bool IsEnterKey(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// ---------------------------------------------------------------------------
// Group editor

TFormGoodsGroupEdit::TFormGoodsGroupEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormGoodsGroupEdit"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edName = new QLineEdit(this);
  // Object names are used at run time: btnOkClick finds the field to focus by its name, and
  // SetButtonGlyphs is given "edGroup".
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(500);
  edCode = new QLineEdit(this);
  edCode->setObjectName(QStringLiteral("edCode"));
  edCode->setMaxLength(100);
  edGroup = new QLineEdit(this);
  edGroup->setObjectName(QStringLiteral("edGroup"));
  // The parent is only ever chosen, never typed.
  edGroup->setReadOnly(true);
  connect(edGroup->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, this,
          &TFormGoodsGroupEdit::edGroupButtonClick);
  form->addRow(QStringLiteral("Наименование"), edName);
  form->addRow(QStringLiteral("Код"), edCode);
  form->addRow(QStringLiteral("Родитель"), edGroup);
  root->addLayout(form);
  root->addStretch(1);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  // The buttons close the form themselves; callers look at GroupId.
  disconnect(btnOk, nullptr, this, nullptr);
  disconnect(btnCancel, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TFormGoodsGroupEdit::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TFormGoodsGroupEdit::btnCancelClick);
  // Enter moves between the fields in eventFilter, so neither button is left to take it as the
  // dialog's default.
  btnOk->setDefault(false);
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  for (QWidget* w : {static_cast<QWidget*>(edName), static_cast<QWidget*>(edCode), static_cast<QWidget*>(edGroup)})
    w->installEventFilter(this);
  SetButtonGlyphs(this, {{"edGroup", "edit_btn"}});
  resize(420, 160);
}

void TFormGoodsGroupEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as restoring a minimized window, comes from the window system;
  // refilling then would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormGoodsGroupEdit::FormShow() {
  TGoodsGroupData group;
  // An empty id, or one that can't be read, gives the add form. When editing, the stored parent
  // replaces whatever ParentId the caller set.
  if (!GroupId.isEmpty() && ReadGoodsGroup(GroupId, group)) {
    setWindowTitle(QStringLiteral("Редактирование группы товара"));
    edName->setText(group.Name);
    edCode->setText(group.Code);
    edGroup->setText(group.ParentName);
    ParentId = group.ParentId;
  } else {
    setWindowTitle(QStringLiteral("Добавление группы товара"));
    ClearInputs(this);
    // Set after ClearInputs so that the clearing can't wipe it. ParentId stays as the caller gave
    // it.
    edGroup->setText(ParentName);
  }
  edName->setFocus();
}

void TFormGoodsGroupEdit::btnOkClick() {
  TGoodsGroupData group{GroupId, edName->text(), edCode->text(), ParentId, QString()};
  QString field;
  if (!SaveGoodsGroup(group, &field)) {
    // A refused save hands back an object name in field; the form stays open with the focus there
    // and GroupId unchanged.
    if (auto* w = findChild<QWidget*>(field)) w->setFocus();
    return;
  }
  // Read back from the record because a new group went in with an empty id.
  GroupId = group.Id;
  GroupName = group.Name;
  done(QDialog::Accepted);
}

// Clears the id even when an existing group was being edited, so the caller can tell a cancel by
// an empty GroupId. It must call done() and not reject(): reject() is overridden to come back
// here, and the two would call each other without end.
void TFormGoodsGroupEdit::btnCancelClick() {
  GroupId.clear();
  done(QDialog::Rejected);
}

void TFormGoodsGroupEdit::edGroupButtonClick() {
  TFormGroupChoice choice(this);
  // The chooser's add button would open another editor on top of this one.
  choice.btnAdd->hide();
  choice.GroupId = ParentId;
  ExecDialog(choice);
  // Closing without choosing hands back the preselection: the parent stays.
  ParentId = choice.GroupId;
  edGroup->setText(ParentId.isEmpty() ? QString() : choice.GroupName);
}

bool TFormGoodsGroupEdit::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterKey(event)) {
    focusNextChild();
    return true;
  }
  if (watched == edGroup && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab, Backtab and Escape go on to normal handling, so the user can still leave the field or
    // close the form from it.
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Escape) {
      edGroupButtonClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Group chooser

TFormGroupChoice::TFormGroupChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormGroupChoice"));
  setWindowTitle(QStringLiteral("Выбор группы"));
  auto* root = new QVBoxLayout(this);
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->installEventFilter(this);
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, &TFormGroupChoice::btnChooseClick);
  root->addWidget(TreeView);
  auto* row = new QHBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setAutoDefault(false);
  btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
  btnChoose->setObjectName(QStringLiteral("btnChoose"));
  btnChoose->setAutoDefault(false);
  connect(btnAdd, &QPushButton::clicked, this, &TFormGroupChoice::btnAddClick);
  connect(btnChoose, &QPushButton::clicked, this, &TFormGroupChoice::btnChooseClick);
  row->addWidget(btnAdd);
  row->addStretch(1);
  row->addWidget(btnChoose);
  root->addLayout(row);
  resize(360, 420);
}

void TFormGroupChoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormGroupChoice::FormShow() {
  // The tree is refilled only when the groups changed since LoadStamp; the selection is set
  // afterwards because a refill replaces the nodes.
  if (GoodsGroupsChanged(LoadStamp)) FillGroupTree(TreeView, LoadStamp, QStringLiteral("Без группы"));
  SelectGroupNode(TreeView, GroupId);
  TreeView->setFocus();
}

void TFormGroupChoice::btnChooseClick() {
  auto* node = TreeView->currentItem();
  GroupId = GroupNodeId(node);
  // The "no group" node has a marker for an id. It is turned into an empty string here, so the
  // marker never leaves the dialog through GroupId.
  if (GroupId == NoGroupMarker) GroupId.clear();
  // GroupName keeps its earlier value when no group is chosen, so callers must test GroupId before
  // using it.
  if (!GroupId.isEmpty()) GroupName = node->text(0);
  done(QDialog::Accepted);
}

void TFormGroupChoice::btnAddClick() {
  auto* node = TreeView->currentItem();
  QString parent = GroupNodeId(node);
  // With the "no group" node current, the new group goes in at the top level, without a parent.
  if (parent == NoGroupMarker) parent.clear();
  TFormGoodsGroupEdit editor(this);
  editor.GroupId.clear();
  editor.ParentId = parent;
  editor.ParentName = parent.isEmpty() ? QString() : node->text(0);
  ExecDialog(editor);
  GroupId = editor.GroupId;
  // The refill must come before the selection: a group just saved has no node in the old tree.
  if (GoodsGroupsChanged(LoadStamp)) FillGroupTree(TreeView, LoadStamp, QStringLiteral("Без группы"));
  SelectGroupNode(TreeView, GroupId);
}

bool TFormGroupChoice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView && IsEnterKey(event)) {
    btnChooseClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
