/*
 * The producer card: EditProizvCard puts an id into Kontr, FormShow fills the inputs from it when
 * the window is shown, and SaveProizv gathers them again and hands them to the global function of
 * the same name. Kontr is both request and result, so it has to be set before showing. Modified
 * records edits made by the user and decides whether leaving without OK asks about saving. The
 * date helpers at the top are independent of the card: they keep "no date" as the minimum of a
 * date edit and turn it into a null QDate and back.
 */
#include "refbooks/forms/proizvedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/kontredit_common.h"
#include "refbooks/postavedit.h"
#include "services/forms/date_edit.h"

// Finds the input by its object name, so the names given in the constructor must match the field
// names the save reports. A name without a match leaves the focus where it is.
void FocusNamed(QWidget* form, const QString& name) {
  if (QWidget* w = form->findChild<QWidget*>(name)) w->setFocus();
}

namespace {

// A date edit whose minimum stands for "no date" and shows as blank. A whole
// selection erased is "no date"; the calendar of a blank field opens at
// today's month.
class TOptionalDateEdit : public TDateEdit {
 public:
  explicit TOptionalDateEdit(QWidget* parent) : TDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text when the value equals the minimum. It has to be a space, since an empty
    // text switches the feature off and 01.01.1900 would appear.
    setSpecialValueText(QStringLiteral(" "));
    // Without this filter on the calendar, its Show event would not reach eventFilter below.
    calendarWidget()->installEventFilter(this);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool blank = date() == minimumDate();
    const bool all = !lineEdit()->selectedText().isEmpty() && lineEdit()->selectedText() == lineEdit()->text();
    // On a blank field the key is swallowed too, so the base class never edits the placeholder
    // space.
    if ((e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) && (blank || all)) {
      setDate(minimumDate());
      return;
    }
    TDateEdit::keyPressEvent(e);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == calendarWidget() && e->type() == QEvent::Show && date() == minimumDate()) {
      const QDate today = QDate::currentDate();
      calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return TDateEdit::eventFilter(o, e);
  }
};

}  // namespace

QDateEdit* OptionalDateEdit(QWidget* parent, const char* name) {
  auto* d = new TOptionalDateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  return d;
}

// Compares with the edit's own minimum, so 01.01.1900 picked in an optional edit also reads back
// as a null date.
QDate OptionalDate(const QDateEdit* edit) {
  return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

void SetOptionalDate(QDateEdit* edit, const QDate& date) {
  edit->setDate(date.isValid() ? date : edit->minimumDate());
}

TFormProizvEdit::TFormProizvEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProizvEdit"));
  auto* form = new QFormLayout;
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    // textEdited, like clicked on the check boxes, fires for the user's actions but not for
    // setText or setChecked, so filling the card does not mark it as changed.
    connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    return e;
  };
  edName = edit("edName");
  edFullName = edit("edFullName");
  edINN = edit("edINN");
  edINN->setMaxLength(20);
  edKPP = edit("edKPP");
  edKPP->setMaxLength(9);
  edFSRAR_ID = edit("edFSRAR_ID");
  cbInostr = new QCheckBox(QStringLiteral("Таможенный Союз"), this);
  cbInostr->setObjectName(QStringLiteral("cbInostr"));
  cbImporter = new QCheckBox(QStringLiteral("Импортер"), this);
  cbImporter->setObjectName(QStringLiteral("cbImporter"));
  for (QCheckBox* c : {cbInostr, cbImporter}) {
    c->installEventFilter(this);
    connect(c, &QCheckBox::clicked, this, [this] { Modified = true; });
  }
  connect(edName, &QLineEdit::editingFinished, this, &TFormProizvEdit::edNameExit);
  lbFSRAR_ID = new QLabel(QStringLiteral("FSRAR_ID"), this);
  form->addRow(QStringLiteral("Наименование"), edName);
  form->addRow(QStringLiteral("Официальное наименование"), edFullName);
  form->addRow(QStringLiteral("ИНН"), edINN);
  form->addRow(QStringLiteral("КПП"), edKPP);
  form->addRow(lbFSRAR_ID, edFSRAR_ID);
  form->addRow(cbInostr);
  form->addRow(cbImporter);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setText(QStringLiteral("ОК"));
  resize(520, 260);
}

void TFormProizvEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window. Filling the card again then would throw away what was typed.
  if (!event->spontaneous()) FormShow();
}

void TFormProizvEdit::FormShow() {
  RepairMode = false;
  if (Kontr.ID == u"импорт") {
    setWindowTitle(QStringLiteral("Исправление неверных реквизитов производителя"));
    RepairMode = true;
    edName->setText(Kontr.NAME);
    edFullName->setText(Kontr.FULL_NAME);
    edINN->setText(Kontr.INN);
    edKPP->setText(Kontr.KPP);
    edFSRAR_ID->clear();
    cbInostr->setChecked(false);
    cbImporter->setChecked(false);
    // "импорт" is a marker, not a row id. It is cleared so that the save gets an empty ID, and
    // RepairMode alone then tells this case from a new producer.
    Kontr.ID.clear();
  } else if (!Kontr.ID.isEmpty()) {
    setWindowTitle(QStringLiteral("Редактирование производителя"));
    TKontr k;
    ReadProizv(Kontr.ID, k);
    edName->setText(k.NAME);
    edFullName->setText(k.FULL_NAME);
    edINN->setText(k.INN);
    edKPP->setText(k.KPP);
    edFSRAR_ID->setText(k.FSRAR_ID);
    cbInostr->setChecked(k.INOSTR);
    cbImporter->setChecked(k.IMPORTER);
  } else {
    setWindowTitle(QStringLiteral("Добавление производителя"));
    ClearInputs(this);
  }
  Modified = false;
  edName->setFocus();
}

void TFormProizvEdit::edNameExit() {
  // Only an empty official name is filled, so one already typed or loaded is kept.
  if (edFullName->text().isEmpty()) edFullName->setText(edName->text());
}

bool TFormProizvEdit::SaveProizv() {
  // Works on a copy that carries the ID over; Kontr is replaced only after a successful save, so a
  // refused one leaves it as it was.
  TKontr k = Kontr;
  k.NAME = edName->text();
  k.FULL_NAME = edFullName->text();
  k.INN = edINN->text();
  k.KPP = edKPP->text();
  k.FSRAR_ID = edFSRAR_ID->text();
  k.INOSTR = cbInostr->isChecked();
  k.IMPORTER = cbImporter->isChecked();
  QString field;
  if (!::SaveProizv(k, RepairMode, &field)) {
    FocusNamed(this, field);
    return false;
  }
  Kontr = k;
  Modified = false;
  return true;
}

// OK and Cancel both end here. Returning before QDialog::done keeps the card open, which is how a
// refused save lets the user correct the field that got the focus.
void TFormProizvEdit::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SaveProizv()) return;
  } else if (Modified) {
    if (!ConfirmSaveChanges([this] { return SaveProizv(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  QDialog::done(r);
}

bool TFormProizvEdit::eventFilter(QObject* watched, QEvent* event) {
  // An event taken by MoveFocusOnEnter stops here and does not reach the input it was sent to.
  if (MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

bool EditProizvCard(const QString& id, TKontr& kontr) {
  TFormProizvEdit card;
  // Starts from an empty record with just the id, which FormShow uses to choose between loading
  // and adding. The caller's kontr is untouched unless the card is accepted.
  card.Kontr = TKontr();
  card.Kontr.ID = id;
  if (ExecDialog(card) != QDialog::Accepted) return false;
  kontr = card.Kontr;
  return true;
}
