#include "reports/forms/main_reports.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/containers.h"
#include "shell/forms/ui_utils.h"

TPageReport::TPageReport(TMainForm* main, const QString& name, const QString& warningName)
    : TMainPage(main, name) {
  auto* l = new QVBoxLayout(this);
  Warning = new QLabel(QStringLiteral("Отчет не обновлен. Нажмите Сформировать"), this);
  Warning->setObjectName(warningName);
  Warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  Warning->hide();
  l->addWidget(Warning);
  l->addStretch(1);
}

void TPageReport::Refresh() { Warning->setVisible(!Made); }

void TPageReport::Reset() {
  Made = false;
  for (auto* grid : findChildren<QTableWidget*>()) ResetKGrid(grid);
  Refresh();
}

TPage1C::TPage1C(TMainForm* main)
    : TMainPage(main, QStringLiteral("tp1C")),
      ExchangeGoods(std::make_unique<TNamedStringList>(QStringList{"id", "goods_id", "group_id", "name"})) {}

TPage1C::~TPage1C() = default;
