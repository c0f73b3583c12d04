#pragma once
// A Viki Print register on a pseudo-terminal. A thread reads the master side,
// takes the driver's frames apart, checks their checksums (a bad one is
// answered "07"), answers ENQ with ACK and every command from a queue per
// command or, when none is queued, as a register with an open shift would,
// and records what came. The terminal is raw from the start and the fake
// keeps its own slave side open, so the driver may close and reopen the port.
//
//   TFakeViki dev;
//   TSettings::SetValue("FR", "VIKI", "PORT", dev.Path());
//   dev.Queue("42", {"03"});                  // the next "42" fails
//   dev.Queue("00", {"00", {}, TFakeViki::Split});
//   ...
//   EXPECT_EQ(dev.Commands(), QStringList({"ENQ", "00", "42"}));
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <thread>

class TFakeViki {
 public:
  // How a reply goes out: whole; not at all; after noise; after a stale
  // reply to the previous packet id; in two writes; with a wrong checksum;
  // garbage in its place; noise for seconds in its place.
  enum TMode { Normal, Silent, Noise, Stale, Split, BadChecksum, Garbage, Noisy };
  struct TAnswer {
    QByteArray code = "00";
    QList<QByteArray> fields;
    TMode mode = Normal;
    // Fields from the device's own answer when none are given.
    bool ownFields = true;
  };
  struct TFrame {
    bool enq = false;
    int id = 0;
    QByteArray command;
    QList<QByteArray> params;
    QByteArray bytes;  // as received
  };

  TFakeViki();
  ~TFakeViki();
  TFakeViki(const TFakeViki&) = delete;
  TFakeViki& operator=(const TFakeViki&) = delete;

  // The slave side's device path, the driver's port.
  QString Path() const { return path_; }
  bool Ok() const { return master_ >= 0; }

  std::atomic<bool> ack{true};  // ENQ answered with ACK, else silence
  // The state the device's own answers show and move.
  std::atomic<int> fatal{0}, current{4}, document{0}, printer{0}, lineField{0}, lastDoc{120}, shift{7};
  QByteArray password = "KVOX";

  // The answers to the next frames of command, in order.
  void Queue(const QByteArray& command, const TAnswer& answer);
  void Queue(const QByteArray& command, const QByteArray& code) { Queue(command, TAnswer{code}); }
  QList<TFrame> Frames() const;
  // "ENQ" or the command of each frame, in order.
  QStringList Commands() const;
  // The frames of command.
  QList<TFrame> FramesOf(const QByteArray& command) const;
  void Clear();

  static QByteArray ReplyFrame(int id, const QByteArray& command, const QByteArray& code,
                               const QList<QByteArray>& fields);

 private:
  void Run();
  void Take(QByteArray& buffer);
  void Answer(const TFrame& frame);
  QList<QByteArray> OwnFields(const TFrame& frame);
  void Write(const QByteArray& bytes);
  int master_ = -1, slave_ = -1;
  QString path_;
  std::atomic<bool> stop_{false};
  mutable QMutex mu_;
  QList<TFrame> frames_;
  QHash<QByteArray, QList<TAnswer>> queued_;
  std::thread thread_;
};
