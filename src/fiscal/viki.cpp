/*
 * Drives a cash register over a serial line: link, status, clock, cash documents, reports,
 * document and shift numbers, and settings. Device calls go through Command, which connects when
 * there is no link yet, or straight through Send once the link is known to be up. Send writes one
 * frame, and ReadReply gathers bytes until ParseReply accepts an answer, leaving the outcome in
 * ErrorCode, ReplyFields and the error text. Those members describe a single exchange, so read
 * them before the next command, and remember that helpers such as IsDocumentOpen send one too. The
 * exchanges block the calling thread, up to Timeout by default for each wait.
 */
#include "fiscal/viki.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <chrono>

#include "core/cp866.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/settings.h"
#include "services/program_settings.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEnq = 0x05;
constexpr char kAck = 0x06;
constexpr char kFs = 0x1C;
// No reply frame comes near this; a buffer that grows beyond it holds noise.
constexpr qsizetype kMaxReplySize = 4096;

const QString kNoReplyText = QStringLiteral("Корректный ответ на команду от кассы не получен.");
const QString kNoLinkText = QStringLiteral("Нет связи с кассой");
const QString kClosingText = QStringLiteral(
    "Команда закрытия документа была дана в ФН, но документ не был завершен. Аннулирование документа невозможно");

// Built once, on the first call. The keys are upper-case, which is why ParseReply upper-cases the
// received code. "00" and "99" have no entry because GetErrorText answers them before it looks
// here.
const QHash<QString, QString>& ErrorTexts() {
  static const QHash<QString, QString> texts{
      {"01", "Функция невыполнима при данном статусе ККТ"},
      {"02", "В команде указан неверный номер функции"},
      {"03", "Некорректный формат или параметр команды"},
      {"04", "Переполнение буфера коммуникационного порта"},
      {"05", "Таймаут при передаче байта информации"},
      {"06", "В протоколе указан неверный пароль"},
      {"07", "Ошибка контрольной суммы в команде"},
      {"08", "Нет чековой ленты"},
      {"09", "Принтер не готов"},
      {"0A", "Текущая смена больше 24 часов"},
      {"0B", "Разница во времени, ККТ и указанной в команде начала работы, больше 8 минут"},
      {"0C", "Вводимая дата более ранняя, чем дата последней фискальной операции"},
      {"0D", "Неверный пароль доступа к ККТ"},
      {"0E", "Отрицательный результат"},
      {"0F", "Для выполнения команды необходимо закрыть смену"},
      {"10", "Нет запрошенных данных"},
      {"11", "Ошибка контрольной ленты"},
      {"13", "Не соответствие сумм"},
      {"20", "Фатальная ошибка ККТ"},
      {"41", "Некорректный  формат или параметр команды ФН"},
      {"42", "Некорректное состояние ФН"},
      {"43", "Ошибка ФН"},
      {"44", "Ошибка криптографического сопроцессора в составе ФН"},
      {"45", "Исчерпан временной ресурс использования ФН"},
      {"46", "ФН переполнен"},
      {"47", "Неверные дата или время"},
      {"48", "Нет запрошенных данных"},
      {"49", "Некорректные параметры команды"},
      {"50", "Превышен размер данных TLV"},
      {"51", "Нет транспортного соединения"},
      {"52", "Исчерпан ресурс КС"},
      {"54", "Исчерпана память хранения документов для ОФД"},
      {"60", "Неверное сообщение от ОФД"},
      {"61", "Нет связи с ФН"},
      {"62", "Ошибка обмена с ФН"},
      {"63", "Слишком длинная команда для посылки в ФН"}};
  return texts;
}

// The status flags the mode text names, in the order they are looked at.
const QList<std::pair<int, const char*>> kFatalFlags{{0, "Неверная контрольная сумма NVR"},
                                                     {1, "Неверная контрольная сумма в конфигурации"},
                                                     {5, "ККТ не авторизован"},
                                                     {6, "Фатальная ошибка ФН"},
                                                     {8, "SD карта отсутствует или неисправна"}};
// Bit numbers of the second status word. FirstFlagText stops at the first set bit, so the order of
// the rows is their priority.
const QList<std::pair<int, const char*>> kCurrentFlags{
    {0, "Не была вызвана функция Начало работы"},
    {1, "Нефискальный режим"},
    {2, "Смена открыта"},
    {3, "Смена больше 24 часов"},
    {4, "Архив ФН закрыт"},
    {5, "ФН не зарегистрирован"},
    {8, "Не было завершено закрытие смены, необходимо повторить операцию"},
    {9, "Ошибка контрольной ленты"}};
// These masks are for the second status word as well, the one GetStatus returns as current.
constexpr int kShiftOpenBit = 1 << 2;
constexpr int kShiftExpiredBit = 1 << 3;
// Archive closed, not registered, shift closing unfinished, control tape.
constexpr int kBlockingFlags = 0x330;
// The document state's low four bits: 1..4 a document left open, 8 a
// closing the fiscal storage took but did not finish.
constexpr int kDocumentClosing = 8;
// The upper bits are masked off first: a state of 0x12 has the low bits 2 and counts as open, 0x18
// has 8 and does not.
bool IsOpenDocument(int state) { return (state & 0x0F) >= 1 && (state & 0x0F) <= 4; }

QByteArray Char(char c) { return QByteArray(1, c); }

// Day, month and two-digit year, each padded with a zero: 5 March 2024 gives "050324". GetDate
// reads the same layout back.
QByteArray DateText(const QDate& d) {
  return QString::asprintf("%.2d%.2d%.2d", d.day(), d.month(), d.year() - 2000).toLatin1();
}

QByteArray TimeText(const QTime& t) {
  return QString::asprintf("%.2d%.2d%.2d", t.hour(), t.minute(), t.second()).toLatin1();
}

// The separator appears only between two non-empty texts, so calls can be nested without leaving a
// stray ". " when a part is missing.
QString JoinTexts(const QString& a, const QString& b) {
  return !a.isEmpty() && !b.isEmpty() ? a + QStringLiteral(". ") + b : a + b;
}

}  // namespace

// An assignable function rather than a fixed call, so the list FindDevice walks through can be
// replaced.
std::function<QStringList()> TViki::AvailablePorts = [] {
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
  return names;
};

// The steady clock does not jump when the computer's time is changed, so waits and link checks
// keep their length. Only differences between two values mean anything.
qint64 TViki::Tick() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<TFR> MakeViki(const QString& name) { return std::make_unique<TViki>(name); }

// Name has to be set by the base before LoadSettings runs, because it selects the settings to
// read. The port is created closed; the first command or an explicit Connect opens it.
TViki::TViki(const QString& name) : TFR(name), port_(std::make_unique<QSerialPort>()) { LoadSettings(); }

TViki::~TViki() {
  if (port_->isOpen()) port_->close();
}

// ---------------------------------------------------------------------------
// Conversions

QByteArray TViki::ToOem(const QString& text) {
  QByteArray bytes = EncodeCp866(text);
  // The comparison is unsigned because Cyrillic letters lie above 0x7F in CP866: as signed chars
  // they would be negative, fall below 0x20 and be blanked.
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return bytes;
}

QString TViki::FormatNumber(int digits, const TDecimal& value) { return value.ToString(digits); }

QByteArray TViki::BuildFrame(const QByteArray& password, int packetId, const QByteArray& command,
                             const QList<QByteArray>& params) {
  QByteArray frame;
  frame.append(kStx);
  frame.append(password);
  frame.append(static_cast<char>(packetId));
  frame.append(command);
  // The separator follows each parameter, even an empty one, so "" still holds its place and the
  // later parameters keep their positions. CashDocument depends on this.
  for (const QByteArray& p : params) {
    frame.append(p);
    frame.append(kFs);
  }
  frame.append(kEtx);
  // The sum starts after STX and includes ETX. With password "AB", id 0x20, command "00" and no
  // parameters it covers 41 42 20 30 30 03, which gives 0x20 and is sent as "20". A one-digit sum
  // is padded, 5 becoming "05".
  unsigned char sum = 0;
  for (qsizetype i = 1; i < frame.size(); ++i) sum ^= static_cast<unsigned char>(frame[i]);
  frame.append(QByteArray::number(sum, 16).rightJustified(2, '0').toUpper());
  return frame;
}

// ---------------------------------------------------------------------------
// The link

bool TViki::OpenPort(QSerialPort& port, const QString& name) {
  if (port.isOpen()) port.close();
  port.setPortName(name);
  if (!port.open(QIODevice::ReadWrite)) return false;
  // The stop bits and flow control are the line's defaults of the device.
  const bool set = port.setBaudRate(Rate) && port.setDataBits(QSerialPort::Data8) &&
                   port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                   port.setFlowControl(QSerialPort::NoFlowControl);
  // A port that refuses one of the line settings is closed again, so a false result leaves no
  // half-configured port open.
  if (!set) {
    port.close();
    return false;
  }
  // Bytes already waiting are dropped, otherwise Enquire could take an old one for the answer to
  // its ENQ.
  port.clear();
  return true;
}

// The limit applies to the write and then afresh to the answer, so a call may last about twice ms.
// One byte decides: anything but ACK in first place is a failure, even if ACK follows.
bool TViki::Enquire(QSerialPort& port, int ms) {
  if (port.write(&kEnq, 1) != 1 || !port.waitForBytesWritten(ms)) return false;
  QDeadlineTimer deadline(ms);
  while (port.bytesAvailable() == 0) {
    if (deadline.hasExpired() || !port.waitForReadyRead(int(deadline.remainingTime()))) return false;
  }
  char byte = 0;
  return port.getChar(&byte) && byte == kAck;
}

bool TViki::Connect() {
  connected_ = false;
  ErrorText.clear();
  if (port_->isOpen()) port_->close();
  // The order matters: a port is opened only if one is named, and asked only if it opened. The
  // result is remembered in connected_, which IsConnected returns without touching the line.
  connected_ = !PortName.isEmpty() && OpenPort(*port_, PortName) && Enquire(*port_, Timeout);
  if (!connected_) {
    if (port_->isOpen()) port_->close();
    // With ErrorText cleared above, this code makes GetErrorText report that there is no link.
    ErrorCode = QStringLiteral("99");
  }
  return IsConnected();
}

bool TViki::IsConnected() { return connected_; }

bool TViki::EnsureConnected() {
  if (!connected_) Connect();
  return IsConnected();
}

bool TViki::FindDevice() {
  QString found;
  {
    // The probe lives in its own block so that its port is released before Connect opens the same
    // one through port_.
    QSerialPort probe;
    for (const QString& name : AvailablePorts()) {
      if (!OpenPort(probe, name)) continue;
      const bool answered = Enquire(probe, FindTimeout);
      probe.close();
      if (answered) {
        found = name;
        break;
      }
    }
  }
  if (found.isEmpty()) return false;
  // PortName changes only when a port answered, so an unsuccessful search keeps the configured
  // one. True means that a device was found; whether the link then came up is told by IsConnected.
  PortName = found;
  Connect();
  return true;
}

// The reverse of the conversion in LoadSettings: "ttyS0" gives 1, while "ttyUSB0" or a "ttyS"
// without digits gives -1.
int TViki::GetPortNumber() const {
  static const QString prefix = QStringLiteral("ttyS");
  if (!PortName.startsWith(prefix)) return -1;
  bool ok = false;
  const int n = PortName.mid(prefix.size()).toInt(&ok);
  return ok && n >= 0 ? n + 1 : -1;
}

// True also covers a check that is switched off, not yet due or held back by a running command.
// With an interval of 10 and the last reply at tick 5000, nothing is sent before tick 15000.
bool TViki::KeepAlive() {
  if (KeepAliveInterval < 0) return true;
  // A failed check waits its period too, so a lost link is not asked about
  // on every tick.
  if (Tick() - std::max(LastExchange, LastCheck) < qint64(KeepAliveInterval) * 1000 || Busy) return true;
  LastCheck = Tick();
  if (!EnsureConnected() || !Send("00")) return false;
  LastExchange = Tick();
  return true;
}

// ---------------------------------------------------------------------------
// Commands

bool TViki::Send(const QByteArray& command, const QList<QByteArray>& params, int timeoutMs) {
  // KeepAlive looks at this flag and sends nothing while it is set, so its own command cannot cut
  // into this exchange.
  Busy = true;
  // A failure text held from an earlier command is no longer the reason.
  ErrorText.clear();
  ErrorCode.clear();
  // Emptied before sending, so that after a failed exchange ReplyInt yields -1 instead of a value
  // from an earlier reply.
  ReplyFields.clear();
  SentParams.clear();
  LastCommand = QString::fromLatin1(command);
  // The id is stepped after each command and brought back into range here: 0xF0 is still used,
  // 0xF1 becomes 0x20.
  if (PacketId < kVikiFirstPacketId || PacketId > kVikiLastPacketId) PacketId = kVikiFirstPacketId;
  // A byte below 0x20 would end the field or the frame.
  QList<QByteArray> sent;
  for (QByteArray p : params) {
    for (char& c : p)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // Kept as readable text, blanks already put in, because GetErrorText lists the parameters
    // after the command.
    SentParams << DecodeCp866(p);
    sent << p;
  }
  const QByteArray frame = BuildFrame(EncodeCp866(Password), PacketId, command, sent);
  const int wait = timeoutMs < 0 ? Timeout : timeoutMs;
  bool found = false;
  // Send does not open the port itself. Callers go through Command or EnsureConnected first; on a
  // closed port the result is "99", the same as for silence.
  if (port_->isOpen() && port_->write(frame) == frame.size() && port_->waitForBytesWritten(wait))
    found = ReadReply(wait);
  if (!found) {
    ErrorCode = QStringLiteral("99");
    SetErrorText(kNoReplyText);
  }
  // The id moves on after a failure as well, so a late answer to this command carries an old id
  // and ReadReply passes over it during the next one.
  ++PacketId;
  Busy = false;
  // An error code from the device also gives false, but then ErrorCode and ReplyFields hold its
  // answer. SetDateTime and CheckPrinterState go on to tell such codes apart.
  return found && ErrorCode == u"00";
}

bool TViki::ReadReply(int timeoutMs) {
  // The reply may come in pieces, after noise or a late answer to an earlier
  // command: bytes are gathered until a whole frame of this packet id with
  // its checksum is there, all within one deadline.
  const QDeadlineTimer deadline(timeoutMs);
  // Cast to char so that it compares equal to the buffer's bytes: where char is signed, ids from
  // 0x80 up are negative there.
  const char id = static_cast<char>(PacketId);
  QByteArray buffer;
  for (;;) {
    // Position of a start byte whose frame may still be incomplete; -1 means nothing in the buffer
    // is worth keeping.
    qsizetype from = 0, pending = -1;
    while ((from = buffer.indexOf(kStx, from)) >= 0) {
      if (from + 1 >= buffer.size()) {
        pending = from;
        break;
      }
      if (buffer[from + 1] != id) {
        ++from;
        continue;
      }
      const qsizetype etx = buffer.indexOf(kEtx, from + 2);
      // Two checksum digits must follow ETX. With the frame at 0 and ETX at 6, a buffer of 8 bytes
      // is one short; at 9 bytes the frame is whole, which is also the smallest size ParseReply
      // takes.
      if (etx < 0 || etx + 2 >= buffer.size()) {
        pending = from;
        break;
      }
      if (ParseReply(buffer.mid(from, etx + 3 - from))) {
        LastExchange = Tick();
        return true;
      }
      // Only the start byte is skipped, not the whole rejected stretch, since a real frame may
      // begin inside what looked like one.
      ++from;
    }
    if (pending >= 0)
      buffer.remove(0, pending);
    else
      buffer.clear();
    if (buffer.size() > kMaxReplySize) buffer.clear();
    // The buffer is searched before the deadline is tested, so the bytes read last still get their
    // chance. The wait is at least 1 ms in case the time runs out between the two calls.
    if (deadline.hasExpired() || !port_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
      return false;
    buffer += port_->readAll();
  }
}

bool TViki::ParseReply(const QByteArray& frame) {
  // STX, id, command (2), code (2), fields, ETX, checksum (2).
  if (frame.size() < 9) return false;
  const qsizetype etx = frame.size() - 3;
  unsigned char sum = 0;
  for (qsizetype i = 1; i <= etx; ++i) sum ^= static_cast<unsigned char>(frame[i]);
  bool ok = false;
  // Unreadable digits convert to 0, which would match a sum of 0, so ok is tested as well. Nothing
  // is stored before this point: a damaged frame leaves ErrorCode and ReplyFields alone.
  if (frame.mid(etx + 1, 2).toUInt(&ok, 16) != sum || !ok) return false;
  ErrorCode = QString::fromLatin1(frame.mid(4, 2)).toUpper();
  ReplyFields.clear();
  QByteArray field;
  // Fields start after STX, id, command and code. "0", FS, "4", FS gives two fields; an empty one
  // between separators is kept so that the indexes hold, and a last one without its FS is taken
  // too.
  for (qsizetype i = 6; i < etx; ++i) {
    if (frame[i] == kFs) {
      ReplyFields << field;
      field.clear();
    } else {
      field.append(frame[i]);
    }
  }
  if (!field.isEmpty()) ReplyFields << field;
  return true;
}

// An index beyond the reply reads as an empty field and so gives -1. Callers test for a negative
// value before using the number, above all before masking bits.
int TViki::ReplyInt(int i) const {
  bool ok = false;
  const int value = ReplyFields.value(i).trimmed().toInt(&ok);
  return ok ? value : -1;
}

QString TViki::ReplyText(int i) const { return DecodeCp866(ReplyFields.value(i)); }

bool TViki::Command(const QByteArray& command, const QList<QByteArray>& params) {
  // If the link cannot be made, Send is not reached and ReplyFields still belongs to an earlier
  // command, so read the fields only after true.
  return EnsureConnected() && Send(command, params);
}

QString TViki::GetErrorText() {
  // A text set on purpose wins over the code, which lets callers replace a general message with a
  // more exact one.
  if (!ErrorText.isEmpty()) return TFR::GetErrorText();
  if (ErrorCode == u"00") return QStringLiteral("Операция выполнена успешно");
  if (ErrorCode == u"99") return kNoLinkText;
  const auto it = ErrorTexts().constFind(ErrorCode);
  if (it == ErrorTexts().cend()) return QStringLiteral("Неизвестная ошибка с кодом ") + ErrorCode;
  QString text = *it + QStringLiteral(". Код операции: ") + LastCommand;
  // For command "14" with two parameters the message ends in "14 ,050324 ,120000".
  for (const QString& p : SentParams) text += QStringLiteral(" ,") + p;
  return text;
}

// ---------------------------------------------------------------------------
// The device's state

bool TViki::GetStatus(int& fatal, int& current, int& document) {
  if (!Command("00")) return false;
  // A missing field arrives as -1, which has all its bits set, so callers check the sign or clamp
  // to 0 before testing flags. Without an answer the three variables are not written.
  fatal = ReplyInt(0);
  current = ReplyInt(1);
  document = ReplyInt(2);
  return true;
}

bool TViki::IsDocumentOpen() {
  int fatal = 0, current = 0, document = 0;
  // Wider than IsOpenDocument: any non-zero low bits count, including the unfinished closing state
  // 8. No answer counts as no document.
  return GetStatus(fatal, current, document) && document > 0 && (document & 0x0F) != 0;
}

bool TViki::IsShiftOpenFlag() {
  int fatal = 0, current = 0, document = 0;
  return GetStatus(fatal, current, document) && current >= 0 && (current & kShiftOpenBit);
}

int TViki::GetLineLength() {
  if (!Command("02", {"16"})) return -1;
  // A missing second field reads as -1 and so selects the narrower 32 characters.
  return ReplyInt(1) != 0 ? 32 : 44;
}

QString TViki::FirstFlagText(int word, const QList<std::pair<int, const char*>>& bits) {
  // With kCurrentFlags and a word of 6, bits 1 and 2 are set and the text for bit 1 is returned;
  // the open shift goes unnamed.
  for (const auto& [bit, text] : bits)
    if (word & (1 << bit)) return QString::fromUtf8(text);
  return QString();
}

// Polls "04" until its flags are clear. Paper, cover and cutter problems go to the cashier and may
// repeat without limit; a lost printer ends the wait at once; other flags are given the stated
// seconds. The order of the tests decides what is asked first: 0x06 asks for paper before the
// cover.
bool TViki::WaitPrinterReady(int seconds) {
  const qint64 limit = qint64(seconds) * 1000;
  qint64 start = Tick();
  // A device that does not say counts as ready.
  if (!Command("04") || ReplyInt(0) < 0) return true;
  int flags = ReplyInt(0);
  const auto ask = [this, &start](const char* question, const char* refusal) {
    if (!AskYesNo(QString::fromUtf8(question))) {
      SetErrorText(QString::fromUtf8(refusal));
      return false;
    }
    start = Tick();  // the cashier's time does not count against the device
    return true;
  };
  for (;;) {
    if (flags == 0) return true;
    if (flags & 0x02) {
      if (!ask("Ошибка кассы! Вставьте чековую ленту!", "Нет чековой ленты")) return false;
    } else if (flags & 0x04) {
      if (!ask("Открыта крышка принтера! Закройте крышку!", "Открыта крышка принтера")) return false;
    } else if (flags & 0x08) {
      if (!ask("Ошибка резчика принтера!", "Ошибка резчика принтера")) return false;
    } else if (flags & 0x40) {
      SetErrorText(QStringLiteral("Нет связи с принтером"));
      return false;
    } else if (Tick() - start >= limit) {
      SetErrorText(QStringLiteral("Превышен период ожидания операции печати."));
      return false;
    } else {
      QThread::msleep(100);
    }
    // An unanswered poll keeps the flags it had and takes no longer than
    // the wait has left.
    const qint64 rest = limit - (Tick() - start);
    // Once the time is used up no poll is sent, and a printer that is merely busy runs into the
    // limit on the next pass.
    if (rest > 0 && Send("04", {}, int(std::min<qint64>(rest, Timeout))) && ReplyInt(0) >= 0) flags = ReplyInt(0);
  }
}

bool TViki::CheckPrinterState() {
  int fatal = 0, current = 0, document = 0;
  if (!GetStatus(fatal, current, document)) {
    SetErrorText(QStringLiteral("Не удалось получить статус кассы. Проверьте связь с кассой"));
    return false;
  }
  // A missing first word (-1) refuses as well, being non-zero, while a missing second word is let
  // through. An open or expired shift is not in the blocking mask.
  if (fatal != 0 || (current > 0 && (current & kBlockingFlags))) return false;
  // A document left open is cancelled here, before the printer is waited for, and the check goes
  // on if that works.
  if (IsOpenDocument(document)) {
    if (!CancelCheck()) {
      SetErrorText(QStringLiteral("Открыт документ"));
      return false;
    }
  } else if (document > 0 && (document & 0x0F) == kDocumentClosing) {
    SetErrorText(kClosingText);
    return false;
  }
  if (!WaitPrinterReady(10)) return false;
  const QDateTime now = QDateTime::currentDateTime();
  if (!Command("10", {DateText(now.date()), TimeText(now.time())})) {
    // The table's text for this code does not say which clock is wrong, so a message naming the
    // computer's date takes its place.
    if (ErrorCode == u"0C") {
      SetErrorText(QStringLiteral("Текущая дата компьютера меньше даты последней фискальной операции, "
                                  "зарегистрированной в ККТ. Необходимо установить верную дату!"));
      return false;
    }
    if (ErrorCode != u"0B") return false;  // a clock more than 8 minutes off still works
  }
  const int width = GetLineLength();
  // Without an answer the width from before stays in use.
  if (width > 0) LineWidth = width;
  return true;
}

QString TViki::GetModeText() {
  int fatal = 0, current = 0, document = 0;
  if (!GetStatus(fatal, current, document)) return kNoLinkText;
  // Clamping turns a missing word (-1) into one with no flags; unclamped, it would report the
  // first text of the list.
  const QString a = FirstFlagText(std::max(fatal, 0), kFatalFlags);
  const QString b = FirstFlagText(std::max(current, 0), kCurrentFlags);
  QString c;
  if (IsOpenDocument(std::max(document, 0)))
    c = QStringLiteral("Не закрыт документ");
  else if (document > 0 && (document & 0x0F) == kDocumentClosing)
    c = kClosingText + QLatin1Char('.');
  return JoinTexts(JoinTexts(a, b), c);
}

bool TViki::IsShiftExpired() {
  int fatal = 0, current = 0, document = 0;
  return GetStatus(fatal, current, document) && current > 0 && (current & kShiftExpiredBit);
}

// The device gives only a day here, so a successful answer has the time 00:00, while the fallback
// is the computer's full date and time. "050324" is first read as 5 March 1924 and moved on a
// hundred years.
QDateTime TViki::GetDate() {
  const QDateTime now = QDateTime::currentDateTime();
  if (!Command("13")) return now;
  const QDate day = QDate::fromString(ReplyText(0), QStringLiteral("ddMMyy"));
  if (!day.isValid()) return now;
  // "yy" reads as 19yy.
  return QDateTime(day.addYears(100), QTime(0, 0));
}

QTime TViki::GetTime() {
  const QTime now = QTime::currentTime();
  if (!Command("13")) return now;
  const QTime time = QTime::fromString(ReplyText(1), QStringLiteral("HHmmss"));
  return time.isValid() ? time : now;
}

QDateTime TViki::GetDateValue() { return GetDate(); }

bool TViki::SetDateTime(const QDateTime& when) {
  const QDateTime at = when.isValid() ? when : QDateTime::currentDateTime();
  if (IsShiftOpenFlag()) {
    SetErrorText(QStringLiteral("Смена не закрыта. Нельзя изменить дату!"));
    return false;
  }
  // With the device at 5 March, 6 March is accepted and 7 March refused. If the device does not
  // tell its date, GetDate supplies the computer's and the limit counts from that.
  if (at.date() > GetDate().date().addDays(1)) {
    SetErrorText(QStringLiteral("Запрещено переводить дату более чем на один день вперед! Проверьте системную дату!"));
    return false;
  }
  const QList<QByteArray> params{DateText(at.date()), TimeText(at.time())};
  if (Command("14", params)) return true;
  if (ErrorCode == u"0C") {
    SetErrorText(QStringLiteral("Дата меньше даты последней фискальной операции зарегистрированной в ККТ. "
                                "Необходимо установить верную дату!"));
    return false;
  }
  // For this code the same command is sent once more, and the second result is final.
  if (ErrorCode == u"0A") return Command("14", params);
  return false;
}

// ---------------------------------------------------------------------------
// Documents, numbers and reports

bool TViki::CancelCheck() { return !IsDocumentOpen() || Command("32"); }

// Opens a document with "30" unless one is open, enters the sum with "48" and closes with "31".
// The closing is sent even when the sum was refused, so the document is not left open; the result
// tells only whether the sum was taken.
bool TViki::CashDocument(char type, const TDecimal& sum) {
  if (!EnsureConnected()) return false;
  if (!IsDocumentOpen() && !Send("30", {Char(type), "0", CashierOem(), ""})) return false;
  const bool ok = Send("48", {"", FormatNumber(2, sum).toLatin1()});
  // The reason is kept before the closing command replaces it.
  const QString error = ok ? QString() : GetErrorText();
  (void)Send("31", {"0", "", "0"});
  // Set after the closing command because Send clears the error text at its start.
  if (!ok) SetErrorText(error);
  return ok;
}

bool TViki::CashIncome(const TDecimal& sum) { return CashDocument('4', sum); }

bool TViki::CashOutcome(const TDecimal& sum) { return CashDocument('5', sum); }

// The number is written only on success; a reply lacking the fourth field counts as a failure.
bool TViki::ReadLastDocNumber(int& number) {
  if (!Command("03", {"2"}) || ReplyInt(3) < 0) return false;
  number = ReplyInt(3);
  return true;
}

int TViki::GetLastDocNumber() {
  // Without an answer no number: a made-up one would let the workplace take
  // an unprinted cheque for printed.
  int number = -1;
  return ReadLastDocNumber(number) ? number : -1;
}

bool TViki::ReadShift(int& number, bool& open) {
  if (!Command("78", {"6"})) return false;
  number = ReplyInt(1);
  open = ReplyInt(2) == 1;
  // A reply without a shift number fails, although both variables have been written by then, so
  // use them only after true.
  return number >= 0;
}

int TViki::GetNextDocNumber() {
  // Without the answers the EGAIS cheque would go out under a wrong number.
  int shift = 0;
  bool open = false;
  if (!ReadShift(shift, open)) return -1;
  // Numbering is taken to restart with each shift: with none open the next document is 1, and with
  // one open and 41 as the last number it is 42.
  if (!open) return 1;
  int last = 0;
  return ReadLastDocNumber(last) ? last + 1 : -1;
}

int TViki::GetCheckShiftNumber() {
  int shift = 0;
  bool open = false;
  if (!ReadShift(shift, open)) return -1;
  // A cheque made while the shift is closed belongs to the next one: closed shift 7 gives 8, open
  // shift 7 stays 7. The result is at least 1 when the device answers, and -1 when it does not.
  if (!open) ++shift;
  return shift == 0 ? 1 : shift;
}

int TViki::GetShiftNumber() {
  int shift = 0;
  bool open = false;
  // Unlike GetCheckShiftNumber, this reports the device's number without stepping past a closed
  // shift, and falls back to 1 when there is no answer.
  if (!ReadShift(shift, open)) return 1;
  return shift == 0 ? 1 : shift;
}

bool TViki::ZReport() { return Command("21", {CashierOem(), "0"}); }

bool TViki::XReport() { return Command("20", {CashierOem(), "0"}); }

bool TViki::OpenShift(bool) { return Command("23", {CashierOem()}); }

bool TViki::OpenDrawer() { return Command("80", {"300"}); }

bool TViki::ServiceCommand() { return Command("AA", {"3"}); }

// Taken from the program's settings; the device is not asked.
QString TViki::GetSerialNumber() { return TSettings::GetValue(kSettingChequeKkmNum); }

// Makes one more attempt if the first fails. A successful result is never empty because of its
// prefix, so GetModel can take an empty name for no answer.
QString TViki::GetDeviceName() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Command("02", {"1"})) continue;
    QString name = QStringLiteral("Viki ");
    for (int i = 0; i < ReplyFields.size(); ++i) name += ReplyText(i) + QLatin1Char('\n');
    return name;
  }
  return QString();
}

int TViki::GetModel() {
  const QString name = GetDeviceName();
  // The model is a hash of the whole name text, so any change in the reply's fields can give
  // another number.
  return name.isEmpty() ? -1 : int(HashText(name));
}

QString TViki::GetINN() { return QString(); }

QString TViki::GetDriverVersion() { return QString(); }

// ---------------------------------------------------------------------------
// Settings

bool TViki::IsConfigured() { return !PortName.isEmpty(); }

void TViki::LoadSettings() {
  const auto str = [this](const QString& key, const QString& def = QString()) {
    return TSettings::GetValue(kFrSection, Name, key, def);
  };
  const auto flag = [this](const QString& key, bool def) { return TSettings::GetBool(kFrSection, Name, key, def); };
  UNAME = str(FrKey::UNAME);
  // A bare number is a port as the register's first version stored it.
  PortName = str(FrKey::PORT);
  bool number = false;
  const int n = PortName.toInt(&number);
  // Stored port 3 becomes "ttyS2", since the stored numbers count from 1. "0" and real names are
  // left alone.
  if (number && n >= 1) PortName = QStringLiteral("ttyS") + QString::number(n - 1);
  Rate = TSettings::GetInt(kFrSection, Name, FrKey::RATE, kVikiDefaultRate);
  Password = str(FrKey::PASSWORD, kVikiDefaultPassword);
  ALCO = flag(FrKey::ALCO, false);
  TABACCO = flag(FrKey::TABACCO, false);
  PIVO = flag(FrKey::PIVO, false);
  DEFAULT = flag(FrKey::DEFAULT, false);
  // A listed register has its own cashier, organisation and NDS flag; the single one reads NDS
  // from the program-wide setting instead.
  if (IsListed()) {
    SetCashier(str(FrKey::OPNAME));
    const QString org = str(FrKey::ORG);
    // Reset first, so that a reload with no organisation stored does not keep the previous one.
    Org = TOrg();
    if (!org.isEmpty()) dm->GetOrg(org, Org);
    PODR_ID = str(FrKey::PODR_ID);
    NDS = flag(FrKey::NDS, false);
  } else {
    NDS = TSettings::GetBool(kSettingNds, false);
  }
  // Two stored keys become one member: a disabled check is -1 whatever period is stored, and
  // KeepAlive tests for the negative value.
  KeepAliveInterval = flag(VikiKey::CHECK_CON, false) ? TSettings::GetInt(kFrSection, Name, VikiKey::CHECK_INT, 10) : -1;
  USE_FN = flag(FrKey::USE_FN, true);
}

void TViki::SaveSettings() {
  const auto put = [this](const QString& key, const QString& value) {
    TSettings::SetValue(kFrSection, Name, key, value);
  };
  const auto putFlag = [this](const QString& key, bool value) { TSettings::SetBool(kFrSection, Name, key, value); };
  put(FrKey::UNAME, UNAME);
  if (IsListed()) {
    put(FrKey::OPNAME, Cashier);
    put(FrKey::ORG, Org.ID);
    put(FrKey::PODR_ID, PODR_ID);
  }
  put(FrKey::PORT, PortName);
  put(FrKey::RATE, QString::number(Rate));
  put(FrKey::PASSWORD, Password);
  putFlag(VikiKey::CHECK_CON, KeepAliveInterval >= 0);
  // The period is written only while the check is on. Saving with it off leaves the stored period
  // in place, as -1 would otherwise overwrite it.
  if (KeepAliveInterval >= 0) put(VikiKey::CHECK_INT, QString::number(KeepAliveInterval));
  putFlag(FrKey::USE_FN, USE_FN);
  // For the single register the flag came from the program-wide setting, so it is not written
  // under the register's own keys.
  if (IsListed()) putFlag(FrKey::NDS, NDS);
}
