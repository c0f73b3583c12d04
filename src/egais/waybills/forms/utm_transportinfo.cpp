/*
 * Shows or edits the transport block of a waybill directly on the caller's node. ShowTransportInfo
 * sets the node and the mode, FormShow copies the node's values into the inputs, and Save writes
 * them back. Leaving the dialog goes through done, where FormCloseQuery saves after OK or asks
 * when there are unsaved edits. The node's class decides between the format 4 fields and the older
 * car field, and filling_ keeps the loading of values from counting as an edit.
 */
#include "egais/waybills/forms/utm_transportinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"

TFormTransportInfo::TFormTransportInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTransportInfo"));
  setWindowTitle(QStringLiteral("Информация о транспортировке"));
  auto* root = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  // textChanged also fires when FormShow sets a text, so the handler checks filling_; without that
  // a card just opened would count as edited and ask about saving when closed.
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    connect(e, &QLineEdit::textChanged, this, [this] { if (!filling_) Modified = true; });
    return e;
  };
  auto memo = [this](const char* name) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(name));
    m->setFixedHeight(m->fontMetrics().height() * 3 + 12);
    connect(m, &QPlainTextEdit::textChanged, this, [this] { if (!filling_) Modified = true; });
    return m;
  };
  Edit0 = edit("Edit0");
  Edit1 = edit("Edit1");
  Edit2 = edit("Edit2");
  Edit3 = edit("Edit3");
  Edit4 = edit("Edit4");
  Edit5 = edit("Edit5");
  Edit6 = edit("Edit6");
  Memo1 = memo("Memo1");
  Memo2 = memo("Memo2");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("car"), QStringLiteral("ship"), QStringLiteral("railway"),
                       QStringLiteral("aircraft"), QStringLiteral("other")});
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) Modified = true; });
  CheckBox1 = new QCheckBox(QStringLiteral("Изменение права собственности"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { if (!filling_) Modified = true; });
  CarLabel = new QLabel(QStringLiteral("Автомобиль"), this);
  auto* car = new QHBoxLayout;
  car->addWidget(ComboBox1);
  car->addWidget(Edit2, 1);
  f->addRow(QStringLiteral("Тип перевозки"), Edit0);
  f->addRow(QStringLiteral("Транспортная компания"), Edit1);
  f->addRow(CarLabel, car);
  f->addRow(QStringLiteral("Регистрационный номер транспортного средства"), Edit6);
  f->addRow(QString(), CheckBox1);
  f->addRow(QStringLiteral("Заказчик"), Edit3);
  f->addRow(QStringLiteral("Водитель"), Edit4);
  f->addRow(QStringLiteral("Место погрузки"), Memo1);
  f->addRow(QStringLiteral("Место разгрузки"), Memo2);
  f->addRow(QStringLiteral("Экспедитор"), Edit5);
  root->addLayout(f);
  auto* bottom = MakeOkCancelRow(this, ButtonOk, ButtonClose);
  ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  ButtonOk->setText(QStringLiteral("ОК"));
  ButtonClose->setText(QStringLiteral("Закрыть"));
  root->addLayout(bottom);
  resize(640, 0);
}

// Node and EditMode must be set before this call, since both the values and the read-only states
// come from them. Without a node the inputs are just cleared.
void TFormTransportInfo::FormShow() {
  filling_ = true;
  Version4 = Node && Node->ClassName() == QLatin1String("TN_TRANSPORT_V4");
  ClearInputs(this);
  CheckBox1->setChecked(false);
  if (Node) {
    auto v = [this](const char* name) { return Node->GetValue(QString::fromLatin1(name)); };
    CheckBox1->setEnabled(Version4);
    Edit6->setEnabled(Version4);
    ComboBox1->setVisible(Version4);
    // Edit2 and ComboBox1 share one row of the form: format 4 picks a transport type from the
    // list, the older formats have the car as free text.
    Edit2->setVisible(!Version4);
    if (Version4) {
      CheckBox1->setChecked(v("wb:ChangeOwnership") == QLatin1String("IsChange"));
      Edit6->setText(v("wb:TRANSPORT_REGNUMBER"));
      CarLabel->setText(QStringLiteral("Транспортное средство"));
      // A type missing from the list gives index -1, which leaves the box with no selection.
      ComboBox1->setCurrentIndex(ComboBox1->findText(v("wb:TRANSPORT_TYPE")));
    } else {
      CarLabel->setText(QStringLiteral("Автомобиль"));
      Edit2->setText(v("TRAN_CAR"));
    }
    Edit0->setText(v("wb:TRAN_TYPE"));
    Edit1->setText(v("wb:TRAN_COMPANY"));
    Edit3->setText(v("wb:TRAN_CUSTOMER"));
    Edit4->setText(v("wb:TRAN_DRIVER"));
    Memo1->setPlainText(v("wb:TRAN_LOADPOINT"));
    Memo2->setPlainText(v("wb:TRAN_UNLOADPOINT"));
    Edit5->setText(v("wb:TRAN_FORWARDER"));
  }
  for (QLineEdit* e : {Edit0, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->setReadOnly(!EditMode);
  for (QPlainTextEdit* m : {Memo1, Memo2}) m->setReadOnly(!EditMode);
  // This must follow the loop above, which in edit mode would open the registration number for the
  // older formats too, and Save writes it for format 4 alone.
  Edit6->setReadOnly(!EditMode || !Version4);
  ComboBox1->setEnabled(EditMode);
  CheckBox1->setEnabled(EditMode && Version4);
  ButtonOk->setVisible(EditMode);
  // Modified is cleared after the last input is filled and before filling_ drops, so from here on
  // it reflects the user's changes.
  Modified = false;
  filling_ = false;
}

bool TFormTransportInfo::Save() {
  if (!Node) return true;
  if (Version4)
    Node->SetValue(QStringLiteral("wb:ChangeOwnership"),
                   CheckBox1->isChecked() ? QStringLiteral("IsChange") : QStringLiteral("NotChange"));
  Node->SetValue(QStringLiteral("wb:TRAN_TYPE"), Edit0->text());
  Node->SetValue(QStringLiteral("wb:TRAN_COMPANY"), Edit1->text());
  if (Version4) {
    Node->SetValue(QStringLiteral("wb:TRANSPORT_TYPE"), ComboBox1->currentText());
    // An empty number is not written, so the node keeps what it had.
    if (!Edit6->text().isEmpty()) Node->SetValue(QStringLiteral("wb:TRANSPORT_REGNUMBER"), Edit6->text());
  } else {
    Node->SetValue(QStringLiteral("wb:TRAN_CAR"), Edit2->text());
  }
  Node->SetValue(QStringLiteral("wb:TRAN_CUSTOMER"), Edit3->text());
  Node->SetValue(QStringLiteral("wb:TRAN_DRIVER"), Edit4->text());
  Node->SetValue(QStringLiteral("wb:TRAN_LOADPOINT"), Memo1->toPlainText());
  Node->SetValue(QStringLiteral("wb:TRAN_UNLOADPOINT"), Memo2->toPlainText());
  Node->SetValue(QStringLiteral("wb:TRAN_FORWARDER"), Edit5->text());
  return true;
}

// Tells done whether the dialog may close. OK saves without a question, even with nothing changed;
// any other way out asks if something was edited.
bool TFormTransportInfo::FormCloseQuery() {
  if (result() == Accepted) return Save();
  if (Modified) return ConfirmSaveChanges([this] { return Save(); }, QStringLiteral("Сохранить изменения?"));
  return true;
}

void TFormTransportInfo::done(int r) {
  // FormCloseQuery reads result(), so the result is set before the question. When it returns false
  // the base done is not called and the dialog stays open.
  setResult(r);
  if (!FormCloseQuery()) return;
  QDialog::done(r);
}

void TFormTransportInfo::keyPressEvent(QKeyEvent* event) {
  // In edit mode Escape must not drop the edits unasked.
  if (EditMode && event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

bool ShowTransportInfo(QWidget* parent, TNode* transport, bool edit) {
  // The dialog belongs to the parent of the first call and is destroyed with it; QPointer then
  // turns null and the next call makes a new one.
  static QPointer<TFormTransportInfo> form;
  if (!form) form = new TFormTransportInfo(parent);
  form->Node = transport;
  form->EditMode = edit;
  form->FormShow();
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  // The form outlives the call but the node belongs to the caller, so the pointer is dropped to
  // keep it from dangling.
  form->Node = nullptr;
  form->EditMode = false;
  return ok;
}
