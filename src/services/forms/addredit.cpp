/*
 * Edits an address as separate parts in a dialog. Showing it parses AddressText into the fields;
 * accepting, or agreeing to save on the way out, builds AddressText from them again. Modified
 * records edits between the two and decides whether closing asks. One window is kept and reused,
 * so AddressText must be set before each showing.
 */
#include "services/forms/addredit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/address.h"
#include "core/misc.h"
#include "core/ref_codes.h"
#include "services/addredit.h"

namespace {

// The classifier lists of districts, towns, settlements and streets are not
// there yet: opening them only says so.
class TClassifierCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // The base popup is not called, so the list stays closed while typing into the field still
  // works.
  void showPopup() override {
    ShowMsg(QStringLiteral("Выбор из классификатора будет реализован в следующей версии программы"));
  }
};

QComboBox* EditableCombo(QComboBox* combo, const char* name) {
  combo->setObjectName(name);
  combo->setEditable(true);
  // Typed text stays out of the drop-down list, which for the region holds just the table's names.
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

TFormAddrEdit::TFormAddrEdit(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAddrEdit");
  setWindowTitle(QStringLiteral("Редактирование адреса"));
  cbRegion = EditableCombo(new QComboBox(this), "cbRegion");
  cbRaion = EditableCombo(new TClassifierCombo(this), "cbRaion");
  cbTown = EditableCombo(new TClassifierCombo(this), "cbTown");
  cbNP = EditableCombo(new TClassifierCombo(this), "cbNP");
  cbStreet = EditableCombo(new TClassifierCombo(this), "cbStreet");
  edDom = Edit(this, "edDom");
  edCorpus = Edit(this, "edCorpus");
  edKvart = Edit(this, "edKvart");
  edLiter = Edit(this, "edLiter");
  edIndex = Edit(this, "edIndex");

  auto* form = new QFormLayout;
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
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));

  // FormCreate: the region names, in table order.
  for (const TRegion& region : Regions) cbRegion->addItem(region.name);

  for (QWidget* input : Inputs()) {
    input->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(input)) {
      connect(combo, &QComboBox::editTextChanged, this, [this] { Modified = true; });
      // The inner line edit is filtered as well as its combo, so Enter is caught whichever of the
      // two gets the key.
      combo->lineEdit()->installEventFilter(this);
    } else {
      connect(static_cast<QLineEdit*>(input), &QLineEdit::textChanged, this, [this] { Modified = true; });
    }
  }
  // Comes when the focus leaves the field, so also after Enter, which the filter turns into a
  // focus move.
  connect(cbRegion->lineEdit(), &QLineEdit::editingFinished, this, &TFormAddrEdit::cbRegionEditingDone);
}

// The constructor attaches the filter and the change signals through this list, so a new field
// must be added here. Whatever is not a combo is cast to QLineEdit unchecked.
QList<QWidget*> TFormAddrEdit::Inputs() const {
  return {cbRegion, cbRaion, cbTown, cbNP, cbStreet, edDom, edCorpus, edKvart, edLiter, edIndex};
}

void TFormAddrEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormAddrEdit::FormShow() {
  TAddress address(AddressText);
  cbRegion->setEditText(address.GetPart("КодРегион"));
  cbRaion->setEditText(address.GetPart("Район"));
  cbTown->setEditText(address.GetPart("Город"));
  cbNP->setEditText(address.GetPart("НаселПункт"));
  cbStreet->setEditText(address.GetPart("Улица"));
  edDom->setText(address.GetPart("Дом"));
  edCorpus->setText(address.GetPart("Корпус"));
  edLiter->setText(address.GetPart("Литера"));
  edKvart->setText(address.GetPart("Кварт"));
  edIndex->setText(address.GetPart("Индекс"));
  cbRegion->setFocus();
  // Cleared last, because filling the fields above fires the change signals that set it.
  Modified = false;
}

void TFormAddrEdit::cbRegionEditingDone() {
  QString text = cbRegion->currentText();
  if (!RegionNameToCode(text)) {
    // An unknown name stays in the field and does not block saving; SaveAddressParts warns about
    // it.
    ShowMsg(QStringLiteral("Не найден код региона!"));
    return;
  }
  if (text != cbRegion->currentText()) cbRegion->setEditText(text);
}

void TFormAddrEdit::SaveAddressParts() {
  // The part keys must match those FormShow reads, or a part would come back empty at the next
  // showing.
  TAddress address;
  address.SetPart("КодРегион", cbRegion->currentText());
  address.SetPart("Район", cbRaion->currentText());
  address.SetPart("Город", cbTown->currentText());
  address.SetPart("НаселПункт", cbNP->currentText());
  address.SetPart("Улица", cbStreet->currentText());
  address.SetPart("Дом", edDom->text());
  address.SetPart("Корпус", edCorpus->text());
  address.SetPart("Литера", edLiter->text());
  address.SetPart("Кварт", edKvart->text());
  address.SetPart("Индекс", edIndex->text());
  AddressText = address.GetText();
  Modified = false;
  // Comes after AddressText is stored: the warning informs and does not undo the save.
  if (const QString warning = RegionCodeWarning(cbRegion->currentText()); !warning.isEmpty()) ShowMsg(warning);
}

// Esc and the window's close button get here through reject(), so unsaved changes are asked about
// there too.
void TFormAddrEdit::done(int result) {
  if (result == QDialog::Accepted) {
    SaveAddressParts();
  } else if (Modified) {
    bool close = ConfirmSaveChanges(
        [this] {
          SaveAddressParts();
          return true;
        },
        QStringLiteral("Сохранить изменения?"));
    // Leaving before the base call keeps the window open with the fields as typed.
    if (!close) return;
  }
  // The result passes on unchanged, so AddressText may be new even when the dialog reports a
  // rejection.
  QDialog::done(result);
}

bool TFormAddrEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter walks through the fields instead of closing the window.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormAddrEdit* FormAddrEdit() {
  // The window has no parent to delete it; should it be deleted elsewhere, QPointer turns null and
  // the next call makes another.
  static QPointer<TFormAddrEdit> form;
  if (!form) {
    form = new TFormAddrEdit();
    // Centred just when made; later calls leave the window's position alone.
    if (QScreen* screen = form->screen())
      form->move(screen->availableGeometry().center() - form->rect().center());
  }
  return form;
}
