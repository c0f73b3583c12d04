// The keyboard-wedge scanner: bursts of keys become scans, hand typing
// reaches the control; the set-up dialog's learning of a test scan.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/settings.h"
#include "shell/barcode_set.h"
#include "shell/forms/barcode_set.h"
#include "services/forms/scanner_hook.h"
#include "support/test_env.h"

namespace {

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTickSource([this] { return now; });
    ScanInterval = 50;
    PrefixCodes.clear();
    SuffixCodes.clear();
    auto* layout = new QVBoxLayout(&form);
    edit = new QLineEdit(&form);
    layout->addWidget(edit);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    scanner = std::make_unique<TScanner>(&form, [this](const QString& code) { scans << code; });
    scanner->Timer()->stop();  // the test ticks by hand
  }
  void TearDown() override {
    scanner.reset();
    SetTickSource({});
  }

  // Keys as fast as a scanner types them.
  void Type(const QString& text, int gap = 5) {
    for (QChar c : text) {
      now += gap;
      QTest::keyClick(edit, c.toLatin1());
    }
  }
  void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    now += 5;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(edit, &press);
  }
  void Pause(int ms) {
    now += ms;
    scanner->TimerTick();
    QCoreApplication::sendPostedEvents();
  }

  quint32 now = 1000;
  QWidget form;
  QLineEdit* edit = nullptr;
  std::unique_ptr<TScanner> scanner;
  QStringList scans;
};

TEST_F(ScannerTest, FastBurstIsOneScanAndNeverReachesTheEdit) {
  Type("4606203098187", 10);
  Pause(50);  // not longer than the interval: still the same scan
  EXPECT_TRUE(scans.isEmpty());
  Pause(1);
  EXPECT_EQ(scans, QStringList{"4606203098187"});
  EXPECT_EQ(edit->text(), "");
  Pause(100);
  EXPECT_EQ(scans.size(), 1);
  EXPECT_TRUE(scanner->Buffer.isEmpty());
  EXPECT_EQ(scanner->LastKey, 0);
}

TEST_F(ScannerTest, ScanGoesOnAcrossTimerTicks) {
  Type("460620");
  Pause(30);  // a tick inside the burst
  Type("3098187", 20);
  Pause(51);
  EXPECT_EQ(scans, QStringList{"4606203098187"});
}

TEST_F(ScannerTest, SlowTypingIsNoScan) {
  Type("a");
  Pause(60);
  EXPECT_TRUE(scans.isEmpty());
  EXPECT_EQ(edit->text(), "a");  // once, and not captured again
  // Quick keys under six characters: all are sent on, in order.
  Type("bc");
  Pause(60);
  EXPECT_EQ(edit->text(), "abc");
  edit->clear();
  // Keys a minute apart never form a scan.
  for (QChar c : QString("12345678")) {
    Type(c);
    Pause(60);
  }
  EXPECT_TRUE(scans.isEmpty());
  EXPECT_EQ(edit->text(), "12345678");
}

TEST_F(ScannerTest, AFastTypistsBurstsArriveWholeAndInOrder) {
  // A fast hand: keys some 55 ms apart fall into bursts of two or three.
  for (const QString& burst : {QString("34"), QString("30"), QString("abc"), QString("d")}) {
    Type(burst, 20);
    Pause(60);
  }
  EXPECT_EQ(edit->text(), "3430abcd");
  EXPECT_TRUE(scans.isEmpty());
  // An Enter in a hand-typed burst comes after its keys.
  QStringList atEnter;
  QObject::connect(edit, &QLineEdit::returnPressed, [&] { atEnter << edit->text(); });
  edit->clear();
  Type("12", 20);
  Key(Qt::Key_Return);
  Pause(60);
  EXPECT_EQ(atEnter, QStringList{"12"});
}

// One key of a timed sequence: the pause before it, and whether the keyboard
// sends it again because it is held down. '\b' stands for Backspace.
struct TTimedKey {
  QChar c;
  int gap;
  bool autoRepeat = false;
};
using TTimedKeys = QList<TTimedKey>;

// Keys typed with these pauses before them, taken in turn.
TTimedKeys Typed(const QString& text, const QList<int>& gaps) {
  TTimedKeys keys;
  for (int i = 0; i < text.size(); ++i) keys.append({text[i], gaps[i % gaps.size()]});
  return keys;
}

// A key held down: pressed, then repeated by the keyboard after its delay.
TTimedKeys Held(QChar c, int gap, int delay, int rate, int repeats) {
  TTimedKeys keys{{c, gap}};
  for (int i = 0; i < repeats; ++i) keys.append({c, i == 0 ? delay : rate, true});
  return keys;
}

TTimedKeys After(int pause, TTimedKeys keys) {
  keys.first().gap = pause;
  return keys;
}

std::unique_ptr<QKeyEvent> PressOf(const TTimedKey& k) {
  if (k.c == u'\b')
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), k.autoRepeat);
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, k.c.toUpper().unicode(),
                                     k.c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(k.c), k.autoRepeat);
}

// Sees every event before the scanner does (filters installed later run first).
class TEventSpy : public QObject {
 public:
  explicit TEventSpy(std::function<void(QEvent*)> seen) : seen_(std::move(seen)) { qApp->installEventFilter(this); }
  ~TEventSpy() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    seen_(event);
    return false;
  }

 private:
  std::function<void(QEvent*)> seen_;
};

// Whatever the load, the field gets exactly the keys typed, in the order
// typed, unless they were a scan. With the timer on time, a key may still
// come between the end of the interval and the tick that ends the burst.
// Loaded, the keys wait in the queue while the program is busy, and the
// timer comes late (just before a waiting key) or not until all are handled.
TEST_F(ScannerTest, TypedKeysReachTheFieldInOrderOrAreAScanWhateverTheLoad) {
  struct Case {
    const char* name;
    TTimedKeys keys;
    QString text;
    QStringList scans;
  } cases[] = {
      {"typing with pauses around the interval", Typed("Kolbasa Doktorskaya", {40, 45, 60, 38, 50, 55, 62}),
       "Kolbasa Doktorskaya", {}},
      {"bursts of two to five fast keys",
       Typed("12", {15}) + After(80, Typed("abc", {15})) + After(70, Typed("Kolb", {20})) +
           After(90, Typed("asa 5", {10})),
       "12abcKolbasa 5", {}},
      {"a Backspace among fast keys", Typed("abx\bc", {20}), "abc", {}},
      {"a scan at 10 ms a key", Typed("4606203098187", {10}), "", {"4606203098187"}},
      {"a scan of repeated digits", Typed("4600000000084", {10}), "", {"4600000000084"}},
      {"typing, then a scan", Typed("ab", {70}) + After(100, Typed("4606203098187", {10})), "ab", {"4606203098187"}},
      {"a key held down", Held('-', 100, 250, 30, 9), "----------", {}},
      {"fast keys, then one held down", Typed("12", {20}) + Held('0', 20, 40, 25, 7), "1200000000", {}},
  };
  enum TLoad { TimerOnTime, LateTimer, NoTimer };
  for (const Case& c : cases) {
    for (TLoad load : {TimerOnTime, LateTimer, NoTimer}) {
      SCOPED_TRACE(std::string(c.name) + ", load " + std::to_string(load));
      edit->clear();
      scans.clear();
      if (load == TimerOnTime) {
        for (const TTimedKey& k : c.keys) {
          const quint32 at = now + k.gap;
          while (now + ScanTimerInterval < at) Pause(ScanTimerInterval);
          now = at;
          QApplication::sendEvent(edit, PressOf(k).get());
        }
      } else {
        QList<QEvent*> queued;
        QList<quint32> times;
        for (const TTimedKey& k : c.keys) {
          times << (times.isEmpty() ? now : times.last()) + k.gap;
          queued << PressOf(k).release();
          QCoreApplication::postEvent(edit, queued.last());
        }
        qsizetype next = 0;
        TEventSpy clock([&](QEvent* event) {
          if (next == queued.size() || event != queued[next]) return;
          now = times[next++];
          if (load == LateTimer) scanner->TimerTick();
        });
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(next, queued.size());
      }
      Pause(200);
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(edit->text().toStdString(), c.text.toStdString());
      EXPECT_EQ(scans.join(" | ").toStdString(), c.scans.join(" | ").toStdString());
    }
  }
}

// A held key sent on may close the form and its scanner with it, whether
// the next key or the timer ends the burst; a key that ended it then goes
// straight to the control.
TEST_F(ScannerTest, AHeldKeyThatDestroysTheScannerIsTheLastItSends) {
  for (bool byTimer : {false, true}) {
    SCOPED_TRACE(byTimer);
    edit->clear();
    if (!scanner) scanner = std::make_unique<TScanner>(&form, [this](const QString& code) { scans << code; });
    scanner->Timer()->stop();
    auto closing = QObject::connect(edit, &QLineEdit::returnPressed, [&] { scanner.reset(); });
    Type("12", 20);
    Key(Qt::Key_Return);
    if (byTimer) {
      now += 100;
      scanner->Timer()->start();
      QTest::qWait(50);
    } else {
      Type("3", 100);
    }
    EXPECT_FALSE(scanner);
    EXPECT_EQ(edit->text(), byTimer ? "12" : "123");
    QObject::disconnect(closing);
  }
  EXPECT_TRUE(scans.isEmpty());
}

TEST_F(ScannerTest, ShiftedKeysAndPunctuation) {
  Key(Qt::Key_A, Qt::ShiftModifier, "A");
  Key(Qt::Key_Exclam, Qt::ShiftModifier, "!");  // Shift+1: the digit key
  Key(Qt::Key_Minus, Qt::NoModifier, "-");
  Key(Qt::Key_Underscore, Qt::ShiftModifier, "_");
  Key(Qt::Key_BracketRight, Qt::ControlModifier);  // GS1 group separator
  Key(Qt::Key_C, Qt::ControlModifier);             // passes untouched
  Key(Qt::Key_Slash, Qt::NoModifier, "/");
  Key(Qt::Key_QuoteDbl, Qt::ShiftModifier, "\"");
  Pause(60);
  EXPECT_EQ(scans, QStringList{"A1-_~/\""});
}

TEST_F(ScannerTest, RussianLayoutLettersGiveTheirKeys) {
  // "ф", "Ы", "в", "а" lie on A, S, D, F; "ж" and "б" on ; and ,.
  const QString typed = QStringLiteral("фЫвабж");
  for (QChar c : typed) Key(c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, c);
  Pause(60);
  EXPECT_EQ(scans, QStringList{"aSdf,;"});
  EXPECT_EQ(edit->text(), "");
}

// A scan's Enter reaches no control, whether it is the set-up suffix or not.
TEST_F(ScannerTest, AScansEnterIsSwallowed) {
  for (const WordArr& suffix : {WordArr{13}, WordArr{}}) {
    SCOPED_TRACE(suffix.size());
    SuffixCodes = suffix;
    scans.clear();
    QSignalSpy entered(edit, &QLineEdit::returnPressed);
    Type("4606203098187");
    Key(Qt::Key_Return);
    Pause(60);
    EXPECT_EQ(scans, QStringList{"4606203098187"});
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(edit->text(), "");
    // An Enter typed alone reaches the control: at once, or after the pause
    // when it is the suffix.
    Key(Qt::Key_Return);
    EXPECT_EQ(entered.count(), suffix.isEmpty() ? 1 : 0);
    Pause(60);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(scans.size(), 1);
  }
}

TEST_F(ScannerTest, PrefixOfDigitsIsStrippedPrefixOfLettersIsNot) {
  PrefixCodes = {'2', '2'};
  Type("224606203098187");
  Pause(60);
  PrefixCodes = {'A'};
  Type("a4606203098187");
  Pause(60);
  EXPECT_EQ(scans, (QStringList{"4606203098187", "a4606203098187"}));
}

TEST_F(ScannerTest, DisabledScannerLetsEveryKeyPassButRunsTheFormHandler) {
  QList<int> seen;
  scanner->SavedKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { seen << key; };
  Type("12");
  EXPECT_EQ(seen, (QList<int>{0, 0}));  // captured keys reach the handler as 0
  Pause(60);
  scanner->SetEnabled(false);
  EXPECT_FALSE(scanner->Timer()->isActive());
  seen.clear();
  Type("345678");
  EXPECT_EQ(seen, (QList<int>{'3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(edit->text(), "12345678");
  EXPECT_TRUE(scans.isEmpty());
}

// Each key press built at the same place, as the window system's are.
void PressAt(QWidget* target, int qtKey, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

TEST_F(ScannerTest, KeyAtAFocusedContainerAfterItsChildIsAlwaysJudged) {
  // The previous key went to a control inside the one that has the focus
  // now (a grid's cell editor, say), which may be gone already.
  for (bool deleteInner : {false, true}) {
    auto* box = new QLineEdit(&form);
    auto* inner = new QLineEdit(box);
    box->show();
    inner->show();
    inner->setFocus();
    now += 5;
    PressAt(inner, Qt::Key_1, "1");
    if (deleteInner) delete inner;
    box->setFocus();
    for (QChar c : QString("234567")) {
      now += 5;
      PressAt(box, c.unicode(), c);
    }
    Pause(60);
    EXPECT_EQ(scans.value(0), "1234567") << deleteInner;
    EXPECT_EQ(box->text(), "") << deleteInner;
    scans.clear();
    delete box;
  }
}

TEST(ScannerKeys, VirtualKeyCodesOfLayouts) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int vk;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 65},          {Qt::Key_5, Qt::NoModifier, 53},
      {Qt::Key_5, Qt::KeypadModifier, 101},     {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},  {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_F12, Qt::NoModifier, 123},       {Qt::Key_BraceLeft, Qt::ShiftModifier, 219},
      {0x419, Qt::NoModifier, 'Q'},  // Й
      {0x42A, Qt::NoModifier, 221},  // Ъ
      {0x42D, Qt::NoModifier, 222},  // Э
      {0x42E, Qt::NoModifier, 190},  // Ю
      {0x401, Qt::NoModifier, 192},  // Ё
      {0x44F, Qt::NoModifier, 'Z'},  // я, lower case
      {0x2116, Qt::ShiftModifier, '3'},  // №
      {Qt::Key_Eacute, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.modifiers), c.vk) << c.qtKey;
  // Physical keys of X11/Wayland (evdev + 8) whatever the layout.
  EXPECT_EQ(VirtualKeyFromXkbKeycode(38), 'A');
  EXPECT_EQ(VirtualKeyFromXkbKeycode(19), '0');
  EXPECT_EQ(VirtualKeyFromXkbKeycode(36), 13);
  EXPECT_EQ(VirtualKeyFromXkbKeycode(61), 191);
  EXPECT_EQ(VirtualKeyFromXkbKeycode(3), 0);
  EXPECT_EQ(VirtualKeyFromXkbKeycode(133), 91);  // left Windows key
  EXPECT_EQ(VirtualKeyFromXkbKeycode(135), 93);  // menu key
  EXPECT_EQ(TextKeyChar(222, true), u'"');
  EXPECT_EQ(TextKeyChar('Q', false), u'q');
  EXPECT_EQ(TextKeyChar('7', true), u'7');
}

TEST(ScannerSettings, KeyCodeLists) {
  EXPECT_EQ(ParseKeyCodeList("#13#10"), (WordArr{13, 10}));
  EXPECT_EQ(ParseKeyCodeList("#13#x#10"), (WordArr{13, 10}));
  EXPECT_EQ(ParseKeyCodeList("9#13"), (WordArr{9, 13}));
  EXPECT_EQ(ParseKeyCodeList(""), WordArr{});
  EXPECT_EQ(ParseKeyCodeList("##"), WordArr{});
}

TEST(ScannerSettings, SaveLoadAndConfigured) {
  TTestProgram p;
  LoadScannerSettings();
  EXPECT_EQ(ScanInterval, 50);
  EXPECT_FALSE(IsScannerConfigured());
  SaveScannerSettings("", "#13", "#10");  // no interval: nothing stored
  EXPECT_FALSE(IsScannerConfigured());
  EXPECT_TRUE(SuffixCodes.isEmpty());
  SaveScannerSettings("35", "#50", "#13");
  EXPECT_TRUE(IsScannerConfigured());
  EXPECT_EQ(ScanInterval, 35);
  EXPECT_EQ(PrefixCodes, WordArr{50});
  ScanInterval = 0;
  SuffixCodes.clear();
  LoadScannerSettings();
  EXPECT_EQ(ScanInterval, 35);
  EXPECT_EQ(SuffixCodes, WordArr{13});
  ScanInterval = 50;
  PrefixCodes.clear();
  SuffixCodes.clear();
}

TEST(ScannerSettings, KeyboardModeCountsAsConfigured) {
  TTestProgram p;
  TSettings::SetValue("RMK", "", "SCANNER_OFF", "1");
  EXPECT_TRUE(IsScannerConfigured());
  // Leaving keyboard mode is asked first; Нет saves nothing.
  p.ui.answers = {2};
  EXPECT_FALSE(SaveScannerSetup(true, "40", "", ""));
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "BARCODE_INTERVAL", ""), "");
  p.ui.answers = {1};
  EXPECT_TRUE(SaveScannerSetup(true, "40", "", ""));
  EXPECT_EQ(TSettings::GetValue("RMK", "", "SCANNER_OFF", ""), "0");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "BARCODE_INTERVAL", ""), "40");
  ToggleKeyboardMode();
  EXPECT_EQ(p.ui.LastText(), "Сканер переключен в клавиатурный режим!");
  EXPECT_EQ(KeyboardModeButtonCaption(true), "Включить");
  EXPECT_EQ(KeyboardModeButtonCaption(false), "Не работает");
  ScanInterval = 50;
}

// A test scan: prefix keys, the digits with the given pauses, suffix keys.
TScannerLearner::TResult Learn(TScannerLearner& l, const QList<int>& prefix, int digits,
                               const QList<int>& gaps, const QList<int>& suffix, QString out[4]) {
  qint64 now = 100;
  for (int key : prefix) l.KeyDown(key, now);
  for (int i = 0; i < digits; ++i) {
    now += i == 0 ? 3 : gaps.value(i - 1);
    l.KeyDown('0' + i % 10, now);
  }
  for (int key : suffix) l.KeyDown(key, ++now);
  EXPECT_EQ(l.TimerTick(now + 500, out[0], out[1], out[2], out[3]), TScannerLearner::Waiting);
  return l.TimerTick(now + 501, out[0], out[1], out[2], out[3]);
}

TEST(ScannerSetup, LearnsFromOneTestScan) {
  TScannerLearner l;
  QString out[4];
  // Twelve pauses summing to 40 ms: the interval is never below 30.
  QList<int> gaps{4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_EQ(Learn(l, {16, 113}, 13, gaps, {13, 10}, out), TScannerLearner::Learned);
  EXPECT_EQ(out[0], "30");
  EXPECT_EQ(out[1], "#16#113");  // keys before the first digit
  EXPECT_EQ(out[2], "#13#10");
  EXPECT_EQ(out[3], "0123456789012");
  EXPECT_EQ(l.LearnKeyTime, -1);
  QList<int> slow{10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5};
  EXPECT_EQ(Learn(l, {}, 13, slow, {}, out), TScannerLearner::Learned);
  EXPECT_EQ(out[0], "50");
  EXPECT_EQ(Learn(l, {}, 12, slow, {}, out), TScannerLearner::NotThirteenDigits);
}

TEST(ScannerSetup, DialogSavesAndClosesAfterATestScanWithAutoSave) {
  TTestProgram p;
  quint32 now = 1000;
  SetTickSource([&] { return now; });
  QTimer::singleShot(0, [&] {
    TFormBarCodeSet* form = FormBarCodeSet();
    EXPECT_FALSE(form->Button3->isVisible());
    for (QChar c : QString("4606203098187")) {
      now += 8;
      QTest::keyClick(form->Edit4, c.toLatin1());  // read-only edits never see the keys
    }
    QTest::keyClick(form->Edit4, Qt::Key_Return);
    EXPECT_EQ(form->Edit4->text(), "");
    now += 600;  // the dialog's timer finds the scan over
  });
  EXPECT_TRUE(ShowScannerSetup(true, false));
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "BARCODE_INTERVAL", ""), "48");  // 12 gaps of 8 ms / 2
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "BARCODE_SUFFIX", ""), "#13");
  EXPECT_EQ(SuffixCodes, WordArr{13});
  SetTickSource({});
  ScanInterval = 50;
  SuffixCodes.clear();
}

}  // namespace
