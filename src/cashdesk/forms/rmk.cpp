#include "cashdesk/forms/rmk.h"

#include "core/misc.h"
#include "core/settings.h"
#include "cashdesk/cpanel.h"
#include "services/forms/update_info.h"
#include "services/program_run.h"
#include "utm/utm_int.h"

TFormRMK::TFormRMK(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormRMK"));
  setWindowTitle(ProductCaption);
  resize(1024, 700);
}

void TFormRMK::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  ShowUpdateNews(this);
  if (TProgramRun::IsFirstLaunch()) TProgramRun::SetFirstLaunch(false);
  if (TCPanel::IsJoined()) {
    // The workplace works with the default transport module.
    TUTM utm;
    utm.LoadSettings(QString());
    SyncControlPanel(utm);
  }
}
