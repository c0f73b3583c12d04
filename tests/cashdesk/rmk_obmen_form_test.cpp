// The workplace window's exchange timer and its log on both layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/settled_file.h"
#include "rmk_fixture.h"

namespace {

// The exchange on, through the one folder.
void ExchangeThrough(const QTemporaryDir& dir) {
  TSettings::SetValue("RMK", "OBMEN", "", "1");
  TSettings::SetValue("RMK", "OBMEN", "DIR_IN", dir.path());
  TSettings::SetValue("RMK", "OBMEN", "DIR_OUT", dir.path());
}

// A goods file of the given groups and no goods.
void WriteGoodsFile(const QString& path, const char* groups) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><ВыгрузкаВЗорныйZudidozav ДатаВыгрузки=\"01.03.2020\" "
                        "Программа=\"x\"><Организация Наименование=\"\" ИНН=\"\" Подразделение=\"\"/><Производители/><Группы>") +
             groups + "</Группы><Товары/></ВыгрузкаВЗорныйZudidozav>");
}

}  // namespace

TEST(RmkObmenForm, TheTickTakesGoodsOnlyBetweenChequesAndLogsOnBothPages) {
  Workplace w;
  QTemporaryDir dir;
  ExchangeThrough(dir);
  const int looks = SettledFileLooks;
  SettledFileLooks = 1;
  OpenedForm f;
  ASSERT_TRUE(f.form.TimerObmen->isActive());
  QFile file(dir.path() + "/in1.xml");
  WriteGoodsFile(file.fileName(), "<Группа Ид=\"2\" Наименование=\"Водка\" Родитель=\"1\"/>");

  f.form.InputMode = 2;  // a cheque is being filled
  f.form.TimerObmenTimer();
  EXPECT_TRUE(file.exists());
  f.form.InputMode = 0;
  f.form.TimerObmenTimer();
  EXPECT_FALSE(file.exists());
  EXPECT_TRUE(f.form.TimerObmen->isActive());
  const QString line = "При загрузке группы c Ид 2 не была найдена группа с Ид 1. Проверьте порядок следования элементов!";
  for (QPlainTextEdit* memo : {f.form.MemoObmen, f.form.MemoObmen2}) EXPECT_EQ(memo->toPlainText(), line);
  EXPECT_FALSE(f.form.PanelObmen1->isHidden());
  EXPECT_FALSE(f.form.PanelObmen->isHidden());
  f.form.findChild<QPushButton*>("Button113")->click();
  EXPECT_TRUE(f.form.PanelObmen1->isHidden());
  EXPECT_TRUE(f.form.PanelObmen->isHidden());
  EXPECT_TRUE(f.form.MemoObmen->toPlainText().isEmpty());
  SettledFileLooks = looks;
}

// A file seen for the first time is looked at again a second later, not a
// whole period later: taken then, once it has not changed.
TEST(RmkObmenForm, AFileJustSeenIsLookedAtAgainSoon) {
  Workplace w;
  QTemporaryDir dir;
  ExchangeThrough(dir);
  OpenedForm f;
  QFile file(dir.path() + "/in1.xml");
  WriteGoodsFile(file.fileName(), "");
  f.form.TimerObmenTimer();
  EXPECT_TRUE(file.exists());
  auto* look = f.form.findChild<QTimer*>("TimerObmenLook");
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->isActive());
  EXPECT_EQ(look->interval(), 1000);
  EXPECT_EQ(f.form.TimerObmen->interval(), 10000);
  look->stop();
  f.form.TimerObmenTimer();  // as the look timer fires
  EXPECT_FALSE(file.exists());
  EXPECT_FALSE(look->isActive());
  EXPECT_TRUE(f.form.TimerObmen->isActive());
}
