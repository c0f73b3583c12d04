/*
 * Lets the user replace one reference record with another, or move one subdivision's data to
 * another, and then starts the merge. The public functions fill a dialog that is created once and
 * reused, run it, and call RunMerge or RunMergePodr only after an accepted close. Each dialog
 * checks the pair of ids in FormCloseQuery, called from done(), so an unsuitable pair keeps it
 * open. Since the dialogs outlive each run, every run must set their fields anew.
 */
#include "refbooks/forms/merge.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/forms/ui_qt.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/proizvchoice.h"

namespace {

// An edit that takes no typing; its button opens a chooser.
QLineEdit* ChoiceEdit(QWidget* parent, const char* name, std::function<void()> click) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setMinimumWidth(400);
  // With parent as the context object, the connection ends when the dialog is destroyed, so click
  // can't run on a dead form.
  QObject::connect(edit->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, parent,
                   std::move(click));
  return edit;
}

// A long name shows from its start, not its tail.
void SetShownText(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  edit->setCursorPosition(0);
}

TFormMerge* FormMerge() {
  // Created on the first call and kept until the program ends; what the last run left in its
  // fields is still there on the next.
  static TFormMerge* form = new TFormMerge();
  return form;
}

TFormMergePodr* FormMergePodr() {
  static TFormMergePodr* form = new TFormMergePodr();
  return form;
}

bool MergeRefs(TMergeKind kind, const QString& id, const QString& caption) {
  TFormMerge* f = FormMerge();
  f->setWindowTitle(caption);
  f->MergeKind = kind;
  f->MergeOldId = id;
  // Without this the replacement picked in the previous run, perhaps of another kind, would be
  // offered again.
  f->MergeNewId.clear();
  if (ExecDialog(*f) != QDialog::Accepted) return false;
  // The ids come from the form and not from the id argument, because the user can pick another old
  // record or have the two swapped.
  return RunMerge(kind, f->MergeOldId, f->MergeNewId);
}

}  // namespace

// ---------------------------------------------------------------------------

TFormMerge::TFormMerge(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMerge"));
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The lambdas only run on a click, so they may refer to edits that are still being created.
  EditOld = ChoiceEdit(this, "EditOld", [this] { EditOldButtonClick(); });
  EditNew = ChoiceEdit(this, "EditNew", [this] { EditNewButtonClick(); });
  grid->addWidget(new QLabel(QStringLiteral("Заменить"), this), 0, 0);
  grid->addWidget(EditOld, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("на"), this), 1, 0);
  grid->addWidget(EditNew, 1, 1);
  root->addLayout(grid);
  auto* row = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  Button4 = new QPushButton(QStringLiteral("Закрыть"), this);
  Button4->setObjectName(QStringLiteral("Button4"));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  row->addStretch(1);
  row->addWidget(btnOk);
  row->addWidget(Button4);
  root->addLayout(row);
  SetButtonGlyphs(this, {{QStringLiteral("EditOld"), QStringLiteral("edit_btn")},
                         {QStringLiteral("EditNew"), QStringLiteral("edit_btn")}});
}

void TFormMerge::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormMerge::FormShow() {
  // The captions are looked up from the kind and ids, so MergeRefs must set all three before the
  // dialog is shown. The new side starts with an empty id.
  SetShownText(EditOld, MergeItemText(MergeKind, MergeOldId));
  SetShownText(EditNew, MergeItemText(MergeKind, MergeNewId));
}

// Works on either side of the pair: id refers to MergeOldId or MergeNewId and is changed in place.
// The current value is passed to the chooser as its starting point, and a cancelled chooser leaves
// both id and text alone.
void TFormMerge::Choose(QString& id, QLineEdit* edit) {
  if (MergeKind == MergeKindGoods) {
    TGoods goods;
    goods.ID = id;
    if (ChooseGoods(goods)) {
      id = goods.ID;
      SetShownText(edit, goods.NAME);
    }
  } else {
    // Both choosers share a base class whose destructor is virtual, so one pointer serves for
    // either. Any kind other than goods and producers gets the supplier chooser.
    std::unique_ptr<TFormKontrChoice> choice;
    if (MergeKind == MergeKindProizv) choice = std::make_unique<TFormProizvChoice>(this);
    else choice = std::make_unique<TFormPostavChoice>(this);
    choice->Kontr.ID = id;
    if (ExecDialog(*choice) == QDialog::Accepted) {
      id = choice->Kontr.ID;
      SetShownText(edit, KontrToText(choice->Kontr));
    }
  }
  edit->setFocus();
}

void TFormMerge::EditOldButtonClick() { Choose(MergeOldId, EditOld); }

void TFormMerge::EditNewButtonClick() { Choose(MergeNewId, EditNew); }

bool TFormMerge::FormCloseQuery() {
  // Tested first, so two empty ids also count as equal and end here.
  if (MergeOldId == MergeNewId) {
    ShowMsg(QStringLiteral("Значения совпадают!"));
    return false;
  }
  if (MergeOldId.isEmpty()) {
    ShowMsg(QStringLiteral("Не задано значение!"));
    EditOld->setFocus();
    return false;
  }
  if (MergeNewId.isEmpty()) {
    ShowMsg(QStringLiteral("Не задано значение!"));
    EditNew->setFocus();
    return false;
  }
  // The question is asked only for goods, and only when the replacement would lose alcohol data. A
  // "no" accepts the loss and lets the merge go ahead.
  if (MergeKind == MergeKindGoods && MergeLosesAlcoData(MergeOldId, MergeNewId) &&
      AskYesNo(QStringLiteral(
          "Данные об алкогольной продукции будут потеряны! Возможно, стоит поменять товары местами?"))) {
    // With old 12 and new 40, a "yes" makes it old 40 and new 12. The captions are swapped to
    // match, and false keeps the dialog open so the user sees the reversed pair and confirms it
    // with another OK.
    std::swap(MergeOldId, MergeNewId);
    const QString text = EditOld->text();
    SetShownText(EditOld, EditNew->text());
    SetShownText(EditNew, text);
    return false;
  }
  return true;
}

// Only OK is checked; a cancel must close the form whatever the fields hold.
void TFormMerge::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

// ---------------------------------------------------------------------------

TFormMergePodr::TFormMergePodr(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMergePodr"));
  setWindowTitle(QStringLiteral("Перенос всех  данных по подразделению"));
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->setMinimumWidth(400);
  cbPodr = new QComboBox(this);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  grid->addWidget(new QLabel(QStringLiteral("Перенести с "), this), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("в"), this), 1, 0);
  grid->addWidget(cbPodr, 1, 1);
  root->addLayout(grid);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
}

void TFormMergePodr::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormMergePodr::FormShow() {
  QStringList items;
  // One item per list entry, in list order: FormShow and FormCloseQuery both use a row number as
  // an index into MergePodrList.
  if (MergePodrList)
    MergePodrList->FillItems(items, QStringLiteral("%s КПП %s FSRAR_ID %s"),
                             {QStringLiteral("NAME"), QStringLiteral("KPP"), QStringLiteral("FSRAR_ID")});
  cbPodr->clear();
  cbPodr->addItems(items);
  cbPodr->setCurrentIndex(items.isEmpty() ? -1 : 0);
  const int old = MergePodrList ? MergePodrList->IndexOf(QStringLiteral("ID"), MergeOldId) : -1;
  // A subdivision missing from the list gives -1 and an empty caption.
  SetShownText(Edit1, old >= 0 ? items.value(old) : QString());
}

bool TFormMergePodr::FormCloseQuery() {
  const int row = cbPodr->currentIndex();
  // An empty list leaves the box at row -1, so OK does nothing then. The check also keeps GetId
  // within the list.
  if (!MergePodrList || row < 0 || row >= MergePodrList->Count()) return false;
  MergeNewId = MergePodrList->GetId(row);
  // The box starts on the first entry, which may be the very subdivision being moved, so this also
  // catches an OK pressed without choosing.
  if (MergeNewId == MergeOldId) {
    ShowMsg(QStringLiteral("Подразделения совпадают!"));
    return false;
  }
  return true;
}

void TFormMergePodr::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

// ---------------------------------------------------------------------------

bool MergeGoods(const QString& goodsId) {
  return MergeRefs(MergeKindGoods, goodsId, QStringLiteral("Убрать дубль товара"));
}

bool MergeProizv(const QString& producerId) {
  return MergeRefs(MergeKindProizv, producerId, QStringLiteral("Убрать дубль производителя"));
}

bool MergePostav(const QString& supplierId) {
  return MergeRefs(MergeKindPostav, supplierId, QStringLiteral("Убрать дубль поставщика"));
}

bool MergePodr(const TPodrList& podrList, const QString& podrId) {
  TFormMergePodr* f = FormMergePodr();
  // The form borrows the caller's list by address and never owns it.
  f->MergePodrList = &podrList;
  f->MergeOldId = podrId;
  f->MergeNewId.clear();
  const bool ok = ExecDialog(*f) == QDialog::Accepted;
  // The form lives on after this call but the list may not, so the pointer is dropped as soon as
  // the dialog closes. The ids are copies and stay usable for the merge below.
  f->MergePodrList = nullptr;
  return ok && RunMergePodr(f->MergeOldId, f->MergeNewId);
}

void InstallMergeHooks() {
  // The list pages reach the merges through this hook by kind name. Names are compared exactly,
  // case included, and an unknown one merges nothing and reports false.
  TPageRefList::Merge = [](const QString& kind, const QString& id) {
    if (kind == u"Goods") return MergeGoods(id);
    if (kind == u"Proizv") return MergeProizv(id);
    if (kind == u"Postav") return MergePostav(id);
    return false;
  };
}
