/*
 * Lets the user edit three kinds of sale limit, each a check box above an editor with an add and a
 * delete button. SetValues fills the widgets from a TSaleRestrictions and Values reads them back
 * into a new one, so between the two calls the widgets alone hold what was edited. Toggling a box
 * enables or disables its editor and buttons. A user's click on a box or button also goes through
 * ControlPanelWarning, which can show a message but cannot stop the change.
 */
#include "cashdesk/forms/rmk_settings_restrict.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/cpanel.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "services/forms/edit_grid.h"
#include "services/input_value.h"

void ControlPanelWarning() {
  if (TCPanel::IsJoined())
    ShowMsg(QStringLiteral("Эта установка привязана к панели управления на сайте ") + VendorSiteHost +
            QStringLiteral(". Для изменения настройки рекомендуем на закладке Партнеры отсоединить установку от "
                           "панели управления!"));
}

namespace {

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// A switch above its editor, the "Добавить" and "Удалить" buttons beside it.
QVBoxLayout* Block(QCheckBox* check, QWidget* editor, QPushButton* add, QPushButton* del) {
  // The layouts are made without a parent: addLayout hands each to its outer layout, and the
  // caller must add the returned one to its own. The widgets already belong to the form.
  auto* block = new QVBoxLayout;
  block->addWidget(check);
  auto* row = new QHBoxLayout;
  row->addWidget(editor, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(del);
  buttons->addStretch(1);
  row->addLayout(buttons);
  block->addLayout(row, 1);
  return block;
}

void EnableAll(bool on, std::initializer_list<QWidget*> widgets) {
  for (QWidget* w : widgets) w->setEnabled(on);
}

}  // namespace

TRmkRestrictions::TRmkRestrictions(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Restrictions"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  cbPrice = Check(this, "cbPrice", QStringLiteral("Контроль минимальной цены"));
  GridPrice = MakeEditGrid(this, "GridPrice",
                           {"Код вида", "Цена 0.5 л", "Цена 0,1 л", "Цена 0,25 л", "Цена 0,375 л", "Цена 0,7 л",
                            "Цена 0,75 л", "Цена 1 л"});
  // Every price column in sight at the window's own size.
  for (int c = 0; c < GridPrice->columnCount(); ++c) GridPrice->setColumnWidth(c, c == 0 ? 70 : 88);
  btnCreatePrice = MakeNamedButton(this, "btnCreatePrice", QStringLiteral("Добавить"));
  btnDeletePrice = MakeNamedButton(this, "btnDeletePrice", QStringLiteral("Удалить"));
  root->addLayout(Block(cbPrice, GridPrice, btnCreatePrice, btnDeletePrice), 3);

  cbTime = Check(this, "cbTime", QStringLiteral("Ограничение времени продажи"));
  GridTime = MakeEditGrid(this, "GridTime", {"с", "по"});
  btnCreateTime = MakeNamedButton(this, "btnCreateTime", QStringLiteral("Добавить"));
  btnDeleteTime = MakeNamedButton(this, "btnDeleteTime", QStringLiteral("Удалить"));
  cbDate = Check(this, "cbDate", QStringLiteral("Ограничение даты продажи"));
  lbDates = new QListWidget(this);
  lbDates->setObjectName(QStringLiteral("lbDates"));
  btnCreateDate = MakeNamedButton(this, "btnCreateDate", QStringLiteral("Добавить"));
  btnDeleteDate = MakeNamedButton(this, "btnDeleteDate", QStringLiteral("Удалить"));
  auto* lower = new QHBoxLayout;
  lower->addLayout(Block(cbTime, GridTime, btnCreateTime, btnDeleteTime), 1);
  lower->addSpacing(12);
  lower->addLayout(Block(cbDate, lbDates, btnCreateDate, btnDeleteDate), 1);
  root->addLayout(lower, 2);

  // In a dialog an auto-default button can be pressed by Enter, so Enter in an editor could add or
  // delete a row.
  for (QPushButton* b : {btnCreatePrice, btnDeletePrice, btnCreateTime, btnDeleteTime, btnCreateDate, btnDeleteDate})
    b->setAutoDefault(false);
  connect(cbPrice, &QCheckBox::toggled, this, &TRmkRestrictions::cbPriceChange);
  connect(cbTime, &QCheckBox::toggled, this, &TRmkRestrictions::cbTimeChange);
  connect(cbDate, &QCheckBox::toggled, this, &TRmkRestrictions::cbDateChange);
  // The user's own clicks only: loading the values warns of nothing.
  for (QCheckBox* c : {cbPrice, cbTime, cbDate}) connect(c, &QCheckBox::clicked, this, &ControlPanelWarning);
  connect(btnCreatePrice, &QPushButton::clicked, this, &TRmkRestrictions::btnCreatePriceClick);
  connect(btnDeletePrice, &QPushButton::clicked, this, &TRmkRestrictions::btnDeletePriceClick);
  connect(btnCreateTime, &QPushButton::clicked, this, &TRmkRestrictions::btnCreateTimeClick);
  connect(btnDeleteTime, &QPushButton::clicked, this, &TRmkRestrictions::btnDeleteTimeClick);
  connect(btnCreateDate, &QPushButton::clicked, this, &TRmkRestrictions::btnCreateDateClick);
  connect(btnDeleteDate, &QPushButton::clicked, this, &TRmkRestrictions::btnDeleteDateClick);
}

void TRmkRestrictions::SetValues(const TSaleRestrictions& r) {
  cbPrice->setChecked(r.PriceOn);
  SetGridTextRows(GridPrice, r.Prices, 1);
  cbTime->setChecked(r.TimeOn);
  SetGridTextRows(GridTime, r.Periods);
  cbDate->setChecked(r.DateOn);
  lbDates->clear();
  lbDates->addItems(r.Dates);
  // toggled fires only when a box changes its state. A box that is off and is loaded as off sends
  // no signal, and its editor would stay enabled, so the three handlers are called directly as
  // well.
  cbPriceChange();
  cbTimeChange();
  cbDateChange();
}

// The rows are read whether or not their switch is on, so turning a limit off keeps its rows in
// the result.
TSaleRestrictions TRmkRestrictions::Values() const {
  TSaleRestrictions r;
  r.PriceOn = cbPrice->isChecked();
  r.Prices = GridTextRows(GridPrice);
  r.TimeOn = cbTime->isChecked();
  r.Periods = GridTextRows(GridTime);
  r.DateOn = cbDate->isChecked();
  for (int i = 0; i < lbDates->count(); ++i) r.Dates << lbDates->item(i)->text();
  return r;
}

void TRmkRestrictions::cbPriceChange() {
  EnableAll(cbPrice->isChecked(), {GridPrice, btnCreatePrice, btnDeletePrice});
}

void TRmkRestrictions::cbTimeChange() { EnableAll(cbTime->isChecked(), {GridTime, btnCreateTime, btnDeleteTime}); }

void TRmkRestrictions::cbDateChange() { EnableAll(cbDate->isChecked(), {lbDates, btnCreateDate, btnDeleteDate}); }

void TRmkRestrictions::btnCreatePriceClick() {
  ControlPanelWarning();
  GridAppendRow(GridPrice);
}

void TRmkRestrictions::btnDeletePriceClick() {
  ControlPanelWarning();
  GridDeleteCurrentRow(GridPrice);
}

void TRmkRestrictions::btnCreateTimeClick() {
  ControlPanelWarning();
  GridAppendRow(GridTime);
}

void TRmkRestrictions::btnDeleteTimeClick() {
  ControlPanelWarning();
  GridDeleteCurrentRow(GridTime);
}

void TRmkRestrictions::btnCreateDateClick() {
  // The warning comes before the question, so it is shown even when no date is then added.
  ControlPanelWarning();
  const QDate date = InputDate(QStringLiteral("Введите дату запрета"));
  if (!date.isValid()) return;
  // Day and month are padded to two digits and the year to four: 5 March 2024 becomes
  // "05/03/2024". Values returns these texts unchanged, so they must keep the form of the dates
  // SetValues receives.
  lbDates->addItem(QString::asprintf("%.2d/%.2d/%.4d", date.day(), date.month(), date.year()));
}

void TRmkRestrictions::btnDeleteDateClick() {
  ControlPanelWarning();
  const int row = lbDates->currentRow();
  // The row is tested first because currentItem() is null when there is no current row. A list can
  // also have a current item that is not selected, and that one must not be deleted.
  if (row < 0 || !lbDates->currentItem()->isSelected()) {
    ShowMsg(QStringLiteral("Не выбрана дата!"));
    return;
  }
  // takeItem only detaches the item from the list, so it has to be deleted here.
  delete lbDates->takeItem(row);
}
