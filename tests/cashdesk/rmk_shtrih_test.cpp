// The cash workplace selling on a Shtrih-M register: the register the
// workplace sets up by its type, through the driver object, on a scripted
// device; the sale's driver calls, the screen and the stored cheque, and the
// EGAIS receipt printed before the cheque.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "cashdesk/cheque_items.h"
#include "core/misc.h"
#include "rmk_fixture.h"
#include "support/fake_shtrih.h"
#include "support/fake_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// A fresh program with FR/TYPE 1 and the Shtrih-M port and rate, the device
// with its shift open (shift 6, last document 120), and the workplace
// connected through its register set-up.
struct ShtrihDesk {
  Workplace w;
  TFakeShtrih dev;
  std::optional<TFormRMK> form;
  explicit ShtrihDesk(bool registerEgais) {
    dm->ExecSQL("INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
                "(1, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '100.00', '200', 0.5, 0, '')",
                true);
    TSettings::SetValue(kSettingFrType, "1");
    TSettings::SetValue("FR", "SHTRIH", "PORT", "3");
    TSettings::SetValue("FR", "SHTRIH", "RATE", "115200");
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetBool("RMK", "", "DONT_REGISTER_EGAIS", !registerEgais);
    CurrentUser.Name = "Иванов И.И.";
    CurrentUser.Inn = "770123456703";
    form.emplace();
    form->OpenedFromMain = true;
    form->Org = FirstOrg();
  }
  ~ShtrihDesk() {
    form.reset();
    ClearFRList();  // the register goes before its device
  }
  bool Connect() {
    if (!form->ConnectByType(frShtrih)) return false;
    form->show();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1366, 768);  // the offscreen screen would hide the top panel
    return true;
  }
  void Type(const QString& text, int op) {
    form->ActiveEdit->setText(text);
    form->RunOperation(op);
  }
};

TEST(RmkShtrih, MainRoad) {
  ShtrihDesk d(false);
  ASSERT_TRUE(d.Connect()) << d.w.p.ui.Texts().join("|").toStdString();
  EXPECT_TRUE(d.dev.Calls().contains("set ComNumber=3"));
  EXPECT_TRUE(d.dev.Calls().contains("set BaudRate=6"));
  EXPECT_TRUE(d.dev.Calls().contains("set ValueOfFieldString=Иванов И.И."));
  d.dev.drv.ClearCalls();

  d.form->AddScannedCode("4600000000022");
  d.form->AddScannedCode("4600000000022");
  d.Type("250", 8);  // F12
  EXPECT_EQ(d.w.p.ui.Texts().join("|"), "");
  EXPECT_EQ(d.form->stRaschet->text(), "Дано: 250,00 Сдача: 50,00");
  const QStringList calls = d.dev.Calls();
  for (const char* call : {"set Quantity=2", "set Price=100", "FNOperation()", "CheckSubTotal()", "set Summ1=250",
                           "set Summ2=0"})
    EXPECT_TRUE(calls.contains(call)) << call;
  EXPECT_EQ(calls.count("FNCloseCheckEx()"), 1);
  EXPECT_LT(calls.indexOf("set Quantity=2"), calls.indexOf("set Summ1=250"));
  EXPECT_EQ(Val("SELECT cheque || '|' || smena || '|' || amount FROM doc_table"), "121|7|2.0");
  EXPECT_EQ(d.dev.Int("DocumentNumber"), 121);
}

TEST(RmkShtrih, EgaisReceiptBeforeTheCheque) {
  TFakeUtm fake;
  ASSERT_TRUE(fake.Listening());
  RegisterUtmDocNodes();
  TUTM utm;
  utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
  ShtrihDesk d(true);
  d.form->UTM = &utm;
  ASSERT_TRUE(d.Connect());
  const QString marks[] = {QString("22N00000XYZ1") + QString(138, 'A'), QString("22N00000XYZ2") + QString(138, 'B')};
  TChequeModel& cheque = *d.form->ActiveCheque;
  cheque.Clear();
  for (int row = 1; row <= 2; ++row) {
    cheque.SetCell(row, ccNumber, QString::number(row));
    cheque.SetCell(row, ccName, "Водка Пшеничная 0,5 л");
    cheque.SetCell(row, ccGoodsId, "1");
    cheque.SetCell(row, ccQuantity, "1");
    cheque.SetCell(row, ccPrice, "300");
    cheque.SetCell(row, ccSum, RowSumText("1", "300"));
    cheque.SetCell(row, ccExciseMark, marks[row - 1]);
    cheque.SetCell(row, ccBarcode, "4600000000022");
  }
  d.form->SetInputMode(2);
  d.dev.drv.ClearCalls();
  d.Type("", 9);
  EXPECT_EQ(d.w.p.ui.Texts().join("|"), "");
  const QStringList calls = d.dev.Calls();
  const auto at = [&calls](const QString& call) { return calls.indexOf(call); };
  const int cheque1 = at("FNOperation()");
  ASSERT_GE(cheque1, 0);
  for (const QString& call : {QString("FNGetSerial()"), "set StringForPrinting=" + QString(10, ' ') + "Квитанция ЕГАИС",
                              QString("LoadBlockData()"), QString("Print2DBarcode()")}) {
    EXPECT_GE(at(call), 0) << call.toStdString();
    EXPECT_LT(at(call), cheque1) << call.toStdString();
  }
  EXPECT_EQ(calls.count("FNCloseCheckEx()"), 1);
  EXPECT_EQ(Val("SELECT count(*) FROM doc_table WHERE cheque=121"), "2");
}

}  // namespace
