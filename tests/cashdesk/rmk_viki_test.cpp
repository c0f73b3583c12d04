// The cash workplace selling on a Viki Print register over a pseudo-terminal:
// the register set up by its type, a sale's frames, the screen and the stored
// cheque; the clock's periodic link check.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "cashdesk/cheque_items.h"
#include "core/cp866.h"
#include "core/misc.h"
#include "fiscal/viki.h"
#include "rmk_fixture.h"
#include "support/fake_viki.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// A fresh program with FR/TYPE 2 and the device's path as the Viki port, the
// device with its shift open (shift 7, last document 120, 44 characters a
// line), and the workplace connected through its register set-up.
struct VikiDesk {
  Workplace w;
  TFakeViki dev;
  std::optional<TFormRMK> form;
  VikiDesk() {
    dm->ExecSQL("INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
                "(1, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '100.00', '200', 0.5, 0, '')",
                true);
    TSettings::SetValue(kSettingFrType, "2");
    TSettings::SetValue("FR", "VIKI", "PORT", dev.Path());
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetBool("RMK", "", "DONT_REGISTER_EGAIS", true);
    CurrentUser.Name = "Иванов И.И.";
    form.emplace();
    form->OpenedFromMain = true;
    form->Org = FirstOrg();
  }
  ~VikiDesk() {
    form.reset();
    ClearFRList();  // the register goes before its device
  }
  TViki* Viki() const { return dynamic_cast<TViki*>(RegisterList().value(0)); }
  bool Connect() {
    if (!form->ConnectByType(frViki)) return false;
    if (TViki* fr = Viki()) fr->Timeout = 400;
    form->show();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1366, 768);
    return true;
  }
  void Type(const QString& text, int op) {
    form->ActiveEdit->setText(text);
    form->RunOperation(op);
  }
  QString Params(const QByteArray& command) const {
    QStringList out;
    for (const QByteArray& p : dev.FramesOf(command).value(0).params) out << DecodeCp866(p);
    return out.join("|");
  }
};

TEST(RmkViki, MainRoad) {
  VikiDesk d;
  ASSERT_TRUE(d.dev.Ok());
  ASSERT_TRUE(d.Connect()) << d.w.p.ui.Texts().join("|").toStdString();
  EXPECT_EQ(d.dev.Commands().join("|"), "ENQ|ENQ|00|04|10|02|00") << d.dev.Commands().join("|").toStdString();
  ASSERT_TRUE(d.Viki());
  EXPECT_EQ(d.Viki()->LineWidth, 44);
  d.dev.Clear();
  d.w.p.ui.Clear();  // the cashier without an INN was told

  d.form->AddScannedCode("4600000000022");
  d.form->AddScannedCode("4600000000022");
  d.Type("250", 8);  // F12
  EXPECT_EQ(d.w.p.ui.Texts().join("|"), "") << d.w.p.ui.Texts().join("|").toStdString()
                                            << d.w.bigTexts.join("|").toStdString();
  EXPECT_EQ(d.form->stRaschet->text(), "Дано: 250,00 Сдача: 50,00");
  // The shift's age, the number before, the cheque, the numbers stored.
  EXPECT_EQ(d.dev.Commands().join("|"), "00|03|30|42|47|31|03|78");
  EXPECT_EQ(d.Params("30"), "2|0|Иванов И.И.|0");
  const QStringList item = d.Params("42").split("|");
  ASSERT_EQ(item.size(), 12);
  EXPECT_EQ(item[0], "Водка Пшеничная 0,5 л");
  EXPECT_EQ(item[2], "2.0000");
  EXPECT_EQ(item[3], "100.00");
  EXPECT_EQ(item[4], "3");
  EXPECT_EQ(d.Params("47"), "0|250.00|0|");
  EXPECT_EQ(Val("SELECT cheque || '|' || smena FROM doc_table"), "121|7");
}

// The clock asks once for a lost link, keeps quiet within the period, and
// stops asking after "Нет".
TEST(RmkViki, LinkCheck) {
  VikiDesk d;
  TSettings::SetBool("FR", "VIKI", "CHECK_CON", true);
  TSettings::SetValue("FR", "VIKI", "CHECK_INT", "10");
  ASSERT_TRUE(d.Connect());
  TViki* fr = d.Viki();
  ASSERT_TRUE(fr);
  ASSERT_EQ(fr->KeepAliveInterval, 10);
  d.dev.Clear();
  d.form->Timer1Timer();
  EXPECT_EQ(d.dev.Commands().join("|"), "");  // the set-up's replies are recent
  fr->LastExchange = TViki::Tick() - 11000;
  d.form->Timer1Timer();
  EXPECT_EQ(d.dev.Commands().join("|"), "00");
  d.w.p.ui.Clear();

  // Lost: asked once, also when the clock ticks while the question is open;
  // "Да" checks again after the period.
  const QString question = "Нет связи с кассой! Продолжать проверку связи?";
  d.dev.Clear();
  fr->LastExchange = fr->LastCheck = TViki::Tick() - 11000;
  d.dev.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent});
  d.w.p.ui.Clear();
  d.w.p.ui.whileOpen = [&d] { d.form->Timer1Timer(); };
  d.w.p.ui.answers = {1};
  d.form->Timer1Timer();
  d.form->Timer1Timer();
  EXPECT_EQ(d.w.p.ui.Texts(), QStringList{question});
  EXPECT_EQ(fr->KeepAliveInterval, 10);
  EXPECT_EQ(d.dev.Commands().join("|"), "00");

  // "Нет": no more checks until the register is set up again.
  fr->LastExchange = fr->LastCheck = TViki::Tick() - 11000;
  d.dev.Queue("00", TFakeViki::TAnswer{"00", {}, TFakeViki::Silent});
  d.w.p.ui.answers = {2};
  d.form->Timer1Timer();
  EXPECT_EQ(d.w.p.ui.Texts(), QStringList({question, question}));
  EXPECT_EQ(fr->KeepAliveInterval, -1);
  fr->LastExchange = fr->LastCheck = 0;
  d.dev.Clear();
  d.form->Timer1Timer();
  EXPECT_EQ(d.w.p.ui.Texts().size(), 2);
  EXPECT_EQ(d.dev.Commands().join("|"), "");
  d.w.p.ui.whileOpen = nullptr;
}

}  // namespace
