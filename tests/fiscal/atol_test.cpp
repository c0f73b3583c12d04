// The ATOL register on a scripted device, through either driver: the choice
// of the driver object, the connection codes, the settings, the document
// check, the cheque and every other operation with its driver calls.
#include <gtest/gtest.h>

#include <functional>

#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/atol.h"
#include "platform/driver_object.h"
#include "services/program_settings.h"
#include "support/fake_atol.h"
#include "support/fake_vendor.h"
#include "support/fr_samples.h"
#include "support/test_env.h"

// Runs the register's operations against a scripted device that logs driver calls as text, mostly
// from tables whose rows give the setup, the expected calls and the result. The log is joined with
// "|" and usually compared whole, so an extra, missing or reordered call fails a row. A Rig stores
// DRIVER, builds the register and clears the log, in that order. Queue() sets the codes that the
// next calls of a driver method return, and p.ui.answers holds the cashier's replies; both must be
// filled before the operation runs. PrintTo lets GoogleTest print a QString as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// A program folder, the device behind both drivers and a register on the
// driver asked for.
struct Rig {
  // The order of these members matters: they are destroyed in reverse, so the register goes first,
  // and its last call to the driver still finds the device and the program.
  TTestProgram p;
  TFakeAtol dev;
  std::unique_ptr<TAtol> fr;
  // The settings callback runs after DRIVER is stored and before the register is built, because
  // the TAtol constructor reads its settings once. The default name "ATOL" is the single register;
  // another name makes a listed one.
  explicit Rig(int driver = 10, const QString& name = "ATOL", const std::function<void()>& settings = {}) {
    TSettings::SetValue("FR", name, "DRIVER", QString::number(driver));
    if (settings) settings();
    fr = std::make_unique<TAtol>(name);
    // Drops the calls of the constructor, so that the expected texts start with the operation
    // under test.
    dev.ClearCalls();
  }
  // Chooses the log by the register's present driver, which may differ from the one asked for once
  // SetDriver() has run.
  QString Calls() const { return (fr->DriverKind == 8 ? dev.Calls8() : dev.Calls10()).join("|"); }
  QString Texts() const { return p.ui.Texts().join("|"); }
};

QString Stored(const QString& name) { return StoredFrSettings(name); }

TEST(Atol, CodeTables) {
  const struct {
    int code, baud;
  } bauds[] = {{3, 1200}, {4, 2400}, {5, 4800}, {7, 9600}, {9, 14400}, {10, 19200}, {12, 38400}, {14, 57600}, {18, 115200}};
  for (const auto& b : bauds) {
    EXPECT_EQ(AtolBaudRateOfCode(b.code), b.baud);
    EXPECT_EQ(AtolCodeOfBaudRate(b.baud), b.code);
  }
  // The two directions treat the unknown differently: an unknown code reads as 115200, while an
  // unknown rate gives -1, which tells the caller to write nothing.
  EXPECT_EQ(AtolBaudRateOfCode(6), 115200);
  EXPECT_EQ(AtolCodeOfBaudRate(56000), -1);
  // A port code is 1000 plus the COM number: 1003 gives 3. 1000 itself would be COM0 and 3 lies
  // below the base, so both give -1.
  EXPECT_EQ(AtolPortOfNumber(1003), 3);
  EXPECT_EQ(AtolPortOfNumber(1000), -1);
  EXPECT_EQ(AtolPortOfNumber(3), -1);
  // A port may be written as COM7, as a bare number, with the Windows device prefix or in lower
  // case. Other paths, an empty text and "COM" without a number give -1.
  for (const auto& [file, port] : std::initializer_list<std::pair<QString, int>>{
           {"COM7", 7}, {"7", 7}, {"\\\\.\\COM12", 12}, {"com3", 3}, {"/dev/ttyS0", -1}, {"", -1}, {"COM", -1}})
    EXPECT_EQ(AtolPortOfComFile(file), port) << file.toStdString();
  // A Cyrillic letter takes two bytes; a cut never splits one.
  EXPECT_EQ(CutUtf8("Водка", 5), "Во");
  EXPECT_EQ(CutUtf8("Водка", 4), "Во");
  // "A" is one byte and the Cyrillic letter would bring it to 3, over the limit of 2.
  EXPECT_EQ(CutUtf8("AБ", 2), "A");
  EXPECT_EQ(CutUtf8("Vodka", 100), "Vodka");
  // The last character takes four bytes in UTF-8 and two units in a QString. 1 + 4 = 5 is over the
  // limit of 4, so both units must go together; half a pair would be invalid text.
  EXPECT_EQ(CutUtf8(QString::fromUtf8("a\xF0\x9F\x8D\xB7"), 4), "a");
}

// Driver 8 keeps its codes; driver 10 its single settings, every write
// applied; reading back gives what was written.
TEST(Atol, ConnectionSettings) {
  {
    // Driver 8 takes each value as a property of its own: port 5 goes out as 1005 and rate 9600 as
    // code 7.
    Rig r(8);
    EXPECT_EQ(r.fr->GetPortNumber(), 3);
    EXPECT_EQ(r.fr->GetBaudRate(), 115200);
    r.fr->SetPortNumber(5);
    r.fr->SetBaudRate(9600);
    r.fr->SetBaudRate(56000);  // no code: nothing
    // Four entries for five calls: the rate without a code left no trace.
    EXPECT_EQ(r.Calls(), "get PortNumber|get BaudRate|set PortNumber=1005|set BaudRate=7");
  }
  Rig r(10);
  EXPECT_EQ(r.fr->GetPortNumber(), 3);
  EXPECT_EQ(r.fr->GetBaudRate(), 115200);
  r.dev.ClearCalls();
  // 1000 is the register's number for USB, and it comes back as 1000 from the driver's USB
  // constant.
  r.fr->SetPortNumber(1000);
  EXPECT_EQ(r.fr->GetPortNumber(), 1000);
  // 14400 is sent to driver 10 as its constant for 19200, so it reads back as 19200. Driver 8 has
  // code 9 for the same rate.
  r.fr->SetBaudRate(14400);
  EXPECT_EQ(r.fr->GetBaudRate(), 19200);
  r.fr->SetPortNumber(7);
  EXPECT_EQ(r.dev.settings.value("LIBFPTR_SETTING_COM_FILE"), "COM7");
  // The COM file may also hold a bare number, and it is read the same way as COM7.
  r.dev.settings["LIBFPTR_SETTING_COM_FILE"] = "7";
  EXPECT_EQ(r.fr->GetPortNumber(), 7);
  r.fr->SetBaudRate(256000);  // not in the table: the number itself
  EXPECT_EQ(r.dev.settings.value("LIBFPTR_SETTING_BAUDRATE"), "256000");
  // The number was written as it is, but it matches no constant of the driver, and an unknown
  // value reads as 115200.
  EXPECT_EQ(r.fr->GetBaudRate(), 115200);
  // Neither a COM port nor USB, so there is no port number to give.
  r.dev.settings["LIBFPTR_SETTING_PORT"] = "TCPIP";
  EXPECT_EQ(r.fr->GetPortNumber(), -1);
  const QStringList calls = r.dev.Calls10();
  // The beginning of the log shows the pattern: a write is applied before anything else happens,
  // and a read needs no apply.
  EXPECT_EQ(calls.mid(0, 4), (QStringList{"setSingleSetting(LIBFPTR_SETTING_PORT, " +
                                              QString::number(r.dev.Const("LIBFPTR_PORT_USB")) + ")",
                                          "applySingleSettings()", "getSingleSetting(LIBFPTR_SETTING_PORT)",
                                          "setSingleSetting(LIBFPTR_SETTING_BAUDRATE, " +
                                              QString::number(r.dev.Const("LIBFPTR_PORT_BR_19200")) + ")"}));
  // One apply for each of the four writes above: 1000, 14400, 7 and 256000.
  EXPECT_EQ(calls.count("applySingleSettings()"), 4);

  // Passwords and the link.
  r.dev.ClearCalls();
  // Plain fields: assigning them calls nothing. Connect() hands them to the driver, the user
  // password first, each followed by its own apply, and only then opens the link.
  r.fr->AccessPassword = "7";
  r.fr->UserPassword = "31";
  EXPECT_TRUE(r.fr->Connect());
  EXPECT_EQ(r.Calls(), "setSingleSetting(LIBFPTR_SETTING_USER_PASSWORD, 31)|applySingleSettings()|"
                       "setSingleSetting(LIBFPTR_SETTING_ACCESS_PASSWORD, 7)|applySingleSettings()|Open()|isOpened()");
  EXPECT_TRUE(r.fr->IsConnected());
  Rig r8(8);
  // Building the register does not open the link; it is down until Connect() is called.
  EXPECT_FALSE(r8.fr->IsConnected());
  r8.fr->SetAccessPassword("5");
  r8.fr->SetUserPassword("32");
  EXPECT_TRUE(r8.fr->Connect());
  // The user password 32 appears nowhere: driver 8 gets only the access password. It goes out
  // before DeviceEnabled, and the result is then read back from that property.
  EXPECT_EQ(r8.Calls(), "get DeviceEnabled|set AccessPassword=5|set DeviceEnabled=true|get DeviceEnabled");
}

// The driver object by DRIVER, the other one standing in when it is missing,
// and the switch between them.
TEST(Atol, DriverChoice) {
  // DRIVER is rewritten only in the rows where the other driver had to step in: "8" with only
  // driver 10 present becomes "10". An empty or unknown value means 10 and stays as it was.
  const struct {
    const char* what;
    QString stored;
    bool with10, with8;
    int kind;       // 0: the creation fails
    QString after;  // DRIVER afterwards
  } cases[] = {
      {"10 stored", "10", true, true, 10, "10"},
      {"8 stored", "8", true, true, 8, "8"},
      {"nothing stored", "", true, true, 10, ""},
      {"another number", "9", true, true, 10, "9"},
      {"8 stored, only 10 here", "8", true, false, 10, "10"},
      {"10 stored, only 8 here", "10", false, true, 8, "8"},
      {"neither here", "10", false, false, 0, "10"},
  };
  for (const auto& c : cases) {
    // A new program for each row, so the DRIVER of one row cannot reach the row that stores
    // nothing.
    TTestProgram p;
    TFakeAtol dev(c.with10, c.with8);
    if (!c.stored.isEmpty()) TSettings::SetValue("FR", "ATOL", "DRIVER", c.stored);
    if (c.kind == 0) {
      // With no driver the constructor itself throws, so no half-built register exists afterwards,
      // and the stored value is left alone.
      EXPECT_THROW(TAtol("ATOL"), EDriverObjectError) << c.what;
    } else {
      TAtol fr("ATOL");
      EXPECT_EQ(fr.DriverKind, c.kind) << c.what;
    }
    EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "DRIVER", ""), c.after) << c.what;
  }

  // Switching: the old object let go, the new one made; DRIVER "8" stored at once.
  Rig r(10);
  r.fr->SetDriver(8);
  EXPECT_EQ(r.fr->DriverKind, 8);
  // Close() is the whole log: a switch reads nothing back from the old driver before letting it
  // go.
  EXPECT_EQ(r.dev.Calls10(), QStringList{"Close()"});
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "DRIVER", ""), "8");
  r.fr->SetDriver(8);  // already: nothing
  // The creation count shows that asking for the present driver makes no second object.
  EXPECT_EQ(r.dev.drv8.Created(), 1);
  r.fr->SetDriver(10);
  // The counterpart of Close(): driver 8 is let go by turning DeviceEnabled off.
  EXPECT_EQ(r.dev.Calls8(), QStringList{"set DeviceEnabled=false"});
  EXPECT_EQ(TSettings::GetValue("FR", "ATOL", "DRIVER", ""), "8");  // SaveSettings writes it
  // Registering a null maker takes driver 8 away while the register is on driver 10, so the switch
  // fails when it creates the object.
  RegisterDriverObject("AddIn.FprnM45", nullptr);
  try {
    r.fr->SetDriver(8);
    ADD_FAILURE() << "no error";
  } catch (const EDriverObjectError& e) {
    EXPECT_EQ(e.Message(), "Не удалось создать объект AddIn.FprnM45");
  }
  // The switch must create the new object before it lets the old one go. In the other order a
  // failure would leave the register without any driver, and the Connect() below would not work.
  EXPECT_EQ(r.fr->DriverKind, 10);
  EXPECT_TRUE(r.fr->Connect());  // the old object still works

  // Releasing: a failing Close is swallowed.
  r.dev.drv10.FailOn("Close", "сбой");
  EXPECT_NO_THROW(r.fr.reset());

  // Which drivers are installed.
  TTestProgram p;
  for (const auto& [with10, with8] : {std::pair{true, false}, {false, true}, {false, false}}) {
    TFakeAtol dev(with10, with8);
    // The call comes first because it looks for the drivers anew; the two flags below hold what it
    // found, one per driver.
    EXPECT_EQ(IsAtolDriverInstalled(), with10 || with8);
    EXPECT_EQ(Fptr10Installed, with10);
    EXPECT_EQ(FprnM45Installed, with8);
  }
}

TEST(Atol, Settings) {
  TTestProgram p;
  TFakeAtol dev;
  // The row that ORG=1 refers to; it must exist before the register is built, because the
  // constructor loads the organisation.
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) VALUES (1, 'ООО \"Ромашка\"', '7701000001', '770101001', "
              "randomblob(16))",
              true);
  // A listed register: its own cashier, organisation and VAT flag; port and
  // rate applied only with LOCAL.
  const QList<std::pair<QString, QString>> keys = {
      {"UNAME", "Касса 2"},  {"PASSWORD", "3"}, {"USERPASSWORD", "0"}, {"MAXLENGTH", "64"}, {"TAXTYPE", "2"},
      {"LOCAL", "1"},        {"PORT", "4"},     {"RATE", "9600"},      {"ALCO", "1"},       {"OPNAME", "770123456703&Иванова & Ко"},
      {"ORG", "1"},          {"PODR_ID", "11"}, {"NDS", "1"},          {"DRIVER", "10"}};
  for (const auto& [key, value] : keys) TSettings::SetValue("FR", "K1", key, value);
  // Set against the register's own NDS=1, so the check below shows which one a listed register
  // follows.
  TSettings::SetBool(kSettingNds, false);
  TAtol fr("K1");
  EXPECT_EQ(fr.UNAME, "Касса 2");
  EXPECT_EQ(fr.AccessPassword, "3");
  EXPECT_EQ(fr.UserPassword, kAtolDefaultUserPassword);  // the access default in its place
  EXPECT_EQ(fr.MAXLENGTH, 64);
  EXPECT_EQ(fr.TAXTYPE, 2);
  // DEFAULT was never stored, and a missing flag counts as off.
  EXPECT_TRUE(fr.LOCAL && fr.ALCO && !fr.DEFAULT && fr.NDS);
  // OPNAME is split at its first "&" only: what precedes it is the INN, and the rest is the name,
  // which here contains another "&" and keeps it.
  EXPECT_EQ(fr.CashierInn, "770123456703");
  EXPECT_EQ(fr.CashierName, "Иванова & Ко");
  EXPECT_EQ(fr.Org.NAME, "ООО \"Ромашка\"");
  EXPECT_EQ(fr.PODR_ID, "11");
  // With LOCAL=1 the constructor already wrote port 4 and rate 9600 into the driver, without
  // waiting for a connection.
  EXPECT_EQ(dev.settings.value("LIBFPTR_SETTING_COM_FILE"), "COM4");
  EXPECT_EQ(dev.settings.value("LIBFPTR_SETTING_BAUDRATE"), QString::number(dev.Const("LIBFPTR_PORT_BR_9600")));
  EXPECT_TRUE(fr.IsConfigured());
  // Without "&" the whole text is the name, and the earlier INN must be emptied; otherwise the new
  // cashier would appear with someone else's INN.
  fr.SetCashier("Петров П.П.");
  EXPECT_EQ(fr.CashierInn, "");
  EXPECT_EQ(fr.CashierName, "Петров П.П.");
  // The way to 8 stores DRIVER=8 and the way back stores nothing, so the 10 expected below can
  // only come from SaveSettings().
  fr.SetDriver(8);
  fr.SetDriver(10);
  fr.SaveSettings();
  EXPECT_EQ(Stored("K1"), "ALCO=1 DRIVER=10 LOCAL=1 MAXLENGTH=64 NDS=1 OPNAME=Петров П.П. ORG=1 PASSWORD=3 "
                          "PODR_ID=11 PORT=4 RATE=9600 TAXTYPE=2 UNAME=Касса 2 USERPASSWORD=30");

  // The single register: VAT from the program's setting, no cashier of its
  // own; without LOCAL the stored port is not applied, and the driver's is saved.
  TSettings::SetBool(kSettingNds, true);
  // These differ from what the device holds, COM4 and 9600 left by the listed register, so it can
  // be seen which pair is used.
  TSettings::SetValue("FR", "ATOL", "PORT", "9");
  TSettings::SetValue("FR", "ATOL", "RATE", "4800");
  TSettings::SetValue("FR", "ATOL", "OPNAME", "Сидоров");
  dev.ClearCalls();
  TAtol single("ATOL");
  EXPECT_TRUE(single.NDS);
  EXPECT_EQ(single.Cashier, "");
  EXPECT_EQ(single.AccessPassword, kAtolDefaultAccessPassword);
  EXPECT_EQ(single.UserPassword, kAtolDefaultUserPassword);
  // No LOCAL is stored, so the constructor sends the driver neither port nor rate.
  EXPECT_EQ(dev.Calls10(), QStringList{});
  // Writes the driver's port 4 and rate 9600 over the stored 9 and 4800. OPNAME stays as it was,
  // although this register shows no cashier.
  single.SaveSettings();
  EXPECT_EQ(Stored("ATOL"), "DRIVER=10 LOCAL=0 MAXLENGTH=100 OPNAME=Сидоров PASSWORD=0 PORT=4 RATE=9600 TAXTYPE=4 "
                            "USERPASSWORD=30");

  // Configured: port and rate, or a driver.
  const struct {
    QString port, rate, driver;
    bool configured;
  } configured[] = {{"", "", "", false}, {"3", "", "", false}, {"3", "9600", "", true}, {"", "", "8", true}};
  // A port alone is not enough: "3" with no rate is not configured, "3" with 9600 is, and DRIVER
  // by itself is enough as well.
  for (const auto& c : configured) {
    // All rows use the same section, so the keys of the previous one have to go first.
    TSettings::DeleteSection("FR", "K3");
    if (!c.port.isEmpty()) TSettings::SetValue("FR", "K3", "PORT", c.port);
    if (!c.rate.isEmpty()) TSettings::SetValue("FR", "K3", "RATE", c.rate);
    if (!c.driver.isEmpty()) TSettings::SetValue("FR", "K3", "DRIVER", c.driver);
    TAtol k3("K3");
    EXPECT_EQ(k3.IsConfigured(), c.configured) << c.port.toStdString() << c.rate.toStdString() << c.driver.toStdString();
  }
}

// The check after a fiscal document: repeated while the cashier says Да,
// then the document flags decide.
TEST(Atol, CheckDocumentClosed) {
  // The result follows the closed flag alone. A failed check or a failed print changes the
  // questions and the calls, but a document that is closed gives true even if it was never
  // printed.
  const struct {
    const char* what;
    // Codes for successive calls of checkDocumentClosed and continuePrint; 0 is success. {-1, 0}
    // means the first call fails and the repeat passes.
    QList<int> checks, continues;
    // Replies in the order of the questions: 1 repeats the operation, 2 stops repeating.
    QList<int> answers;
    bool closed, printed;
    bool result;
    QString calls;
    QString texts;
  } cases[] = {
      {"closed and printed", {0}, {}, {}, true, true, true,
       "checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)", ""},
      {"not closed", {0}, {}, {}, false, true, false,
       "checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)", ""},
      {"check fails, Да, then passes", {-1, 0}, {}, {1}, true, true, true,
       "checkDocumentClosed()|errorDescription()|checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|"
       "getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)",
       "Ошибка кассы! Ошибка -1 Повторить операцию?"},
      {"check fails, Отмена: the flags still decide", {-1}, {}, {2}, true, true, true,
       "checkDocumentClosed()|errorDescription()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|"
       "getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)",
       "Ошибка кассы! Ошибка -1 Повторить операцию?"},
      {"closed, not printed: printing goes on", {0}, {-3, 0}, {1}, true, false, true,
       "checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)|"
       "continuePrint()|errorDescription()|continuePrint()",
       "Не удалось напечатать документ: Ошибка -3. Повторить печать?"},
      {"not printed, Отмена: still closed", {0}, {-3}, {2}, true, false, true,
       "checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)|"
       "continuePrint()|errorDescription()",
       "Не удалось напечатать документ: Ошибка -3. Повторить печать?"},
  };
  for (const auto& c : cases) {
    Rig r;
    r.dev.Queue("checkDocumentClosed", c.checks);
    r.dev.Queue("continuePrint", c.continues);
    r.dev.documentClosed = c.closed;
    r.dev.documentPrinted = c.printed;
    r.p.ui.answers = c.answers;
    EXPECT_EQ(r.fr->CheckDocumentClosed(), c.result) << c.what;
    // errorDescription() is part of the expected log, because the question shown to the cashier
    // contains the driver's text.
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    EXPECT_EQ(r.Texts(), c.texts) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Printing

TChequeItem Item(int row, const QString& quantity, const QString& price, const QString& name = "Водка Пшеничная 0,5 л") {
  return SampleChequeItem(row, quantity, price, name);
}

const QString kMark68 = kSampleMark68;
const QString kPack = kSamplePackCode;
// 12 + 138 = 150 characters, the length that sets this mark apart from the 68-character one.
const QString kMark150 = "22N00000XYZ1" + QString(138, 'A');
const QString kDataMatrix = "0104606203098187215Ab1cd~91EE0692abcdef";

// One item of driver 10 from tag 1212 to registration.
QString Item10(int subject, const QString& name, const QString& price, const QString& quantity, const QString& tax) {
  // The order is fixed: the parameters belong to the registration() that follows. An empty tax
  // leaves the tax parameter out altogether, as for VAT code 7. The subject is 1 for ordinary
  // goods, 2 for excise goods and 4 for a service in the rows below.
  return "setParam(1212, " + QString::number(subject) + ")|setParam(LIBFPTR_PARAM_COMMODITY_NAME, " + name +
         ")|setParam(LIBFPTR_PARAM_PRICE, " + price + ")|setParam(LIBFPTR_PARAM_QUANTITY, " + quantity + ")|" +
         (tax.isEmpty() ? QString() : "setParam(LIBFPTR_PARAM_TAX_TYPE, " + tax + ")|") + "registration()";
}

// Starts with "|", unlike Item10, so it is appended directly; two of them in a row make a split
// payment.
QString Pay10(const char* type, const QString& sum) {
  return QString("|setParam(LIBFPTR_PARAM_PAYMENT_TYPE, %1)|setParam(LIBFPTR_PARAM_PAYMENT_SUM, %2)|payment()")
      .arg(QString::fromLatin1(type), sum);
}

// Ends with "|" and stops before openReceipt(), because the buyer's contact and the tax system may
// come between. A row refused at that point chops the last character off.
const QString kOpen10 = "operatorLogin()|setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL)|";
// The close is followed by the document check; its flags decide the result, not the code of
// closeReceipt() alone.
const QString kClose10 =
    "|closeReceipt()|checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|"
    "getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)";

// Prints cheques through driver 10 and compares the full log. The rows cover the split of the
// payment, the parameters of an item, the choice of rows, and a refusal at each stage from opening
// to the document check.
TEST(Atol, PrintCheque10) {
  const QString vodka = "Водка Пшеничная 0,5 л";
  struct Case {
    const char* what;
    // Runs on a finished Rig, so codes queued or fields changed here act on the cheque and not on
    // the constructor.
    std::function<void(TFakeAtol&, TAtol&)> setup;
    QList<TChequeItem> items;
    bool isReturn, cash, byRegister;
    // The cash given by the buyer, as text; it is parsed just before printing. "0" stands for no
    // amount, and the total is then paid.
    QString given;
    QString calls;
    bool result;
    QString error;
  };
  const auto none = [](TFakeAtol&, TAtol&) {};
  // Added to the items of every row below. Its price of 999 would show at once in the calls or in
  // the payment if cancelled rows were counted.
  TChequeItem cancelled = Item(2, "1", "999");
  cancelled.cancelled = true;
  // Carries an excise mark, so it is sold as excise goods (subject 2) even when the mark itself is
  // not sent.
  TChequeItem marked = Item(1, "1", "750");
  marked.exciseMark = kMark150;
  marked.goodsKind = "0";
  TChequeItem old = Item(1, "1", "750");
  old.exciseMark = kMark68;
  old.goodsKind = "0";
  // The marking code makes a 1162 tag; goods kind "5" gives subject 2, while the DataMatrix item
  // below has no kind and stays subject 1.
  TChequeItem pack = Item(2, "1", "120", "Сигареты");
  pack.markingCode = kPack;
  pack.goodsKind = "5";
  TChequeItem dm = Item(3, "1", "89.90", "Молоко");
  dm.markingCode = kDataMatrix;
  TChequeItem service = Item(1, "1", "50", "Доставка");
  service.goodsKind = "3";
  // Two rows with tax system "1" around one without. In this order the cheque is refused at row 2;
  // with the empty row first, the later value is used for the whole cheque.
  TChequeItem usn1 = Item(1, "1", "100"), empty = Item(2, "1", "100"), usn3 = Item(3, "1", "100");
  usn1.taxSystem = usn3.taxSystem = "1";
  // One row belongs to this register and one to K2. Printing by register takes the first alone, so
  // the total is 750 and not 790, and the 1000 given is not used.
  TChequeItem own = Item(1, "1", "750");
  own.registerName = "ATOL";
  TChequeItem otherRegister = Item(5, "1", "40");
  otherRegister.registerName = "K2";
  // Codes 0 to 4 and then 7 in place of 5, which is the code that sends no tax parameter. Six rows
  // at 10 make the card payment of 60.
  TChequeItem vat[6];
  for (int i = 0; i < 6; ++i) {
    vat[i] = Item(i + 1, "1", "10");
    vat[i].vat = i == 5 ? 7 : i;
  }
  const QString item750 = Item10(1, vodka, "750", "1", "LIBFPTR_TAX_NO");
  // Payment worked out: 2 x 375 = 750. With 1000 given, a single cash payment of 1000 goes out;
  // with 500 given, cash 500 and 750 - 500 = 250 by card. The mixed row adds up 120 + 89.90 + 50 =
  // 259.9.
  const Case cases[] = {
      {"cash above the total: one cash payment", none, {Item(1, "2", "375")}, false, true, false, "1000",
       kOpen10 + "openReceipt()|" + Item10(1, vodka, "375", "2", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "1000") +
           kClose10,
       true, ""},
      {"cash below the total: the rest by card", none, {Item(1, "2", "375")}, false, true, false, "500",
       kOpen10 + "openReceipt()|" + Item10(1, vodka, "375", "2", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "500") +
           Pay10("LIBFPTR_PT_ELECTRONICALLY", "250") + kClose10,
       true, ""},
      {"a return pays the cash given", none, {Item(1, "2", "375")}, true, true, false, "1000",
       "operatorLogin()|setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL_RETURN)|openReceipt()|" +
           Item10(1, vodka, "375", "2", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "1000") + kClose10,
       true, ""},
      {"card", none, {Item(1, "2.5", "100")}, false, false, false, "0",
       kOpen10 + "openReceipt()|" + Item10(1, vodka, "100", "2.5", "LIBFPTR_TAX_NO") +
           Pay10("LIBFPTR_PT_ELECTRONICALLY", "250") + kClose10,
       true, ""},
      {"by register: its own total, the cash given ignored", none, {own, otherRegister}, false, true, true, "1000",
       kOpen10 + "openReceipt()|" + item750 + Pay10("LIBFPTR_PT_CASH", "750") + kClose10, true, ""},
      {"only cancelled rows: nothing but the payment of 0", none, {}, false, true, false, "0",
       kOpen10 + "openReceipt()" + Pay10("LIBFPTR_PT_CASH", "0") + kClose10, true, ""},
      {"cashier, buyer and tax system", [](TFakeAtol&, TAtol& f) { f.SetCashier("770123456703&Иванова А.С."); },
       {usn1}, false, true, false, "0",
       "setParam(1021, Иванова А.С.)|setParam(1203, 770123456703)|" + kOpen10 +
           "setParam(1008, buyer@example.ru)|setParam(1055, LIBFPTR_TT_USN_INCOME)|openReceipt()|" +
           Item10(1, vodka, "100", "1", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "100") + kClose10,
       true, ""},
      {"tax systems 1, none: refused at the second row", none, {usn1, empty, usn3}, false, true, false, "0",
       kOpen10.chopped(1), false,
       "В чеке товары с разными системами налогообложения. Пробейте позицию в строке 2 другим чеком!"},
      {"tax systems none, 1: the later one counts", none, {empty, usn3}, false, false, false, "0",
       kOpen10 + "setParam(1055, LIBFPTR_TT_USN_INCOME)|openReceipt()|" + Item10(1, vodka, "100", "1", "LIBFPTR_TAX_NO") +
           "|" + Item10(1, vodka, "100", "1", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_ELECTRONICALLY", "200") + kClose10,
       true, ""},
      {"VAT by code with NDS on; code 7 sends none", [](TFakeAtol&, TAtol& f) { f.NDS = true; },
       {vat[0], vat[1], vat[2], vat[3], vat[4], vat[5]}, false, false, false, "0",
       kOpen10 + "openReceipt()|" + Item10(1, vodka, "10", "1", "LIBFPTR_TAX_VAT20") + "|" +
           Item10(1, vodka, "10", "1", "LIBFPTR_TAX_VAT10") + "|" + Item10(1, vodka, "10", "1", "LIBFPTR_TAX_VAT0") +
           "|" + Item10(1, vodka, "10", "1", "LIBFPTR_TAX_VAT120") + "|" +
           Item10(1, vodka, "10", "1", "LIBFPTR_TAX_VAT110") + "|" + Item10(1, vodka, "10", "1", "") +
           Pay10("LIBFPTR_PT_ELECTRONICALLY", "60") + kClose10,
       true, ""},
      {"150-character mark, not sent: no 1162, excise goods", none, {marked}, false, true, false, "0",
       kOpen10 + "openReceipt()|" + Item10(2, vodka, "750", "1", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "750") +
           kClose10,
       true, ""},
      {"68-character mark, sent", [](TFakeAtol&, TAtol&) { TSettings::SetBool(kSettingAlcoMarkirovkaFr, true); },
       {old}, false, true, false, "0",
       kOpen10 + "openReceipt()|setParam(1162, " + QString::fromLatin1(BuildMark68CodeTag(kMark68).toHex().toUpper()) +
           ")|" + Item10(2, vodka, "750", "1", "LIBFPTR_TAX_NO") + Pay10("LIBFPTR_PT_CASH", "750") + kClose10,
       true, ""},
      {"pack code, DataMatrix code and a service", none, {pack, dm, service}, false, false, false, "0",
       kOpen10 + "openReceipt()|setParam(1162, " + QString::fromLatin1(BuildPackCodeTag(kPack).toHex().toUpper()) +
           ")|" + Item10(2, "Сигареты", "120", "1", "LIBFPTR_TAX_NO") + "|setParam(1162, " +
           QString::fromLatin1(BuildDataMatrixCodeTag(kDataMatrix).toHex().toUpper()) + ")|" +
           Item10(1, "Молоко", "89.9", "1", "LIBFPTR_TAX_NO") + "|" + Item10(4, "Доставка", "50", "1", "LIBFPTR_TAX_NO") +
           Pay10("LIBFPTR_PT_ELECTRONICALLY", "259.9") + kClose10,
       true, ""},
      {"name cut to MAXLENGTH bytes", [](TFakeAtol&, TAtol& f) { f.MAXLENGTH = 10; }, {Item(1, "1", "10")}, false,
       false, false, "0",
       kOpen10 + "openReceipt()|" + Item10(1, "Водка", "10", "1", "LIBFPTR_TAX_NO") +
           Pay10("LIBFPTR_PT_ELECTRONICALLY", "10") + kClose10,
       true, ""},
      {"openReceipt refused", [](TFakeAtol& d, TAtol&) { d.Queue("openReceipt", {-1}); }, {Item(1, "1", "10")}, false,
       true, false, "0", kOpen10 + "openReceipt()", false, "Ошибка -1"},
      {"registration refused: the receipt stays open", [](TFakeAtol& d, TAtol&) { d.Queue("registration", {-1}); },
       {Item(1, "1", "750")}, false, true, false, "0", kOpen10 + "openReceipt()|" + item750, false, "Ошибка -1"},
      {"payment refused", [](TFakeAtol& d, TAtol&) { d.Queue("payment", {-1}); }, {Item(1, "1", "750")}, false, true,
       false, "0", kOpen10 + "openReceipt()|" + item750 + Pay10("LIBFPTR_PT_CASH", "750"), false, "Ошибка -1"},
      {"closeReceipt refused", [](TFakeAtol& d, TAtol&) { d.Queue("closeReceipt", {-1}); }, {Item(1, "1", "750")},
       false, true, false, "0", kOpen10 + "openReceipt()|" + item750 + Pay10("LIBFPTR_PT_CASH", "750") + "|closeReceipt()",
       false, "Ошибка -1"},
      {"closed but the document is not: cancelled",
       [](TFakeAtol& d, TAtol&) {
         // closeReceipt() succeeds here, and only the flag says that the document is not closed.
         // The error text is read from the driver before cancelReceipt(), so it is the text of the
         // failed close.
         d.documentClosed = false;
         d.drv10.SetValue("Error", "Документ не закрыт");
       },
       {Item(1, "1", "750")}, false, true, false, "0",
       kOpen10 + "openReceipt()|" + item750 + Pay10("LIBFPTR_PT_CASH", "750") +
           "|closeReceipt()|checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|get Error|cancelReceipt()",
       false, "Документ не закрыт"},
  };
  for (const Case& c : cases) {
    // A new Rig for each row, so queued codes, NDS, MAXLENGTH or a cashier set by one row do not
    // reach the next.
    Rig r;
    c.setup(r.dev, *r.fr);
    r.fr->Items = c.items;
    r.fr->Items << cancelled;
    // The contact is given to one row, found by its text. Whoever renames that row has to change
    // the text here too, or the contact disappears from the cheque.
    const QString contact = c.what == std::string("cashier, buyer and tax system") ? "buyer@example.ru" : "";
    EXPECT_EQ(r.fr->PrintCheque(c.isReturn, c.cash, false, contact, *TDecimal::Parse(c.given), c.byRegister), c.result)
        << c.what;
    // Compared before GetErrorText() is called: on driver 10 the text of a code is fetched with
    // another driver call, which would be added to the log.
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    EXPECT_EQ(r.fr->GetErrorText(), c.result ? "Ошибок нет" : c.error) << c.what;
    // Refusals of a cheque are returned as an error text; the register itself shows no message.
    EXPECT_EQ(r.Texts(), "") << c.what;
  }
}

// A driver that refuses the quantity as a double: reported, then the same
// quantity as a single-precision number; refused again, the cheque stops.
TEST(Atol, PrintCheque10QuantityFallback) {
  TTestProgram p;
  TFakeAtol dev;
  // Atomic because the vendor server handles requests on its own thread while the test reads the
  // counter.
  std::atomic<int> reports{0};
  TFakeVendor vendor;
  vendor.server.Post("/zorny/register_error", [&](const httplib::Request&, httplib::Response& res) {
    ++reports;
    res.set_content("ok", "text/plain");
  });
  vendor.Start();
  for (const bool refusedTwice : {false, true}) {
    TAtol fr("ATOL");
    dev.ClearCalls();
    int tries = 0;
    // Watches the parameter's number and throws only for the quantity: on the first try, or on
    // both when refusedTwice is set. Other parameters pass, so the cheque gets as far as the
    // quantity.
    dev.drv10.OnInvoke("setParam", [&](TFakeDriverObject&, const QVariantList& a) -> QVariant {
      if (a.value(0).toInt() == dev.Const("LIBFPTR_PARAM_QUANTITY") && (++tries == 1 || refusedTwice))
        throw EDriverObjectError("Несоответствие типов");
      return QVariant();
    });
    fr.Items = {Item(1, "2.5", "100")};
    EXPECT_EQ(fr.PrintCheque(false, false, false, "", TDecimal(), false), !refusedTwice);
    const QString calls = dev.Calls10().join("|");
    // The trailing "f" is how the log marks a single-precision number, so the two tries can be
    // told apart although both are 2.5.
    EXPECT_TRUE(calls.contains("setParam(LIBFPTR_PARAM_QUANTITY, 2.5)|setParam(LIBFPTR_PARAM_QUANTITY, 2.5f)"))
        << calls.toStdString();
    // After the second refusal nothing is registered, and the driver's exception text becomes the
    // register's error.
    EXPECT_EQ(calls.contains("registration()"), !refusedTwice);
    if (refusedTwice) {
      EXPECT_EQ(fr.GetErrorText(), "Несоответствие типов");
    }
  }
  // The counter is not reset between the two passes, so this is their sum.
  EXPECT_EQ(reports, 4);
}

TEST(Atol, PrintCheque8) {
  const QString vodka = "Водка Пшеничная 0,5 л";
  // Driver 8 takes an item as properties and then calls Registration() or Return(). The text
  // begins with "|" so that it can follow the opening. TaxTypeNumber=4 is the register's default
  // TAXTYPE.
  const auto item = [&vodka](const QString& quantity, const QString& price, const QString& method = "Registration") {
    return "|set Quantity=" + quantity + "|set Price=" + price + "|set Department=1|set TaxTypeNumber=4|set Name=" +
           vodka + "|" + method + "()";
  };
  // The same opening for sales and returns: on this driver the kind of cheque shows in the method
  // called for an item.
  const QString open = "set Password=0|set Mode=1|NewDocument()";
  TChequeItem pack = Item(2, "1", "120", "Сигареты");
  pack.markingCode = kPack;
  TChequeItem marked = Item(1, "1", "750");
  marked.exciseMark = kMark150;
  // Driver 8 ends a cheque in one of three ways. With 250 given for 200, Delivery() gets the 250;
  // with 500 given for 750, two Payment() calls of 500 and 250 come before CloseCheck(); for an
  // exact sum, CloseCheck() alone is enough.
  const struct {
    const char* what;
    QList<TChequeItem> items;
    bool isReturn, cash;
    QString given;
    QString calls;
    bool result;
  } cases[] = {
      {"cash above the total", {Item(1, "2", "100")}, false, true, "250",
       open + item("2", "100") + "|set TypeClose=0|set summ=250|Delivery()", true},
      {"cash below the total", {Item(1, "2", "375")}, false, true, "500",
       open + item("2", "375") + "|set TypeClose=0|set summ=500|Payment()|set TypeClose=1|set summ=250|Payment()|"
                                 "CloseCheck()",
       true},
      {"exact cash", {Item(1, "2", "375")}, false, true, "0", open + item("2", "375") + "|set TypeClose=0|set summ=750|CloseCheck()",
       true},
      {"a card return; the excise mark not sent", {marked}, true, false, "0",
       open + item("1", "750", "Return") + "|set TypeClose=1|set summ=750|CloseCheck()", true},
      {"a marking code needs driver 10", {Item(1, "1", "10"), pack}, false, true, "0", "", false},
  };
  for (const auto& c : cases) {
    Rig r(8);
    r.fr->Items = c.items;
    EXPECT_EQ(r.fr->PrintCheque(c.isReturn, c.cash, false, "", *TDecimal::Parse(c.given), false), c.result) << c.what;
    // The item with the marking code is the second one, and still the log is empty: the items are
    // looked through before the document is opened, so a refusal leaves nothing to cancel.
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    if (!c.result) {
      EXPECT_EQ(r.fr->GetErrorText(), "Для регистрации пачки необходимо в настройках на закладке Атол включить режим "
                                      "Использовать функции ФН 1.05!");
    }
  }
  // Attributes, a refused item, the drawer.
  Rig r(8);
  r.fr->SetCashier("770123456703&Иванова А.С.");
  r.fr->Items = {Item(1, "1", "10")};
  EXPECT_TRUE(r.fr->PrintCheque(false, true, true, "+79001234567", TDecimal(), false));
  // The attributes are written after NewDocument() and before the first item. Cashier name and INN
  // are also printed through AttrPrint, the buyer's contact is not. The drawer opens only after
  // the cheque is closed.
  EXPECT_EQ(r.Calls(), open +
                           "|set AttrNumber=1021|set AttrValue=Иванова А.С.|set AttrPrint=1|WriteAttribute()|"
                           "set AttrNumber=1203|set AttrValue=770123456703|set AttrPrint=1|WriteAttribute()|"
                           "set AttrNumber=1008|set AttrValue=+79001234567|WriteAttribute()" +
                           item("1", "10") + "|set TypeClose=0|set summ=10|CloseCheck()|OpenDrawer()");
  r.dev.ClearCalls();
  // A refused item stops the cheque at once: it must not go on to the payment and close with goods
  // missing.
  r.dev.Queue("Registration", {-3});
  EXPECT_FALSE(r.fr->PrintCheque(false, true, true, "", TDecimal(), false));
  EXPECT_FALSE(r.Calls().contains("CloseCheck"));
  EXPECT_EQ(r.fr->GetErrorText(), "Ошибка -3");
}

// ---------------------------------------------------------------------------
// The other operations

const QString kStatus = "setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_STATUS)|queryData()";
const QString kDate10 = "setParam(LIBFPTR_PARAM_DATA_TYPE, LIBFPTR_DT_DATE_TIME)|queryData()";
// Builds the query to the fiscal storage for one data type; reading the answer is left to the
// rows, since a failed query must not be followed by a read.
QString Fn(const char* type) { return QString("setParam(LIBFPTR_PARAM_FN_DATA_TYPE, %1)|fnQueryData()").arg(type); }
// Driver 8 reads a value in two steps: GetRegister() with a number, then a property. In the rows
// 18 comes before SessionOpened, 19 before CheckState, 21 before Session, 47 before SerialNumber
// and 51 before DocNumber.
QString Reg8(int number) { return QString("set Password=0|set RegisterNumber=%1|GetRegister()").arg(number); }

// Every operation per driver and device state: the driver calls, the result,
// the texts shown and the error text left.
TEST(Atol, Operations) {
  // One row runs one operation on one driver. Pairs of rows with the same name show how the two
  // drivers reach the same result by different calls.
  struct Case {
    const char* what;
    int driver;
    std::function<void(TFakeAtol&)> setup;
    // Returns QVariant so that bool, number, text, date and time fit into one table; the type
    // takes part in the comparison through the expected value.
    std::function<QVariant(TAtol&)> op;
    QString calls;
    QVariant result;
    QString texts = "";
    // Empty means that no error is left, and the loop then expects the register's text for that.
    QString error = "";
  };
  const auto none = [](TFakeAtol&) {};
  const auto closed = [](TFakeAtol& d) { d.shiftOpen = false; };
  // Makes a setup that refuses the next call of the named method with -1; a later call would
  // succeed again.
  const auto fails = [](const char* method) { return [method](TFakeAtol& d) { d.Queue(method, {-1}); }; };
  const auto flag = [](const char* name) { return [name](TFakeAtol& d) { d.statusFlags[name] = true; }; };
  // Sets the mode and submode that the device reports, such as 7 and 15 for "7.15".
  const auto modeIs = [](int m, int s) {
    return [m, s](TFakeAtol& d) {
      d.mode = m;
      d.submode = s;
    };
  };
  // Starts with "|" to follow kStatus. lastDoc10 does the same, so the row where it stands alone
  // drops that character with mid(1).
  const QString shiftState = "|getParamInt(LIBFPTR_PARAM_SHIFT_STATE)";
  const QString lastDoc10 = "|" + Fn("LIBFPTR_FNDT_LAST_DOCUMENT") + "|getParamInt(LIBFPTR_PARAM_DOCUMENT_NUMBER)";
  const QString check10 =
      "|checkDocumentClosed()|getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)";
  // The checks of the printer go one flag at a time and stop at the first trouble, so a row's log
  // ends with the flag that decided.
  const QString paper10 = kStatus + "|getParamBool(LIBFPTR_PARAM_RECEIPT_PAPER_PRESENT)";
  const QString mode8 = "set Password=0|GetCurrentMode()";
  const QString mode10 = kStatus + "|getParamInt(LIBFPTR_PARAM_MODE)|getParamInt(LIBFPTR_PARAM_SUBMODE)";
  const QDateTime day(QDate(2026, 12, 17), QTime(0, 0));
  // The next document number is worked out from the last one, 120. With an open shift it is 121.
  // With a closed shift one more is added on driver 10, giving 122, and two more on driver 8,
  // giving 123. A number that cannot be read is -1.
  const Case cases[] = {
      {"CancelCheck, none open", 10, none, [](TAtol& f) { return f.CancelCheck(); },
       kStatus + "|getParamInt(LIBFPTR_PARAM_RECEIPT_TYPE)", true},
      {"CancelCheck, a receipt open", 10, [](TFakeAtol& d) { d.receiptOpen = true; },
       [](TAtol& f) { return f.CancelCheck(); }, kStatus + "|getParamInt(LIBFPTR_PARAM_RECEIPT_TYPE)|cancelReceipt()", true},
      {"CancelCheck, none open", 8, none, [](TAtol& f) { return f.CancelCheck(); }, Reg8(19) + "|get CheckState", true},
      {"CancelCheck, a receipt open, refused", 8,
       [](TFakeAtol& d) {
         d.receiptOpen = true;
         d.Queue("CancelCheck", {-5});
       },
       [](TAtol& f) { return f.CancelCheck(); }, Reg8(19) + "|get CheckState|CancelCheck()", false, "", "Ошибка -5"},
      {"CashIncome", 10, none, [](TAtol& f) { return f.CashIncome(*TDecimal::Parse("150.50")); },
       "setParam(LIBFPTR_PARAM_SUM, 150.5)|cashIncome()", true},
      {"CashOutcome", 10, fails("cashOutcome"), [](TAtol& f) { return f.CashOutcome(TDecimal::FromInt(99)); },
       "setParam(LIBFPTR_PARAM_SUM, 99)|cashOutcome()", false, "", "Ошибка -1"},
      {"CashIncome", 8, none, [](TAtol& f) { return f.CashIncome(*TDecimal::Parse("150.50")); },
       "set Password=0|set Mode=1|SetMode()|set Summ=150.5|CashIncome()", true},
      {"CashOutcome, mode refused", 8, fails("SetMode"), [](TAtol& f) { return f.CashOutcome(TDecimal::FromInt(99)); },
       "set Password=0|set Mode=1|SetMode()", false, "", "Ошибка -1"},
      {"GetLastDocNumber", 10, none, [](TAtol& f) { return f.GetLastDocNumber(); }, lastDoc10.mid(1), 120},
      {"GetLastDocNumber unread", 10, fails("fnQueryData"), [](TAtol& f) { return f.GetLastDocNumber(); },
       Fn("LIBFPTR_FNDT_LAST_DOCUMENT"), -1, "", "Ошибка -1"},
      {"GetLastDocNumber", 8, none, [](TAtol& f) { return f.GetLastDocNumber(); }, Reg8(51) + "|get DocNumber", 120},
      {"GetLastDocNumber unread", 8, fails("GetRegister"), [](TAtol& f) { return f.GetLastDocNumber(); }, Reg8(51), -1,
       "", "Ошибка -1"},
      {"GetNextDocNumber, open shift", 10, none, [](TAtol& f) { return f.GetNextDocNumber(); },
       kStatus + shiftState + lastDoc10, 121},
      {"GetNextDocNumber, shift closed", 10, closed, [](TAtol& f) { return f.GetNextDocNumber(); },
       kStatus + shiftState + lastDoc10, 122},
      {"GetNextDocNumber, no status", 10, fails("queryData"), [](TAtol& f) { return f.GetNextDocNumber(); }, kStatus,
       -1, "", "Ошибка -1"},
      {"GetNextDocNumber, no last number", 10, fails("fnQueryData"), [](TAtol& f) { return f.GetNextDocNumber(); },
       kStatus + shiftState + "|" + Fn("LIBFPTR_FNDT_LAST_DOCUMENT"), -1, "", "Ошибка -1"},
      {"GetNextDocNumber, open shift", 8, none, [](TAtol& f) { return f.GetNextDocNumber(); },
       Reg8(18) + "|get SessionOpened|" + Reg8(51) + "|get DocNumber", 121},
      {"GetNextDocNumber, shift closed", 8, closed, [](TAtol& f) { return f.GetNextDocNumber(); },
       Reg8(18) + "|get SessionOpened|" + Reg8(51) + "|get DocNumber", 123},
      {"GetNextDocNumber, no answer", 8, fails("GetRegister"), [](TAtol& f) { return f.GetNextDocNumber(); }, Reg8(18),
       -1, "", "Ошибка -1"},
      {"GetShiftNumber", 10, none, [](TAtol& f) { return f.GetCheckShiftNumber(); },
       Fn("LIBFPTR_FNDT_SHIFT") + "|getParamString(LIBFPTR_PARAM_SHIFT_NUMBER)", 7},
      {"GetShiftNumber unread", 10, fails("fnQueryData"), [](TAtol& f) { return f.GetShiftNumber(); },
       Fn("LIBFPTR_FNDT_SHIFT"), -1, "", "Ошибка -1"},
      {"GetShiftNumber", 8, none, [](TAtol& f) { return f.GetShiftNumber(); }, Reg8(21) + "|get Session", 7},
      {"GetShiftNumber unread", 8, fails("GetRegister"), [](TAtol& f) { return f.GetShiftNumber(); }, Reg8(21), -1, "",
       "Ошибка -1"},
      {"GetDate", 10, none, [](TAtol& f) { return f.GetDateValue(); },
       kDate10 + "|getParamDateTime(LIBFPTR_PARAM_DATE_TIME)", day},
      {"GetTime", 10, none, [](TAtol& f) { return f.GetTime(); }, kDate10 + "|getParamDateTime(LIBFPTR_PARAM_DATE_TIME)",
       QTime(10, 30)},
      {"GetDate", 8, none, [](TAtol& f) { return f.GetDate(); }, "set Password=0|GetStatus()|get Year|get Month|get Day",
       day},
      {"GetTime", 8, none, [](TAtol& f) { return f.GetTime(); },
       "set Password=0|GetStatus()|get Hour|get Minute|get Second", QTime(10, 30)},
      {"ZReport", 10, none, [](TAtol& f) { return f.ZReport(); },
       "setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT)|report()" + check10, true},
      {"ZReport refused", 10, fails("report"), [](TAtol& f) { return f.ZReport(); },
       "setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_CLOSE_SHIFT)|report()", false, "", "Ошибка -1"},
      {"XReport: the check's questions, not its result", 10, [](TFakeAtol& d) { d.documentClosed = false; },
       [](TAtol& f) { return f.XReport(); },
       "setParam(LIBFPTR_PARAM_REPORT_TYPE, LIBFPTR_RT_X)|report()|checkDocumentClosed()|"
       "getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)",
       true},
      {"ZReport", 8, none, [](TAtol& f) { return f.ZReport(); },
       "set Password=0|set Mode=3|SetMode()|set ReportType=1|Report()", true},
      {"XReport", 8, none, [](TAtol& f) { return f.XReport(); },
       "set Password=0|set Mode=2|SetMode()|set ReportType=2|Report()", true},
      {"GetSerialNumber", 10, none, [](TAtol& f) { return f.GetSerialNumber(); },
       Fn("LIBFPTR_FNDT_FN_INFO") + "|getParamString(LIBFPTR_PARAM_SERIAL_NUMBER)", "9960440300123456"},
      {"GetSerialNumber unread", 10, fails("fnQueryData"), [](TAtol& f) { return f.GetSerialNumber(); },
       Fn("LIBFPTR_FNDT_FN_INFO"), "0001234567", "", "Ошибка -1"},
      {"GetSerialNumber", 8, none, [](TAtol& f) { return f.GetSerialNumber(); }, Reg8(47) + "|get SerialNumber",
       "9960440300123456"},
      {"GetSerialNumber unread", 8, fails("GetRegister"), [](TAtol& f) { return f.GetSerialNumber(); }, Reg8(47),
       "0001234567", "", "Ошибка -1"},
      {"GetModel", 10, none, [](TAtol& f) { return f.GetModel(); },
       kStatus + "|getParamString(LIBFPTR_PARAM_MODEL)|getParamString(LIBFPTR_PARAM_SERIAL_NUMBER)",
       int(HashText(QString("69 00106108886521")))},
      {"GetModel", 8, none, [](TAtol& f) { return f.GetModel(); }, "set Password=0|GetStatus()|get UModel|get SerialNumber",
       int(HashText(QString("69 00106108886521")))},
      {"GetModel unread", 8, fails("GetStatus"), [](TAtol& f) { return f.GetModel(); }, "set Password=0|GetStatus()", -1,
       "", "Ошибка -1"},
      {"GetDeviceName", 10, none, [](TAtol& f) { return f.GetDeviceName(); },
       kStatus + "|getParamString(LIBFPTR_PARAM_MODEL_NAME)|getParamString(LIBFPTR_PARAM_SERIAL_NUMBER)",
       "АТОЛ 30Ф № 00106108886521"},
      {"GetDeviceName", 8, none, [](TAtol& f) { return f.GetDeviceName(); },
       "set Password=0|GetDeviceMetrics()|get UDescription|GetStatus()|get SerialNumber", "АТОЛ 30Ф № 00106108886521"},
      {"OpenShift", 10, closed, [](TAtol& f) { return f.OpenShift(false); }, "operatorLogin()|openShift()" + check10,
       true},
      {"OpenShift refused", 10, [](TFakeAtol& d) { d.Queue("openShift", {-1}); }, [](TAtol& f) { return f.OpenShift(false); },
       "operatorLogin()|openShift()", false, "", "Ошибка -1"},
      {"OpenShift, checked first, open", 10, none, [](TAtol& f) { return f.OpenShift(true); }, kStatus + shiftState,
       true},
      {"OpenShift, checked first, closed", 8, closed, [](TAtol& f) { return f.OpenShift(true); },
       Reg8(18) + "|get SessionOpened|set Password=0|set Mode=1|SetMode()|OpenSession()", true},
      {"OpenShift, checked first, open", 8, none, [](TAtol& f) { return f.OpenShift(true); },
       Reg8(18) + "|get SessionOpened", true},
      {"OpenDrawer", 10, none, [](TAtol& f) { return f.OpenDrawer(); }, "OpenDrawer()", true},
      {"OpenDrawer", 8, fails("OpenDrawer"), [](TAtol& f) { return f.OpenDrawer(); }, "OpenDrawer()", false, "",
       "Ошибка -1"},
      {"IsShiftExpired", 10, [](TFakeAtol& d) { d.shiftExpired = true; }, [](TAtol& f) { return f.IsShiftExpired(); },
       kStatus + shiftState, true},
      {"IsShiftExpired", 8, [](TFakeAtol& d) { d.shiftExpired = true; }, [](TAtol& f) { return f.IsShiftExpired(); },
       Reg8(18) + "|get SessionExceedLimit|get SessionOpened", true},
      {"IsSessionOpened", 10, closed, [](TAtol& f) { return f.IsSessionOpened(); }, kStatus + shiftState, false},
      {"GetModeText 7.15", 10, modeIs(7, 15), [](TAtol& f) { return f.GetModeText(); }, mode10,
       "Режим 7.15 (Блокировка при аппаратных ошибках)"},
      {"GetModeText 7.16", 10, modeIs(7, 16), [](TAtol& f) { return f.GetModeText(); }, mode10, "Режим 7.16"},
      {"GetModeText 7.11", 8, modeIs(7, 11), [](TAtol& f) { return f.GetModeText(); },
       mode8 + "|get Mode|get AdvancedMode",
       "Режим 7.11 ( ККМ заблокирована при вводе даты, меньшей даты последней записи ФП)"},
      {"GetModeText 2.2", 8, modeIs(2, 2), [](TAtol& f) { return f.GetModeText(); }, mode8 + "|get Mode|get AdvancedMode",
       "Режим 2.2 (Идет печать Х-отчета)"},
      {"GetModeText 9.0", 8, modeIs(9, 0), [](TAtol& f) { return f.GetModeText(); }, mode8 + "|get Mode|get AdvancedMode",
       "Режим 9.0 (Выбор)"},
      {"GetModeText unread", 10, fails("queryData"), [](TAtol& f) { return f.GetModeText(); }, kStatus, "", "",
       "Ошибка -1"},
      {"GetModeCode", 8, modeIs(3, 2), [](TAtol& f) { return f.GetModeCode(); }, mode8 + "|get Mode|get AdvancedMode",
       "3.2"},
      {"CheckPrinterState", 10, none, [](TAtol& f) { return f.CheckPrinterState(); },
       paper10 + "|getParamBool(LIBFPTR_PARAM_COVER_OPENED)|getParamBool(LIBFPTR_PARAM_BLOCKED)|"
                 "getParamBool(LIBFPTR_PARAM_PRINTER_OVERHEAT)|getParamBool(LIBFPTR_PARAM_PRINTER_ERROR)|"
                 "getParamBool(LIBFPTR_PARAM_PRINTER_CONNECTION_LOST)",
       true},
      {"CheckPrinterState, no paper", 10, [](TFakeAtol& d) { d.paper = false; },
       [](TAtol& f) { return f.CheckPrinterState(); }, paper10, false, "Ошибка кассы! Вставьте чековую ленту!"},
      {"CheckPrinterState, cover open", 10, flag("LIBFPTR_PARAM_COVER_OPENED"),
       [](TAtol& f) { return f.CheckPrinterState(); }, paper10 + "|getParamBool(LIBFPTR_PARAM_COVER_OPENED)", false,
       "Ошибка кассы! Открыта крышка!"},
      {"CheckPrinterState, overheat", 10, flag("LIBFPTR_PARAM_PRINTER_OVERHEAT"),
       [](TAtol& f) { return f.CheckPrinterState(); },
       paper10 + "|getParamBool(LIBFPTR_PARAM_COVER_OPENED)|getParamBool(LIBFPTR_PARAM_BLOCKED)|"
                 "getParamBool(LIBFPTR_PARAM_PRINTER_OVERHEAT)",
       false, "Ошибка кассы! Перегрев печатного механизма!"},
      {"CheckPrinterState, link to the printer lost", 10, flag("LIBFPTR_PARAM_PRINTER_CONNECTION_LOST"),
       [](TAtol& f) { return f.CheckPrinterState(); },
       paper10 + "|getParamBool(LIBFPTR_PARAM_COVER_OPENED)|getParamBool(LIBFPTR_PARAM_BLOCKED)|"
                 "getParamBool(LIBFPTR_PARAM_PRINTER_OVERHEAT)|getParamBool(LIBFPTR_PARAM_PRINTER_ERROR)|"
                 "getParamBool(LIBFPTR_PARAM_PRINTER_CONNECTION_LOST)",
       false, "Ошибка кассы! Потеряно соединение с печатным механизмом!"},
      {"CheckPrinterState, no paper", 8, [](TFakeAtol& d) { d.paper = false; },
       [](TAtol& f) { return f.CheckPrinterState(); }, mode8 + "|get OutOfPaper", false,
       "Ошибка кассы! Вставьте чековую ленту!"},
      {"CheckPrinterState, cutter", 8, flag("PrinterCutMechanismError"), [](TAtol& f) { return f.CheckPrinterState(); },
       mode8 + "|get OutOfPaper|get PrinterOverheatError|get PrinterCutMechanismError", false,
       "Ошибка кассы! Касса неисправна!"},
      {"CheckPrinterState, no answer", 8, fails("GetCurrentMode"), [](TAtol& f) { return f.CheckPrinterState(); }, mode8,
       false, "", "Ошибка -1"},
      {"GetDriverVersion", 10, none, [](TAtol& f) { return f.GetDriverVersion(); }, "get Version", "10.9.5.0"},
      {"GetDriverVersion", 8, none, [](TAtol& f) { return f.GetDriverVersion(); }, "get Version", "8.16.3.4"},
      {"FindDevice", 10, none, [](TAtol& f) { return f.FindDevice(); }, "", false},
      {"GetINN", 8, none, [](TAtol& f) { return f.GetINN(); }, "", ""},
      {"ShowProperties", 10, none, [](TAtol& f) { f.ShowProperties(); return QVariant(); },
       "showProperties(LIBFPTR_GUI_PARENT_NATIVE, 0)", QVariant()},
      {"ShowProperties", 8, none, [](TAtol& f) { f.ShowProperties(); return QVariant(); }, "ShowProperties()",
       QVariant()},
      {"CallMethod unknown to the driver", 8, [](TFakeAtol& d) { d.drv8.FailOn("Beep", "нет"); },
       [](TAtol& f) { return f.CallMethod("Beep"); }, "Beep()", false},
      {"PrintText right", 10, none, [](TAtol& f) { return f.PrintText("Итого", 2); },
       "setParam(LIBFPTR_PARAM_TEXT_WRAP, LIBFPTR_TW_CHARS)|setParam(LIBFPTR_PARAM_TEXT, Итого)|"
       "setParam(LIBFPTR_PARAM_ALIGNMENT, LIBFPTR_ALIGNMENT_RIGHT)|printText()",
       true},
      {"PrintText centre", 8, none, [](TAtol& f) { return f.PrintText("Итого", 1); },
       "set TextWrap=2|set Caption=Итого|set Alignment=1|PrintString()", true},
  };
  for (const Case& c : cases) {
    Rig r(c.driver);
    // Set when the register already exists, and still returned by the rows whose serial number
    // cannot be read: the fallback is looked up at the time of the call.
    TSettings::SetValue(kSettingChequeKkmNum, "0001234567");
    // After the Rig is built, so that a queued refusal meets the operation and not a call made
    // while the register is created.
    c.setup(r.dev);
    const QVariant result = c.op(*r.fr);
    const std::string what = std::string(c.what) + " on driver " + std::to_string(c.driver);
    EXPECT_EQ(result, c.result) << what;
    // The log has to be compared before GetErrorText() below, which may add a call of its own to
    // it.
    EXPECT_EQ(r.Calls(), c.calls) << what;
    EXPECT_EQ(r.Texts(), c.texts) << what;
    EXPECT_EQ(r.fr->GetErrorText(), c.error.isEmpty() ? "Ошибок нет" : c.error) << what;
  }
}

// Driver 10 keeps the parameters of the last query that answered: after a
// status or date query that fails, each operation says it cannot tell, with
// the driver's error text, instead of acting on the earlier answer (a shift
// taken as closed, a receipt as cancelled).
TEST(Atol, AStateThatCannotBeReadIsNotTakenFromTheLastAnswer) {
  // A row runs its operation twice on one register: first with a driver that answers, then with a
  // query that fails. The driver still holds the first answer, which is the trap.
  const struct {
    const char* what;
    std::function<void(TFakeAtol&)> state;  // what the earlier answer said
    std::function<QVariant(TAtol&)> op;
    QString query;
    // The value that means "not known": false, or a date or time that is null.
    QVariant cannotTell;
  } cases[] = {
      {"CancelCheck, none open before", [](TFakeAtol&) {}, [](TAtol& f) { return f.CancelCheck(); }, kStatus, false},
      {"CheckPrinterState, all well before", [](TFakeAtol&) {}, [](TAtol& f) { return f.CheckPrinterState(); },
       kStatus, false},
      {"IsSessionOpened, open before", [](TFakeAtol&) {}, [](TAtol& f) { return f.IsSessionOpened(); }, kStatus,
       false},
      {"IsShiftExpired, expired before", [](TFakeAtol& d) { d.shiftExpired = true; },
       [](TAtol& f) { return f.IsShiftExpired(); }, kStatus, false},
      {"GetDate", [](TFakeAtol&) {}, [](TAtol& f) { return f.GetDate(); }, kDate10, QDateTime()},
      {"GetTime", [](TFakeAtol&) {}, [](TAtol& f) { return f.GetTime(); }, kDate10, QTime()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(10);
    c.state(r.dev);
    const QVariant answered = c.op(*r.fr);
    // Guards the test itself. If the first answer were equal to the "not known" value, a register
    // that reused the old answer would pass unnoticed.
    ASSERT_NE(answered, c.cannotTell);
    (void)r.fr->GetErrorText();
    // The operation's first run filled the log; only the second one is compared.
    r.dev.ClearCalls();
    r.dev.Queue("queryData", {-1});
    r.dev.descriptions[-1] = "Нет связи";
    EXPECT_EQ(c.op(*r.fr), c.cannotTell);
    // The query is the whole log: after it fails, no parameter is read, because reading would give
    // the earlier answer.
    EXPECT_EQ(r.Calls(), c.query);
    EXPECT_EQ(r.Texts(), "");
    // The text is the one set for -1 just above, so it was fetched for this failure.
    EXPECT_EQ(r.fr->GetErrorText(), "Нет связи");
  }
}

// Setting the clock: not more than a day ahead; the date only with the shift
// closed (or the device locked by an earlier date); driver 8 tries -3893 again.
TEST(Atol, SetDateTime) {
  // The same day as the device's clock, so the offsets in the rows count from what the register
  // reads as the present date.
  const QDate today(2026, 12, 17);
  const auto at = [](const QDate& d) { return QDateTime(d, QTime(11, 15, 30)); };
  const QString date8 = "set Password=0|GetStatus()|get Year|get Month|get Day";
  const QString date10 = kDate10 + "|getParamDateTime(LIBFPTR_PARAM_DATE_TIME)";
  // Begins with "|" because it follows the date query, unlike the text of the same name in the
  // Operations test.
  const QString mode8 = "|set Password=0|GetCurrentMode()|get Mode|get AdvancedMode";
  const QString time8 = "|set hour=11|set minute=15|set second=30|SetTime()";
  const struct {
    const char* what;
    int driver;
    QDate day;
    bool shiftOpen;
    // Codes for successive SetDate() calls: {-3893, 0} fails once and passes on the second try.
    // The queue has no effect on driver 10, which writes date and time in one call.
    QList<int> setDate;
    // Mode 7.11 is the lock after an earlier date was entered. It makes the date count as changed
    // even when the day is the same.
    int mode, submode;
    QString calls;
    bool result;
    QString error;
  } cases[] = {
      {"two days ahead", 10, today.addDays(2), false, {}, 1, 0, date10, false,
       "Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!"},
      {"same day, shift open", 10, today, true, {}, 1, 0,
       date10 + "|" + kStatus + "|getParamInt(LIBFPTR_PARAM_MODE)|getParamInt(LIBFPTR_PARAM_SUBMODE)|"
                "setParam(LIBFPTR_PARAM_DATE_TIME, 17.12.2026 11:15:30)|writeDateTime()",
       true, ""},
      {"next day, shift open", 10, today.addDays(1), true, {}, 1, 0,
       date10 + "|" + kStatus + "|getParamInt(LIBFPTR_PARAM_SHIFT_STATE)", false,
       "Смена открыта. Нельзя изменить дату кассы!"},
      {"same day, shift open", 8, today, true, {}, 1, 0, date8 + mode8 + time8, true, ""},
      {"locked by an earlier date, shift open", 8, today, true, {}, 7, 11,
       date8 + mode8 + "|" + Reg8(18) + "|get SessionOpened", false, "Смена открыта. Нельзя изменить дату кассы!"},
      {"next day, shift closed", 8, today.addDays(1), false, {0}, 1, 0,
       date8 + "|" + Reg8(18) + "|get SessionOpened|set Year=2026|set Month=12|set Day=18|SetDate()" + time8, true, ""},
      {"-3893 tried again", 8, today.addDays(1), false, {-3893, 0}, 1, 0,
       date8 + "|" + Reg8(18) + "|get SessionOpened|set Year=2026|set Month=12|set Day=18|SetDate()|SetDate()" + time8,
       true, ""},
      {"-3892: an earlier date than the storage's", 8, today.addDays(-3), false, {-3892}, 1, 0,
       date8 + "|" + Reg8(18) + "|get SessionOpened|set Year=2026|set Month=12|set Day=14|SetDate()", false,
       "Попытка установить дату, меньшую даты последней записи в ФН. Необходимо установить новую дату!"},
  };
  for (const auto& c : cases) {
    Rig r(c.driver);
    r.dev.shiftOpen = c.shiftOpen;
    r.dev.mode = c.mode;
    r.dev.submode = c.submode;
    r.dev.Queue("SetDate", c.setDate);
    EXPECT_EQ(r.fr->SetDateTime(at(c.day)), c.result) << c.what;
    EXPECT_EQ(r.Calls(), c.calls) << c.what;
    // Rows that succeed give no error text, so only the refusals are compared.
    if (!c.error.isEmpty()) {
      EXPECT_EQ(r.fr->GetErrorText(), c.error) << c.what;
    }
  }
}

TEST(Atol, PrintEgaisSlip) {
  // The address in the reply has a space before it and a tab after it; the expected calls contain
  // it without either.
  std::unique_ptr<TNode> reply(TNode::CreateFromString(
      "TN_Receipt", QString(), "<A><url> https://check.egais.ru?id=1\t</url><sign>AB12</sign></A>", false));
  ASSERT_TRUE(reply);
  const QString url = "https://check.egais.ru?id=1";  // as the reply gives it
  {
    Rig r(10);
    // Starts with the shift closed, so the slip has to open one before printing.
    r.dev.shiftOpen = false;
    EXPECT_TRUE(r.fr->PrintEgaisSlip(*reply, true));
    // Two places to fill: the text and the alignment. The call of arg() with both values fills
    // them in one pass, so a "%" in the first text is not taken for a place.
    const QString text = "setParam(LIBFPTR_PARAM_TEXT_WRAP, LIBFPTR_TW_CHARS)|setParam(LIBFPTR_PARAM_TEXT, %1)|"
                         "setParam(LIBFPTR_PARAM_ALIGNMENT, LIBFPTR_ALIGNMENT_%2)|printText()";
    // The code is sent as a raw command: a fixed beginning, then the bytes of the address written
    // in upper-case hex, two digits for each byte.
    const QString buffer = "C10002050000010100000000000000" +
                           QString::fromLatin1(QByteArray("https://check.egais.ru?id=1").toHex().toUpper());
    // The status is read twice: once by the slip to see whether a shift is open, and once more by
    // the opening, which checks for itself before openShift(). The cut at the end comes from the
    // second argument being true.
    EXPECT_EQ(r.Calls(),
              kStatus + "|getParamInt(LIBFPTR_PARAM_SHIFT_STATE)|" + kStatus +
                  "|getParamInt(LIBFPTR_PARAM_SHIFT_STATE)|operatorLogin()|openShift()|checkDocumentClosed()|"
                  "getParamBool(LIBFPTR_PARAM_DOCUMENT_CLOSED)|getParamBool(LIBFPTR_PARAM_DOCUMENT_PRINTED)|" +
                  text.arg("Квитанция ЕГАИС", "CENTER") + "|" + text.arg(" ", "LEFT") +
                  "|setParam(LIBFPTR_PARAM_COMMAND_BUFFER, " + buffer +
                  ")|setParam(LIBFPTR_PARAM_TIMEOUT_ENQ, 10000)|runCommand()|" + text.arg(" ", "LEFT") + "|" +
                  text.arg(url, "LEFT") + "|" + text.arg(" ", "LEFT") + "|" + text.arg("AB12", "LEFT") + "|" +
                  text.arg(" ", "LEFT") + "|setParam(LIBFPTR_PARAM_CUT_TYPE, LIBFPTR_CT_FULL)|cut()");
    // The shift that was opened for the slip stays open afterwards.
    EXPECT_TRUE(r.dev.shiftOpen);
  }
  {
    Rig r(8);
    // The shift is open here, so a single query is enough and printing starts. False as the second
    // argument leaves out the cut.
    EXPECT_TRUE(r.fr->PrintEgaisSlip(*reply, false));
    const QString calls = r.Calls();
    EXPECT_TRUE(calls.startsWith(Reg8(18) + "|get SessionOpened|set TextWrap=2|set Caption=Квитанция ЕГАИС|"
                                            "set Alignment=1|PrintString()"))
        << calls.toStdString();
    // Driver 8 has a command for the code and takes the address as plain text, without the hex
    // buffer of driver 10.
    EXPECT_TRUE(calls.contains("set BarCodeType=84|set Scale=500|set Alignment=1|set BarCode=" + url + "|PrintBarCode()"));
    EXPECT_FALSE(calls.contains("FullCut"));
    r.dev.ClearCalls();
    r.dev.Queue("PrintBarCode", {-1});
    EXPECT_FALSE(r.fr->PrintEgaisSlip(*reply, true));
    // A refused code ends the slip: neither the address, the signature nor the cut follows it.
    EXPECT_TRUE(r.Calls().endsWith("PrintBarCode()"));
  }
  {
    Rig r(10);
    r.dev.shiftOpen = false;
    // The opening is refused with -1, but the error left is the register's own sentence about the
    // shift and not the driver's text for the code.
    r.dev.Queue("openShift", {-1});
    EXPECT_FALSE(r.fr->PrintEgaisSlip(*reply, true));
    EXPECT_EQ(r.fr->GetErrorText(), "Не удалось открыть смену");
  }
}

}  // namespace
