#pragma once
// The main window's EGAIS page.
#include <QString>
#include <array>

#include "egais/egais_page.h"
#include "services/forms/main_page.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;
class TQueryModel;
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

 protected:
  void PodrChosen(const QString& id) override;
  void SetEgaisOffline(bool offline) override;
  void ListRefreshed(TEgaisList list) override;
  void OrgFsrarIdStored(const QString& fsrarId) override;
  void OpenBrowser(const QString& url) override;

 private:
  QWidget* BuildDocTab(TEgaisList list, const char* tabName, const char* podrBox, const char* podrPanel,
                       const char* actionPanel, const char* readButton, const QStringList& fields,
                       const QStringList& titles, const QList<int>& widths, int docIndex);
};

// Registers the page above and its menu row with the main window.
void RegisterEgaisPages();
