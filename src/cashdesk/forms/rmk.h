#pragma once
// TFormRMK: the cash-register workplace window. It is either the program's
// main window (SYSTEM/MODE 2) or opened modally from the accounting main
// window (OpenRmk). Both pages carry the same controls; the cheque code works
// on the "active" ones of the page shown.
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <exception>
#include <functional>
#include <memory>

#include "core/datamodule_records.h"
#include "core/decimal.h"
#include "core/misc.h"

class QAbstractButton;
class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TChequeModel;
struct TParkedCheque;
struct TUnsavedSale;
class TFR;
class TKeySetting;
class TScanner;
class TUTM;
class TNode;
struct TEAN;
struct TALCO;

class TFormRMK : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormRMK(QWidget* parent = nullptr);
  ~TFormRMK() override;

  // ---- Controls
  QStackedWidget* Notebook1;
  QWidget* Page1;
  QWidget* Page2DontScale;
  QTableView *Grid1, *Grid2;
  TChequeModel *Cheque1, *Cheque2;  // the cheque of each page
  QLineEdit *Edit1, *Edit2;
  QTabBar *pcCheque1, *pcCheque2;
  QWidget *PanelCheque1, *PanelCheque2;
  QLabel *stItogo1, *stNames1, *stItogo2, *stNames2;
  QWidget *PanelItogoShort1, *PanelItogoShort2;
  QLabel *LabelInfoShort1, *LabelInfoShort2;
  QWidget* PanelMessages;
  QLabel* LabelInfo;
  QWidget* PanelTop;
  QWidget* PanelInfo;
  QWidget* PanelItogo;
  QLabel *lbItogo, *stRaschet;
  QLabel *stVozvrat1, *stVozvrat2;  // "ЧЕК ВОЗВРАТА" of each page
  // The exchange log of each page; both show the same lines.
  QWidget *PanelObmen, *PanelObmen1;
  QPlainTextEdit *MemoObmen, *MemoObmen2;
  QWidget *PanelKeyboard, *PanelKeyboard1;
  QAbstractButton *btnCapsLock, *btnCapsLock1, *btnLayout, *btnLayout1, *Button57, *Button110;
  QWidget *PanelButton, *PanelButtonLong, *PanelButtonSimple, *PanelButtonBig;
  QWidget *PanelBottom, *PanelBottomBig;
  QLabel *StatusPanel0, *StatusPanel1;
  QToolButton *sbMainMode, *sbMainMode1, *sbAssist, *sbAssist1, *sbRus, *sbRusBig;
  QTimer* Timer1;
  QTimer* TimerObmen;

  // ---- Active controls of the page shown
  QLineEdit* ActiveEdit = nullptr;
  QTableView* ActiveGrid = nullptr;
  TChequeModel* ActiveCheque = nullptr;  // the model behind ActiveGrid
  QTabBar* ActiveChequeTabs = nullptr;
  QWidget* ActiveChequePanel = nullptr;
  QLabel* ActiveItogo = nullptr;
  QLabel* ActiveItogoNames = nullptr;
  QLabel* ActiveInfoShort = nullptr;
  QWidget* ActiveItogoShort = nullptr;

  // ---- Workplace state
  TOrg Org;
  QString PodrId;
  int FrType = -1;
  TFR *AlcoFR = nullptr, *TabaccoFR = nullptr, *PivoFR = nullptr, *DefaultFR = nullptr;
  std::unique_ptr<TKeySetting> KeySetting;
  std::unique_ptr<TScanner> Scanner;
  int InputMode = 0;
  int ChequeCount = 1;
  int CurrentCheque = 1;
  QString RegisterLabel;
  QString DirIn, DirOut, WeightBarcode;
  QString TaxSystem, MarkTaxSystem;
  bool MultiTaxSystems = false;
  QString LayoutLabel;
  bool ShowHotkeys = false;
  bool CheckDoubleControl = false, CheckMu = false, CheckRest = false, CheckBeer = false;
  bool OnlineLookup = false, ConfirmLookup = false, LookupNeedsMark = false;
  bool SimpleInterface = false, ChooseGoods = false, QueryMarks = false;
  bool UseMrc = false, LogStorno = false, MixedPayments = false, RegisterEgais = true, PlaySound = false;
  bool ExchangeOn = false;
  bool SetupConfirmed = false;
  int ConfiguredOperation = -1;  // the operation whose key is being set (mode 13)
  QString NamedBarcode;          // the barcode being named (mode 8)
  QString NamingText;            // the marking code of the goods being named (mode 8)
  QString CustomerContact;       // the buyer's e-mail or phone
  bool ReturnCheque = false;     // the current cheque is a return
  // The cheque on the screen is closed (paid): it only stays to be read, and
  // the first new position clears it and starts the next cheque, whatever
  // the road and the input mode that adds it.
  bool ClosedChequeShown = false;
  QString FreePriceMarker;       // the grid header's free-price marker
  int KeyboardState = 3;         // screen keyboard: 0..3 Latin/Russian capitals/small, 4 and 5 symbols
  // True while opened from the accounting main window.
  bool OpenedFromMain = false;
  // The transport-module client: the workplace's own as main window, else
  // the accounting main window's.
  TUTM* UTM = nullptr;

  // ---- Start and settings
  void FormCreate();
  void FormShow();
  void ApplySettings();
  void Timer1Timer();
  // Each Viki Print register with its link check on: a lost link is asked about.
  void CheckVikiLinks();
  // ---- File exchange with the accounting side
  void TimerObmenTimer();
  void AddExchangeMessage(const QString& text);
  void Button67Click();  // "Закрыть" of the exchange log
  void Button68Click();  // "Печать"
  void FormResize();
  void SelectScreenVariant(int layout);
  void AppException(QObject* sender, const std::exception& e);
  int DesignSize(int pixels) const;

  // ---- Register set-up by FR/TYPE; each sets FrType first.
  // Starts over when a settings window it opened changed the register list.
  bool ConnectByType(int type);
  // The settings window on a register type's page; it is an administrator's.
  // When the window changed the register list the registers held here are
  // forgotten and a set-up running is to start over (False then).
  bool OpenRegisterSettings(int type);
  bool ConnectDemo();
  bool ConnectShtrih();
  bool ConnectViki();
  bool ConnectAtol();
  bool ConnectWinPrinter();
  bool ConnectRegisterList();
  QString Cashier;  // the cashier text handed to the registers

  // ---- Adding goods and scanned codes
  void EnterInput();
  void AddGoodsByCode(const QString& code);
  void AddGoodsRow(const TGoods& goods, const QString& mark, const QString& markingCode);
  void AddNamedGoods(const QString& name);
  void AssignQuickCode();
  void AddWeightGoods(const QString& barcode);
  bool AddFoundProduct(const TEAN& product, const QString& markingCode);
  bool AddAlcoProduct(const TALCO& product, const QString& mark);
  void AddEgaisProduct(TNode& product, const QString& mark);
  void OpChooseGoods();
  bool CheckTaxSystem(const QString& taxSystem);
  void AddScannedCode(const QString& code);

  // ---- Quantity, price, discount and the buyer's contact
  void OpAmount();
  void OpPrice();
  void OpDiscount();
  void OpContact();
  void ApplyDiscount(int row, double percent);

  // ---- Storno, return cheque, cancelling and the cash drawer
  void OpStorno();
  void OpReturn();
  void OpCancelCheque();
  void OpDrawer();

  // ---- Message layer: the large window on the large page, the common box otherwise.
  void ShowInfo(const QString& text);
  bool Ask(const QString& text);
  template <typename... A> void ShowInfoFmt(const QString& tmpl, const A&... a) {
    ShowInfo(Format(tmpl, {QVariant::fromValue(a)...}));
  }
  template <typename... A> bool AskFmt(const QString& tmpl, const A&... a) {
    return Ask(Format(tmpl, {QVariant::fromValue(a)...}));
  }
  void ShowError(const QString& text, bool inLabels);
  template <typename... A> void ShowErrorFmt(const QString& tmpl, bool inLabels, const A&... a) {
    ShowError(Format(tmpl, {QVariant::fromValue(a)...}), inLabels);
  }

  // ---- Input modes and the input line
  void SetInputMode(int mode);
  QString GetModePrompt() const;
  void ShowPrompt();
  void ClearInput();
  void PlayBeep();
  void InsertInputText(const QString& text);
  void TypeDigit(int digit);
  void UpdateButtonCaptions(bool refreshOnly);
  void UpdatePanelButtons(QWidget* panel);
  void ProgramButtonClick(int tag);
  void ButtonNumClick(int digit);
  void FormKeyDown(int& key, Qt::KeyboardModifiers modifiers);

  // ---- Operations
  // Runs operation n of the key table.
  void RunOperation(int n);
  void Edit1UTF8KeyPress(QLineEdit* edit, QString& character);

  // ---- Cheque grid, tabs and parked cheques (rows are grid rows: 1.. the positions)
  bool LoadParkedCheque();
  void ClearParkedCheque();
  void ParkRows(int row);
  void SetReturnMode(bool isReturn);
  bool IsStornoRow(int row) const;
  bool IsRowOfRegister(int registerIndex, int row) const;
  void RecalcRowSum(int row);
  TDecimal GetChequeTotal() const;
  void ResetTotals();
  void ShowChange(const TDecimal& given);
  void ShowDiscountColumn(bool show);
  // The selected position; 0 when none.
  int SelectedRow() const;
  void BuildChequeTabs();

  // ---- Screen variants, screen keyboard and grid drawing
  void SetScreenKeyboardLayout(int state);
  void ButtonScreenKeyboardClick(QAbstractButton* button);
  void Button54Click();
  void btnCapsLockClick();
  void btnLayoutClick();
  void GridResize(QTableView* grid);
  bool pcCheque1Changing();
  void pcCheque1Change(int index);

  void OpDown();
  void OpUp();
  void OpPoint();
  void OpClear();
  void OpBackspace();
  void CashIncome();
  void CashOutcome();
  void XReport();
  void ZReport();
  void ToggleMarkInput();
  void ToggleButtonSetup();
  void OpenSettings();
  void ExitWorkplace();
  void ToggleScreenKeyboard();
  void RestartInMainMode();
  void SwitchKeyboardLayout();
  void sbAssistClick();
  bool IsWeighedRow(int row) const;
  bool IsWeightBarcode(const QString& code) const;

  // ---- Checks, EGAIS registration, payment and storing of a cheque
  bool ValidateCheque();
  bool RegisterChequeEgais(bool isReturn, bool cut);
  // The same of cheque c, the rows of leaveOut left out.
  bool RegisterChequeEgais(bool isReturn, bool cut, const TChequeModel& c, const QSet<int>& leaveOut);
  void OpPayCash();
  void OpPayCard();
  // The cash amount typed in input mode 3.
  void EnterCashGiven();
  void CloseCheque(bool cash, const TDecimal& given);
  // Stores the cheque shown as printed on its registers (by its mark when it has one).
  bool SaveCheque(bool cash);
  // The printed cheque shown is not stored yet; it is stored before the next one.
  bool UnsavedCheque = false;
  // Stores the printed cheque that is not stored yet; False (said) when that failed again.
  bool SaveUnsavedCheque();
  // A parked cheque marked as printed, or as being printed, is settled now:
  // stored when its registers printed it, open again when they did not. At
  // the start the other cheques' marks are settled too.
  void ResumeUnsavedCheque(bool atStart = false);

 Q_SIGNALS:
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A picture of the program's resources; empty when there is none.
  static QIcon Picture(const QString& name);
  void BuildPage1();
  void BuildPage2();
  QWidget* NumberPad(QWidget* parent);
  QTableView* ChequeGrid(QWidget* parent, const char* name, TChequeModel*& model, int sumWidth);
  QWidget* ScreenKeyboard(QWidget* parent, const char* name, QAbstractButton*& caps, QAbstractButton*& layout,
                          QAbstractButton*& enter, const char* enterName);
  void SetTabPicture(bool parked);
  // The exchange log panel with its memo and its two buttons, hidden.
  QWidget* ExchangeLogPanel(QWidget* parent, const char* name, QPlainTextEdit*& memo, const char* memoName,
                            const char* closeName, const char* printName);
  QToolButton* BarButton(QWidget* bar, const char* name, int tag, int height);
  QWidget* OperationColumn(QWidget* parent, const char* name, const QList<int>& tags, int height);
  // The register of a report or cash operation: chosen in list mode, else the
  // only one; null when the choice was cancelled.
  TFR* ChooseOperationRegister(const QString& caption);
  // Slot 0 of the register list holding a register of kind; null when the
  // kind has no driver.
  TFR* ConnectSingle(int type, const QString& kind, const QString& name);
  // The checks of a single device register after the common start.
  bool SetUpDevice(TFR* fr, int type, const QString& label);
  void SetUpCashier(TFR* fr);
  // Not configured, or configured without a link: says why and offers the
  // settings form; False when that was not confirmed.
  bool ConfigureRegister(TFR* fr, int type, const QString& notConfigured, const QString& noLink);
  // A new position at the end of the cheque (the last one when it is still
  // empty); its grid row.
  int AppendPosition();
  // Selects the row, recomputes its sum when priced and parks it after the
  // next mode: 2 when priced above 0, else 6.
  void FinishPosition(int row, bool recalc);
  bool RowPriced(int row) const;
  // With RMK/USE_MRC the pack's maximum retail price becomes the row's.
  void SetPackPrice(int row, const QString& packCode);
  void AddMarkedCode(const QString& code);
  void AddUnreadableMark(const QString& code);
  void AddBarcode(const QString& code);
  // The online lookup's product name, confirmed by the cashier when
  // RMK/GEPIR/CONFIRM asks so; empty when rejected.
  QString ConfirmedName(const QString& code, const QString& name);
  bool ConnectByTypeOnce(int type);
  bool restartSetUp_ = false;
  bool askingLink_ = false;  // the lost-link question is open
  bool started_ = false;  // FormShow ran for this opening of the window
  void CashOperation(bool income);
  bool resizeAttached_ = true;
  bool ownUtm_ = false;  // the workplace is the main window and owns UTM
  bool closing_ = false;
  QList<qint64> unregAdded_;  // opened bottles the cheque being closed recorded
  // The alccodes of the marks looked up in the payment under way: each mark
  // costs one lookup (a vendor request for a long mark) per payment.
  QHash<QString, QString> markAlccodes_;
  QString MarkAlccode(const QString& mark);
  bool RowOfRegister(const TChequeModel& c, int registerIndex, int row) const;
  // Stores the positions of the registers the mark says printed; those of
  // the others stay parked as the open cheque. False (said) when storing
  // failed: the mark then keeps what this attempt read.
  bool StoreMarkedSale(const TChequeModel& c, const TParkedCheque& parked, TUnsavedSale mark, bool cash);
  enum { srNone, srStored, srLeft, srOpen, srUnknown, srFailed };
  // What became of the cheque's mark of printing (srNone: it had none).
  int SettleCheque(const TParkedCheque& parked, TChequeModel& c, bool isReturn);
};

// The workplace form of the run, made on first use.
TFormRMK* FormRMK();
// Opens the workplace modally for the organisation, with the accounting
// window's transport-module client; True when it was shown.
bool OpenRmk(const TOrg& org, TUTM* utm);
