/*
 * Restores and stores the main window's layout: each existing page loads or saves its own part,
 * and saving adds the menu mode, current organisation, form size and two widget values before one
 * commit at the end.
 */
#include "shell/forms/main_layout.h"

#include <QCheckBox>
#include <QFrame>

#include "core/forms/settings_forms.h"
#include "services/main_layout.h"
#include "services/forms/main_page.h"
#include "shell/forms/main.h"

// The frame's part here; each page stores its own.
void LoadStoredLayout(TMainForm* form) {
  for (const QString& name : TMainForm::PageNames())
    if (TMainPage* page = form->Page(name)) page->LoadLayout();
}

void SaveStoredLayout(TMainForm* form) {
  TSettingsBatch batch;
  // isVisibleTo asks about the column relative to the form, so the answer holds even when the
  // window itself is already hidden.
  TSettings::SetValue(kSettingMainMenu, form->TextPanel->isVisibleTo(form) ? QStringLiteral("VERBOSE")
                                                                           : QStringLiteral("SHORT"));
  // With no organisation chosen, this call leaves the stored one alone.
  if (!form->Org.ID.isEmpty()) TSettings::SetValue(kSettingMainOrg, form->Org.ID);
  TSettingsForms::SaveFormSize(form);
  if (auto* tree = form->findChild<QWidget*>(QStringLiteral("Panel28")))
    TSettings::SetInt(kSettingGroupTreeWidth, tree->width());
  for (const QString& name : TMainForm::PageNames())
    if (TMainPage* page = form->Page(name)) page->SaveLayout();
  if (auto* utmRest = form->findChild<QCheckBox*>(QStringLiteral("cbReportMU_utmrest")))
    TSettings::SetBool(kSettingReportMuUtmRest, utmRest->isChecked());
  batch.Commit();
}
