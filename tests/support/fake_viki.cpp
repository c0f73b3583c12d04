/*
 * Plays a register at the far end of a pseudo-terminal. One thread polls the master side and
 * gathers bytes in a buffer, which is cut into frames; each is recorded, checked for password and
 * checksum, then answered from the test's queue or from simulated device state. The mutex guards
 * the recorded frames and the queued answers, which test and thread share, while the device state
 * is atomic. An answer must be queued before the driver sends its command.
 */
#include "support/fake_viki.h"

#include "core/cp866.h"

#include <QDateTime>
#include <QMutexLocker>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kAck = 0x06, kFs = 0x1C;

// XOR of everything after the STX, ETX included, as two upper-case hex digits. For the bytes 02 21
// 30 30 30 30 03 the 30s cancel out and 21 ^ 03 leaves "22"; a sum of 5 becomes "05".
QByteArray Checksum(const QByteArray& frame) {
  unsigned char sum = 0;
  for (qsizetype i = 1; i < frame.size(); ++i) sum ^= static_cast<unsigned char>(frame[i]);
  return QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TFakeViki::TFakeViki() {
  termios raw{};
  cfmakeraw(&raw);
  char name[256] = {};
  if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  path_ = QString::fromLocal8Bit(name);
  thread_ = std::thread([this] { Run(); });
}

TFakeViki::~TFakeViki() {
  stop_ = true;
  // The thread uses master_, so it must end before the descriptors are closed; Run() wakes from
  // poll at least every 20 ms to look at stop_.
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void TFakeViki::Queue(const QByteArray& command, const TAnswer& answer) {
  QMutexLocker lock(&mu_);
  queued_[command] << answer;
}

QList<TFakeViki::TFrame> TFakeViki::Frames() const {
  QMutexLocker lock(&mu_);
  return frames_;
}

QStringList TFakeViki::Commands() const {
  QStringList out;
  for (const TFrame& f : Frames()) out << (f.enq ? QStringLiteral("ENQ") : QString::fromLatin1(f.command));
  return out;
}

QList<TFakeViki::TFrame> TFakeViki::FramesOf(const QByteArray& command) const {
  QList<TFrame> out;
  for (const TFrame& f : Frames())
    if (!f.enq && f.command == command) out << f;
  return out;
}

void TFakeViki::Clear() {
  QMutexLocker lock(&mu_);
  frames_.clear();
}

QByteArray TFakeViki::ReplyFrame(int id, const QByteArray& command, const QByteArray& code,
                                 const QList<QByteArray>& fields) {
  QByteArray frame;
  frame.append(kStx);
  frame.append(static_cast<char>(id));
  frame.append(command);
  frame.append(code);
  for (const QByteArray& f : fields) frame.append(f).append(kFs);
  frame.append(kEtx);
  return frame + Checksum(frame);
}

void TFakeViki::Write(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

void TFakeViki::Run() {
  QByteArray buffer;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char chunk[512];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) {
      Pause(10);
      continue;
    }
    buffer.append(chunk, n);
    Take(buffer);
  }
}

void TFakeViki::Take(QByteArray& buffer) {
  for (;;) {
    // Bytes outside a frame: ENQ is answered, anything else dropped.
    while (!buffer.isEmpty() && buffer[0] != kStx) {
      if (buffer[0] == kEnq) {
        {
          QMutexLocker lock(&mu_);
          // Recorded before the ACK goes out, so a test that has seen the ACK also finds the ENQ
          // in the list.
          frames_ << TFrame{true, 0, {}, {}, QByteArray(1, kEnq)};
        }
        if (ack) Write(QByteArray(1, kAck));
      }
      buffer.remove(0, 1);
    }
    const qsizetype etx = buffer.indexOf(kEtx);
    // A frame is complete only with two checksum digits after the ETX: with the ETX at 8, 11 bytes
    // are needed. Until then the bytes wait in buffer for the next read.
    if (buffer.isEmpty() || etx < 0 || etx + 2 >= buffer.size()) return;
    const QByteArray bytes = buffer.left(etx + 3);
    buffer.remove(0, etx + 3);
    TFrame frame;
    frame.bytes = bytes;
    const qsizetype head = 1 + password.size();
    // With a four-byte password head is 5: id at 5, command at 6 and 7, parameters from 8. A frame
    // too short for these is recorded with id 0 and an empty command.
    if (bytes.size() >= head + 3 + 3) {
      frame.id = static_cast<unsigned char>(bytes[head]);
      frame.command = bytes.mid(head + 1, 2);
      QByteArray param;
      for (qsizetype i = head + 3; i < etx; ++i) {
        if (bytes[i] == kFs) {
          // A parameter counts only once its separator arrives; text between the last separator
          // and the ETX is dropped.
          frame.params << param;
          param.clear();
        } else {
          param.append(bytes[i]);
        }
      }
    }
    {
      QMutexLocker lock(&mu_);
      frames_ << frame;
    }
    if (bytes.right(2) != Checksum(bytes.left(etx + 1)) || bytes.mid(1, password.size()) != password) {
      // The password decides the code first, so a frame wrong in both ways gets "06".
      Write(ReplyFrame(frame.id, frame.command, bytes.mid(1, password.size()) != password ? "06" : "07", {}));
      continue;
    }
    Answer(frame);
  }
}

QList<QByteArray> TFakeViki::OwnFields(const TFrame& f) {
  const QByteArray& c = f.command;
  const QByteArray p0 = f.params.value(0);
  if (c == "00") return {QByteArray::number(fatal), QByteArray::number(current), QByteArray::number(document)};
  if (c == "02" && p0 == "16") return {"16", QByteArray::number(lineField.load())};
  if (c == "02") return {EncodeCp866("VIKI PRINT 57 Ф"), "0496000000123"};
  if (c == "03") return {"2", "0", "0", QByteArray::number(lastDoc)};
  if (c == "04") return {QByteArray::number(printer)};
  if (c == "13") {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toString("ddMMyy").toLatin1(), now.toString("HHmmss").toLatin1()};
  }
  if (c == "78") return {"6", QByteArray::number(shift), (current & 4) ? "1" : "0"};
  return {};
}

void TFakeViki::Answer(const TFrame& f) {
  TAnswer a;
  {
    QMutexLocker lock(&mu_);
    auto it = queued_.find(f.command);
    // With nothing queued, or the queue used up, the default stands: code "00", sent normally,
    // with the device's own fields.
    if (it != queued_.end() && !it->isEmpty()) a = it->takeFirst();
  }
  // Returns before the state below moves, so an unanswered command changes nothing.
  if (a.mode == Silent) return;
  if (a.fields.isEmpty() && a.ownFields) a.fields = OwnFields(f);
  const QByteArray reply = ReplyFrame(f.id, f.command, a.code, a.fields);
  // Only code "00" moves the state, and it does so before the reply is written, so a test that has
  // the reply reads the new values. From the defaults, "21" takes current from 4 to 0 and lastDoc
  // from 120 to 121.
  if (a.code == "00") {
    // The device moves as a register would.
    const QByteArray& c = f.command;
    if (c == "30") document = f.params.value(0).toInt();
    if (c == "31") {
      document = 0;
      ++lastDoc;
    }
    if (c == "32") document = 0;
    if (c == "21") {
      current = current & ~4;
      ++lastDoc;
    }
    if (c == "23") {
      current = current | 4;
      ++shift;
      ++lastDoc;
    }
  }
  // The id before this one, wrapping at the low end: 0x21 gives 0x20, while 0x20 gives 0xF0.
  const int stale = f.id <= 0x20 ? 0xF0 : f.id - 1;
  switch (a.mode) {
    case Normal: Write(reply); break;
    case Noise:
      // A stray STX, one with this id but no frame after it, an ETX.
      Write(QByteArray("\x11\x7F\x02\x21") + QByteArray(1, kEtx) + "zz" + QByteArray(1, kStx));
      Write(reply);
      break;
    case Stale:
      Write(ReplyFrame(stale, f.command, "00", {"stale"}));
      Write(reply);
      break;
    case Split:
      Write(reply.left(5));
      Pause(80);
      Write(reply.mid(5));
      break;
    case BadChecksum: {
      QByteArray bad = reply;
      bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
      Write(bad);
      break;
    }
    case Garbage:
      Write(QByteArray(1, kStx) + QByteArray(1, char(f.id)) + "\x1C\x1C" + QByteArray(1, kEtx) + "QQ#garbage#");
      break;
    case Noisy:
      // Noise until the driver gives up and sends something else.
      for (int i = 0; i < 150 && !stop_; ++i) {
        Write(QByteArray("\x01\x02") + QByteArray(1, char(stale)) + "00" + QByteArray(1, kEtx) + "??");
        pollfd p{master_, POLLIN, 0};
        // The pending bytes are left for Run() to read. If none come, 150 rounds of 20 ms make
        // about three seconds.
        if (::poll(&p, 1, 20) > 0) break;
      }
      break;
    case Silent: break;
  }
}
