// The message log: collected by long operations, shown once, then empty.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "services/forms/show_messages.h"
#include "services/show_messages.h"
#include "support/full_disk.h"
#include "support/scripted_ui.h"

namespace {

// Checks the path of a message from the shared list to the user or to a file. AddMessage and
// AddMessageFmt append to the list; ShowMessages hands it over with a header and empties it, and
// ClearMessages drops it unseen. TScriptedUI records a lone header as a box and anything with
// lines as a log. The other tests call the window and the file writer directly, without the list.
TEST(MessageLogTest, ShowsOnceAndEmpties) {
  TScriptedUI ui;
  ClearMessages();
  EXPECT_FALSE(ShowMessages(""));  // nothing at all: nothing shown
  EXPECT_TRUE(ui.boxes.isEmpty());
  EXPECT_TRUE(ui.logs.isEmpty());

  EXPECT_TRUE(ShowMessages("Загрузка завершена!"));  // a header alone goes to a message box
  EXPECT_EQ(ui.Texts(), QStringList{"Загрузка завершена!"});
  EXPECT_TRUE(ui.logs.isEmpty());

  AddMessage("первое");
  AddMessageFmt("Накладная %s не найдена", QString("TTN-1"));
  AddMessage("первое");  // no deduplication
  EXPECT_TRUE(ShowMessages(""));
  ASSERT_EQ(ui.logs.size(), 1);
  EXPECT_EQ(ui.logs[0].header, "");
  EXPECT_EQ(ui.logs[0].lines, (QStringList{"первое", "Накладная TTN-1 не найдена", "первое"}));
  EXPECT_TRUE(MessageList().isEmpty());
  EXPECT_FALSE(ShowMessages(""));
  EXPECT_EQ(ui.logs.size(), 1);

  AddMessage("x");
  ClearMessages();
  AddMessage("y");
  // Only "y" is left, because "x" was cleared before being shown.
  EXPECT_TRUE(ShowMessagesFmt("Загружено накладных: %d", 3));
  EXPECT_EQ(ui.logs.last().header, "Загружено накладных: 3");
  EXPECT_EQ(ui.logs.last().lines, QStringList{"y"});
  EXPECT_EQ(ui.boxes.size(), 1);
}

TEST(MessageLogTest, WindowShowsHeaderPanelOnlyWithAHeader) {
  TFormMessages* form = FormMessages();
  QStringList seenLines;
  // Starts as the opposite of the expected value, so the check fails if the timer never runs.
  bool panel = true;
  QTimer::singleShot(0, [&] {
    seenLines = form->Memo1->toPlainText().split('\n');
    panel = form->Panel1->isVisible();
    form->Button1->click();
  });
  ShowMessagesWindow("", {"a", "b"});
  EXPECT_EQ(seenLines, (QStringList{"a", "b"}));
  EXPECT_FALSE(panel);
  QTimer::singleShot(0, [&] {
    panel = form->Panel1->isVisible() && form->StaticText1->text() == "Итог";
    form->Button1->click();
  });
  ShowMessagesWindow("Итог", {"c"});
  EXPECT_TRUE(panel);
}

TEST(MessageLogTest, SavedWithCrLfAsUtf8) {
  QTemporaryDir dir;
  const QString path = dir.filePath("log.txt");
  SaveLinesToFile(path, {"строка", "b"});
  SaveLinesToFile(path, {"строка", "c"});  // replaces
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is opened without text mode, so the real line ends are compared; the last line has
  // one too.
  EXPECT_EQ(file.readAll(), QString("строка\r\nc\r\n").toUtf8());
  // A missing folder is not created.
  EXPECT_THROW(SaveLinesToFile(dir.filePath("no/such/dir/log.txt"), {"x"}), EFCreateError);
  // A full disk raises, and the old file stays.
  TScriptedUI ui;
  // The file saved above must still be at this path, as it is the old content that has to survive.
  ExpectFullDiskRefused("message log", path, ui, {}, [&] {
    SaveLinesToFile(path, {"новая"});
    return true;
  });
}

}  // namespace
