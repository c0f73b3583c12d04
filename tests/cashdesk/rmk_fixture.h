#pragma once
// The cash workplace in tests: a program folder with one organisation, a
// scanner already set up, the big message window recorded instead of shown,
// and the window opened from the accounting side on a recording register.
#include <QDialog>
#include <QMessageBox>

#include "cashdesk/forms/bigmessage.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "fiscal/fr_int.h"
#include "refbooks/forms/tipchoice.h"
#include "services/program_run.h"
#include "services/users.h"
#include "support/fake_fr.h"
#include "support/test_env.h"

namespace {

// A program folder with one organisation, a scanner already set up, and the
// big message window recorded instead of shown.
struct Launch {
  QString program;
  QStringList args;
};

struct Workplace {
  TTestProgram p;
  QStringList bigTexts;
  bool chooserAsked = false;
  int chooserCount = 0;  // how often the chooser was shown
  int chooserAnswer = -1;
  std::function<int(QDialog&)> previousExec = DialogExec;
  QList<int> bigAnswers;
  QList<Launch> launches;

  explicit Workplace(const QString& inn = "7701000001") {
    p.db->ExecSQLFmt("INSERT INTO org (id, name, inn, kpp, uuid) "
                     "VALUES (1, \"ООО \"\"Ромашка\"\"\", \"%s\", \"770101001\", randomblob(16))",
                     {inn}, true);
    TSettings::SetValue("SYSTEM", "", "BARCODE_INTERVAL", "50");
    // The big message window is recorded; the register-type chooser is
    // answered by chooserAnswer (-1 cancels).
    DialogExec = [this](QDialog& d) {
      if (auto* big = qobject_cast<TFormBigMessage*>(&d)) {
        bigTexts << (big->Question ? "?" : "") + big->Text;
        return bigAnswers.isEmpty() ? int(QMessageBox::No) : bigAnswers.takeFirst();
      }
      if (auto* chooser = qobject_cast<TFormTipChoice*>(&d)) {
        chooserAsked = true;
        ++chooserCount;
        if (chooserAnswer < 0) return int(QDialog::Rejected);
        chooser->ChosenValue = chooserAnswer;
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
    SetRestartLauncher([this](const QString& prog, const QStringList& args) {
      launches.append({prog, args});
      return true;
    });
    CurrentUser.Reset();
  }
  ~Workplace() {
    ClearFRList();
    DialogExec = previousExec;
    SetRestartLauncher(nullptr);
    CurrentUser.Reset();
  }
};

TOrg FirstOrg() {
  TOrg org;
  TQueryPtr q = dm->OpenSQL("SELECT * FROM org");
  dm->ReadOrg(*q, org);
  return org;
}

// A workplace opened from the accounting window on a recording register.
struct OpenedForm {
  TFormRMK form;
  TFakeFR* fr;
  explicit OpenedForm(int type = frDemo) {
    fr = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>()));
    form.OpenedFromMain = true;
    form.Org = FirstOrg();
    form.FrType = type;
    form.show();
  }
};

}  // namespace
