#include "reports/forms/page_1c.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/containers.h"
#include "services/main_layout.h"

TPage1C::TPage1C(TPageContext& context)
    : TMainPage(context, QStringLiteral("tp1C")),
      ExchangeGoods(std::make_unique<TNamedStringList>(QStringList{"id", "goods_id", "group_id", "name"})) {
  auto* root = new QVBoxLayout(this);
  auto* docs = new QGroupBox(this);
  docs->setObjectName(QStringLiteral("gbImportDoc"));
  auto* dl = new QGridLayout(docs);
  auto radio = [docs](const char* name, const QString& text) {
    auto* r = new QRadioButton(text, docs);
    r->setObjectName(QString::fromLatin1(name));
    return r;
  };
  rbAllDoc = radio("rbAllDoc", QStringLiteral("Добавлять все документы из файла"));
  rbChangeDoc = radio("rbChangeDoc", QStringLiteral("Изменять существующие  документы"));
  rbDontChangeDoc = radio("rbDontChangeDoc", QStringLiteral("Не изменять существующие документы"));
  rbAllDocErase = radio("rbAllDocErase",
                        QStringLiteral("Добавлять все документы из файла предварительно удалив все существующие с"));
  DateEdit9 = new QDateEdit(docs);
  DateEdit9->setObjectName(QStringLiteral("DateEdit9"));
  DateEdit10 = new QDateEdit(docs);
  DateEdit10->setObjectName(QStringLiteral("DateEdit10"));
  for (QDateEdit* d : {DateEdit9, DateEdit10}) {
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
  }
  dl->addWidget(rbAllDoc, 0, 0, 1, 4);
  dl->addWidget(rbChangeDoc, 1, 0, 1, 4);
  dl->addWidget(rbDontChangeDoc, 2, 0, 1, 4);
  dl->addWidget(rbAllDocErase, 3, 0);
  dl->addWidget(DateEdit9, 3, 1);
  dl->addWidget(new QLabel(QStringLiteral("по"), docs), 3, 2);
  dl->addWidget(DateEdit10, 3, 3);
  root->addWidget(docs);

  auto* goods = new QWidget(this);
  auto* gl = new QGridLayout(goods);
  static const std::pair<const char*, const char*> switches[] = {
      {"cbSeekBarCode", "Искать по штрихкоду"},
      {"cbSeekCode", "Искать по коду"},
      {"cbSeekName", "Искать по наименованию"},
      {"cbChangeBarcode", "Изменять штрихкод"},
      {"cbChangeCode", "Изменять код"},
      {"cbChangeName", "Изменять наименование"},
      {"cbChangePrice", "Изменять цену"},
      {"cbChangeVid", "Изменять вид алкогольной продукции"},
      {"cbChangeProizv", "Изменять производителя"},
      {"cbChangeParent", "Изменять группу"},
      {"cbChangeVolume", "Изменять объем"},
  };
  for (int i = 0; i < int(std::size(switches)); ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(switches[i].second), goods);
    c->setObjectName(QString::fromLatin1(switches[i].first));
    // The search switches in the first column, the change switches in two more.
    if (i < 3)
      gl->addWidget(c, i, 0);
    else
      gl->addWidget(c, (i - 3) % 4, 1 + (i - 3) / 4);
    ImportSwitches << c;
  }
  root->addWidget(goods);
  root->addStretch(1);
  connect(rbAllDocErase, &QRadioButton::toggled, this, &TPage1C::rbAllDocEraseChange);
  rbAllDocEraseChange();
}

TPage1C::~TPage1C() = default;

void TPage1C::SetImportDocMode(int mode) {
  const QList<QRadioButton*> buttons = {rbAllDoc, rbChangeDoc, rbDontChangeDoc, rbAllDocErase};
  if (mode >= 0 && mode < buttons.size()) {
    buttons[mode]->setChecked(true);
  } else {
    // Radio buttons of one group keep one checked; to clear them all the
    // group lets go for a moment.
    for (QRadioButton* b : buttons) b->setAutoExclusive(false);
    for (QRadioButton* b : buttons) b->setChecked(false);
    for (QRadioButton* b : buttons) b->setAutoExclusive(true);
  }
  rbAllDocEraseChange();
}

void TPage1C::rbAllDocEraseChange() {
  DateEdit9->setEnabled(rbAllDocErase->isChecked());
  DateEdit10->setEnabled(rbAllDocErase->isChecked());
}

// --- the pages' part of the stored layout ---

void TPage1C::LoadLayout() {
  SetImportDocMode(StoredImportDocMode());
  const QList<bool> on = StoredImportGoodsSwitches();
  for (int i = 0; i < ImportSwitches.size() && i < on.size(); ++i) ImportSwitches[i]->setChecked(on[i]);
}
