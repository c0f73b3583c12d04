#pragma once
// TFormDecl: the editor of one declaration of form 11 or 12. The header
// (period, correction, read-only flag, units and licences), section 2
// (suppliers, invoices and their lines) and section 1 (per unit and kind
// code, a two-row block per producer) on three tabs. The declaration object
// does every read and write; the window keeps the grids and one change flag
// per unit of saving, and settles it before leaving that unit.
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTableWidget;
class QWidget;
class TDeclForm;
class TDeclGrid;
struct TDeclLayout;

class TFormDecl : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDecl(QWidget* parent = nullptr);
  ~TFormDecl() override;

  // Set by the caller; DeclId holds the saved declaration's id afterwards.
  int FormNo = 11;
  QString DeclId;
  QString OrgId;

  std::unique_ptr<TDeclForm> Decl;
  bool HeaderChanged = false, Table1Changed = false, Table2Changed = false;
  bool ReadOnlyMode = false;
  bool ColWidthsChanged = false;
  bool WasShown = false;

  // Header
  QTabBar* TabControl;
  QStackedWidget* Notebook;
  QComboBox* cbKvartal;
  QSpinBox* upYear;
  QComboBox* cbKorr;
  QSpinBox* udKorr;
  QLabel* LabelKorr;
  QCheckBox* cbReadOnly;
  QPushButton* btnRests1;
  QPushButton* btnRests2;
  QPlainTextEdit* Memo1;
  QListWidget* clPodr;
  QWidget* ListsArea;  // the units' list (Panel7) above the licences' (Panel6)
  QWidget* Panel7;
  QWidget* Panel6;
  QListWidget* clLic;
  QPushButton* btnSave;
  QPushButton* btnClose;
  // Section 2: the suppliers beside the invoices (Panel8), above the lines (Panel9).
  QSplitter* Panel8;
  QSplitter* Panel9;
  QTabBar* Tab_list2_podr;
  QLabel* st_Podr_name2;
  QTableWidget* PostavGrid;
  QTableWidget* InvoiceGrid;
  QTableView* LinesGrid;
  QPushButton *btnAddDoc, *btnEditDoc, *btnDelDoc, *btnAddLine, *btnDelLine, *btnSave2;
  QCheckBox* cbGTD;
  QCheckBox* cbLicPostav;
  QLabel* st_Nak_Name;
  // Section 1
  QTabBar* Tab_list1_podr;
  QLabel* st_Podr_name1;
  QTabBar* Tab_list1_code;
  QWidget* Panel_list1_newcode;
  QComboBox* cbVid;
  QWidget* Panel_list1_grid;
  QTableView* KGrid1;
  QPushButton *btnAdd1, *btnDelete1, *btnSave1, *btnSearch1;

  TDeclGrid* Grid1() const { return grid1_; }
  TDeclGrid* Lines() const { return lines_; }

  // --- what the window's controls run (tests call them as the user would)
  void FormShow();
  // The hint of the header: hint 1 for a read-only declaration, else 0.
  void FormActivate();
  // Splits the lists' height: half to the licences on form 11.
  void PageShapkaResize();
  bool TabControlChanging();
  void TabControlChange();
  void cbKvartalChange();
  void cbReadOnlyChange();
  void clPodrClickCheck();
  void clLicClickCheck();
  void btnRestsClick(int mode);
  void btnSaveClick();
  void btnCloseClick();
  // Both tables settled; false keeps the window open.
  bool FormCloseQuery();
  void Tab_list2_podrChange();
  void PostavGridClick();
  void InvoiceGridClick();
  void btnAddDocClick();
  void btnEditDocClick();
  void btnDelDocClick();
  void btnAddLineClick();
  void btnDelLineClick();
  void cbGTDChange();
  void LinesGridValidateEntry(int col, int row, const QString& oldText, QString& newText);
  void ChooseLineProducer();
  void LinesGridSelectEditor(const QModelIndex& current, const QModelIndex& previous);
  // Enter in the lines: the next visible column, or the next line (a new one after the last).
  void LinesGridKeyEnter(int col, int row);
  void Tab_list1_podrChange();
  void Tab_list1_codeChange();
  void cbVidEditingDone();
  void KGrid1Changed(int col, int row);
  void KGrid1KeyEnter(int col, int row);
  void ChooseRowProducer();
  void btnAdd1Click();
  void btnDelete1Click();
  void btnSearch1Click();
  bool SaveTable1IfChanged(bool ask);
  bool SaveTable2IfChanged(bool ask);
  bool IsComputedCell(int col, int row) const;
  bool IsBlankCell(int col, int row) const;
  // The current column and line kind whose header is drawn bold.
  bool IsCurrentHeader(int col, int row) const;
  // The id of the current supplier's licence at index of the lines' pick list.
  QString LineLicenceId(int index) const;
  void KGrid1SelectCell(const QModelIndex& current, const QModelIndex& previous);

  void SetHeaderChanged(bool v);
  void SetTable1Changed(bool v);
  void SetTable2Changed(bool v);
  void SetReadOnlyMode(bool v);
  void UpdateCaption();

  // The form's layout of both sections; whether the header lists licences
  // (forms 11 and 7) and whether an invoice line carries one (form 11).
  const TDeclLayout& FormLayout() const;
  bool HasLicences() const;
  bool LineLicences() const;

 protected:
  // forms2021: the editor of forms 7 and 8 (returns to suppliers, no
  // supplier licences in the lines, a settings section of its own).
  TFormDecl(QWidget* parent, bool forms2021);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildHeader(QWidget* page);
  void BuildList2(QWidget* page);
  void BuildList1(QWidget* page);
  bool LoadDecl();
  void FillCodeTabs(int index);
  void SetupTable1Grid();
  void ShowPostav();
  void ShowInvoices();
  void SelectRowSilently(QTableWidget* grid, int row);
  bool SaveHeader();
  void FormClose();
  void Panel_list1_gridResize();
  // The last receipts and issues columns a user types into.
  int LastReceiptsCol() const;
  int LastIssuesCol() const;
  int ClosingCol() const;
  QString CurrentCode() const;
  void RefillPodrTabs(QTabBar* tabs);
  // The view's spans of the block from row: its merged cells and the blank issues cells.
  void SpanBlock(int row);
  // Rows as high as their producer texts need.
  void FitBlockHeights();

  QString Section() const;

  const bool forms2021_;
  TDeclGrid* grid1_;
  TDeclGrid* lines_;
  int shownTab_ = 0;
  bool closing_ = false;
  bool loading_ = false;
};
