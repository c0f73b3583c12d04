// The register tabs of the workplace settings window: the register type, the
// device tabs, the printer tab and the register list.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "egais/cheques/forms/egais_slip.h"
#include "fiscal/forms/atol_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "fiscal/fr_int.h"
#include "fiscal/wp.h"
#include "platform/driver_plugins.h"
#include "services/input_value.h"

namespace {

// The kind of each single-register type; empty for the others.
QString TypeKind(int type) {
  switch (type) {
    case frShtrih: return kShtrihFrName;
    case frViki: return kVikiFrName;
    case frAtol: return kAtolFrName;
    // An empty kind makes cbFRTypeChange skip the driver check, so the types not named above can
    // be chosen with no driver present.
    default: return QString();
  }
}

// Where a maker's driver goes on this system (Shtrih-M's and ATOL's; Viki
// Print's is built in): no installer registers it, the library is put there.
QString DriverFolderText(const QString& kind) {
  if (kind != kShtrihFrName && kind != kAtolFrName) return QString();
  return QStringLiteral("\r\nДрайвер производителя кассы — это библиотека в папке drivers рядом с программой: ") +
         QDir::toNativeSeparators(DriverPluginFolder());
}

// For Shtrih-M and ATOL the text goes on with the folder the library belongs in; for any other
// kind it ends after the first sentence.
QString NotInstalledText(const QString& kind) {
  return QStringLiteral("В системе не установлен драйвер %1!").arg(FRKindCaption(kind)) + DriverFolderText(kind);
}

}  // namespace

QWidget* TFormRMK_settings::BuildPrinterPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsWP"));
  auto* root = new QVBoxLayout(page);
  auto* text = new QLabel(
      QStringLiteral("Если вы не обязаны использовать онлайн-кассу, вы можете печатать чеки на чековом пинтере. "
                     "Принтер должен быть установлен как обычный Windows принтер. \n"
                     "В таком случае нельзя оформлять продажи в ЕГАИС, печатать Z-отчеты, отправлять чеки на почту "
                     "и т.д.\nЧеки должны подписываться продавцом."),
      page);
  text->setObjectName(QStringLiteral("lbWP"));
  text->setWordWrap(true);
  root->addWidget(text);
  auto* printer = new QHBoxLayout;
  cbPrinter = new QComboBox(page);
  cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
  // The list is empty until tsWPShow fills it, so a minimum width is reserved here.
  cbPrinter->setMinimumContentsLength(30);
  printer->addWidget(new QLabel(QStringLiteral("Принтер"), page));
  printer->addWidget(cbPrinter);
  printer->addStretch(1);
  root->addLayout(printer);
  cbA4 = new QCheckBox(QStringLiteral("Принтер формата A4"), page);
  cbA4->setObjectName(QStringLiteral("cbA4"));
  root->addWidget(cbA4);
  root->addStretch(1);
  return page;
}

QWidget* TFormRMK_settings::BuildFRPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsFR"));
  auto* root = new QHBoxLayout(page);
  GridFR = new QTableWidget(0, 3, page);
  GridFR->setObjectName(QStringLiteral("GridFR"));
  GridFR->setHorizontalHeaderLabels({"Номер", "Тип", "Организация"});
  GridFR->verticalHeader()->hide();
  // Whole rows are selected, one at a time, because a row stands for a register: row i is
  // RegisterList()[i]. Sorting the grid would break that link for the buttons.
  GridFR->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridFR->setSelectionMode(QAbstractItemView::SingleSelection);
  GridFR->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridFR->horizontalHeader()->setStretchLastSection(true);
  GridFR->setColumnWidth(0, 70);
  GridFR->setColumnWidth(1, 120);
  root->addWidget(GridFR, 1);
  auto* buttons = new QVBoxLayout;
  btnCreateFR = MakeNamedButton(page, "btnCreateFR", QStringLiteral("Добавить"));
  btnSetFR = MakeNamedButton(page, "btnSetFR", QStringLiteral("Настройки"));
  btnDeleteFR = MakeNamedButton(page, "btnDeleteFR", QStringLiteral("Удалить"));
  for (QPushButton* b : {btnCreateFR, btnSetFR, btnDeleteFR}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  root->addLayout(buttons);
  connect(btnCreateFR, &QPushButton::clicked, this, &TFormRMK_settings::btnCreateFRClick);
  connect(btnSetFR, &QPushButton::clicked, this, &TFormRMK_settings::btnSetFRClick);
  // The signal's row and column are dropped; the slot takes the current row, which the double
  // click has just set.
  connect(GridFR, &QTableWidget::cellDoubleClicked, this, &TFormRMK_settings::btnSetFRClick);
  connect(btnDeleteFR, &QPushButton::clicked, this, &TFormRMK_settings::btnDeleteFRClick);
  return page;
}

QWidget* TFormRMK_settings::TypePage(int type) const {
  // The position in this list is the type number, so the order must match the register type
  // constants and the entries of cbFRType. TypePage(1) is tsShtrih, while -1 or 6 gives null.
  const QList<QWidget*> pages{tsDemo, tsShtrih, tsViki, tsAtol, tsWP, tsFR};
  return pages.value(type);
}

// The cast gives null for a page that is not a device tab as well as for no page, so callers need
// a single test.
TFRDeviceTab* TFormRMK_settings::DeviceTab(int type) const { return qobject_cast<TFRDeviceTab*>(TypePage(type)); }

// Returns a reference so that DeviceTabShow can set the flag through it. Whatever is neither
// ShtrihTab nor VikiTab falls to the ATOL flag, null included, so callers must rule out null
// first.
bool& TFormRMK_settings::Prepared(const TFRDeviceTab* tab) {
  return tab == ShtrihTab ? ShtrihPrepared : tab == VikiTab ? VikiPrepared : AtolPrepared;
}

void TFormRMK_settings::cbFRTypeChange() {
  const int type = cbFRType->currentIndex();
  // A kind whose driver is missing cannot be chosen.
  const QString kind = TypeKind(type);
  if (!kind.isEmpty() && !IsFRKindInstalled(kind)) {
    ShowMsg(NotInstalledText(kind));
    cbFRType->setCurrentIndex(frDemo);  // runs this again
    // The nested call has already arranged the pages for frDemo. Going on with the old type would
    // show the page of the kind just refused.
    return;
  }
  if (type < 0) return;
  // Leaves just the page of the chosen type visible. The loop needs the type constants to run
  // without gaps from frDemo to frList.
  for (int t = frDemo; t <= frList; ++t) ShowPage(TypePage(t), t == type);
}

void TFormRMK_settings::DeviceTabShow(TFRDeviceTab* tab) {
  if (!Active) return;
  if (!IsFRKindInstalled(tab->Kind)) {
    ShowMsg(QStringLiteral("Не установлен драйвер %1!").arg(FRKindCaption(tab->Kind)) + DriverFolderText(tab->Kind));
    ShowPage(tab, false);
    return;
  }
  (void)tab->Prepare();
  // SaveRegisters compares this pointer with the tab's register, so the device tab shown last is
  // the one whose values can be saved.
  CurrentFR = tab->Register();
  // From here on the window's checks and SaveRegisters take the tab into account. The flag is set
  // whatever Prepare returned.
  Prepared(tab) = true;
  btnOpenSession->show();
}

void TFormRMK_settings::btnOpenSessionClick() {
  if (CurrentFR) OpenFRShiftAndTell(*CurrentFR);
}

bool TFormRMK_settings::CheckShtrih() {
  if (ShtrihPrepared) {
    TFR* fr = ShtrihTab->Register();
    // Evaluated left to right: no register passes at once, a working connection passes silently,
    // and only a failed Connect brings up the question, whose answer decides.
    return !fr || fr->Connect() ||
           AskYesNo(QStringLiteral("Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?"));
  }
  // The tab was not opened in this show, so there are no new values to try; it is enough that the
  // current register is already configured.
  if (CurrentFR && CurrentFR->IsConfigured()) return true;
  ShowMsg(QStringLiteral("Не установлены параметры кассы Штрих-М!"));
  PageControl->setCurrentWidget(tsShtrih);
  return false;
}

bool TFormRMK_settings::CheckDeviceTab(int type) {
  TFRDeviceTab* tab = DeviceTab(type);
  // A type without a device tab, or a tab that was never prepared, has no input to check and
  // passes.
  if (!tab || !Prepared(tab)) return true;
  // For the other makers the cast gives null and the rate is skipped. ATOL's rate is tested before
  // the general check so that the focus can go straight to its field.
  if (auto* atol = qobject_cast<TAtolDeviceHalf*>(tab->Half); atol && !atol->RateAccepted()) {
    ShowMsg(QStringLiteral("Неверно указана скорость!"));
    PageControl->setCurrentWidget(tab);
    atol->cbAtolRate->setFocus();
    return false;
  }
  // The driver's controls say themselves what is wrong.
  if (tab->CheckInput()) return true;
  PageControl->setCurrentWidget(tab);
  return false;
}

// Each branch writes only if its tab was opened. Before that the controls hold no loaded values,
// cbPrinter for one is still empty, and saving them would overwrite good settings.
void TFormRMK_settings::SaveRegisters(int type) {
  if (TFRDeviceTab* tab = DeviceTab(type)) {
    // A tab whose register another tab replaced since has nothing to give.
    if (Prepared(tab) && CurrentFR && CurrentFR == tab->Register()) tab->Save();
  } else if (type == frWinPrinter && PrinterShown) {
    // The printer register keeps the values it prints with; without one
    // in use they are written directly.
    if (auto* wp = dynamic_cast<TWP*>(CurrentFR)) {
      wp->PrinterName = cbPrinter->currentText();
      wp->A4 = cbA4->isChecked();
      wp->SaveSettings();
    } else {
      TSettings::SetValue(kSettingChequePrinter, TrimSetting(cbPrinter->currentText()));
      TSettings::SetBool(kSettingChequeA4, cbA4->isChecked());
    }
  } else if (type == frList && FRListLoaded) {
    SaveFRList();
    // A removed register's own settings go with it.
    for (const QString& name : removedFR_) {
      // The settings section is keyed by the register's name, so it is deleted only when no
      // register in the list still bears that name.
      bool listed = false;
      for (const TFR* fr : RegisterList()) listed = listed || fr->Name == name;
      if (!listed) TSettings::DeleteSection(kFrSection, name);
    }
  }
}

// ---------------------------------------------------------------------------
// The printer tab

void TFormRMK_settings::tsWPShow() {
  // The tab can be shown repeatedly; without clearing, each show would add the printer names
  // again.
  cbPrinter->clear();
  cbPrinter->addItems(QPrinterInfo::availablePrinterNames());
  // If the stored printer is not among the installed ones, findText gives -1 and no printer is
  // selected.
  cbPrinter->setCurrentIndex(cbPrinter->findText(TSettings::GetValue(kSettingChequePrinter), Qt::MatchExactly));
  cbA4->setChecked(TSettings::GetBool(kSettingChequeA4, false));
  PrinterShown = true;
}

// ---------------------------------------------------------------------------
// The register list

void TFormRMK_settings::tsFRShow() {
  FRListLoaded = true;
  LoadFRList();
  // CurrentFR follows slot 0 and is taken again after each load, addition or removal, so that it
  // does not keep pointing at a register that has left the list.
  CurrentFR = RegisterList().value(0);
  RefreshFRGrid();
}

void TFormRMK_settings::RefreshFRGrid() {
  // Going through zero rows drops the old cells and the selection along with them, so the user
  // picks a row again after a refresh.
  GridFR->setRowCount(0);
  GridFR->setRowCount(RegisterList().Count());
  for (int i = 0; i < RegisterList().Count(); ++i) {
    const TFR* fr = RegisterList()[i];
    const QStringList cells{QString::number(i + 1), FRKindCaption(fr->Kind), fr->Org.NAME};
    for (int c = 0; c < cells.size(); ++c) GridFR->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
}

void TFormRMK_settings::btnCreateFRClick() {
  static const QStringList kinds{kShtrihFrName, kAtolFrName, kVikiFrName};
  QStringList captions;
  for (const QString& kind : kinds) captions << FRKindCaption(kind);
  const QString chosen = ChooseFromArray(captions, QStringLiteral("Выберите тип кассы"), QString());
  // The captions were built in the order of kinds, so one index serves both. An answer that
  // matches no caption gives -1 and ends the method.
  const int index = int(captions.indexOf(chosen));
  if (index < 0) return;
  const QString& kind = kinds[index];
  if (!IsFRKindInstalled(kind) || !HasFRDialog(kind)) {
    ShowMsg(NotInstalledText(kind));
    return;
  }
  // The new register gets a generated unique name, under which its settings are kept apart from
  // those of other registers.
  std::unique_ptr<TFR> made = MakeFR(kind, dm->NewUuidHex());
  if (!made) return;
  // The list takes ownership and made is empty afterwards, so the returned pointer is used from
  // here on. The register joins the list before its dialog opens and is taken out again if the
  // dialog is not confirmed.
  TFR* fr = RegisterList().Add(std::move(made));
  if (ShowFRDialog(kind, this, fr->Name)) {
    // The dialog stored the register's settings; the object takes them up.
    fr->LoadSettings();
  } else {
    RegisterList().Remove(RegisterList().IndexOf(fr));
  }
  CurrentFR = RegisterList().value(0);
  RefreshFRGrid();
}

void TFormRMK_settings::btnSetFRClick() {
  // With no row selected currentRow is -1 and value() gives null, so only the grid is redrawn.
  if (TFR* fr = RegisterList().value(GridFR->currentRow())) {
    if (!IsFRKindInstalled(fr->Kind) || !HasFRDialog(fr->Kind))
      ShowMsg(NotInstalledText(fr->Kind));
    else if (ShowFRDialog(fr->Kind, this, fr->Name))
      fr->LoadSettings();
  }
  RefreshFRGrid();
}

void TFormRMK_settings::btnDeleteFRClick() {
  const int row = GridFR->currentRow();
  if (row < 0 || row >= RegisterList().Count()) return;
  if (!AskYesNo(QStringLiteral("Данные о кассе со всеми настройками будут удалены. Продолжить?"))) return;
  // The name is noted before Remove, after which the register may no longer be used. Its stored
  // settings stay until SaveRegisters deletes them.
  removedFR_ << RegisterList()[row]->Name;
  RegisterList().Remove(row);
  CurrentFR = RegisterList().value(0);
  RefreshFRGrid();
}
