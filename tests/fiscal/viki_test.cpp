// The Viki Print register on a pseudo-terminal device: the frames byte by
// byte, the reading of replies through noise, stale answers, pieces and
// silence, the error texts, the port search and the link check, and the
// register's operations with their frames in order.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <mutex>

#include "core/cp866.h"
#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "fiscal/viki.h"
#include "services/program_settings.h"
#include "support/fake_vendor.h"
#include "support/fake_viki.h"
#include "support/test_env.h"

// Checks the register at two levels: static helpers that build frames and convert text and
// numbers, and whole operations run against a fake device that records each frame it gets. Rig
// joins the two: it stores the device's path as the port, creates the register and shortens its
// timeouts, and Link() connects and drops the frames of connecting. A test then queues special
// answers or sets the fake's state, calls an operation and compares its result, the recorded
// frames and the error text. Queued answers are used up one command at a time, so they must be
// queued just before the call they are meant for.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

// A program folder, the device, and its register linked with a short timeout.
struct Rig {
  // The order of the members matters: fr is declared last and so destroyed first, while its device
  // and the test program still exist.
  TTestProgram p;
  TFakeViki dev;
  std::unique_ptr<TViki> fr;
  // settings runs before the register is created, because the constructor reads the settings and a
  // later change would not reach it.
  explicit Rig(const QString& name = "VIKI", const std::function<void()>& settings = {}) {
    TSettings::SetValue("FR", name, "PORT", dev.Path());
    if (settings) settings();
    fr = std::make_unique<TViki>(name);
    fr->Timeout = 300;
    fr->FindTimeout = 150;
  }
  bool Link() {
    const bool ok = fr->Connect();
    // The ENQ of connecting is dropped, so the frames a test compares begin with its own
    // operation.
    dev.Clear();
    return ok;
  }
  QString Cmds() const { return dev.Commands().join("|"); }
  QString Texts() const { return p.ui.Texts().join("|"); }
  // The parameters of the n-th frame of command, CP866 read back, joined by "|".
  QString Params(const QByteArray& command, int n = 0) const {
    QStringList out;
    // value(n) returns an empty frame when there are fewer, so a command that was not sent gives
    // "" and a failed comparison, not a crash.
    for (const QByteArray& p : dev.FramesOf(command).value(n).params) out << DecodeCp866(p);
    return out.join("|");
  }
};

TEST(Viki, FrameBytes) {
  // The last two bytes are the checksum as two hex digits in text: the XOR of everything after the
  // 02 up to and including the 03. Here the password gives 0A, the id 20 makes it 2A, "00" cancels
  // itself out and 03 makes it 29, sent as 32 39.
  EXPECT_EQ(TViki::BuildFrame("KVOX", 0x20, "00", {}),
            QByteArray::fromHex("024B564F58203030033239"));
  // An empty parameter is its FS alone; the checksum covers it.
  const QByteArray frame = TViki::BuildFrame("KVOX", 0x21, "40", {"", "0"});
  EXPECT_TRUE(frame.startsWith(QByteArray::fromHex("024B564F5821") + "40" + QByteArray::fromHex("1C301C03")));
  // One byte 02, four of the password, the id, two of the command, 1C for the empty parameter, "0"
  // with its 1C, 03 and two of the checksum: 14.
  EXPECT_EQ(frame.size(), 14);
  // A password of another length moves the later bytes.
  EXPECT_EQ(TViki::BuildFrame("123456", 0x20, "00", {}).mid(7, 1), QByteArray(1, 0x20));

  // The number is rounded and padded to the given digits, with a point between: 2.999 with two
  // digits carries over to 3.00, and 3 with four becomes 3.0000.
  const struct {
    const char* value;
    int digits;
    const char* text;
  } numbers[] = {{"12.5", 2, "12.50"}, {"3", 4, "3.0000"}, {"2.999", 2, "3.00"}, {"0", 2, "0.00"}, {"-1.5", 2, "-1.50"}};
  for (const auto& n : numbers)
    EXPECT_EQ(TViki::FormatNumber(n.digits, *TDecimal::Parse(n.value)), n.text) << n.value;

  // CP866 both ways; what it lacks is "?", a control byte a blank.
  EXPECT_EQ(TViki::ToOem("Ёё№ Яя"), QByteArray::fromHex("F0F1FC209FEF"));
  EXPECT_EQ(DecodeCp866(QByteArray::fromHex("F0F1FC209FEF")), "Ёё№ Яя");
  EXPECT_EQ(TViki::ToOem("a€b"), "a?b");
  // 1C and 03 separate parameters and end the frame, so inside a text they would break it up. Each
  // becomes one blank, which keeps the length of the text.
  EXPECT_EQ(TViki::ToOem(QString("Вино\x1C\x03!")), EncodeCp866("Вино  !"));
}

// One command per row on a device in each of its reply modes: the bytes
// sent, the result, the error code, GetErrorText read twice, and a silent
// or noisy device given up by the deadline.
TEST(Viki, ReplyModes) {
  const QString noReply = "Корректный ответ на команду от кассы не получен.";
  // An empty text1 stands for noReply and an empty text2 for "not read again". Where no valid
  // reply came the two readings differ: the first gives the reason, the second the lost link. The
  // device's own errors name the command and its parameters, except for an unknown code such as
  // 77.
  const struct {
    TFakeViki::TMode mode;
    const char* code;  // the device's code
    bool result;
    const char* error;
    const char* text1;
    const char* text2;
  } rows[] = {
      {TFakeViki::Normal, "00", true, "00", "Операция выполнена успешно", "Операция выполнена успешно"},
      {TFakeViki::Noise, "00", true, "00", "Операция выполнена успешно", ""},
      {TFakeViki::Stale, "00", true, "00", "Операция выполнена успешно", ""},
      {TFakeViki::Split, "00", true, "00", "Операция выполнена успешно", ""},
      {TFakeViki::BadChecksum, "00", false, "99", "", "Нет связи с кассой"},
      {TFakeViki::Garbage, "00", false, "99", "", "Нет связи с кассой"},
      {TFakeViki::Silent, "00", false, "99", "", "Нет связи с кассой"},
      {TFakeViki::Noisy, "00", false, "99", "", "Нет связи с кассой"},
      {TFakeViki::Normal, "03", false, "03", "Некорректный формат или параметр команды. Код операции: 40 ,Чек ,0",
       "Некорректный формат или параметр команды. Код операции: 40 ,Чек ,0"},
      {TFakeViki::Normal, "41", false, "41", "Некорректный  формат или параметр команды ФН. Код операции: 40 ,Чек ,0",
       ""},
      {TFakeViki::Normal, "0a", false, "0A", "Текущая смена больше 24 часов. Код операции: 40 ,Чек ,0", ""},
      {TFakeViki::Normal, "77", false, "77", "Неизвестная ошибка с кодом 77", "Неизвестная ошибка с кодом 77"},
  };
  // All rows share one register, so each also shows that the error and the leftover bytes of the
  // row before do not spoil the next command.
  Rig r;
  ASSERT_TRUE(r.dev.Ok());
  ASSERT_TRUE(r.Link());
  for (const auto& row : rows) {
    const QString label = QString("%1 %2").arg(int(row.mode)).arg(row.code);
    r.dev.Clear();
    TFakeViki::TAnswer answer{row.code, {"4", "7"}, row.mode};
    r.dev.Queue("40", answer);
    // Read before Send, which moves PacketId on; the expected frame needs the id that was actually
    // sent.
    const int id = r.fr->PacketId;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(r.fr->Send("40", {TViki::ToOem("Чек"), "0"}), row.result) << label.toStdString();
    // Timeout is 300 ms, and it limits the whole wait: a device that keeps sending noise must not
    // extend it with every byte.
    EXPECT_LT(clock.elapsed(), 700) << label.toStdString();
    EXPECT_EQ(r.dev.Frames().value(0).bytes, TViki::BuildFrame("KVOX", id, "40", {TViki::ToOem("Чек"), "0"}));
    EXPECT_EQ(r.fr->ErrorCode, row.error) << label.toStdString();
    EXPECT_EQ(r.fr->PacketId, id + 1);
    // Fields are compared only after a success, where the reply with "4" and "7" was accepted.
    if (row.result) {
      EXPECT_EQ(r.fr->ReplyText(1), "7") << label.toStdString();
    }
    EXPECT_EQ(r.fr->GetErrorText(), *row.text1 ? QString(row.text1) : noReply) << label.toStdString();
    if (*row.text2) {
      EXPECT_EQ(r.fr->GetErrorText(), row.text2) << label.toStdString();
    }
    // A noisy device is quiet again before the next row.
    if (row.mode == TFakeViki::Noisy) (void)r.fr->Send("00");
  }
  // A reply's fields, the last one without its FS, and numbers.
  r.dev.Queue("02", TFakeViki::TAnswer{"00", {"Viki", "", "12x"}});
  ASSERT_TRUE(r.fr->Send("02", {"1"}));
  EXPECT_EQ(r.fr->ReplyFields.size(), 3);
  EXPECT_EQ(r.fr->ReplyText(0), "Viki");
  // An empty field and "12x" both read as -1: a field that is not a number as a whole gives no
  // partial 12. An index past the end reads as empty text.
  EXPECT_EQ(r.fr->ReplyInt(1), -1);
  EXPECT_EQ(r.fr->ReplyInt(2), -1);
  EXPECT_EQ(r.fr->ReplyText(5), "");
}

TEST(Viki, PacketIdsAndLink) {
  Rig r;
  ASSERT_TRUE(r.dev.Ok());
  // Two ENQ for two links; the port closes and opens again in between.
  EXPECT_TRUE(r.fr->Connect());
  EXPECT_TRUE(r.fr->Connect());
  EXPECT_EQ(r.Cmds(), "ENQ|ENQ");
  EXPECT_TRUE(r.fr->IsConnected());

  // 0xF0 is the last id; an unanswered command takes its id too.
  r.dev.Clear();
  // Three commands from here take EF, F0 and then 20. Ids stay within 20 to F0, so none can be
  // mistaken for the bytes 02, 03 or 1C that give a frame its shape.
  r.fr->PacketId = 0xEF;
  r.dev.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent});
  EXPECT_FALSE(r.fr->Send("00"));
  EXPECT_TRUE(r.fr->Send("00"));
  EXPECT_TRUE(r.fr->Send("00"));
  QList<int> ids;
  for (const auto& f : r.dev.Frames()) ids << f.id;
  EXPECT_EQ(ids, QList<int>({0xEF, 0xF0, 0x20}));

  // Without ACK: not linked, by the deadline; the operations do not send.
  r.dev.ack = false;
  r.dev.Clear();
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(r.fr->Connect());
  EXPECT_LT(clock.elapsed(), 700);
  EXPECT_FALSE(r.fr->IsConnected());
  EXPECT_EQ(r.fr->GetErrorText(), "Нет связи с кассой");
  // ZReport's own command is "21", and it is missing from the frames below: over a dead link
  // nothing but ENQ goes out.
  EXPECT_FALSE(r.fr->ZReport());
  EXPECT_EQ(r.Cmds(), "ENQ|ENQ");

  // A port that does not exist.
  r.fr->PortName = "/nonexistent/ttyV0";
  EXPECT_FALSE(r.fr->Connect());
}

TEST(Viki, PortsAndSearch) {
  Rig r;
  ASSERT_TRUE(r.dev.Ok());
  // A bare number is the port the register's first version stored.
  const struct {
    const char* stored;
    const char* name;
    int number;
  } ports[] = {{"1", "ttyS0", 1}, {"4", "ttyS3", 4}, {"ttyUSB0", "ttyUSB0", -1}, {"/dev/pts/7", "/dev/pts/7", -1},
               {"", "", -1}};
  for (const auto& p : ports) {
    TSettings::SetValue("FR", "VIKI", "PORT", p.stored);
    // A new register for each row, since the port is read in the constructor.
    TViki fr("VIKI");
    EXPECT_EQ(fr.PortName, p.name);
    EXPECT_EQ(fr.GetPortNumber(), p.number) << p.stored;
    EXPECT_EQ(fr.IsConfigured(), *p.stored != 0);
  }

  const auto previous = TViki::AvailablePorts;
  // The first port cannot be opened, so the search has to go on past it to reach the device. The
  // hook refers to the local r and is put back before r is destroyed.
  TViki::AvailablePorts = [&r] { return QStringList{"/nonexistent/ttyV0", r.dev.Path()}; };
  r.fr->PortName.clear();
  r.dev.ack = false;
  EXPECT_FALSE(r.fr->FindDevice());
  // A search that fails leaves the port empty, so the register remains unconfigured.
  EXPECT_EQ(r.fr->PortName, "");
  r.dev.ack = true;
  r.dev.Clear();
  EXPECT_TRUE(r.fr->FindDevice());
  EXPECT_EQ(r.fr->PortName, r.dev.Path());
  EXPECT_TRUE(r.fr->IsConnected());
  EXPECT_EQ(r.Cmds(), "ENQ|ENQ");  // the search, then the link
  TViki::AvailablePorts = previous;
}

TEST(Viki, KeepAlive) {
  Rig r;
  ASSERT_TRUE(r.dev.Ok());
  ASSERT_TRUE(r.Link());
  // -1 switches the check off, so even an exchange at time 0, long overdue, sends nothing.
  r.fr->KeepAliveInterval = -1;
  r.fr->LastExchange = 0;
  EXPECT_TRUE(r.fr->KeepAlive());
  r.fr->KeepAliveInterval = 10;
  // The interval is in seconds and the ticks in milliseconds: 3000 is within the 10 seconds, while
  // the 11000 below is past them and sends "00".
  r.fr->LastExchange = TViki::Tick() - 3000;
  EXPECT_TRUE(r.fr->KeepAlive());
  EXPECT_EQ(r.Cmds(), "");
  r.fr->LastExchange = TViki::Tick() - 11000;
  EXPECT_TRUE(r.fr->KeepAlive());
  EXPECT_EQ(r.Cmds(), "00");
  EXPECT_GT(r.fr->LastExchange, TViki::Tick() - 1000);
  // A lost link fails once, then waits its period again.
  r.fr->LastExchange = r.fr->LastCheck = TViki::Tick() - 11000;
  r.dev.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent});
  EXPECT_FALSE(r.fr->KeepAlive());
  EXPECT_TRUE(r.fr->KeepAlive());
  EXPECT_EQ(r.Cmds(), "00|00");
  // Nothing while a command is under way.
  r.fr->LastExchange = 0;
  // The exchange is overdue, yet a check now would put its frame into the middle of another
  // command. KeepAlive returns true, as nothing has failed.
  r.fr->Busy = true;
  EXPECT_TRUE(r.fr->KeepAlive());
  EXPECT_EQ(r.Cmds(), "00|00");
}

TEST(Viki, PrinterStateAndMode) {
  const QString closing =
      "Команда закрытия документа была дана в ФН, но документ не был завершен. Аннулирование документа невозможно";
  // fatal, current and document are the values the fake reports for "00"; current 4 is an open
  // shift. A good check runs "00", "04", "10", "02", and a failing step ends it, so frames show
  // where it stopped. Of the refusals of "10", only 0B is let through. In 0x24 and 0x104 the 4 is
  // still set, so the mode says the shift is open although the check fails.
  const struct {
    int fatal, current, document, lineField;
    std::function<void(TFakeViki&)> script;
    bool result;
    const char* frames;
    const char* error;  // GetErrorText afterwards, "" for not looked at
    const char* mode;
  } rows[] = {
      {0, 4, 0, 0, {}, true, "00|04|10|02", "", "Смена открыта"},
      {0, 0, 0, 1, {}, true, "00|04|10|02", "", ""},
      {0, 4, 0, 0, [](TFakeViki& d) { d.Queue("10", "0B"); }, true, "00|04|10|02", "", "Смена открыта"},
      {0, 4, 0, 0, [](TFakeViki& d) { d.Queue("10", "0C"); }, false, "00|04|10",
       "Текущая дата компьютера меньше даты последней фискальной операции, зарегистрированной в ККТ. Необходимо "
       "установить верную дату!",
       "Смена открыта"},
      {0, 4, 0, 0, [](TFakeViki& d) { d.Queue("10", "01"); }, false, "00|04|10", "", "Смена открыта"},
      {0x21, 4, 0, 0, {}, false, "00", "", "Неверная контрольная сумма NVR. Смена открыта"},
      {0, 0x24, 0, 0, {}, false, "00", "", "Смена открыта"},
      {0, 0x104, 0, 0, {}, false, "00", "",
       "Смена открыта"},
      // A document left open is cancelled first.
      {0, 4, 2, 0, {}, true, "00|00|32|04|10|02", "", "Смена открыта"},
      {0, 4, 2, 0, [](TFakeViki& d) { d.Queue("32", "01"); }, false, "00|00|32", "Открыт документ",
       "Смена открыта. Не закрыт документ"},
      {0, 4, 8, 0, {}, false, "00", "closing", "Смена открыта. closing."},
      {0, 4, 0, 0, [](TFakeViki& d) { d.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent}); }, false, "00",
       "Не удалось получить статус кассы. Проверьте связь с кассой", ""},
  };
  for (const auto& row : rows) {
    Rig r;
    ASSERT_TRUE(r.Link());
    r.dev.fatal = row.fatal;
    r.dev.current = row.current;
    r.dev.document = row.document;
    r.dev.lineField = row.lineField;
    // Rows without a script hold an empty std::function, and calling that would throw.
    if (row.script) row.script(r.dev);
    const QString label = QString("%1 %2 %3").arg(row.fatal).arg(row.current).arg(row.document);
    EXPECT_EQ(r.fr->CheckPrinterState(), row.result) << label.toStdString();
    EXPECT_EQ(r.Cmds(), row.frames) << label.toStdString();
    if (row.result) {
      // The width comes with the reply to "02", the last step, so it is known only after a full
      // check: field 0 means 44 characters and 1 means 32.
      EXPECT_EQ(r.fr->LineWidth, row.lineField ? 32 : 44);
    }
    const QString error = QString(row.error) == "closing" ? closing : QString(row.error);
    if (!error.isEmpty()) {
      EXPECT_EQ(r.fr->GetErrorText(), error) << label.toStdString();
    }
    // Only the last row gets here. Its queued silence was used up by CheckPrinterState, so
    // GetModeText asks again and gets a normal answer.
    if (QString(row.mode).isEmpty() && !row.result && row.fatal == 0 && row.current == 4) {
      EXPECT_EQ(r.fr->GetModeText(), "Смена открыта");
      continue;
    }
    QString mode = QString(row.mode).replace("closing", closing);
    EXPECT_EQ(r.fr->GetModeText(), mode) << label.toStdString();
  }
  // Here the silence meets GetModeText itself, which reports the lost link in place of a mode.
  Rig r;
  ASSERT_TRUE(r.Link());
  r.dev.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent});
  EXPECT_EQ(r.fr->GetModeText(), "Нет связи с кассой");
}

TEST(Viki, WaitPrinterReady) {
  // 0 is ready and 0x10 is still printing. For 2, 4 and 8 the user is asked: answer 1 polls again,
  // 2 gives up with the reason; 0x40 fails without asking. Silence at the very first poll lets the
  // caller go on, though the error text keeps it.
  const struct {
    QList<int> flags;  // the answers of "04" in turn; -1 = silence
    QList<int> answers;
    bool result;
    const char* texts;
    const char* error;
  } rows[] = {
      {{0}, {}, true, "", ""},
      {{-1}, {}, true, "", "Корректный ответ на команду от кассы не получен."},
      {{2, 0}, {1}, true, "Ошибка кассы! Вставьте чековую ленту!", ""},
      {{2}, {2}, false, "Ошибка кассы! Вставьте чековую ленту!", "Нет чековой ленты"},
      {{4}, {2}, false, "Открыта крышка принтера! Закройте крышку!", "Открыта крышка принтера"},
      {{8}, {2}, false, "Ошибка резчика принтера!", "Ошибка резчика принтера"},
      {{0x40}, {}, false, "", "Нет связи с принтером"},
      {{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, {}, false, "",
       "Превышен период ожидания операции печати."},
      // "04" stops answering after the first poll: the flags stand, and the
      // wait still ends in time.
      {{0x10, -1, -1, -1, -1, -1, -1, -1, -1}, {}, false, "", "Превышен период ожидания операции печати."},
  };
  for (const auto& row : rows) {
    Rig r;
    ASSERT_TRUE(r.Link());
    for (int f : row.flags)
      r.dev.Queue("04", f < 0 ? TFakeViki::TAnswer{"00", {}, TFakeViki::Silent}
                              : TFakeViki::TAnswer{"00", {QByteArray::number(f)}});
    // The fake's own state is set to "printing" as well, so a wait that polls more often than the
    // row has answers does not end as ready by accident.
    r.dev.printer = 0x10;
    r.p.ui.answers = row.answers;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(r.fr->WaitPrinterReady(1), row.result) << row.texts;
    // The wait is one second, and a last unanswered poll can add its 300 ms, which makes 1300; the
    // rest is margin.
    EXPECT_LT(clock.elapsed(), 1700);
    EXPECT_EQ(r.Texts(), row.texts);
    EXPECT_EQ(r.fr->GetErrorText(), row.error[0] ? QString(row.error) : "Операция выполнена успешно") << r.Cmds().toStdString() << row.texts;
  }
}

// A cheque of rows: name, quantity, price, excise mark, marking code.
QList<TChequeItem> Items(const QList<QStringList>& rows) {
  QList<TChequeItem> items;
  for (const QStringList& row : rows) {
    TChequeItem item;
    // Counted before the item is added, so rows begin at 1. The message about mixed tax systems
    // quotes this number.
    item.row = int(items.size()) + 1;
    item.name = row[0];
    item.quantity = *TDecimal::Parse(row[1]);
    item.price = *TDecimal::Parse(row[2]);
    // value() gives an empty string when a row ends early, so a plain product needs only name,
    // quantity and price; those three are read by index and must be there.
    item.exciseMark = row.value(3);
    item.markingCode = row.value(4);
    item.goodsKind = row.value(3).isEmpty() ? "1" : "0";
    item.vat = vatNone;
    items << item;
  }
  return items;
}

TEST(Viki, Cheques) {
  // The 12 characters in front and 138 letters make a mark of 150.
  const QString mark150 = "22N00000XYZ1" + QString(138, 'A');
  const QString pack = "04600439931256JgXJ5.T112000";  // 27: no pack code, so no "24"
  // "30" opens the cheque, "42" is an item, "47" a payment and "31" closes; "24" carries a mark
  // and stands right before its item. In "47" the first parameter is 0 for cash and 1 for card.
  // With 0 given, cash is taken as the exact sum, 750. With 1000 the sum given is sent as it is,
  // and with 100 the missing 650 follows as a card payment.
  const struct {
    const char* label;
    QList<QStringList> rows;
    bool cash;
    const char* given;
    const char* frames;
    QStringList payments;  // the parameters of each "47"
  } rows[] = {
      {"two rows, a mark in the second", {{"Пиво", "1", "100"}, {"Водка", "1", "650", mark150}}, true, "0",
       "30|42|24|42|47|31", {"0|750.00|0|"}},
      {"card", {{"Вино", "2", "375"}}, false, "0", "30|42|47|31", {"1|750.00|0|"}},
      {"cash with change", {{"Вино", "2", "375"}}, true, "1000", "30|42|47|31", {"0|1000.00|0|"}},
      {"cash short, the rest by card", {{"Вино", "2", "375"}}, true, "100", "30|42|47|47|31",
       {"0|100.00|0|", "1|650.00|0|"}},
  };
  for (const auto& row : rows) {
    Rig r("VIKI", [] { TSettings::SetBool(kSettingAlcoMarkirovkaFr, true); });
    ASSERT_TRUE(r.Link());
    r.fr->SetCashier("Иванов И.И.");
    r.fr->Items = Items(row.rows);
    EXPECT_TRUE(r.fr->PrintCheque(false, row.cash, false, "", *TDecimal::Parse(row.given), false)) << row.label;
    EXPECT_EQ(r.Cmds(), row.frames) << row.label;
    for (int i = 0; i < row.payments.size(); ++i) EXPECT_EQ(r.Params("47", i), row.payments[i]) << row.label;
    // Four parameters, because no item names a tax system; the cheque with one, further down, has
    // it as a fifth.
    EXPECT_EQ(r.Params("30"), "2|0|Иванов И.И.|0") << row.label;
    EXPECT_EQ(r.Params("31"), "0||0");
  }

  // The mark goes as "$" and hex before its item; the item's kind is 2.
  Rig r("VIKI", [] { TSettings::SetBool(kSettingAlcoMarkirovkaFr, true); });
  ASSERT_TRUE(r.Link());
  r.fr->Items = Items({{"Водка", "1", "650", mark150}});
  r.fr->Items[0].taxSystem = "1";
  // The first argument turns document type 2 into 3. The contact goes into "31", and "80" after
  // the close is the command OpenDrawer sends.
  ASSERT_TRUE(r.fr->PrintCheque(true, true, true, "buyer@example.ru", TDecimal(), false));
  EXPECT_EQ(r.Cmds(), "30|24|42|47|31|80");
  EXPECT_EQ(r.Params("30"), "3|0||0|1");
  QString hex;
  // Each byte of the tag becomes "$" and two capital hex digits, so a byte 1F is written $1F and
  // no control byte enters the frame.
  for (char c : BuildMark150CodeTag(mark150)) hex += "$" + QByteArray(1, c).toHex().toUpper();
  EXPECT_EQ(r.Params("24"), hex);
  EXPECT_EQ(r.Params("42"), "Водка||1.0000|650.00|3|1|0||||4|2");
  EXPECT_EQ(r.Params("31"), "0|buyer@example.ru|0");

  // A refused mark: the report, the text, nothing more.
  r.dev.Clear();
  // The items of the cheque above are still set, so the same mark is sent again, this time with
  // code 03 as the answer.
  r.dev.Queue("24", "03");
  TFakeVendor vendor;
  // The handler runs on a thread of the HTTP server while the test reads report on its own, so
  // both sides take the lock.
  std::mutex mutex;
  QString report;
  vendor.server.Post("/zorny/register_error", [&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mutex);
    report = QString::fromStdString(req.get_file_value("xml_file").content);
  });
  vendor.Start();
  EXPECT_FALSE(r.fr->PrintCheque(false, true, false, "", TDecimal(), false));
  // The refused mark ends the cheque before its item: no "42", no payment and no "31" are sent.
  EXPECT_EQ(r.Cmds(), "30|24");
  EXPECT_EQ(r.fr->GetErrorText(),
            "Не удалось зарегистрировать марку. Возможно, эта функция не активирована в онлайн-кассе. Отключить "
            "регистрацию марки можно в настройках на закладке Режимы!");
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(report.contains("viki fail new alco 03")) << report.toStdString();
    EXPECT_TRUE(report.contains(mark150));
  }

  // VAT by the position's code with NDS, and the fiscal-storage option off.
  r.dev.Clear();
  r.fr->NDS = true;
  r.fr->USE_FN = false;
  r.fr->Items = Items({{"Сок", "1.5", "80"}});
  r.fr->Items[0].vat = vat10;
  ASSERT_TRUE(r.fr->PrintCheque(false, true, false, "", TDecimal(), false));
  // The same vat10 position gives tax code 3 with USE_FN off and 1 with it on. The closing pair
  // "4|1" appears only with it on, as does the "4|2" of the marked item above.
  EXPECT_EQ(r.Params("42"), "Сок||1.5000|80.00|3|1|0|||");
  r.fr->USE_FN = true;
  r.dev.Clear();
  ASSERT_TRUE(r.fr->PrintCheque(false, true, false, "", TDecimal(), false));
  EXPECT_EQ(r.Params("42"), "Сок||1.5000|80.00|1|1|0||||4|1");
  // Without it a marking code is refused before anything is sent.
  r.fr->USE_FN = false;
  r.dev.Clear();
  r.fr->Items = Items({{"Сигареты", "1", "150", "", "0"}});
  r.fr->Items[0].markingCode = "04600439931256JgXJ5.T112000ABC";
  EXPECT_FALSE(r.fr->PrintCheque(false, true, false, "", TDecimal(), false));
  // The refusal comes before "30", so no opened document is left behind in the register.
  EXPECT_EQ(r.Cmds(), "");
  EXPECT_EQ(r.fr->GetErrorText(),
            "Для регистрации маркировки необходимо в настройках на закладке Viki Print включить режим Использовать "
            "функции ФН 1.05!");
  // Positions of two tax systems.
  r.fr->USE_FN = true;
  // The systems "0" and "1" cannot share a cheque; the message names row 2, the first item that
  // differs from the one before it.
  r.fr->Items = Items({{"Сок", "1", "80"}, {"Вода", "1", "40"}});
  r.fr->Items[0].taxSystem = "0";
  r.fr->Items[1].taxSystem = "1";
  EXPECT_FALSE(r.fr->PrintCheque(false, true, false, "", TDecimal(), false));
  EXPECT_EQ(r.fr->GetErrorText(),
            "В чеке товары с разными системами налогообложения. Пробейте позицию в строке 2 другим чеком!");
  (void)pack;
}

TEST(Viki, TextAndReceipt) {
  Rig r;
  ASSERT_TRUE(r.Link());
  // Set by hand, as no state check has read the width from the device here.
  r.fr->LineWidth = 32;
  ASSERT_TRUE(r.fr->PrintText("Квитанция ЕГАИС", 1));
  // Alignment 1 centres: the text has 15 characters, and half of the 17 left over, rounded down,
  // gives 8 blanks in front. None are added behind.
  EXPECT_EQ(r.dev.FramesOf("40").value(0).params.value(0), QByteArray(8, ' ') + EncodeCp866("Квитанция ЕГАИС"));
  r.dev.Clear();
  // Alignment 2 goes to the right. 40 characters are cut into lines of 32 and 8, and the second
  // gets 24 blanks in front.
  ASSERT_TRUE(r.fr->PrintText(QString(40, 'x'), 2));
  EXPECT_EQ(r.Params("40", 0), QString(32, 'x') + "|0");
  EXPECT_EQ(r.Params("40", 1), QString(24, ' ') + QString(8, 'x') + "|0");

  r.dev.Clear();
  TNode reply("A");
  reply.SetValue("url", kSampleEgaisChequeUrl);
  reply.SetValue("sign", "5D1F");
  ASSERT_TRUE(r.fr->PrintEgaisSlip(reply, true));
  // The address takes three lines of 32.
  EXPECT_EQ(r.Cmds(), "00|30|40|40|41|40|40|40|40|40|40|40|31") << r.Cmds().toStdString();
  // Document type 1 and not the 2 or 3 of a cheque; the cashier is empty because none was set.
  EXPECT_EQ(r.Params("30"), "1|0||");
  EXPECT_EQ(r.Params("41"), "2|5|60|8|" + kSampleEgaisChequeUrl);
}

TEST(Viki, NumbersAndReports) {
  Rig r;
  ASSERT_TRUE(r.Link());
  EXPECT_EQ(r.fr->GetLastDocNumber(), 120);
  // In an open shift the next number is the last plus one. In a closed one it is 1, whatever the
  // last was, and the shift number for the next cheque moves from 7 to 8.
  EXPECT_EQ(r.fr->GetNextDocNumber(), 121);
  EXPECT_EQ(r.fr->GetCheckShiftNumber(), 7);
  EXPECT_EQ(r.fr->GetShiftNumber(), 7);
  r.dev.current = 0;
  EXPECT_EQ(r.fr->GetNextDocNumber(), 1);
  EXPECT_EQ(r.fr->GetCheckShiftNumber(), 8);
  r.dev.shift = 0;
  // A register that has had no shift reports 0, which is raised to 1.
  EXPECT_EQ(r.fr->GetShiftNumber(), 1);
  // No answer, no number.
  r.dev.current = 4;
  // Each Queue below serves a single command. GetNextDocNumber needs both "78" and "03", so either
  // silence makes it -1; GetShiftNumber is the exception and falls back to 1.
  const TFakeViki::TAnswer silent{"00", {}, TFakeViki::Silent};
  r.dev.Queue("78", silent);
  EXPECT_EQ(r.fr->GetNextDocNumber(), -1);
  r.dev.Queue("03", silent);
  EXPECT_EQ(r.fr->GetNextDocNumber(), -1);
  r.dev.Queue("78", silent);
  EXPECT_EQ(r.fr->GetCheckShiftNumber(), -1);
  r.dev.Queue("03", silent);
  EXPECT_EQ(r.fr->GetLastDocNumber(), -1);
  r.dev.Queue("78", silent);
  EXPECT_EQ(r.fr->GetShiftNumber(), 1);

  r.dev.Clear();
  r.fr->SetCashier("Петров");
  EXPECT_TRUE(r.fr->XReport());
  EXPECT_TRUE(r.fr->ZReport());
  EXPECT_TRUE(r.fr->OpenShift(true));
  EXPECT_TRUE(r.fr->OpenDrawer());
  EXPECT_TRUE(r.fr->ServiceCommand());
  EXPECT_EQ(r.Cmds(), "20|21|23|80|AA");
  EXPECT_EQ(r.Params("21"), "Петров|0");
  EXPECT_EQ(r.Params("80"), "300");
  EXPECT_EQ(r.Params("AA"), "3");

  // Cash in: a document around "48"; its failure is the reason kept.
  r.dev.Clear();
  EXPECT_TRUE(r.fr->CashIncome(*TDecimal::Parse("500")));
  EXPECT_EQ(r.Cmds(), "00|30|48|31");
  EXPECT_EQ(r.Params("30"), "4|0|Петров|");
  EXPECT_EQ(r.Params("48"), "|500.00");
  r.dev.Clear();
  // Both commands are made to fail. The document is still closed with "31" after the failed "48",
  // and the text must name 48, the cause, and not the later error 01.
  r.dev.Queue("48", "0E");
  r.dev.Queue("31", "01");
  EXPECT_FALSE(r.fr->CashOutcome(*TDecimal::Parse("25.5")));
  EXPECT_EQ(r.Cmds(), "00|30|48|31");
  EXPECT_EQ(r.fr->GetErrorText(), "Отрицательный результат. Код операции: 48 , ,25.50");

  EXPECT_EQ(r.fr->GetDeviceName(), "Viki VIKI PRINT 57 Ф\n0496000000123\n");
  // The model is a hash of the name text, so it stays the same as long as the device reports the
  // same name and number.
  EXPECT_EQ(r.fr->GetModel(), int(HashText(QString("Viki VIKI PRINT 57 Ф\n0496000000123\n"))));
  EXPECT_EQ(r.fr->GetDate().date(), QDate::currentDate());
  TSettings::SetValue(kSettingChequeKkmNum, "5");
  // The number comes from the workplace setting and not from the device, which reports another one
  // in its name.
  EXPECT_EQ(r.fr->GetSerialNumber(), "5");
  EXPECT_EQ(r.fr->GetINN(), "");
  // 0x0C is 4, the open shift, together with 8.
  r.dev.current = 0x0C;
  EXPECT_TRUE(r.fr->IsShiftExpired());
}

TEST(Viki, SetDateTime) {
  Rig r;
  ASSERT_TRUE(r.Link());
  // An open shift: refused without touching the clock.
  EXPECT_FALSE(r.fr->SetDateTime(QDateTime()));
  EXPECT_EQ(r.Cmds(), "00");
  EXPECT_EQ(r.fr->GetErrorText(), "Смена не закрыта. Нельзя изменить дату!");
  r.dev.current = 0;
  r.dev.Clear();
  const QDateTime at(QDate::currentDate(), QTime(9, 5, 7));
  EXPECT_TRUE(r.fr->SetDateTime(at));
  EXPECT_EQ(r.Cmds(), "00|13|14");
  // Date and time go as six digits each, zeros kept: 09:05:07 becomes 090507.
  EXPECT_EQ(r.Params("14"), at.toString("ddMMyy") + "|090507");
  r.dev.Clear();
  // Two days ahead is past the limit of one. The refusal comes after "13" and before "14", so the
  // clock is not touched.
  EXPECT_FALSE(r.fr->SetDateTime(at.addDays(2)));
  EXPECT_EQ(r.Cmds(), "00|13");
  EXPECT_EQ(r.fr->GetErrorText(), "Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!");
  r.dev.Clear();
  // After 0A the same "14" is sent once more; the queued answer is used up by then, and the second
  // attempt succeeds. Code 0C below ends in a refusal with its own text.
  r.dev.Queue("14", "0A");
  EXPECT_TRUE(r.fr->SetDateTime(at));
  EXPECT_EQ(r.Cmds(), "00|13|14|14");
  r.dev.Queue("14", "0C");
  EXPECT_FALSE(r.fr->SetDateTime(at));
  EXPECT_EQ(r.fr->GetErrorText(),
            "Дата меньше даты последней фискальной операции зарегистрированной в ККТ. Необходимо установить верную "
            "дату!");
}

TEST(Viki, Settings) {
  TTestProgram p;
  // Set before the register is created. It has no NDS of its own stored, so it takes this one.
  TSettings::SetBool(kSettingNds, true);
  TViki single("VIKI");
  EXPECT_EQ(single.Rate, 57600);
  EXPECT_EQ(single.Password, "KVOX");
  EXPECT_EQ(single.KeepAliveInterval, -1);
  EXPECT_TRUE(single.USE_FN);
  EXPECT_TRUE(single.NDS);  // the workplace's

  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, uuid) VALUES (1, 'ООО Ромашка', '7701000001', '770101001', "
              "randomblob(16))",
              true);
  TViki listed("K1");
  listed.UNAME = "Касса 2";
  listed.PortName = "ttyUSB1";
  listed.Rate = 115200;
  listed.Password = "1234";
  listed.KeepAliveInterval = 30;
  listed.USE_FN = false;
  listed.NDS = true;
  // Only the id is set and stored. The name is looked up in the org table when the next register
  // is created, so the row above has to exist.
  listed.Org.ID = "1";
  listed.PODR_ID = "11";
  listed.SetCashier("Иванов");
  listed.SaveSettings();
  const QString stored = dm->GetFirstValue(
      "SELECT group_concat(name || '=' || value, ' ') FROM (SELECT * FROM settings WHERE section='FR' AND "
      "subsection='K1' ORDER BY name)",
      QString());
  // ALCO and DEFAULT, which the dialog's test finds in the table, are not among the values
  // SaveSettings writes.
  EXPECT_EQ(stored,
            "CHECK_CON=1 CHECK_INT=30 NDS=1 OPNAME=Иванов ORG=1 PASSWORD=1234 PODR_ID=11 PORT=ttyUSB1 RATE=115200 "
            "UNAME=Касса 2 USE_FN=0");
  // A new register under the same name, so the values compared come from the table and not from
  // the object that saved them.
  TViki again("K1");
  EXPECT_EQ(again.PortName, "ttyUSB1");
  EXPECT_EQ(again.KeepAliveInterval, 30);
  EXPECT_EQ(again.Org.NAME, "ООО Ромашка");
  EXPECT_EQ(again.Cashier, "Иванов");
  EXPECT_FALSE(again.USE_FN);
  again.KeepAliveInterval = -1;
  again.SaveSettings();
  EXPECT_EQ(TSettings::GetValue("FR", "K1", "CHECK_CON", ""), "0");
  // An interval of 30 was saved before, but with CHECK_CON=0 a new register reads the check as
  // off.
  EXPECT_EQ(TViki("K1").KeepAliveInterval, -1);
}

}  // namespace
