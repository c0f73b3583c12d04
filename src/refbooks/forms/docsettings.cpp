#include "refbooks/forms/docsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/datamodule.h"

TFormDocSettings::TFormDocSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormDocSettings"));
  setWindowTitle(QStringLiteral("Настройки заполнения документа"));
  auto* l = new QVBoxLayout(this);
  const char* captions[] = {"Все товары", "Алкоголь", "Пиво", "Не алкоголь",
                            "Заполнять товарами с нулевыми остатками"};
  for (int i = 0; i < 5; ++i) {
    cbFlag[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
    cbFlag[i]->setObjectName(QStringLiteral("cbFlag%1").arg(i + 1));
    l->addWidget(cbFlag[i]);
  }
  auto* f = new QFormLayout();
  edVid = new QLineEdit(this);
  edVid->setObjectName(QStringLiteral("edVid"));
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  cbGroup = new QComboBox(this);
  cbGroup->setObjectName(QStringLiteral("cbGroup"));
  f->addRow(QStringLiteral("Код вида"), edVid);
  f->addRow(QStringLiteral("Часть наименования"), edName);
  f->addRow(QStringLiteral("Группа"), cbGroup);
  l->addLayout(f);
  rgAmount = new QGroupBox(QStringLiteral("Колонки Количество"), this);
  rgAmount->setObjectName(QStringLiteral("rgAmount"));
  auto* rl = new QVBoxLayout(rgAmount);
  const char* items[] = {"Фактическое количество равно учетному", "Фактическое количество равно 0",
                         "Не заполнять учетное количество"};
  for (int i = 0; i < 3; ++i) {
    rbAmount[i] = new QRadioButton(QString::fromUtf8(items[i]), rgAmount);
    rbAmount[i]->setObjectName(QStringLiteral("rbAmount%1").arg(i));
    rl->addWidget(rbAmount[i]);
  }
  l->addWidget(rgAmount);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(box);
}

void TFormDocSettings::SetUp(const QString& docId, bool correction, const TDocSettings& s) {
  docId_ = docId;
  for (int i = 0; i < 4; ++i) cbFlag[i]->setChecked(s.Flags[i]);
  cbFlag[4]->setChecked(!s.Flags[4]);
  edVid->setText(s.Vid);
  edName->setText(s.Name);
  cbGroup->clear();
  cbGroup->addItem(QStringLiteral("Все группы"), 0);
  TQueryPtr q = dm->OpenSQL("SELECT id, name FROM goods_group ORDER BY name");
  for (q->First(); !q->Eof(); q->Next()) cbGroup->addItem(q->Field(1).AsString(), q->Field(0).AsInteger());
  cbGroup->setCurrentIndex(std::max(0, cbGroup->findData(s.GroupId)));
  rbAmount[std::clamp(s.AmountVar, 0, 2)]->setChecked(true);
  // The quantity columns matter for corrections of rests only.
  rgAmount->setVisible(correction);
}

TDocSettings TFormDocSettings::Settings() const {
  TDocSettings s;
  for (int i = 0; i < 4; ++i) s.Flags[i] = cbFlag[i]->isChecked();
  s.Flags[4] = !cbFlag[4]->isChecked();
  s.Vid = edVid->text();
  s.Name = edName->text();
  s.GroupId = cbGroup->currentData().toInt();
  for (int i = 0; i < 3; ++i)
    if (rbAmount[i]->isChecked()) s.AmountVar = i;
  return s;
}
