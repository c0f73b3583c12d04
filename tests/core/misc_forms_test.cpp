// Control routines, cell text rectangles, printing and the sounds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/sound.h"
#include "support/test_env.h"

namespace {

// A small window with one input of each kind. The widgets belong to form through their parents, so
// its destructor deletes them, and form must stay the first member because the others are built on
// it. The edit and the combo box sit inside the group, so routines that look only at direct
// children would miss them.
struct Form {
  QWidget form;
  QGroupBox* group = new QGroupBox(&form);
  QLineEdit* edit = new QLineEdit("текст", group);
  QCheckBox* check = new QCheckBox(&form);
  QComboBox* combo = new QComboBox(group);
  QPushButton* plain = new QPushButton("OK", &form);
  QPushButton* picture = new QPushButton(&form);
  Form() {
    // Object names matter here: SetButtonGlyphs finds its buttons by them.
    form.setObjectName("Form1");
    edit->setObjectName("edName");
    picture->setObjectName("btnPic");
    combo->addItems({"a", "b"});
    // The second item and the set check mark below are states that differ from the cleared ones,
    // so ClearInputs has something to change.
    combo->setCurrentIndex(1);
    check->setChecked(true);
  }
};

class RecordingSound : public TSoundOutput {
 public:
  int exclamations = 0;
  QList<QByteArray> waves;
  void Exclamation() override { ++exclamations; }
  void PlayWave(const QByteArray& w) override { waves << w; }
};

// A window whose own close asks something (counted here).
class AskingDialog : public QDialog {
 public:
  int asked = 0;
  // QDialog routes accept, reject and an ordinary close of a visible dialog through done, so
  // counting here notices each of those ways out.
  void done(int r) override {
    ++asked;
    QDialog::done(r);
  }
};

}  // namespace

// An opening that raises says why, then cleans up and closes the window as
// cancelled past its own close; one that succeeds leaves it open.
TEST(MiscForms, OpenOrRejectClosesAWindowThatCannotOpen) {
  TTestProgram p;
  AskingDialog d;
  d.show();
  int cleaned = 0;
  // The error does not leave this call: its message is shown at once, while the cleanup and the
  // closing wait for the event loop.
  OpenOrReject(&d, [] { throw EDatabaseError("нет такой записи"); }, [&] { ++cleaned; });
  EXPECT_EQ(p.ui.LastText(), "нет такой записи");
  EXPECT_EQ(cleaned, 0);  // not before the event loop turns
  QApplication::processEvents();
  EXPECT_EQ(cleaned, 1);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // The window was rejected without its own done being run, so it had no chance to ask.
  EXPECT_EQ(d.asked, 0);
  d.show();
  // Drops the first message, so the final check sees only what the successful opening reports.
  p.ui.Clear();
  bool opened = false;
  OpenOrReject(&d, [&] { opened = true; }, [&] { ++cleaned; });
  QApplication::processEvents();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(cleaned, 1);
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

TEST(MiscForms, ButtonGlyphsAndMissingComponent) {
  Form f;
  SetButtonGlyphs(&f.form, {{"btnPic", "plus"}});
  EXPECT_FALSE(f.picture->icon().isNull());
  try {
    SetButtonGlyphs(&f.form, {{"btnNone", "plus"}, {"btnPic", "minus"}});
    FAIL();
  } catch (const Exception& e) {
    // The message names the component that was not found, so a misspelt name can be traced.
    EXPECT_EQ(e.Message(), "Не найден компонент btnNone");
  }
}

TEST(MiscForms, InputsAreDisabledClearedAndListed) {
  Form f;
  DisableInputs(&f.form, true);
  EXPECT_FALSE(f.edit->isEnabled());
  EXPECT_FALSE(f.combo->isEnabled());
  EXPECT_FALSE(f.check->isEnabled());
  EXPECT_FALSE(f.plain->isEnabled());
  SetButtonGlyphs(&f.form, {{"btnPic", "plus"}});
  DisableInputs(&f.form, false);
  EXPECT_TRUE(f.edit->isEnabled());
  ClearInputs(&f.form);
  EXPECT_TRUE(f.edit->text().isEmpty());
  EXPECT_FALSE(f.check->isChecked());
  // -1 means no selection at all; index 0 would still leave "a" chosen.
  EXPECT_EQ(f.combo->currentIndex(), -1);
  QList<QWidget*> all = GetAllControls(&f.form);
  // Children come before their container.
  EXPECT_LT(all.indexOf(f.edit), all.indexOf(f.group));
  EXPECT_TRUE(all.contains(f.picture));
  int changes = 0;
  QObject::connect(f.check, &QCheckBox::toggled, [&] { ++changes; });
  // The box was cleared above, so this is a real change of state, which a plain setChecked would
  // announce through toggled.
  SetCheckedSilently(f.check, true);
  EXPECT_TRUE(f.check->isChecked());
  EXPECT_EQ(changes, 0);
}

TEST(MiscForms, CellTextRectAndDpi) {
  // Left-aligned text loses 3 pixels on both sides and at the top: 100 - 3 - 3 = 94 and 20 - 3 =
  // 17. Right and bottom alignment keeps the origin and takes 4 pixels off the right and 3 off the
  // bottom.
  EXPECT_EQ(CellTextRect(QRect(0, 0, 100, 20), Qt::AlignLeft | Qt::AlignTop), QRect(3, 3, 94, 17));
  EXPECT_EQ(CellTextRect(QRect(0, 0, 100, 20), Qt::AlignRight | Qt::AlignBottom), QRect(0, 0, 96, 17));
  // A cell 4 pixels wide has less room than the margins take, so the rectangle must come out
  // empty.
  EXPECT_TRUE(CellTextRect(QRect(0, 0, 4, 20), Qt::AlignLeft | Qt::AlignTop).isEmpty());
  // 96 dpi is the base: 10 * 120 / 96 = 12.5, rounded to 13. Halves go away from zero, so -10
  // gives -13.
  EXPECT_EQ(ScaleToScreenDpi(10, 120), 13);
  EXPECT_EQ(ScaleToScreenDpi(10, 96), 10);
  EXPECT_EQ(ScaleToScreenDpi(-10, 120), -13);
}

TEST(MiscForms, PrintStringsPaginates) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("out.pdf"));
  QStringList lines;
  // The text is repeated one to seven times, so the printed lines differ widely in length.
  for (int i = 0; i < 300; ++i) lines << QString("Строка %1 ").arg(i).repeated(i % 7 + 1);
  PrintStringsTo(printer, lines);
  QFile f(dir.filePath("out.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray pdf = f.readAll();
  // The character after "Page" keeps the "/Type /Pages" node of the page tree out of the count.
  EXPECT_GT(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
  QPrinter empty;
  empty.setOutputFormat(QPrinter::PdfFormat);
  empty.setOutputFileName(dir.filePath("empty.pdf"));
  PrintStringsTo(empty, {});
  // An empty list still produces a document.
  EXPECT_TRUE(QFile::exists(dir.filePath("empty.pdf")));
}

TEST(MiscForms, SoundsGoThroughTheInstalledOutput) {
  RecordingSound rec;
  SetSoundOutput(&rec);
  PlayExclamation();
  PlayBeepResource();
  // The output is installed by pointer and rec is a local, so it is taken out before any ASSERT
  // can leave the test early.
  SetSoundOutput(nullptr);
  EXPECT_EQ(rec.exclamations, 1);
  ASSERT_EQ(rec.waves.size(), 1);
  // The sound is passed on as a whole WAV file with its header, not as bare samples.
  EXPECT_TRUE(rec.waves[0].startsWith("RIFF"));
}
