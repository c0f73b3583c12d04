// The product name confirmation dialog driven by the workplace's keys, and
// an unknown barcode found online and confirmed there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QUuid>

#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/rmk_name.h"
#include "cashdesk/keysettings.h"
#include "refbooks/gepir.h"
#include "services/current_org.h"
#include "rmk_fixture.h"
#include "support/fake_vendor.h"

namespace {

// Plays the dialog: each step is a key (Qt key code) or, as text, typing into
// the memo; "close" closes the window.
void Type(QWidget* target, const QString& text) {
  for (QChar ch : text) {
    // The character travels in the event's text without a real key code, so Cyrillic needs no
    // mapping to Qt::Key. sendEvent delivers at once, and the text is in place before the next
    // step.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(target, &press);
  }
}

int PlayName(QDialog& d, const QList<QVariant>& steps) {
  auto* form = qobject_cast<TFormRMKname*>(&d);
  // A dialog of another type is turned down without being shown.
  if (!form) return QDialog::Rejected;
  // show() does not reset the result as exec() would, so a value left by an earlier run is cleared
  // here. 0 is Rejected, which is also the answer when the steps run out with the form still open.
  form->setResult(0);
  form->show();
  for (const QVariant& step : steps) {
    // A key may have closed the form already; the steps after it are dropped.
    if (!form->isVisible()) break;
    // Chosen anew for each step: the memo is disabled while viewing, so F11 goes to the form, and
    // once it has enabled the memo, the text and F12 go there.
    QWidget* target = form->Memo->isEnabled() ? static_cast<QWidget*>(form->Memo) : form;
    if (step.typeId() == QMetaType::QString && step.toString() == u"close")
      form->close();
    else if (step.typeId() == QMetaType::QString)
      Type(target, step.toString());
    else
      QTest::keyClick(target, Qt::Key(step.toInt()));
  }
  form->hide();
  return form->result();
}

// Replaces the global DialogExec for its lifetime, so that no modal loop waits for a user. The
// handler keeps this object's address: it must not be copied or moved, but steps may be filled
// after construction.
struct DialogScript {
  std::function<int(QDialog&)> previous = DialogExec;
  QList<QVariant> steps;
  DialogScript() {
    DialogExec = [this](QDialog& d) { return PlayName(d, steps); };
  }
  ~DialogScript() { DialogExec = previous; }
};

}  // namespace

TEST(RmkName, KeysDriveTheDialog) {
  TTestProgram p;
  const TKeySetting keys(DefaultKeyTable(), kKeyOperationCount - 1);
  const QString name = "Вода питьевая";
  const struct {
    const char* what;
    QList<QVariant> steps;
    const char* result;
  } cases[] = {
      {"F12 confirms", {int(Qt::Key_F12)}, "Вода питьевая"},
      {"Enter confirms while viewing", {int(Qt::Key_Return)}, "Вода питьевая"},
      {"Esc rejects", {int(Qt::Key_Escape)}, ""},
      {"F11, typing, F12", {int(Qt::Key_F11), " негазированная", int(Qt::Key_F12)}, "Вода питьевая негазированная"},
      {"two lines become one", {int(Qt::Key_F11), int(Qt::Key_Return), "0,5 л", int(Qt::Key_F12)}, "Вода питьевая 0,5 л"},
      {"F11 again does nothing, Esc cancels the edit",
       {int(Qt::Key_F11), "!", int(Qt::Key_F11), "?", int(Qt::Key_Escape)},
       ""},
      {"the close button", {QString("close")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript script;
    script.steps = c.steps;
    // A value no case expects: a rejection has to empty the result, not just leave it alone.
    QString result = "-";
    // An empty expected name stands for a rejection: for "" the first character is 0, so false is
    // expected.
    EXPECT_EQ(ConfirmProductName("4600000000015", name, keys, result), *c.result != 0);
    EXPECT_EQ(result.toStdString(), c.result);
  }
}

TEST(RmkName, CaptionsFollowTheKeysAndTheState) {
  TTestProgram p;
  TSettings::SetValue("RMK", "KEY", "СБРОС", "46");  // Delete
  TSettings::SetValue("RMK", "SHIFT", "СБРОС", "4");
  const TKeySetting keys(DefaultKeyTable(), kKeyOperationCount - 1);
  TFormRMKname* form = FormRMKname();
  // The form only borrows the address of keys, so it is hidden before the test ends and keys goes
  // away.
  form->KeySetting = &keys;
  form->Name = "Коньяк армянский пятилетний «Арарат» 40% 0,5 л в подарочной упаковке";
  form->show();
  const QString reject = KeyToText(46, 4);
  EXPECT_EQ(form->windowTitle(), "Наименование товара из интернет-сервиса");
  // The property keeps "~~" between key and action, while the button's text shows a line break
  // there.
  EXPECT_EQ(form->SpeedButton1->property("Caption").toString(), "F12~~ПРАВИЛЬНО");
  EXPECT_EQ(form->SpeedButton2->property("Caption").toString(), "F11~~ИСПРАВИТЬ");
  EXPECT_EQ(form->SpeedButton3->property("Caption").toString(), reject + "~~НЕПРАВИЛЬНО");
  EXPECT_EQ(form->SpeedButton1->text(), "F12\nПРАВИЛЬНО");
  EXPECT_FALSE(form->Memo->isEnabled());
  EXPECT_EQ(form->Memo->toPlainText(), form->Name);
  // Esc is no longer the key: it does nothing.
  QTest::keyClick(form, Qt::Key_Escape);
  // QDialog by itself rejects on Esc, so staying open shows that the form holds that key back from
  // its base class.
  EXPECT_TRUE(form->isVisible());
  QTest::keyClick(form, Qt::Key_F11);
  EXPECT_TRUE(form->Memo->isEnabled());
  EXPECT_FALSE(form->SpeedButton2->isEnabled());
  EXPECT_EQ(form->SpeedButton1->property("Caption").toString(), "F12~~СОХРАНИТЬ");
  EXPECT_EQ(form->SpeedButton3->property("Caption").toString(), reject + "~~ОТМЕНИТЬ");
  // Code 46 with shift 4, pressed in the enabled memo, where a text editor would take Ctrl+Delete
  // as deleting a word; the binding has to win.
  QTest::keyClick(form->Memo, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Name, "");
  // Each show starts by viewing.
  form->Name = "Сок";
  form->show();
  EXPECT_FALSE(form->Memo->isEnabled());
  EXPECT_TRUE(form->SpeedButton2->isEnabled());
  form->hide();
}

TEST(RmkName, AnUnknownBarcodeFoundOnline) {
  const struct {
    const char* what;
    QList<QVariant> steps;
    const char* rows;
    int mode;
  } cases[] = {
      {"confirmed", {int(Qt::Key_F12)}, "Вода питьевая «Родник»|1||1|", 6},
      {"corrected", {int(Qt::Key_F11), " 0,5 л", int(Qt::Key_F12)}, "Вода питьевая «Родник» 0,5 л|1||1|", 6},
      // Rejected: the cashier names the goods.
      {"rejected", {int(Qt::Key_Escape)}, "", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace w;
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetValue("SYSTEM", "", "GEPIR", "1");
    TSettings::SetValue("RMK", "GEPIR", "CONFIRM", "1");
    // Each case scans the same barcode, so a cached answer from the case before could stand in for
    // the server's.
    TGepir::ClearCaches();
    TFakeVendor vendor;
    vendor.server.Get("/ean/to_zorny", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"success":true,"name":"Вода питьевая «Родник»","brand":"Родник","gln":"4600000000001",)"
                      R"("net_content":"0,5 л","source":7,"mark":0})",
                      "application/json");
    });
    vendor.Start();
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    OpenedForm f;
    // Must be in place before the scan, since the name dialog is run inside AddScannedCode.
    DialogScript script;
    script.steps = c.steps;
    f.form.AddScannedCode("4611111111118");
    const TChequeModel& cheque = *f.form.ActiveCheque;
    QString rows;
    // Row 0 is not goods, so a count of 1 is an empty cheque and rows stays "", as the rejected
    // case expects. A confirmed one gives name, quantity 1, no price, kind 1 and no tax system:
    // "...|1||1|".
    if (cheque.GridRowCount() > 1)
      rows = QStringList{cheque.Cell(1, ccName), cheque.Cell(1, ccQuantity), cheque.Cell(1, ccPrice),
                         cheque.Cell(1, ccGoodsKind), cheque.Cell(1, ccTaxSystem)}
                 .join("|");
    EXPECT_EQ(rows.toStdString(), c.rows);
    EXPECT_EQ(f.form.InputMode, c.mode);
    if (c.mode == 6) {
      EXPECT_EQ(cheque.Cell(1, ccBarcode), "4611111111118");
    }
    TGepir::ClearCaches();
  }
}
