#pragma once
// A cash workplace selling through its window on one register: the demo one,
// or a recording fake (K1, and in list mode K2 for marked alcohol).
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <optional>

#include "fiscal/demo_fr.h"
#include "rmk_fixture.h"
#include "services/forms/scanner_hook.h"

namespace {

struct RmkDesk {
  Workplace w;
  std::optional<TFormRMK> form_;
  TFR* fr = nullptr;
  TFakeFR* k1 = nullptr;
  TFakeFR* k2 = nullptr;
  // settings runs on the workplace's database before the window opens.
  explicit RmkDesk(int type, const std::function<void()>& settings = {}) {
    TSettings::SetValue(kSettingRmkResolution, "0");
    if (settings) settings();
    if (type == frDemo) {
      fr = RegisterList().Add(std::make_unique<TDemoFR>());
    } else {
      k1 = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("K1")));
      k1->UNAME = "Касса 1";
      fr = k1;
      if (type == frList) {
        k2 = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("K2")));
        k2->UNAME = "Касса 2";
      }
    }
    Open(type);
  }
  void Open(int type) {
    form_.emplace();
    TFormRMK& f = *form_;
    for (TFR* r : RegisterList()) {
      r->Org = FirstOrg();
      r->PODR_ID.clear();
    }
    f.OpenedFromMain = true;
    f.Org = FirstOrg();
    f.FrType = type;
    f.AlcoFR = f.TabaccoFR = f.PivoFR = f.DefaultFR = fr;
    if (k2) f.AlcoFR = k2;
    f.show();
    Resize();
  }
  // The offscreen screen is small and would hide the top panel.
  void Resize() {
    form().setWindowState(Qt::WindowNoState);
    form().resize(1366, 768);
  }
  TFormRMK& form() { return *form_; }
  // The text typed on the input line, then the operation (13: Enter, 8: F12 cash).
  void Type(const QString& text, int op = 13) {
    form().ActiveEdit->setText(text);
    form().RunOperation(op);
  }
  void Scan(const QString& code) { form().AddScannedCode(code); }
  // The text typed key by key on the input line with the scanner on, gap ms
  // apart by the scanner's clock, then Enter, then a pause that ends any
  // burst of keys.
  void Keys(const QString& text, int gap) {
    quint32 now = 1000;
    SetTickSource([&now] { return now; });
    form().activateWindow();
    if (!QTest::qWaitForWindowActive(&form())) ADD_FAILURE() << "the workplace's window never became active";
    form().ActiveEdit->setFocus();
    auto target = [this] { return QApplication::focusWidget() ? QApplication::focusWidget() : form().ActiveEdit; };
    for (QChar c : text) {
      now += gap;
      QTest::keyClick(target(), c.toLatin1());
    }
    now += gap;
    QTest::keyClick(target(), Qt::Key_Return);
    now += 60;
    form().Scanner->TimerTick();
    QCoreApplication::sendPostedEvents();
    SetTickSource({});
  }
  QString Texts() { return w.p.ui.Texts().join("|"); }
};

}  // namespace
