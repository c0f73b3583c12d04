// The start-up's window part: the mode choice, the main window and the
// message loop.
#include "shell/forms/startup.h"

#include <QApplication>
#include <QTableWidget>
#include <algorithm>
#include <memory>

#include "cashdesk/forms/rmk.h"
#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/forms/docedit.h"
#include "reports/forms/mark_reports_panel.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "decl/forms/main_decl.h"
#include "utm/utm_int.h"
#include "egais/page/egais_tabs.h"
#include "egais/views/rests_view.h"
#include "egais/hall/forms/acs_egais.h"
#include "egais/hall/forms/awr_egais.h"
#include "egais/hall/forms/awr_v3.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/cheques/forms/egais_slip.h"
#include "services/forms/edit_grid.h"
#include "services/forms/named_printer.h"
#include "services/slip_paint.h"
#include "platform/driver_plugins.h"
#include "services/show_messages.h"
#include "egais/page/forms/main_egais.h"
#include "egais/marks/forms/markslist.h"
#include "egais/hall/forms/peresort_egais.h"
#include "egais/views/forms/rests_base.h"
#include "egais/waybills/forms/ttn_return_egais.h"
#include "egais/waybills/forms/utm_transportinfo.h"
#include "egais/views/forms/utm_reghistory.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_restshop.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "egais/page/egais_tabs.h"
#include "egais/views/rests_view.h"
#include "egais/hall/forms/acs_egais.h"
#include "egais/hall/forms/awr_egais.h"
#include "egais/hall/forms/awr_v3.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/cheques/forms/egais_slip.h"
#include "egais/page/forms/main_egais.h"
#include "egais/marks/forms/markslist.h"
#include "egais/hall/forms/peresort_egais.h"
#include "egais/views/forms/rests_base.h"
#include "egais/waybills/forms/ttn_return_egais.h"
#include "egais/waybills/forms/utm_transportinfo.h"
#include "egais/views/forms/utm_reghistory.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_restshop.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "fiscal/forms/fr_common_half.h"
#include "fiscal/fr_int.h"
#include "fiscal/forms/atol_half.h"
#include "fiscal/forms/atol_settings.h"
#include "fiscal/forms/shtrih_half.h"
#include "fiscal/forms/shtrih_settings.h"
#include "fiscal/forms/viki_half.h"
#include "fiscal/forms/viki_settings.h"
#include "refbooks/forms/main_refbooks.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/postavchoice.h"
#include "reports/forms/main_reports.h"
#include "refbooks/forms/merge.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/forms/search.h"
#include "refbooks/orgs.h"
#include "refbooks/search.h"
#include "services/forms/input_value.h"
#include "services/program_run.h"
#include "shell/forms/main.h"
#include "egais/views/forms/utm_rest.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/mode_choice.h"
#include "shell/forms/sqlcon.h"
#include "shell/forms/ttn_import.h"
#include "shell/import_rests.h"
#include "shell/startup.h"
#include "services/update.h"
#include "services/users.h"

void RegisterMainPages() {
  RegisterRefbookPages();
  RegisterDeclPages();
  RegisterReportPages();
  RegisterEgaisPages();
}

namespace {
// The transport client of the EGAIS page that opens a document form.
TUTM* PageUtm(QWidget* parent) {
  auto* page = qobject_cast<TPageEgais*>(parent);
  return page ? &page->Utm() : nullptr;
}

// A new correction of rests built from EGAIS rests replies in the editor.
void OpenRestsCorrection(const TOrg& org, const QString& podrId, TNode* reg1, TNode* reg2) {
  TFormDocEdit* editor = FormDocEdit();
  editor->DocId.clear();
  editor->Org = org;
  if (!podrId.isEmpty()) editor->PodrId = podrId;
  editor->Tip = DocCorrection;
  editor->RestsNode1 = reg1;
  editor->RestsNode2 = reg2;
  ExecDialog(*editor);
}
}  // namespace

void InstallFormHooks() {
  TQtUserInterface::ValueDialog = AskValueQt;
  InstallSearchDialogs();
  InstallMergeHooks();
  TPageDocs::SearchDocs = [](TListQuery& journal) { (void)SearchDocs(journal); };
  TSettingsForm::ImportTTN = ImportWayBillFolder;
  TUTM::PrintSlip = PrintEgaisSlip;
  SetPrinterByNameHook(OpenNamedPrinter);
  TFormChequeEgais::ChooseGoods = [](const QString& barcode, const QString& org, const QString& podr, TGoods& goods) {
    goods = TGoods();
    return ChooseGoodsEx(goods, barcode, true, org, podr);
  };
  // The settings window is an administrator's; the console asks again, as
  // typed SQL can change anything in the database.
  TSettingsForm::OpenSqlConsole = [](QWidget*) {
    if (HasRight(RightAdmin)) ExecDialog(*FormSQLCon());
  };
  InstallEgaisPageWindows();
  // The rests views show or pick a batch's marks in the marks list.
  TFormRestsBase::ShowMarksList = [](const QString& key, const QStringList& marks, bool choose, QString& chosen) {
    TMarksList list;
    TMyStringList items;
    for (const QString& m : marks) items.Add(m);
    list.AddMarks(key, items);
    QString picked;
    const bool ok = ShowMarksList(nullptr, list, key, choose ? TFormMarksList::modeChoose : TFormMarksList::modeSearch,
                                  &picked);
    if (!choose) return ok;
    chosen = picked;
    return ok && !picked.isEmpty();
  };
  TFormOrgInfo::ChoosePostav = [](TKontr& chosen) {
    TFormPostavChoice choice;
    choice.Kontr = TKontr();
    if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return false;
    chosen = choice.Kontr;
    return true;
  };
  ShowRestsDocument = [](const TOrg& org, TNode* reg1, TNode* reg2) { OpenRestsCorrection(org, QString(), reg1, reg2); };
  TFormRest::OpenCorrection = OpenRestsCorrection;
  SetFRDeviceHalfMaker(kShtrihFrName, [](QWidget* parent) { return new TShtrihDeviceHalf(parent); });
  SetFRDialog(kShtrihFrName, ShowShtrihSettings);
  // The workplace settings' ATOL tab shows the state and clock itself.
  SetFRDeviceHalfMaker(kAtolFrName, [](QWidget* parent) {
    auto* half = new TAtolDeviceHalf(parent);
    half->SetOwnState(false);
    return half;
  });
  SetFRDialog(kAtolFrName, ShowAtolSettings);
  SetFRDeviceHalfMaker(kVikiFrName, [](QWidget* parent) { return new TVikiDeviceHalf(parent); });
  SetFRDialog(kVikiFrName, ShowVikiSettings);
  TFRCommonHalf::ChooseOrg = [](QWidget* parent, TOrg& org) {
    TFormOrgChoice choice(parent);
    choice.SelectedOrgId = org.ID;
    if (ExecDialog(choice) != QDialog::Accepted || choice.SelectedOrgId.isEmpty()) return false;
    dm->GetOrg(choice.SelectedOrgId, org);
    return true;
  };
}

namespace {

// The register-1 rests view as a chooser in a pick mode; after OK the rows
// of its pick grid, cells in its column order.
TUtmGridRows PickFromReg1Rests(TUTM* utm, TNode& rests, int mode) {
  TFormRestsInfo* view = FormRestsInfo();
  view->Rests = &rests;
  view->Mode = mode;
  view->Utm = utm;
  TUtmGridRows picked;
  if (ExecDialog(*view) != QDialog::Accepted) return picked;
  QTableWidget* g = view->PodborGrid;
  for (int r = 0; r < g->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < TFormRestsInfo::pcCount; ++c) cells << view->Cell(g, r, c);
    picked.append(cells);
  }
  return picked;
}

}  // namespace

void InstallEgaisPageWindows() {
  TEgaisPageWindows& w = TPageEgais::Windows();
  w.SearchTtn = SearchUtmTtn;
  w.SearchTts = SearchUtmTts;
  w.SearchMu = SearchUtmMu;
  w.MarkReports = [](QWidget* parent, TEgaisPageModel& page) -> QWidget* { return new TPanelMUPrint(parent, page); };
  w.SearchCheque = SearchUtmCheque;
  w.EditDocument = [](QWidget*, const TEgaisDocEditRequest& r) {
    TFormDocEdit* editor = FormDocEdit();
    editor->DocId = r.DocId;
    editor->Tip = r.Tip;
    if (r.Org) editor->Org = *r.Org;
    editor->PodrId = r.PodrId;
    editor->TtnId = r.TtnId;
    editor->ChargeOnActId = r.ChargeOnActId;
    editor->ShopWriteOffActId = r.ShopWriteOffActId;
    editor->WriteOffActId = r.WriteOffActId;
    editor->AutoConfirm = r.Batch;
    editor->SoldGoods = r.SoldGoods;
    editor->SaleDate = r.SaleDate;
    // The editor keeps the id of what it saved; a run closed without a save
    // of a new document leaves it empty.
    return ExecDialog(*editor) == QDialog::Accepted || !r.DocId.isEmpty() ? editor->DocId : QString();
  };
  w.AskTtnQuery = [](QWidget*, QString& regNumber) { return std::max(AskTTNQuery(regNumber), 0); };
  // The return waybill edits its transport block in the transport card.
  ReturnWayBillWindows().EditTransport = [](TNode& transport, QString& company) {
    if (!ShowTransportInfo(nullptr, &transport, true)) return false;
    company = transport.GetValue(QStringLiteral("TRAN_COMPANY"));
    return true;
  };
  w.RepealWaybill = [](TUTM& utm, const QString& ttnId, const QString& num) {
    return utm.SendRequestRepealWB(ttnId, num);
  };
  w.ChargeOn = [](QWidget* parent, const QString& id) {
    TFormACS_egais* f = FormACS_egais();
    f->Id = id;
    f->Utm = PageUtm(parent);
    TEgaisFormResult result;
    result.Ok = ExecDialog(*f) == QDialog::Accepted;
    result.Id = f->Id;
    result.SendNow = result.Ok && f->SendOnClose;
    return result;
  };
  w.WriteOff = [](QWidget* parent, const QString& id, bool copy) {
    TFormAWR_egais* f = FormAWR_egais();
    f->Id = id;
    f->AsCopy = copy;
    f->Utm = PageUtm(parent);
    TEgaisFormResult result;
    result.Ok = ExecDialog(*f) == QDialog::Accepted;
    result.Id = f->Id;
    result.SendNow = result.Ok && f->SendOnClose;
    return result;
  };
  w.Regrading = [](QWidget* parent, const QString& id, TNode* rests) {
    TFormPeresort_egais* f = FormPeresort_egais();
    f->Id = id;
    f->Reg2Reply = rests;
    f->Utm = PageUtm(parent);
    TEgaisFormResult result;
    result.Ok = ExecDialog(*f) == QDialog::Accepted;
    result.Id = f->Id;
    return result;
  };
  // The trading-hall forms pick from the register-2 rests view.
  TTtsWindows& tts = TtsWindows();
  tts.PickReg2Rests = [](TUTM* utm, TNode& rests, int mode, TTtsRows& picked) {
    TFormRestShop* view = FormRestShop();
    view->Rests = &rests;
    view->Mode = mode;
    view->Utm = utm;
    if (ExecDialog(*view) != QDialog::Accepted) return false;
    picked.clear();
    QTableWidget* g = view->PodborGrid;
    for (int r = 0; r < g->rowCount(); ++r) {
      const auto cell = [&](int c) { return view->Cell(g, r, c); };
      picked.append({QString(), cell(TFormRestShop::pcName), cell(TFormRestShop::pcKind),
                     cell(TFormRestShop::pcVolume), cell(TFormRestShop::pcQuantity), QString(),
                     cell(TFormRestShop::pcAlccode)});
      if (mode == 3) picked.last() << cell(TFormRestShop::pcMark) << cell(TFormRestShop::pcPrice);
    }
    return !picked.isEmpty();
  };
  // A transfer to the hall takes lots without marks by quantity.
  tts.PickReg1Rests = [](TUTM* utm, TNode& rests, TTtsRows& picked) {
    picked.clear();
    for (const QStringList& p : PickFromReg1Rests(utm, rests, 2))
      picked.append({QString(), p[TFormRestsInfo::pcName], p[TFormRestsInfo::pcKind], p[TFormRestsInfo::pcVolume],
                     p[TFormRestsInfo::pcQuantity], p[TFormRestsInfo::pcF2], p[TFormRestsInfo::pcAlccode]});
    return !picked.isEmpty();
  };
  // The write-off reads the pick rows as they stand.
  AwrV3Windows().PickReg1Rests = [](TUTM* utm, TNode& rests, int mode, TUtmGridRows& picked) {
    picked = PickFromReg1Rests(utm, rests, mode);
    return !picked.isEmpty();
  };
  tts.PickReg2Product = [](TUTM* utm, TNode& rests, QString& name, QString& alccode) {
    TFormRestShop* view = FormRestShop();
    view->Rests = &rests;
    view->Mode = 2;
    view->Utm = utm;
    const int row = ExecDialog(*view) == QDialog::Accepted ? view->GoodsGrid->currentRow() : -1;
    if (row < 0) return false;
    name = view->Cell(view->GoodsGrid, row, r2Name);
    alccode = view->Cell(view->GoodsGrid, row, r2Alccode);
    return true;
  };
  w.ReturnWaybill = [](QWidget* parent, const QString& baseTtnId) {
    return OpenReturnWayBill(parent, PageUtm(parent), QString(), baseTtnId);
  };
  w.EditReturnWaybill = [](QWidget* parent, const QString& id) {
    return OpenReturnWayBill(parent, PageUtm(parent), id, QString());
  };
  w.SendStoredWayBill = [](TUTM& utm, const QString& ttnId) { return utm.SendStoredWayBill(ttnId); };
  w.SendConfirmTicket = [](TUTM& utm, const QString& ttnId, bool accept) { return utm.SendConfirmTicket(ttnId, accept); };
  w.SendConfirmRepealWB = [](TUTM& utm, const QString& ttnId, bool agree) {
    return utm.SendConfirmRepealWB(ttnId, agree);
  };
}

namespace {

// The start-up up to the end of the message loop; exceptions reach RunProgram.
int Start(const QStringList& args, std::unique_ptr<Tdm>& module, std::unique_ptr<QWidget>& mainWindow) {
  InstallModelHooks();
  InstallFormHooks();
  // Every window is kept within the screen, frame included.
  InstallScreenFit();
  // Every grid's cell editor ends its edits through one guard.
  InstallCellEditGuard();
  RegisterMainPages();
  // The makers' drivers before any register is made; what did not load is
  // said at the end of the start.
  const QStringList driverLines = LoadDriverPlugins(DriverPluginFolder());

  // 2. One copy per program folder; a guard that cannot be taken refuses
  // the start as well, since two copies would share one database.
  QString lockError;
  switch (TakeInstanceLock(lockError)) {
    case TInstanceGuard::Taken:
      break;
    case TInstanceGuard::AlreadyRunning:
      ShowMsg(QStringLiteral("Программа уже запущена!"));
      return 0;
    case TInstanceGuard::Failed:
      ShowErrorMsg(QStringLiteral("Не удалось проверить, не запущена ли уже программа: ") + lockError +
                   QStringLiteral(". Работа программы будет прекращена!"));
      return 0;
  }

  // 3. The database module comes first.
  if (!CreateDataModule(module)) return 0;

  // 4.
  TProgramRun::InitStartup();

  // 5. The very first launch asks for the working mode and starts again.
  if (TProgramRun::NeedModeChoice()) {
    {
      TFormModeChoice choice;
      choice.show();
      QObject::connect(&choice, &TFormModeChoice::Closed, qApp, &QCoreApplication::quit);
      QApplication::exec();
    }
    // This run ends either way; the new start is the restart's own business.
    if (!TProgramRun::NeedModeChoice()) (void)TProgramRun::RestartProgram(5);
    return 0;
  }

  // 6. The main window.
  if (TProgramRun::IsModeRmk())
    mainWindow = std::make_unique<TFormRMK>();
  else {
    auto* form = new TMainForm();
    MainForm = form;
    mainWindow.reset(form);
  }

  // 8. The first start after an update says so; any other start after the
  // first launch asks the vendor service for a newer build.
  if (!args.isEmpty() && args.first() == QLatin1String("update"))
    ShowMsg(QStringLiteral("Обновление успешно установлено!"));
  else if (!TProgramRun::IsFirstLaunch() && !OfferUpdate())
    return 0;

  // 9. An older database is brought to the current schema.
  if (!UpgradeDatabase()) {
    ShowMsg(QStringLiteral("Не удалось обновить базу данных. Работа программы будет прекращена!"));
    return 0;
  }
  // Mark ids made by older versions are recomputed once per database.
  RehashMarkIdsOnce();
  // A row written by another tool would stop the main window at its key.
  (void)GiveOrgsMissingKeys();

  // Login step
  if (!Login()) return 0;

  // The vendor's wish list of product names; it never stops the start.
  try { SendRequestedBarcodeNames(); } catch (...) {}

  // 12. The message loop; the program ends when the main window closes.
  mainWindow->show();
  if (!driverLines.isEmpty()) {
    for (const QString& line : driverLines) AddMessage(line);
    (void)ShowMessages(QString());
  }
  return QApplication::exec();
}

}  // namespace

int RunProgram(const QStringList& args) {
  SetProgramArguments(args);
  std::unique_ptr<Tdm> module;
  struct ResetDm {
    ~ResetDm() { dm = nullptr; }
  } resetDm;
  // The windows go before the database module.
  std::unique_ptr<QWidget> mainWindow;
  // No failure of the start-up ends the process unexplained: whatever is
  // thrown before or after the message loop is shown and the program ends.
  QString text;
  try {
    return Start(args, module, mainWindow);
  } catch (const Exception& e) {
    text = e.Message();
    QString translated;
    if (TranslateSQLiteError(e.Message(), translated)) text = translated + QStringLiteral("\n") + text;
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("неизвестная ошибка");
  }
  ShowErrorMsg(QStringLiteral("Ошибка при запуске программы:\n") + text);
  return 1;
}
