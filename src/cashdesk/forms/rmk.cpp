#include "cashdesk/forms/rmk.h"

#include "core/misc.h"
#include "core/settings.h"

TFormRMK::TFormRMK(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormRMK"));
  setWindowTitle(ProductCaption);
  resize(1024, 700);
}

void TFormRMK::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (TSettings::IsFirstLaunch()) TSettings::SetFirstLaunch(false);
}
