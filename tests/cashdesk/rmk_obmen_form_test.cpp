// The workplace window's exchange timer and its log on both layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/settled_file.h"
#include "rmk_fixture.h"

TEST(RmkObmenForm, TheTickTakesGoodsOnlyBetweenChequesAndLogsOnBothPages) {
  Workplace w;
  QTemporaryDir dir;
  TSettings::SetValue("RMK", "OBMEN", "", "1");
  TSettings::SetValue("RMK", "OBMEN", "DIR_IN", dir.path());
  TSettings::SetValue("RMK", "OBMEN", "DIR_OUT", dir.path());
  const auto clock = SettledFileClock;
  SettledFileClock = [] { return QDateTime::currentDateTimeUtc().addSecs(5); };
  OpenedForm f;
  ASSERT_TRUE(f.form.TimerObmen->isActive());
  QFile file(dir.path() + "/in1.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><ВыгрузкаВЗорныйZudidozav ДатаВыгрузки=\"01.03.2020\" Программа=\"x\">"
             "<Организация Наименование=\"\" ИНН=\"\" Подразделение=\"\"/><Производители/><Группы>"
             "<Группа Ид=\"2\" Наименование=\"Водка\" Родитель=\"1\"/></Группы><Товары/></ВыгрузкаВЗорныйZudidozav>");
  file.close();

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
  SettledFileClock = clock;
}
