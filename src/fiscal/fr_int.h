#pragma once
// The fiscal register as the cash workplace sees it: the abstract register
// every driver derives from, the list of registers in use with their category
// flags, the settings layout shared by the drivers, the typed cheque positions
// the drivers print, and the marking codes taken apart for the register.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>

#include "core/datamodule_records.h"
#include "core/decimal.h"
#include "core/settings.h"

class TNode;

// ---------------------------------------------------------------------------
// Settings of a register: section FR, subsection = the register's name.

inline const QString kFrSection = QStringLiteral("FR");
// The registers of list mode, one row per register.
inline const QString kFrListSection = QStringLiteral("FRLIST");
// The names of the single-register types; any other name is a listed register.
inline const QString kShtrihFrName = QStringLiteral("SHTRIH");
inline const QString kVikiFrName = QStringLiteral("VIKI");
inline const QString kAtolFrName = QStringLiteral("ATOL");

namespace FrKey {
inline const QString UNAME = QStringLiteral("UNAME");        // display name
inline const QString PORT = QStringLiteral("PORT");          // serial port number
inline const QString RATE = QStringLiteral("RATE");          // baud rate
inline const QString PASSWORD = QStringLiteral("PASSWORD");  // password towards the device
inline const QString ALCO = QStringLiteral("ALCO");          // category flags, "1"/"0"
inline const QString TABACCO = QStringLiteral("TABACCO");
inline const QString PIVO = QStringLiteral("PIVO");
inline const QString DEFAULT = QStringLiteral("DEFAULT");
inline const QString OPNAME = QStringLiteral("OPNAME");    // cashier text (listed registers)
inline const QString ORG = QStringLiteral("ORG");          // organisation id (listed registers)
inline const QString PODR_ID = QStringLiteral("PODR_ID");  // subdivision id (listed registers)
inline const QString NDS = QStringLiteral("NDS");          // the organisation pays VAT
inline const QString USE_FN = QStringLiteral("USE_FN");    // fiscal-storage 1.05 functions [1]
}  // namespace FrKey

// RMK/ALCO_MARKIROVKA_FR: the drivers send alcohol excise marks to the
// fiscal data operator too [0].
inline constexpr TSettingKey kSettingAlcoMarkirovkaFr{"RMK", "", "ALCO_MARKIROVKA_FR"};

// A receipt address of EGAIS's public cheque-check service, of realistic
// length, for the test prints of the register and receipt settings.
inline const QString kSampleEgaisChequeUrl = QStringLiteral(
    "https://check.egais.ru?id=5b0e1c2a-7f43-4d8e-9a61-2c3d4e5f6a7b&dt=2412251030&cn=030000000001");

// SHTRIH, VIKI and ATOL.
bool IsSingleRegisterName(const QString& name);

// ---------------------------------------------------------------------------
// The cheque as the drivers get it: its positions, typed.

// VAT codes of a position.
enum TVatCode { vat20 = 0, vat10 = 1, vat0 = 2, vat20_120 = 3, vat10_110 = 4, vatNone = 5 };

// One position of the cheque that a register prints.
struct TChequeItem {
  int row = 0;  // the position's row in the workplace's cheque
  QString name;
  TDecimal quantity;
  TDecimal price;
  int vat = vat20;
  bool cancelled = false;
  QString exciseMark;   // 68 or 150 characters
  QString markingCode;  // pack code or GS1 DataMatrix code
  QString goodsKind;    // "0".."6"
  QString registerName; // the register that prints it (list mode)
  QString taxSystem;    // "0".."5" or empty
};

// ---------------------------------------------------------------------------
// A fiscal register. Every operation blocks until the device answers and
// reports failure by its result (False, -1 or an empty text); the reason is
// then in GetErrorText. Errors of the layer below (the driver object, the
// port) are exceptions and reach the caller. A driver's constructor takes
// the register's name, makes what it needs (and fails the same way when the
// device's software is missing), then calls LoadSettings.

class TFR {
 public:
  explicit TFR(const QString& name = QString()) : Name(name) {}
  virtual ~TFR();
  TFR(const TFR&) = delete;
  TFR& operator=(const TFR&) = delete;

  QString Cashier;  // operator: INN "&" name, or the name alone
  QString UNAME;    // display name
  TOrg Org;         // organisation; a single register's is not in its settings but the workplace's
  QString PODR_ID;  // subdivision, likewise
  QString Name;     // settings subsection; marks the cheque rows of this register in list mode
  QString Kind;     // the maker's kind ("SHTRIH", "VIKI", "ATOL", "WP", "DEMO"), set by MakeFR
  bool ALCO = false;     // prints marked alcohol
  bool TABACCO = false;  // prints marked tobacco
  bool PIVO = false;     // prints alcohol and beer from the goods book
  bool DEFAULT = false;  // prints everything else
  // The cheque's positions, set by the workplace before PrintCheque.
  QList<TChequeItem> Items;

  // The base only stores the text.
  virtual void SetCashier(const QString& text);
  virtual bool CancelCheck() = 0;  // True also when no document is open
  virtual bool CashIncome(const TDecimal& sum) = 0;
  virtual bool CashOutcome(const TDecimal& sum) = 0;
  virtual int GetLastDocNumber() = 0;
  // One sale or return cheque of the positions (ChequeItems). cashGiven 0
  // means the exact total; below the total the rest is paid by card.
  virtual bool PrintCheque(bool isReturn, bool cash, bool openDrawer, const QString& customerContact,
                           const TDecimal& cashGiven, bool byRegister) = 0;
  virtual bool Connect() = 0;
  virtual bool IsConnected() = 0;
  virtual QDateTime GetDate() = 0;
  // The kept failure text, once: reading it clears it. Drivers fall back on
  // the device's description of its last result when none is kept.
  virtual QString GetErrorText();
  virtual bool FindDevice() = 0;
  virtual bool ZReport() = 0;
  virtual QString GetSerialNumber() = 0;
  virtual bool XReport() = 0;
  virtual int GetModel() = 0;  // HashText of model and serial; -1 without an answer
  virtual QString GetDeviceName() = 0;
  virtual int GetNextDocNumber() = 0;     // -1 on failure
  virtual int GetCheckShiftNumber() = 0;  // -1 on failure
  virtual bool OpenDrawer() = 0;
  virtual bool OpenShift(bool checkFirst) = 0;
  // The receipt of a registered EGAIS cheque from the reply's "url" and "sign".
  virtual bool PrintEgaisSlip(const TNode& reply, bool cut) = 0;
  virtual void LoadSettings() = 0;
  virtual void SaveSettings() = 0;
  virtual bool CheckPrinterState() = 0;
  virtual bool IsConfigured() = 0;
  virtual QString GetINN() = 0;
  virtual bool IsShiftExpired() = 0;
  virtual bool SetDateTime(const QDateTime& when) = 0;  // an invalid value means now
  virtual int GetShiftNumber() = 0;
  virtual QString GetModeText() = 0;
  virtual QTime GetTime() = 0;
  virtual QString GetDriverVersion() = 0;
  virtual QDateTime GetDateValue() = 0;

  // "hh:mm:ss:" of the device time, for the settings forms' time field.
  QString GetTimePrefix();
  // The positions this register prints: not cancelled, and with byRegister
  // only those carrying this register's name.
  QList<TChequeItem> ChequeItems(bool byRegister) const;
  // The cheque's tax system: that of the first position naming one. A later
  // position with another one, or none, cannot go on the same cheque: false,
  // with the refusal ("... в строке <row> ...") kept for GetErrorText.
  bool ChequeTaxSystem(const QList<TChequeItem>& items, QString& taxSystem);

 protected:
  // Keeps a failure text for GetErrorText.
  void SetErrorText(const QString& text) { ErrorText = text; }
  QString ErrorText;
};

// ---------------------------------------------------------------------------
// The registers of list mode, in the order of the FRLIST rows. The list owns
// them: it frees them when cleared and at the end of the program.

class TRegisterList {
 public:
  TRegisterList() = default;
  ~TRegisterList();
  TRegisterList(const TRegisterList&) = delete;
  TRegisterList& operator=(const TRegisterList&) = delete;

  // Takes the register over; returns it.
  TFR* Add(std::unique_ptr<TFR> fr);
  int Count() const { return items_.size(); }
  bool IsEmpty() const { return items_.isEmpty(); }
  TFR* operator[](int index) const { return items_.at(index); }
  TFR* value(int index) const { return items_.value(index); }  // null outside the list
  int IndexOf(const TFR* fr) const { return items_.indexOf(const_cast<TFR*>(fr)); }
  // Frees the register at index and puts fr in its place; returns fr.
  TFR* Replace(int index, std::unique_ptr<TFR> fr);
  // Frees the register at index and takes it out.
  void Remove(int index);
  // Frees every register.
  void Clear();
  // Grows with every change of the list, so that whoever keeps its registers
  // can tell that one of them may have been freed.
  quint64 Changes() const { return changes_; }

  QList<TFR*>::const_iterator begin() const { return items_.cbegin(); }
  QList<TFR*>::const_iterator end() const { return items_.cend(); }

 private:
  QList<TFR*> items_;
  quint64 changes_ = 0;
};

TRegisterList& RegisterList();

// The one place register objects are made: by kind ("DEMO" for the demo
// register, "WP" for the Windows printer, or an FRLIST driver kind "SHTRIH",
// "VIKI", "ATOL") and the register's name. A driver, or a test, plugs its
// maker in here; a kind without a maker means its driver is not installed.
using TFRMaker = std::function<std::unique_ptr<TFR>(const QString& name)>;
inline const QString kDemoFrKind = QStringLiteral("DEMO");
inline const QString kWinPrinterFrKind = QStringLiteral("WP");
// An empty maker takes the kind out again.
void SetFRMaker(const QString& kind, TFRMaker maker);
bool HasFRMaker(const QString& kind);
// The kind's maker, empty when it has none.
TFRMaker GetFRMaker(const QString& kind);
// Null when the kind has no maker.
std::unique_ptr<TFR> MakeFR(const QString& kind, const QString& name = QString());
// Whether the makers' automation drivers are installed: Shtrih-M's
// "Addin.DrvFR", ATOL's "AddIn.Fptr10" or the older "AddIn.FprnM45".
bool IsShtrihDriverInstalled();
bool IsAtolDriverInstalled();
// Frees every register of RegisterList and empties it.
void ClearFRList();
// Whether a register of the kind can be made here: it has a maker and, for
// Shtrih-M and ATOL, their driver object is installed.
bool IsFRKindInstalled(const QString& kind);
// "Штрих-М", "Атол", "Viki Print" for the listed kinds; empty for others.
QString FRKindCaption(const QString& kind);

// The registers of list mode are stored in section FRLIST, one row per
// register: subsection its kind ("SHTRIH", "ATOL", "VIKI"), name its name
// (its own settings are FR/<name>), value its 0-based place.
// Frees the registers of RegisterList and fills it from FRLIST in the order
// of the places (as numbers); a row of another kind, or of a kind without a
// maker, adds nothing.
void LoadFRList();
// Replaces FRLIST by RegisterList: each listed kind's register at its place
// in the list; registers of other kinds are left out.
void SaveFRList();

// Make fr the register of its category: for every listed register, in order,
// FR/<name>/<flag> := "1" for fr and "0" for the others, and the object's flag
// likewise. A register outside the list gets neither flag nor setting (the
// listed ones then all get "0").
void SetAlcoFR(TFR* fr);
void SetTabaccoFR(TFR* fr);
void SetPivoFR(TFR* fr);
void SetDefaultFR(TFR* fr);

// ---------------------------------------------------------------------------
// Marking codes. A 29-character pack code: 1..14 GTIN, 15..21 serial, 22..25
// the maximum retail price in base 80, 26..29 check part. A GS1 DataMatrix
// code: "01", the GTIN, "21" at 17, the serial from 19 up to the group
// separator (scanned as "~"). None of these raise on any input.

// The GTIN of a pack code or a DataMatrix code; any other code unchanged.
QString GetCodeGtin(const QString& code);
// Characters 1 to 14 of a pack code without leading zeros.
QString GetPackCodeGtin(const QString& code);
// The maximum retail price of a pack: "123.45" or "123"; empty when the price
// part is no base-80 number or lies outside 5000..100000 kopecks.
QString GetPackCodePrice(const QString& code);
// Characters 3 to 16 of a DataMatrix code without leading zeros.
QString GetDataMatrixGtin(const QString& code);
// Characters 15 to 25 of a pack code.
QString GetPackCodeSerial(const QString& code);
// From character 19 to the group separator ("~", or the GS character itself
// when a code kept it) or to the end.
QString GetDataMatrixSerial(const QString& code);

// The product code the registers take with a mark (fiscal tag 1162). Every
// value fits the registers' 100-byte buffer; an input that is not of the
// function's kind (length, a GTIN that is no number, a serial too long to fit)
// gives an empty value, so a driver never sends a wrong code.
inline constexpr int kProductCodeMaxSize = 100;
QByteArray BuildPackCodeTag(const QString& code);        // "DM", GTIN, chars 15..25, two blanks
QByteArray BuildDataMatrixCodeTag(const QString& code);  // "DM", GTIN, the serial
QByteArray BuildMark68CodeTag(const QString& code);      // C5 14, chars 9..31
QByteArray BuildMark150CodeTag(const QString& code);     // C5 1E, chars 1..14

// The product code a cheque position registers with its mark: an excise
// mark (68 or 150 characters) only when the marks go to the fiscal data
// operator (RMK/ALCO_MARKIROVKA_FR), else a position without one its pack
// or DataMatrix code. An empty value sends nothing.
struct TProductCode {
  bool exciseMark = false;  // the position carries an excise mark of alcohol
  QByteArray value;
};
TProductCode ChequeItemProductCode(const TChequeItem& item, bool sendExciseMarks);

// The index of the chosen register in FRList(), -1 when cancelled.
int ChooseRegister(const QString& prompt, const QString& defaultName);
