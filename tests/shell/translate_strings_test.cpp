// The toolkit's strings in Russian: the fixed table, then the catalogues.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "core/misc.h"
#include "shell/translate_strings.h"

TEST(TranslateStrings, TableAndCatalogues) {
  TResourceTranslator t;
  EXPECT_EQ(t.translate("QPlatformTheme", "&Yes"), "&Да");
  EXPECT_EQ(t.translate("any", "disk I/O error"), "Ошибка записи/чтения с диска");
  EXPECT_TRUE(t.translate("any", "Unknown text").isEmpty());
  const QByteArray po =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "# a comment\nmsgid \"Cancel\"\nmsgstr \"Отменить\"\n\n"
      "msgid \"Two \"\n\"lines\"\nmsgstr \"Две \"\n\"строки\"\n\n"
      "msgid \"Untranslated\"\nmsgstr \"\"\n";
  EXPECT_EQ(t.LoadPo(po), 2);
  EXPECT_EQ(t.translate("any", "Cancel"), "Отменить");  // the catalogue wins over the table
  EXPECT_EQ(t.translate("any", "Two lines"), "Две строки");
  EXPECT_TRUE(t.translate("any", "Untranslated").isEmpty());
  InitMisc("/tmp/zorny-test/");
  EXPECT_GT(t.LoadPo(LoadResource("lclstrconsts.ru")), 0);
}

TEST(TranslateStrings, QtsOwnDialogsSpeakRussianNumbersStayPlain) {
  const QLocale saved;
  LoadTranslations();
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  // Qt's own catalogue: the file dialog's texts.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), "&Открыть");
  // The program's table still wins over Qt's catalogue.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Да");
  EXPECT_EQ(QString::number(1.5), "1.5");
  QLocale::setDefault(saved);
}
