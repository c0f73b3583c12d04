/*
 * Lets the user choose which documents a journal lists and keeps that choice between runs. The
 * constructor builds the controls and restores the stored state; each showing then fits the rows
 * to JournalKind, loads the departments of FilterOrg when needed and selects the remembered
 * entries. The check boxes drive UpdateControls, the choosers fill the id fields, and
 * btnFilterClick validates everything before it turns FilterOn on. SetOrg has to come before a
 * showing, as the departments are loaded there, and Filter() packs the result. The destructor
 * stores the choices of a dialog that was shown.
 */
#include "refbooks/forms/filterparams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/postavchoice.h"
#include "services/forms/date_edit.h"

namespace {

const QString kSection = QStringLiteral("FormFilterParams");

}  // namespace

// Positions in this list are the indexes of cbTip, while FilterTip holds the code itself: index 1
// stands for code 3. The initial FilterTip of 0 is not in the list, so indexOf gives -1 and no
// kind is selected.
const QList<int>& TFormFilterParams::TipKinds() {
  static const QList<int> kinds = {1, 3, 4, 5, 6, 7};
  return kinds;
}

TFormFilterParams::TFormFilterParams(QWidget* parent) : QDialog(parent) {
  setObjectName(kSection);
  setWindowTitle(QStringLiteral("Отбор списка документов"));
  auto* root = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Toggling a box runs UpdateControls, which touches all the controls, so no box may change state
  // before the last control has been created.
  auto check = [this](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::toggled, this, &TFormFilterParams::UpdateControls);
    return c;
  };
  // The edit is read-only because its text is just the caption of a chosen record; the id is kept
  // in a field of the form.
  auto choiceEdit = [this](const char* name, void (TFormFilterParams::*chooser)()) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->installEventFilter(this);
    QAction* a = e->addAction(QIcon(), QLineEdit::TrailingPosition);
    a->setText(QStringLiteral("..."));
    a->setToolTip(QStringLiteral("Выбрать"));
    connect(a, &QAction::triggered, this, chooser);
    return e;
  };
  auto date = [this](const char* name) {
    auto* d = new TDateEdit(this);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    d->setDate(QDate::currentDate());
    return d;
  };
  cbFilterPeriod = check("cbFilterPeriod", QStringLiteral("Период с"));
  DateEdit1 = date("DateEdit1");
  DateEdit2 = date("DateEdit2");
  auto* period = new QHBoxLayout;
  period->addWidget(DateEdit1);
  period->addWidget(new QLabel(QStringLiteral("по"), this));
  period->addWidget(DateEdit2);
  period->addStretch(1);
  grid->addWidget(cbFilterPeriod, 0, 0);
  grid->addLayout(period, 0, 1);

  cbFilterPodr = check("cbFilterPodr", QStringLiteral("Подразделение"));
  cbPodr = new QComboBox(this);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  grid->addWidget(cbFilterPodr, 1, 0);
  grid->addWidget(cbPodr, 1, 1);

  cbFilterGoods = check("cbFilterGoods", QStringLiteral("Товар"));
  edGoods = choiceEdit("edGoods", &TFormFilterParams::ChooseGoods);
  grid->addWidget(cbFilterGoods, 2, 0);
  grid->addWidget(edGoods, 2, 1);

  cbFilterGroup = check("cbFilterGroup", QStringLiteral("Группа товаров"));
  edGroup = choiceEdit("edGroup", &TFormFilterParams::ChooseGroup);
  grid->addWidget(cbFilterGroup, 3, 0);
  grid->addWidget(edGroup, 3, 1);

  // The supplier and kind rows hide as a whole for some journals.
  rowPostav_ = new QWidget(this);
  auto* pl = new QHBoxLayout(rowPostav_);
  pl->setContentsMargins(0, 0, 0, 0);
  cbFilterPostav = check("cbFilterPostav", QStringLiteral("Поставщик"));
  edPostav = choiceEdit("edPostav", &TFormFilterParams::ChoosePostav);
  // Hiding the row hides only its own children, so the box made with the dialog as parent has to
  // move under the row.
  cbFilterPostav->setParent(rowPostav_);
  edPostav->setParent(rowPostav_);
  pl->addWidget(cbFilterPostav);
  pl->addWidget(edPostav, 1);
  grid->addWidget(rowPostav_, 4, 0, 1, 2);

  rowTip_ = new QWidget(this);
  auto* tl = new QHBoxLayout(rowTip_);
  tl->setContentsMargins(0, 0, 0, 0);
  cbFilterTip = check("cbFilterTip", QStringLiteral("Тип"));
  cbFilterTip->setParent(rowTip_);
  cbTip = new QComboBox(rowTip_);
  cbTip->setObjectName(QStringLiteral("cbTip"));
  tl->addWidget(cbFilterTip);
  tl->addWidget(cbTip, 1);
  grid->addWidget(rowTip_, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // The rows in their own widgets line up with the grid's when every check
  // box is as wide as the widest.
  int checkWidth = 0;
  for (QCheckBox* c : {cbFilterPeriod, cbFilterPodr, cbFilterGoods, cbFilterGroup, cbFilterPostav, cbFilterTip})
    checkWidth = std::max(checkWidth, c->sizeHint().width());
  for (QCheckBox* c : {cbFilterPeriod, cbFilterPodr, cbFilterGoods, cbFilterGroup, cbFilterPostav, cbFilterTip})
    c->setMinimumWidth(checkWidth);
  root->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  btnFilter = new QPushButton(QStringLiteral("Применить"), this);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnFilter->setDefault(true);
  btnFilter1 = new QPushButton(QStringLiteral("Отключить"), this);
  btnFilter1->setObjectName(QStringLiteral("btnFilter1"));
  btnFilter1->setAutoDefault(false);
  connect(btnFilter, &QPushButton::clicked, this, &TFormFilterParams::btnFilterClick);
  connect(btnFilter1, &QPushButton::clicked, this, &TFormFilterParams::btnFilter1Click);
  buttons->addStretch(1);
  buttons->addWidget(btnFilter);
  buttons->addWidget(btnFilter1);
  root->addLayout(buttons);
  resize(520, sizeHint().height());

  // Creation: kinds, stored control states, stored choices.
  for (int kind : TipKinds()) cbTip->addItem(GetDocTipName(kind));
  cbTip->setCurrentIndex(-1);
  // Runs once the controls exist and cbTip has its items. The ids below are read separately, as
  // the captions in the edits cannot identify a record.
  TSettingsForms::LoadControls(this);
  FilterPodrId = TSettings::GetValue(kSection, QString(), QStringLiteral("podr_id"), QString());
  // Only the ID of the organisation is restored: it lets SetOrg see whether the remembered
  // department still belongs to the same organisation.
  FilterOrg.ID = TSettings::GetValue(kSection, QString(), QStringLiteral("org_id"), QString());
  FilterGoodsId = TSettings::GetValue(kSection, QString(), QStringLiteral("goods_id"), QString());
  FilterGroupId = TSettings::GetValue(kSection, QString(), QStringLiteral("group_id"), QString());
  FilterPostavId = TSettings::GetValue(kSection, QString(), QStringLiteral("postav_id"), QString());
  FilterOn = TSettings::GetBool(kSection, QString(), QStringLiteral("filter"), false);
  FilterTip = TSettings::GetInt(kSection, QString(), QStringLiteral("tip"), 0);
  UpdateControls();
}

// An instance never shown writes nothing, and neither does one that outlives dm.
TFormFilterParams::~TFormFilterParams() {
  if (WasShown && dm) SaveChoices();
}

void TFormFilterParams::SaveChoices() {
  TSettingsForms::SaveControls(this);
  TSettings::SetValue(kSection, QString(), QStringLiteral("podr_id"), FilterPodrId);
  TSettings::SetValue(kSection, QString(), QStringLiteral("org_id"), FilterOrg.ID);
  TSettings::SetValue(kSection, QString(), QStringLiteral("goods_id"), FilterGoodsId);
  TSettings::SetValue(kSection, QString(), QStringLiteral("group_id"), FilterGroupId);
  TSettings::SetValue(kSection, QString(), QStringLiteral("postav_id"), FilterPostavId);
  TSettings::SetBool(kSection, QString(), QStringLiteral("filter"), FilterOn);
  TSettings::SetInt(kSection, QString(), QStringLiteral("tip"), FilterTip);
}

// A department belongs to one organisation, so a new ID drops the box, the list and the department
// id; the emptied list makes FormShow load the new one. With the same ID they stay, and only the
// organisation record is replaced.
void TFormFilterParams::SetOrg(const TOrg& org) {
  if (org.ID != FilterOrg.ID) {
    cbFilterPodr->setChecked(false);
    cbPodr->clear();
    FilterPodrList.Clear();
    FilterPodrId.clear();
  }
  FilterOrg = org;
}

// Boxes and dates are read from the controls as they stand. FilterPodrId and FilterTip follow
// their combo boxes only after btnFilterClick has passed, whereas the goods, group and supplier
// ids change as soon as a chooser is accepted.
TDocJournalFilter TFormFilterParams::Filter() const {
  TDocJournalFilter f;
  f.FilterOn = FilterOn;
  f.FilterOrg = FilterOrg.ID;
  f.cbFilterPeriod = cbFilterPeriod->isChecked();
  f.DateEdit1 = DateEdit1->date();
  f.DateEdit2 = DateEdit2->date();
  f.cbFilterPodr = cbFilterPodr->isChecked();
  f.FilterPodrId = FilterPodrId;
  f.cbFilterGoods = cbFilterGoods->isChecked();
  f.FilterGoodsId = FilterGoodsId;
  f.cbFilterGroup = cbFilterGroup->isChecked();
  f.FilterGroupId = FilterGroupId;
  f.cbFilterPostav = cbFilterPostav->isChecked();
  f.FilterPostavId = FilterPostavId;
  f.cbFilterTip = cbFilterTip->isChecked();
  f.FilterTip = FilterTip;
  return f;
}

void TFormFilterParams::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window, and must not reset the selections.
  if (!event->spontaneous()) FormShow();
}

void TFormFilterParams::FormShow() {
  WasShown = true;
  // Kind 0 shows both optional rows, 1 just the supplier, 2 neither and 3 just the document kind.
  rowPostav_->setVisible(JournalKind == 0 || JournalKind == 1);
  rowTip_->setVisible(JournalKind != 1 && JournalKind != 2);
  // A filled list is kept, with the selection in cbPodr, until SetOrg clears it. A remembered id
  // that is not in the list leaves index -1, which btnFilterClick refuses while the box is
  // checked.
  if (FilterPodrList.Count() == 0 && !FilterOrg.ID.isEmpty()) {
    FilterPodrList.Load(FilterOrg.ID);
    QStringList items;
    FilterPodrList.FillItems(items, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
    cbPodr->clear();
    cbPodr->addItems(items);
    cbPodr->setCurrentIndex(-1);
    for (int i = 0; i < FilterPodrList.Count(); ++i)
      if (FilterPodrList.GetId(i) == FilterPodrId) cbPodr->setCurrentIndex(i);
  }
  cbTip->setCurrentIndex(TipKinds().indexOf(FilterTip));
  UpdateControls();
}

// On the direct calls from the constructor and FormShow the sender is not one of these boxes, so
// only a toggled box triggers the exclusion.
void TFormFilterParams::UpdateControls() {
  // Goods and group exclude each other.
  QObject* from = sender();
  // Checking the group while goods is checked unchecks goods, which re-enters this method with
  // goods as sender; as goods is now unchecked, that call only sets the enabling and the recursion
  // ends.
  if (from == cbFilterGroup && cbFilterGroup->isChecked()) cbFilterGoods->setChecked(false);
  if (from == cbFilterGoods && cbFilterGoods->isChecked()) cbFilterGroup->setChecked(false);
  DateEdit1->setEnabled(cbFilterPeriod->isChecked());
  DateEdit2->setEnabled(cbFilterPeriod->isChecked());
  cbPodr->setEnabled(cbFilterPodr->isChecked());
  edGoods->setEnabled(cbFilterGoods->isChecked());
  edGroup->setEnabled(cbFilterGroup->isChecked());
  edPostav->setEnabled(cbFilterPostav->isChecked());
  cbTip->setEnabled(cbFilterTip->isChecked());
}

// Refusals leave the dialog open with FilterOn as it was; the checks run from top to bottom and
// the first failure wins. With no box checked there is nothing to filter by, so the dialog is
// accepted with the filter off.
void TFormFilterParams::btnFilterClick() {
  const QList<QCheckBox*> boxes = {cbFilterPeriod, cbFilterPodr, cbFilterGoods,
                                   cbFilterGroup, cbFilterPostav, cbFilterTip};
  if (std::none_of(boxes.begin(), boxes.end(), [](QCheckBox* b) { return b->isChecked(); })) {
    FilterOn = false;
    accept();
    return;
  }
  auto fail = [](const QString& message, QWidget* focus) {
    ShowMsg(message);
    focus->setFocus();
  };
  // A date edit always holds a date, but an invalid one counts as empty.
  if (cbFilterPeriod->isChecked() && (!DateEdit1->date().isValid() || !DateEdit2->date().isValid()))
    return fail(QStringLiteral("Не указаны даты!"), DateEdit1);
  const int podr = cbPodr->currentIndex();
  if (cbFilterPodr->isChecked() && (podr < 0 || podr >= FilterPodrList.Count()))
    return fail(QStringLiteral("Не выбрано подразделение!"), cbPodr);
  if (cbFilterGoods->isChecked() && FilterGoodsId.isEmpty()) return fail(QStringLiteral("Не выбран товар!"), edGoods);
  if (cbFilterGroup->isChecked() && FilterGroupId.isEmpty())
    return fail(QStringLiteral("Не выбрана группа!"), edGroup);
  if (cbFilterPostav->isChecked() && FilterPostavId.isEmpty())
    return fail(QStringLiteral("Не выбран поставщик!"), edPostav);
  if (cbFilterTip->isChecked() && cbTip->currentIndex() < 0) return fail(QStringLiteral("Не выбран тип!"), cbTip);
  FilterOn = true;
  // The kind and the department are remembered even with their boxes unchecked, so checking a box
  // later brings the earlier selection back. Index 2 of cbTip, for instance, stores kind 4.
  if (cbTip->currentIndex() >= 0) FilterTip = TipKinds().value(cbTip->currentIndex());
  if (podr >= 0 && podr < FilterPodrList.Count()) FilterPodrId = FilterPodrList.GetId(podr);
  accept();
}

// Rejected is also what Esc gives; FilterOn is what tells that the filter was switched off.
void TFormFilterParams::btnFilter1Click() {
  FilterOn = false;
  reject();
}

void TFormFilterParams::ChooseGoods() {
  TGoods goods;
  if (!ChooseGoodsEx(goods, QString(), false, QString(), QString())) return;
  FilterGoodsId = goods.ID;
  edGoods->setText(goods.NAME);
}

void TFormFilterParams::ChooseGroup() {
  TFormGroupChoice choice(this);
  choice.GroupId = FilterGroupId;
  if (ExecDialog(choice) != QDialog::Accepted) return;
  FilterGroupId = choice.GroupId;
  edGroup->setText(choice.GroupName);
}

void TFormFilterParams::ChoosePostav() {
  TFormPostavChoice choice(this);
  choice.Kontr.ID = FilterPostavId;
  if (ExecDialog(choice) != QDialog::Accepted) return;
  FilterPostavId = choice.Kontr.ID;
  // One arg() call with three strings fills the places in a single pass, so a percent sign in the
  // name cannot be taken for a place.
  edPostav->setText(QStringLiteral("%1 ИНН %2 КПП %3").arg(choice.Kontr.NAME, choice.Kontr.INN, choice.Kontr.KPP));
}

bool TFormFilterParams::eventFilter(QObject* watched, QEvent* event) {
  // Typing into a choice edit opens its chooser instead.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab, Enter and Backspace carry control characters or no text and pass through, so keyboard
    // navigation keeps working.
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (typed) {
      if (watched == edGoods) ChooseGoods();
      else if (watched == edGroup) ChooseGroup();
      else if (watched == edPostav) ChoosePostav();
      else return QDialog::eventFilter(watched, event);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
