/*
 * Builds the dialog for the delimiter and column numbers of the marks file and moves them between
 * its inputs and the stored settings. Showing the dialog loads the settings through FormShow, and
 * accept writes them back before it closes; leaving it by the other button stores nothing.
 */
#include "egais/waybills/forms/ttnimpsettings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "egais/waybills/ttn_marks_file.h"
#include "services/forms/ui_utils.h"

TFormTTNImpSettings::TFormTTNImpSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTTNImpSettings"));
  setWindowTitle(QStringLiteral("Настройки формата файла обмена"));
  auto* l = new QVBoxLayout(this);
  auto* f = new QFormLayout();
  edDiv = new QLineEdit(this);
  edDiv->setObjectName(QStringLiteral("edDiv"));
  f->addRow(QStringLiteral("Разделитель"), edDiv);
  // The box comes in as a reference to the member pointer, so one call both creates the counter
  // and sets the field that FormShow and accept use.
  auto column = [&](QSpinBox*& box, const char* name, const QString& caption) {
    box = MakeColumnCounter(this, name);
    f->addRow(caption, box);
  };
  column(udMarka, "udMarka", QStringLiteral("Колонка марки"));
  column(udName, "udName", QStringLiteral("Колонка наименования"));
  column(udKol, "udKol", QStringLiteral("Колонка количества"));
  column(udAlc, "udAlc", QStringLiteral("Колонка алкокода"));
  column(udPrice, "udPrice", QStringLiteral("Колонка цены"));
  column(udSum, "udSum", QStringLiteral("Колонка суммы"));
  l->addLayout(f);
  l->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnCancel->setText(QStringLiteral("Закрыть"));
}

void TFormTTNImpSettings::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as a restore after minimising;
  // reloading then would overwrite what the user has typed.
  if (!e->spontaneous()) FormShow();
}

void TFormTTNImpSettings::FormShow() {
  const TTtnFileSettings s = LoadTtnFileSettings();
  edDiv->setText(s.delimiter);
  udMarka->setValue(s.marka);
  udName->setValue(s.name);
  udKol->setValue(s.kol);
  udAlc->setValue(s.alc);
  udPrice->setValue(s.price);
  udSum->setValue(s.sum);
}

void TFormTTNImpSettings::accept() {
  // An empty delimiter keeps the dialog open with nothing stored. The column numbers are stored as
  // they stand, 0 included.
  if (edDiv->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указан разделитель полей!"));
    edDiv->setFocus();
    return;
  }
  TTtnFileSettings s;
  s.delimiter = edDiv->text();
  s.marka = udMarka->value();
  s.name = udName->value();
  s.kol = udKol->value();
  s.alc = udAlc->value();
  s.price = udPrice->value();
  s.sum = udSum->value();
  SaveTtnFileSettings(s);
  QDialog::accept();
}
