#include "refbooks/forms/docimpsettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/misc.h"

TFormDocImpSettings::TFormDocImpSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDocImpSettings"));
  setWindowTitle(QStringLiteral("Настройки импорта"));
  auto* l = new QVBoxLayout(this);
  auto* f = new QFormLayout();
  edDelimiter = new QLineEdit(this);
  edDelimiter->setObjectName(QStringLiteral("edDelimiter"));
  edDelimiter->setMaxLength(1);
  f->addRow(QStringLiteral("Разделитель полей"), edDelimiter);
  auto column = [&](QSpinBox*& box, const char* name, const QString& caption) {
    box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 999);
    f->addRow(caption, box);
  };
  column(edKol, "edKol", QStringLiteral("Колонка количества"));
  column(edAlc, "edAlc", QStringLiteral("Колонка алкокода"));
  column(edBar, "edBar", QStringLiteral("Колонка штрихкода"));
  column(edKod, "edKod", QStringLiteral("Колонка кода товара"));
  column(edPrice, "edPrice", QStringLiteral("Колонка цены"));
  column(edSum, "edSum", QStringLiteral("Колонка суммы"));
  l->addLayout(f);
  l->addWidget(new QLabel(QStringLiteral("Колонки нумеруются с 1; 0 - колонки нет"), this));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(box, &QDialogButtonBox::accepted, this, &TFormDocImpSettings::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(box);
}

void TFormDocImpSettings::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TFormDocImpSettings::FormShow() {
  const TDocImportSettings s = LoadDocImportSettings();
  edDelimiter->setText(s.delimiter);
  edKol->setValue(s.kol);
  edAlc->setValue(s.alc);
  edBar->setValue(s.bar);
  edKod->setValue(s.kod);
  edPrice->setValue(s.price);
  edSum->setValue(s.sum);
}

TDocImportSettings TFormDocImpSettings::Settings() const {
  TDocImportSettings s;
  s.delimiter = edDelimiter->text();
  s.kol = edKol->value();
  s.alc = edAlc->value();
  s.bar = edBar->value();
  s.kod = edKod->value();
  s.price = edPrice->value();
  s.sum = edSum->value();
  return s;
}

void TFormDocImpSettings::accept() {
  const TDocImportSettings s = Settings();
  const QString refusal = DocImpSettingsRefusal(s);
  if (!refusal.isEmpty()) {
    ShowMsg(refusal);
    return;
  }
  SaveDocImportSettings(s);
  QDialog::accept();
}
