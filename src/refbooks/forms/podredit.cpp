/*
 * Edits one subdivision of an organisation in a modal dialog. The caller sets Org and PodrId;
 * showing the window then loads the card, splits its single address text into parts and clears
 * Modified, which later edits set again. SavePodr joins the parts back into one text and keeps the
 * written id in PodrId. Closing goes through done(), where OK needs a successful save and
 * cancelling with Modified set asks first.
 */
#include "refbooks/forms/podredit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>

#include "core/forms/ui_qt.h"
#include "core/address.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/ref_codes.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/kontredit_common.h"
#include "refbooks/orgs.h"
#include "services/addredit.h"

namespace {

// A box whose drop-down is answered by a handler instead of a list.
class TNoListCombo : public QComboBox {
 public:
  TNoListCombo(QWidget* parent, std::function<void()> onDropDown)
      : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
  // The base version is not called, so no list opens and the typed text stays as it is.
  void showPopup() override { onDropDown_(); }

 private:
  std::function<void()> onDropDown_;
};

}  // namespace

TFormPodrEdit::TFormPodrEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPodrEdit"));
  setWindowTitle(QStringLiteral("Информация о подразделении"));
  // The filter installed here is what brings the key presses of these inputs to eventFilter below.
  auto named = [this](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    w->installEventFilter(this);
  };
  // textEdited reports typing but not setText, so filling the edits in FormShow does not count as
  // a change.
  auto edit = [this, &named](const char* name, bool modifies = true) {
    auto* e = new QLineEdit(this);
    named(e, name);
    if (modifies) connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    return e;
  };
  // Unlike textEdited, editTextChanged also fires for setEditText, so loading a card sets
  // Modified; FormShow has to clear it afterwards.
  auto combo = [this, &named](QComboBox* c, const char* name) {
    c->setEditable(true);
    named(c, name);
    connect(c, &QComboBox::editTextChanged, this, [this] { Modified = true; });
    return c;
  };
  edName = edit("edName");
  edKpp = edit("edKpp");
  edKpp->setMaxLength(9);
  edFSRAR_ID = edit("edFSRAR_ID", false);  // not a change that asks to be saved
  cbRegion = combo(new QComboBox(this), "cbRegion");
  for (const TRegion& r : Regions) cbRegion->addItem(r.name);
  // Without NoInsert, pressing Enter would add the typed text to the list of regions.
  cbRegion->setInsertPolicy(QComboBox::NoInsert);
  // editingFinished comes on Enter or loss of focus, so a half-typed name is not looked up.
  connect(cbRegion->lineEdit(), &QLineEdit::editingFinished, this, &TFormPodrEdit::cbRegionEditingDone);
  auto noList = [this] { return new TNoListCombo(this, [this] { cbRegionDropDown(); }); };
  cbRaion = combo(noList(), "cbRaion");
  cbTown = combo(noList(), "cbTown");
  cbNP = combo(noList(), "cbNP");
  cbStreet = combo(noList(), "cbStreet");
  edDom = edit("edDom");
  edCorpus = edit("edCorpus");
  edKvart = edit("edKvart");
  edLiter = edit("edLiter");
  edIndex = edit("edIndex");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Наименование"), edName);
  form->addRow(QStringLiteral("КПП"), edKpp);
  form->addRow(QStringLiteral("FSRAR_ID"), edFSRAR_ID);
  form->addRow(QStringLiteral("Регион"), cbRegion);
  form->addRow(QStringLiteral("Район"), cbRaion);
  form->addRow(QStringLiteral("Город"), cbTown);
  form->addRow(QStringLiteral("Нас.пункт"), cbNP);
  form->addRow(QStringLiteral("Улица"), cbStreet);
  form->addRow(QStringLiteral("Дом"), edDom);
  form->addRow(QStringLiteral("Корпус"), edCorpus);
  form->addRow(QStringLiteral("Квартира"), edKvart);
  form->addRow(QStringLiteral("Литер"), edLiter);
  form->addRow(QStringLiteral("Индекс"), edIndex);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  // btnOk and btnCancel get their values here, so the caption can be set only after this call.
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setText(QStringLiteral("ОК"));
  resize(520, 420);
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored. Loading again then would throw away what the user has typed.
void TFormPodrEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// An empty PodrId skips the read and leaves the card blank. All inputs are set even then, so
// nothing from an earlier show remains.
void TFormPodrEdit::FormShow() {
  TPodrCard card;
  if (!PodrId.isEmpty() && ReadPodr(PodrId, card)) {
    setWindowTitle(QStringLiteral("Редактирование подразделения"));
  } else {
    setWindowTitle(QStringLiteral("Добавление подразделения"));
  }
  // The part names used below must match those in SavePodr. A part read under one name and written
  // under another would be lost at the next save.
  const TAddress a(card.Address);
  edKpp->setText(card.Kpp);
  edName->setText(card.Name);
  edFSRAR_ID->setText(card.FsrarId);
  // The box receives the region code, not a name from its list, and SavePodr writes the box's text
  // back as the code.
  cbRegion->setEditText(a.GetPart(QStringLiteral("КодРегион")));
  cbRaion->setEditText(a.GetPart(QStringLiteral("Район")));
  cbTown->setEditText(a.GetPart(QStringLiteral("Город")));
  cbNP->setEditText(a.GetPart(QStringLiteral("НаселПункт")));
  cbStreet->setEditText(a.GetPart(QStringLiteral("Улица")));
  edDom->setText(a.GetPart(QStringLiteral("Дом")));
  edCorpus->setText(a.GetPart(QStringLiteral("Корпус")));
  edLiter->setText(a.GetPart(QStringLiteral("Литера")));
  edKvart->setText(a.GetPart(QStringLiteral("Кварт")));
  edIndex->setText(a.GetPart(QStringLiteral("Индекс")));
  // Must stay after the setEditText calls, which have just set the flag.
  Modified = false;
  edName->setFocus();
}

// Replaces a region name with its code. If no code is found, the text stays for the user to
// correct.
void TFormPodrEdit::cbRegionEditingDone() {
  const QString text = cbRegion->currentText();
  // Length alone decides: "77" has 2 characters and is kept, while "Московская область" has 18 and
  // is looked up. Empty text also returns here, without a message.
  if (text.size() <= 5) return;  // a code typed directly
  const QString code = GetRegionCode(text);
  if (code.isEmpty()) {
    ShowMsg(QStringLiteral("Не найден код региона!"));
    return;
  }
  cbRegion->setEditText(code);
}

void TFormPodrEdit::cbRegionDropDown() {
  ShowMsg(QStringLiteral("Выбор из классификатора будет реализован в следующей версии программы"));
}

// Returns false with the dialog still holding the user's input, so the callers in done() can keep
// it open. PodrId and Modified change only after a successful write.
bool TFormPodrEdit::SavePodr() {
  TAddress a;
  a.SetPart(QStringLiteral("КодРегион"), cbRegion->currentText());
  a.SetPart(QStringLiteral("Район"), cbRaion->currentText());
  a.SetPart(QStringLiteral("Город"), cbTown->currentText());
  a.SetPart(QStringLiteral("НаселПункт"), cbNP->currentText());
  a.SetPart(QStringLiteral("Улица"), cbStreet->currentText());
  a.SetPart(QStringLiteral("Дом"), edDom->text());
  a.SetPart(QStringLiteral("Корпус"), edCorpus->text());
  a.SetPart(QStringLiteral("Литера"), edLiter->text());
  a.SetPart(QStringLiteral("Кварт"), edKvart->text());
  a.SetPart(QStringLiteral("Индекс"), edIndex->text());
  // The values go in by position: id, KPP, name, address, FSRAR_ID. Reordering the fields of
  // TPodrCard would put texts in the wrong places without a compile error.
  TPodrCard card{PodrId, edKpp->text(), edName->text(), a.GetText(), edFSRAR_ID->text()};
  QString field;
  // The leading :: is required, because the method of the same name hides the free function.
  if (!::SavePodr(Org, card, &field)) {
    FocusNamed(this, field);
    return false;
  }
  // A new subdivision has its id from here on, so another save from this dialog passes that id
  // instead of an empty one.
  PodrId = card.Id;
  Modified = false;
  // The region warning comes after the write and does not undo it or keep the window open.
  if (const QString warning = RegionCodeWarning(cbRegion->currentText()); !warning.isEmpty()) ShowMsg(warning);
  return true;
}

// accept(), reject(), Escape and the window's close button all end up here. Returning without
// calling the base version keeps the dialog open.
void TFormPodrEdit::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SavePodr()) return;
  } else if (Modified) {
    if (!ConfirmSaveChanges([this] { return SavePodr(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  QDialog::done(r);
}

bool TFormPodrEdit::eventFilter(QObject* watched, QEvent* event) {
  if (MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

// Org and PodrId have to be set before ExecDialog, since showing the window is what loads the
// card.
QString EditPodrCard(const TOrg& org, const QString& id) {
  TFormPodrEdit card;
  card.Org = org;
  card.PodrId = id;
  if (ExecDialog(card) != QDialog::Accepted) return QString();
  return card.PodrId;
}
