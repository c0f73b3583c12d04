/*
 * Edits the stored layout of import files: a delimiter and the column numbers. Each time the
 * dialog is opened, the stored values are loaded into the inputs. OK gathers them into one record,
 * has it checked and stores it only when there is no refusal; closing in another way stores
 * nothing.
 */
#include "refbooks/forms/docimpsettings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "services/forms/ui_utils.h"

TFormDocImpSettings::TFormDocImpSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDocImpSettings"));
  setWindowTitle(QStringLiteral("Настройки импорта"));
  auto* l = new QVBoxLayout(this);
  auto* f = new QFormLayout();
  edDiv = new QLineEdit(this);
  edDiv->setObjectName(QStringLiteral("edDiv"));
  f->addRow(QStringLiteral("Разделитель"), edDiv);
  // Takes the member pointer by reference, so one call both creates the counter, assigns it to its
  // field and adds its captioned row.
  auto column = [&](QSpinBox*& box, const char* name, const QString& caption) {
    box = MakeColumnCounter(this, name);
    f->addRow(caption, box);
  };
  column(udKol, "udKol", QStringLiteral("Колонка количества"));
  column(udAlc, "udAlc", QStringLiteral("Колонка алкокода"));
  column(udBar, "udBar", QStringLiteral("Колонка штрихкода"));
  column(udKod, "udKod", QStringLiteral("Колонка кода"));
  column(udSum, "udSum", QStringLiteral("Колонка суммы"));
  column(udPrice, "udPrice", QStringLiteral("Колонка цены"));
  l->addLayout(f);
  l->addWidget(new QLabel(QStringLiteral("Колонки нумеруются с 1; 0 - колонки нет"), this));
  QPushButton *ok, *cancel;
  l->addLayout(MakeOkCancelRow(this, ok, cancel));
  cancel->setText(QStringLiteral("Закрыть"));
}

void TFormDocImpSettings::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Loading on those would overwrite what the user has typed.
  if (!e->spontaneous()) FormShow();
}

void TFormDocImpSettings::FormShow() {
  const TDocImportSettings s = LoadDocImportSettings();
  edDiv->setText(s.delimiter);
  udKol->setValue(s.kol);
  udAlc->setValue(s.alc);
  udBar->setValue(s.bar);
  udKod->setValue(s.kod);
  udPrice->setValue(s.price);
  udSum->setValue(s.sum);
}

TDocImportSettings TFormDocImpSettings::Settings() const {
  TDocImportSettings s;
  s.delimiter = edDiv->text();
  s.kol = udKol->value();
  s.alc = udAlc->value();
  s.bar = udBar->value();
  s.kod = udKod->value();
  s.price = udPrice->value();
  s.sum = udSum->value();
  return s;
}

// A refusal returns before QDialog::accept, so the dialog stays open with its inputs intact. The
// delimiter is tested first: if it is empty and the quantity column is 0 as well, the delimiter
// gets the focus. Any other refusal leaves the focus where it is.
void TFormDocImpSettings::accept() {
  const TDocImportSettings s = Settings();
  const QString refusal = DocImpSettingsRefusal(s);
  if (!refusal.isEmpty()) {
    ShowMsg(refusal);
    // The field the refusal names takes the focus.
    if (s.delimiter.isEmpty())
      edDiv->setFocus();
    else if (s.kol <= 0)
      udKol->setFocus();
    return;
  }
  SaveDocImportSettings(s);
  QDialog::accept();
}
