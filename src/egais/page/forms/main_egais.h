#pragma once
// The main window's EGAIS page.
#include <QDate>
#include <QString>
#include <array>
#include <memory>
#include <functional>

#include "egais/hall/forms/trade_hall_forms.h"  // TEgaisFormResult
#include "egais/page/egais_page.h"
#include "services/forms/main_page.h"

class QComboBox;
class QFrame;
class QLabel;
class QTimer;
class TNamedStringList;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;
class TQueryModel;
class TNode;
struct TEgaisDocRow;

// A primary document asked of the document editor from an EGAIS document.
struct TEgaisDocEditRequest {
  QString DocId;  // a stored document, or empty for a new one
  int Tip = 0;
  QString TtnId, ChargeOnActId, ShopWriteOffActId;
  QString WriteOffActId;  // an accepted marking write-off (utm_mu)
  const TOrg* Org = nullptr;
  QString PodrId;
  bool Batch = false;  // saved without waiting for the user
  // A day's sales or returns: goods/price entries, one per unit (the caller's).
  TNamedStringList* SoldGoods = nullptr;
  QDate SaleDate;
};
// The windows of other subsystems that the page opens; the start-up
// installs them, tests script them. An unset one leaves its button idle.
struct TEgaisPageWindows {
  // The document editor: the document id after the run (empty: none saved).
  std::function<QString(QWidget*, const TEgaisDocEditRequest&)> EditDocument;
  std::function<bool(Tdm::TListQuery&)> SearchTtn, SearchTts, SearchMu;
  // The mark reports' panel of the mark accounting tab (the report grids
  // live a floor above); null leaves "Отчеты" idle.
  std::function<QWidget*(QWidget* parent, TEgaisPageModel& page)> MarkReports;
  // The cheque search over the cheques list: the found cheque's id or empty.
  std::function<QString(Tdm::TListQuery&)> SearchCheque;
  std::function<TEgaisFormResult(QWidget*, const QString& id)> ChargeOn;
  std::function<TEgaisFormResult(QWidget*, const QString& id, bool copy)> WriteOff;
  std::function<TEgaisFormResult(QWidget*, const QString& id, TNode* rests)> Regrading;
  // A new return waybill to the supplier based on an incoming waybill.
  std::function<TEgaisFormResult(QWidget*, const QString& baseTtnId)> ReturnWaybill;
  // The waybill query's variant (0 cancel, 1 by number, 2 unanswered, 3 by rests).
  std::function<int(QWidget*, QString& regNumber)> AskTtnQuery;
  // The repeal request of a received waybill.
  std::function<bool(TUTM&, const QString& ttnId, const QString& num)> RepealWaybill;
  // Our return waybill in its form: a stored one by id, or a new return to
  // a supplier based on nothing (empty id).
  std::function<TEgaisFormResult(QWidget*, const QString& id)> EditReturnWaybill;
  // The transport client's senders of our waybill and of our answers to
  // the buyer's discrepancy act (accept) or repeal request (agree).
  std::function<bool(TUTM&, const QString& ttnId)> SendStoredWayBill;
  std::function<bool(TUTM&, const QString& ttnId, bool accept)> SendConfirmTicket;
  std::function<bool(TUTM&, const QString& ttnId, bool agree)> SendConfirmRepealWB;
};
class TFormTTS_egais;

// tpEgais: the transport module's documents of the current organisation on
// seven tabs. Each document tab has its list, its subdivision box, its
// exchange panel and, but for the cheques, the EGAIS documents of the
// current row below the list.
class TPageEgais : public TMainPage, public TEgaisPageModel {
  Q_OBJECT
 public:
  explicit TPageEgais(TPageContext& context);
  void Refresh() override;

  Q_INVOKABLE void SetEgaisPodr(const QString& id) { TEgaisPageModel::SetEgaisPodr(id); }
  Q_INVOKABLE void ReadUtm(bool keepPodr) { TEgaisPageModel::ReadUtm(keepPodr); }

  QTabWidget* PageControlEgais;
  QWidget *TabTTN, *TabTTNR, *TabCheque, *TabTTS, *TabMU, *TabQueries, *TabUTM;
  // The list grids, by list (TEgaisList); DocGrids by list too (none for cheques).
  std::array<QTableView*, elCount> ListGrids{};
  std::array<TQueryModel*, elCount> ListModels{};
  std::array<QTableWidget*, elCount> DocGrids{};
  std::array<QFrame*, elCount> DocPanels{};
  std::array<QComboBox*, elCount> PodrBoxes{};
  QTableWidget* UTMGrid;

  // The document grid's columns.
  enum { dcDate, dcNum, dcVid, dcStatus, dcId, dcNew };

  // The cheques tab: a new sale or return, and the current cheque.
  void NewCheque(bool isReturn);
  void btnOpenChequeClick();
  // ---- "Марочный учет"
  QComboBox* cbStatus3 = nullptr;
  QLabel* st_TTN_Name3 = nullptr;
  QWidget* PanelMUPrint = nullptr;  // the mark reports, made on first use
  bool MuShown = false;             // the tab was shown once
  void TabMUShow();
  void MUGridClick();
  void btnNewFixClick();
  void btnNewCancelFixClick();
  void btnNewAwr_v3Click();
  void btnInventMUClick();
  void btnOpenMUClick();
  void btnSendMUClick();
  void SendMuDocument(const QString& id);
  void btnCancelAwr_v3Click();
  void btnSaveMUClick();
  void btnSendMU1Click();
  void Button3Click();
  void btnDeleteMUClick();
  void btnXMLMUClick();
  void btnSearchMUClick();
  void btnExcelMUClick();
  void btnChStatus3Click();
  void cbStatus3Change();
  void btnMarkReportClick();
  void Button2Click();
  void btnReadUTMClick();
  void btnClearUTMClick();
  void cbPodrChange(TEgaisList list, int index);
  // Shows or hides a document grid by whether it has rows.
  void ShowDocGrid(TEgaisList list);
  void ShowTtnXml(TEgaisList list);
  // The current received waybill in its form (a double click on the list).
  void OpenTtn(TEgaisList list);
  void OpenUtmDoc(TEgaisList list, QTableWidget* grid);
  void ShowUtmDocXml(TEgaisList list, QTableWidget* grid);
  // The EGAIS rests view over the newest rests replies of both registers.
  void ShowLastEgaisRests();
  // A transfer to the hall from the current incoming waybill ("В зал").
  void btnTTN_to_TTSClick();
  // A stored transfer of the trading-hall list opened (double click).
  void OpenTtsTransfer();
  // Posts a stored transfer and shows how it went.
  void SendTtsDocument(const QString& id);
  // The transfer form for a new document (its inputs cleared) or a stored one.
  TFormTTS_egais* TransferForm(const QString& id);
  // Shows the prepared form; after OK the trading-hall list goes to its
  // document, sent when the form asks. True after OK.
  bool RunTransferForm(TFormTTS_egais* form);
  void OpenNewTransfer(int kind, const QString& baseTtsId, TNode* rests);

  static TEgaisPageWindows& Windows();

  // ---- "ТТН входящие"
  QComboBox* cbStatus = nullptr;
  QLabel* st_TTN_Name = nullptr;
  void TTNGridClick();
  void btnOpenTTNClick();
  void btnXMLUtmTTNClick();
  void btnChStatusClick();
  void cbStatusChange();
  void btnAcceptTTNClick();
  void btnRejectTTNClick();
  void btnRepealTTNClick();
  void btnCreateActClick();
  void btnSendActClick();
  void btnAskTTNClick();
  void btnSaveTTNClick();
  void btnSaveAllTTNClick();
  void btnReturnTTNClick();
  void btnDeleteTTNClick();
  void btnSearchTTNClick();
  void btnExcelTTNClick();

  // ---- "ТТН исходящие"
  QComboBox* cbStatus1 = nullptr;
  QLabel* st_TTN_Name1 = nullptr;
  void TTNGrid1Click();
  void btnOpenTTN1Click();
  void btnXMLUtmTTN1Click();
  void btnAddTTNrClick();
  void btnChStatus1Click();
  void cbStatus1Change();
  void btnSendTTN1Click();
  void btnRepealTTN2Click();
  void btnAcceptTTN1Click();
  void btnRejectTTN1Click();
  void btnSaveTTN1Click();
  void btnTTN_to_TTS1Click();
  void btnDeleteTTN1Click();
  void btnSearchUTM1Click();
  void btnExcelTTN1Click();
  void btnHelp3Click();

  // ---- "Торговый зал"
  QComboBox* cbStatus2 = nullptr;
  QLabel* st_TTN_Name2 = nullptr;
  void TTSGridClick();
  void btnCreateTTSClick();
  void btnCreateRetTTSClick();
  void btnCreateBalanceTTSClick();
  void btnCreateWriteOffClick();
  void btnCreateCopyAWRClick();
  void btnCreatePeresortClick();
  void btnOpenTTSClick();
  void btnSendTTSClick();
  void SendTtsDocument(const QString& id, int vid);
  void btnSaveTTSClick();
  void btnDeleteTTSClick();
  void btnXMLUtmTTSClick();
  void btnSearchTTSClick();
  void btnExcelTTSClick();
  void btnChStatus2Click();
  void cbStatus2Change();
  void btnHelp2Click();

  // ---- "Запросы в ЕГАИС" and "УТМ"
  QComboBox* cbEgaisQueryType = nullptr;
  QTableWidget *QueriesGrid = nullptr, *QueueGrid = nullptr;
  QLabel *Timer1Working = nullptr, *stQueue = nullptr;
  QFrame* Panel98 = nullptr;
  QTimer *Timer1 = nullptr, *Timer2 = nullptr;
  int Countdown = 30;  // ticks of Timer1 until the replies are read again
  void TabQueriesShow();
  void ShowQueryQueue();
  void Timer1Timer();
  void Timer2Timer();
  void Timer1WorkingClick();
  void StartTimer1();
  void StopTimer1();
  void btnDelQueueQueryClick();
  void btnClearQueueQueryClick();
  void btnSendQueryClick();
  void SendQueryOfKind(int kind);
  void cbEgaisQueryTypeDropDown();
  void cbEgaisQueryTypeCloseUp();
  void btnOpenQueryClick();
  void OpenQueryReply(const QString& vid, const QString& url, const QString& id);
  void btnXMLQueryClick();
  void btnDeleteQueryClick();
  void btnDeleteAllQueriesClick();
  void btnFindQueryClick();
  void TabUTMShow();
  void btnOpenUTMClick();
  void btnDeleteUTMClick();
  // The main window is active with this tab in front (the timers act then only).
  virtual bool QueriesTabShowing() const;

  // ---- "Чеки"
  void TabChequeShow();
  void btnFindBottleClick();
  void btnGoChequeClick();
  void btnXMLChequeClick();
  void btnSaveChequeClick();
  void btnSaveCheque2Click();
  // A day's sales (or returns) into a primary document.
  void SaveChequeDay(bool isReturn);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PodrChosen(const QString& id) override;
  void SetEgaisOffline(bool offline) override;
  void ListRefreshed(TEgaisList list) override;
  void OrgFsrarIdStored(const QString& fsrarId) override;
  void OpenBrowser(const QString& url) override;

 private:
  QWidget* BuildDocTab(TEgaisList list, const char* tabName, const char* podrBox, const char* podrPanel,
                       const char* actionPanel, const char* readButton, const QStringList& fields,
                       const QStringList& titles, const QList<int>& widths, int docIndex);
  void BuildTtnTab();
  // Acceptance or rejection of the current waybill.
  void AnswerWaybill(bool accept);
  void BuildTtnRTab();
  // Confirmation or refusal of the buyer's act or repeal on our waybill.
  void AnswerBuyer(bool accept);
  // Status by hand on a waybill list: the combo shown in place of its button.
  void ShowStatusBox(TEgaisList list, QComboBox* box, const char* button, const char* excel);
  void ChangeStatusFromBox(TEgaisList list, QComboBox* box, const char* button, const char* excel);
  // The primary document of a waybill (a purchase, or a return to the
  // supplier) in the document editor; the waybill is marked saved after.
  void SaveWaybillDocument(TEgaisList list, int tip);
  void BuildTtsTab();
  void BuildQueriesTab();
  void BuildChequesTab();
  void BuildMuTab();
  // A fixation (kind 0 or 2) or write-off form closed: remembered, sent when asked.
  void MuFormClosed(bool ok, const QString& id, bool send);
  // The recalculation of the sold marks with its closing words.
  void RecalcSoldMarks();
  void MakeLinkLabel(QLabel* label);
  void EnableQueryButtons(bool on);
  // The queries list read again (TabQueriesShow without its message log).
  void ReadQueriesGrid();
  void CorrectGoodsQueries();
  // Positions the cheques list on the grid's row; False when it has none.
  bool ChequeRow();
  // The list's rows (unread, placeholders, pictures) and its unread documents.
  void InstallGridDrawing(TEgaisList list);
  QPushButton* Button(const char* name) const;
  // The tab's current row id; empty for an empty list.
  QString CurrentId(TEgaisList list) const;
  // Fills a document grid and its caption.
  void FillDocGrid(TEgaisList list, const QList<TEgaisDocRow>& rows, const QString& caption);
  // A new trading-hall document saved by its form: remembered, sent when asked.
  void TtsFormClosed(const TEgaisFormResult& result, int kind);
  // Offers the newest rests reply of a register; the reply when taken.
  bool OfferRests(bool shop, const QString& what, std::unique_ptr<TNode>& reply, const QString& noRestsText,
                  const QString& askQueryText);
};

// Registers the page above and its menu row with the main window.
void RegisterEgaisPages();
