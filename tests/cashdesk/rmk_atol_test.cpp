// The cash workplace selling on an ATOL register through either driver
// object: the register the workplace sets up by its type on a scripted
// device; the sale's driver calls, the screen and the stored cheque.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "core/misc.h"
#include "fiscal/atol.h"
#include "rmk_fixture.h"
#include "support/fake_atol.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// A fresh program with FR/TYPE 3 on the driver given, EGAIS registration
// off, the device with its shift 7 open and last document 120, and the
// workplace connected through its register set-up.
struct AtolDesk {
  Workplace w;
  TFakeAtol dev;
  std::optional<TFormRMK> form;
  explicit AtolDesk(const QString& driver) {
    dm->ExecSQL("INSERT INTO goods (id, name, code, barcode, price, vid, volume, not_alco, alccode) VALUES "
                "(1, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '100.00', '200', 0.5, 0, '')",
                true);
    TSettings::SetValue(kSettingFrType, "3");
    TSettings::SetValue("FR", "ATOL", "DRIVER", driver);
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetBool("RMK", "", "DONT_REGISTER_EGAIS", true);
    CurrentUser.Name = "Иванов И.И.";
    CurrentUser.Inn = "770123456703";
    form.emplace();
    form->OpenedFromMain = true;
    form->Org = FirstOrg();
  }
  ~AtolDesk() {
    form.reset();
    ClearFRList();  // the register goes before its device
  }
  bool Connect() {
    if (!form->ConnectByType(frAtol)) return false;
    form->show();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1366, 768);  // the offscreen screen would hide the top panel
    return true;
  }
  void Sell() {
    form->AddScannedCode("4600000000022");
    form->AddScannedCode("4600000000022");
    form->ActiveEdit->setText("250");
    form->RunOperation(8);  // F12
  }
};

// The calls of interest in their order, each the first one after the last.
QStringList InOrder(const QStringList& calls, const QStringList& wanted) {
  QStringList found;
  qsizetype from = 0;
  for (const QString& w : wanted) {
    for (qsizetype i = from; i < calls.size(); ++i)
      if (calls[i] == w) {
        found << w;
        from = i + 1;
        break;
      }
  }
  return found;
}

TEST(RmkAtol, MainRoadOnDriver10) {
  AtolDesk d("10");
  ASSERT_TRUE(d.Connect()) << d.w.p.ui.Texts().join("|").toStdString();
  d.dev.ClearCalls();
  d.Sell();
  EXPECT_EQ(d.w.p.ui.Texts().join("|"), "");
  EXPECT_EQ(d.form->stRaschet->text(), "Дано: 250,00 Сдача: 50,00");
  const QStringList wanted{"setParam(1021, Иванов И.И.)",
                           "setParam(1203, 770123456703)",
                           "operatorLogin()",
                           "setParam(LIBFPTR_PARAM_RECEIPT_TYPE, LIBFPTR_RT_SELL)",
                           "openReceipt()",
                           "setParam(1212, 2)",  // alcohol: excise goods
                           "setParam(LIBFPTR_PARAM_COMMODITY_NAME, Водка Пшеничная 0,5 л)",
                           "setParam(LIBFPTR_PARAM_PRICE, 100)",
                           "setParam(LIBFPTR_PARAM_QUANTITY, 2)",
                           "setParam(LIBFPTR_PARAM_TAX_TYPE, LIBFPTR_TAX_NO)",
                           "registration()",
                           "setParam(LIBFPTR_PARAM_PAYMENT_TYPE, LIBFPTR_PT_CASH)",
                           "setParam(LIBFPTR_PARAM_PAYMENT_SUM, 250)",
                           "payment()",
                           "closeReceipt()",
                           "checkDocumentClosed()"};
  const QStringList calls = d.dev.Calls10();
  EXPECT_EQ(InOrder(calls, wanted), wanted) << calls.join("\n").toStdString();
  EXPECT_EQ(calls.count("closeReceipt()"), 1);
  EXPECT_EQ(d.dev.lastDoc, 121);
  EXPECT_EQ(Val("SELECT cheque || '|' || smena || '|' || amount FROM doc_table"), "121|7|2.0");
}

TEST(RmkAtol, MainRoadOnDriver8) {
  AtolDesk d("8");
  ASSERT_TRUE(d.Connect()) << d.w.p.ui.Texts().join("|").toStdString();
  d.dev.ClearCalls();
  d.Sell();
  EXPECT_EQ(d.w.p.ui.Texts().join("|"), "");
  EXPECT_EQ(d.form->stRaschet->text(), "Дано: 250,00 Сдача: 50,00");
  const QStringList wanted{"NewDocument()", "set Quantity=2", "set Price=100", "Registration()", "set TypeClose=0",
                           "set summ=250",  "Delivery()"};
  const QStringList calls = d.dev.Calls8();
  EXPECT_EQ(InOrder(calls, wanted), wanted) << calls.join("\n").toStdString();
  EXPECT_EQ(Val("SELECT cheque || '|' || smena || '|' || amount FROM doc_table"), "121|7|2.0");
}

}  // namespace
