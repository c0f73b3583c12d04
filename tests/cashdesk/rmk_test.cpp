// The cash workplace window: its start as main window and from the
// accounting window, its settings, the message layer and the cashier
// operations on a recording register.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QTimer>

#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/bigmessage.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "fiscal/demo_fr.h"
#include "fiscal/fr_int.h"
#include "core/forms/ui_qt.h"
#include "refbooks/forms/tipchoice.h"
#include "services/app_exception.h"
#include "services/program_run.h"
#include "services/users.h"
#include "support/fake_fr.h"
#include "support/test_env.h"

#include "rmk_fixture.h"

// Drives the workplace form against a recording or demo register and reads back what it leaves
// behind: labels, stored settings, the dialogs asked and the register's call log. A fresh program
// is set up first, then the settings are stored, then the form is opened, because a later change
// of the settings reaches an open form through ApplySettings. Answers to dialogs are queued
// beforehand and used up in order, so a question too many or too few shows in the recorded texts.
// Messages go to the ordinary dialogs or to the big message window, depending on the screen layout
// that is active at that moment.
TEST(Rmk, MainWindowStartsOnTheDemoRegister) {
  Workplace w;
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  TSettings::SetValue(kSettingFrType, "0");
  TSettings::SetValue(kSettingRmkResolution, "3");
  {
    TFormRMK form;
    form.show();
    EXPECT_EQ(form.StatusPanel1->text(), "ООО \"Ромашка\" ИНН 7701000001 КПП 770101001   ");
    EXPECT_TRUE(QRegularExpression("^ \\d\\d:\\d\\d [а-я]+ \\d\\d\\.\\d\\d\\.\\d\\d$")
                    .match(form.StatusPanel0->text()).hasMatch())
        << form.StatusPanel0->text().toStdString();
    ASSERT_EQ(RegisterList().Count(), 1);
    EXPECT_NE(dynamic_cast<TDemoFR*>(RegisterList()[0]), nullptr);
    EXPECT_EQ(form.Notebook1->currentIndex(), 0);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(form.sbMainMode->isVisibleTo(&form));
    EXPECT_TRUE(bool(AppExceptionHandler));
    EXPECT_EQ(form.LabelInfo->text(), "Сканируйте штрихкод\nили введите название товара, код или штрихкод и нажмите Enter");
    form.close();
  }
  // The closing brace above has destroyed the form, so this holds the handler's lifetime to that
  // of the window: set while it is open, gone afterwards.
  EXPECT_FALSE(bool(AppExceptionHandler));
  EXPECT_TRUE(w.p.ui.Texts().isEmpty()) << w.p.ui.Texts().join("|").toStdString();
}

// A main window has no accounting window to go back to, so a register type it cannot start ends in
// an offer to change the mode. Yes stores MODE 1 and asks for one launch of the program; no
// register may be left in the list.
TEST(Rmk, MainWindowWithAWrongRegisterTypeOffersTheMainMode) {
  Workplace w;
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  TSettings::SetValue(kSettingFrType, "7");
  w.p.ui.answers = {1};  // Да
  TFormRMK form;
  form.show();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Перезапустить программу в основном режиме?"});
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "MODE", ""), "1");
  ASSERT_EQ(w.launches.size(), 1);
  // value() gives an empty text when the launch has fewer arguments, so a short list fails the
  // comparison instead of breaking the run.
  EXPECT_EQ(w.launches[0].args.value(3), "10");
  EXPECT_TRUE(RegisterList().IsEmpty());
}

// Runs the start from the accounting window by the stored type. "-1" brings up the chooser, while
// "7" is refused unasked and reset to "-1", so the chooser comes at the next start. Only "0" opens
// the workplace here.
TEST(Rmk, OpenRmkByRegisterType) {
  const struct {
    const char* stored;
    int chosen;  // the type chooser's answer; -2 = not asked
    // What OpenRmk returns, true only when the workplace was really opened.
    bool result;
    const char* message;
    const char* storedAfter;
  } cases[] = {
      {"-1", -1, false, "В настройках неверно указан вид кассы!", "-1"},
      {"7", -2, false, "В настройках неверно указан вид кассы!", "-1"},
      // The settings window is not confirmed, so a chosen type does not start.
      {"-1", 0, false, "", "-1"},
      {"0", -2, true, "", "0"},
  };
  for (const auto& c : cases) {
    Workplace w;
    TSettings::SetValue(kSettingFrType, c.stored);
    w.chooserAnswer = c.chosen;
    // OpenRmk does not return until the window is closed, so the closing has to be scheduled
    // before the call. The visibility check keeps the timer harmless when the case ends without
    // showing the window.
    QTimer::singleShot(50, [] {
      if (FormRMK()->isVisible()) FormRMK()->close();
    });
    EXPECT_EQ(OpenRmk(FirstOrg(), nullptr), c.result) << c.stored;
    // Both directions matter: the chooser must appear for "-1" and must stay away for a type that
    // is already stored, right or wrong.
    EXPECT_EQ(w.chooserAsked, c.chosen != -2) << c.stored;
    EXPECT_EQ(w.p.ui.Texts().join("|"), QString::fromUtf8(c.message)) << c.stored;
    EXPECT_EQ(TSettings::GetValue(kSettingFrType), c.storedAfter) << c.stored;
    EXPECT_FALSE(FormRMK()->isVisible());
    if (c.result) {
      EXPECT_EQ(FormRMK()->Org.ID, "1");
    }
  }
}

// Applies the exchange and KPP settings three times to one form: good folders, then a missing
// folder with an unknown KPP, then the same KPP once a subdivision has it. Each pass must replace
// what the pass before left in the form.
TEST(Rmk, ApplySettingsEdgeCases) {
  Workplace w;
  QTemporaryDir in;
  TSettings::SetValue("RMK", "OBMEN", "", "1");
  // Stored without a closing slash, which the form adds; DIR_OUT below already has one and must
  // not get a second.
  TSettings::SetValue("RMK", "OBMEN", "DIR_IN", in.path());
  TSettings::SetValue("RMK", "OBMEN", "DIR_OUT", in.path() + "/out/");
  TSettings::SetValue("RMK", "", "KPP", "770101001");  // the organisation's own
  OpenedForm f;
  EXPECT_EQ(f.form.DirIn, in.path() + "/");
  EXPECT_EQ(f.form.DirOut, in.path() + "/out/");
  EXPECT_TRUE(f.form.TimerObmen->isActive());
  // Milliseconds: the exchange folder is looked at every 10 seconds.
  EXPECT_EQ(f.form.TimerObmen->interval(), 10000);
  EXPECT_EQ(f.form.PodrId, "");  // no subdivision of that KPP
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());
  // Not stored: the large layout.
  EXPECT_EQ(f.form.Notebook1->currentIndex(), 1);
  EXPECT_EQ(f.form.ActiveEdit, f.form.Edit2);

  // A missing folder and an unknown KPP are said, and the workplace goes on.
  TSettings::SetValue("RMK", "OBMEN", "DIR_IN", in.path() + "/none");
  TSettings::SetValue("RMK", "", "KPP", "770102002");
  TSettings::SetValue(kSettingRmkResolution, "3");
  f.form.ApplySettings();
  // Said on the large page, which was shown until the new layout was applied.
  EXPECT_EQ(w.bigTexts,
            (QStringList{"Нет подразделения с указанным в настройках КПП 770102002. Исправьте КПП или добавьте такое "
                         "подразделение в основном режиме!",
                         "Не удалось открыть каталог загрузки из учетной программы. Обмен не будет производиться!"}))
      << w.bigTexts.join("|").toStdString();
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());
  // The timer was running after the first pass, so the failed folder must stop it and not merely
  // leave it unstarted.
  EXPECT_FALSE(f.form.TimerObmen->isActive());
  EXPECT_EQ(f.form.Notebook1->currentIndex(), 0);
  EXPECT_EQ(TSettings::GetValue(kSettingRmkResolution), "3");  // only read

  // A subdivision with the KPP is the workplace's and the register's.
  w.p.db->ExecSQL("INSERT INTO podr (id, org, kpp, name) VALUES (5, 1, '770102002', 'Магазин')", true);
  // The KPP in the settings is the same as in the pass before; only the new row makes the lookup
  // succeed.
  f.form.ApplySettings();
  EXPECT_EQ(f.form.PodrId, "5");
  // The register keeps its own copy of the subdivision, which has to follow the form's when the
  // settings are applied again.
  EXPECT_EQ(f.fr->PODR_ID, "5");
  EXPECT_EQ(f.fr->Org.ID, "1");
}

// A 12-digit INN belongs to a person, who has no KPP, so the panel leaves that part out. The
// 10-digit INN of the first test is shown with one.
TEST(Rmk, TwelveDigitInnShowsNoKpp) {
  Workplace w("770100000123");
  OpenedForm f;
  EXPECT_EQ(f.form.StatusPanel1->text(), "ООО \"Ромашка\" ИНН 770100000123   ");
}

// Follows one figure from the input line to the register: "100,5" is typed with a comma and
// arrives as 100.5. Then come the refusals: a text that is no number, an error of the register and
// an open cheque.
TEST(Rmk, DepositAndPayout) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f;
  f.form.Edit1->setText("100,5");
  f.form.CashIncome();
  EXPECT_EQ(f.fr->calls, QStringList{"CashIncome 100.5"});
  // The line is emptied after a success, so a second press cannot repeat the deposit.
  EXPECT_EQ(f.form.Edit1->text(), "");
  // Digit groups parted by a thin or a narrow no-break space are one figure.
  for (const char* typed : {"1\u2009000,5", "1\u202f000,5"}) {
    f.fr->calls.clear();
    f.form.Edit1->setText(QString::fromUtf8(typed));
    f.form.CashIncome();
    EXPECT_EQ(f.fr->calls, QStringList{"CashIncome 1000.5"}) << typed;
  }
  // Puts the log back to one entry, the base for the sizes 1 and 2 expected below.
  f.fr->calls = {"CashIncome 100.5"};

  f.form.Edit1->setText("сто");
  f.form.CashIncome();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Неверная сумма внесения!"});
  // The wrong figure was stopped before the register: still the one entry.
  EXPECT_EQ(f.fr->calls.size(), 1);

  // A refusal of the register goes into the labels, no dialog.
  w.p.ui.Clear();
  // The call is still recorded, but the register answers it with a failure.
  f.fr->results["CashOutcome"] = false;
  f.fr->errorText = "Нет бумаги";
  f.fr->modeText = "Смена открыта";
  f.form.Edit1->setText("50");
  f.form.CashOutcome();
  EXPECT_EQ(f.fr->calls.last(), "CashOutcome 50");
  EXPECT_EQ(f.form.LabelInfo->text(), "Операция выплаты не выполнена\nОшибка кассы: Нет бумаги\nСостояние кассы: Смена открыта");
  EXPECT_EQ(f.form.LabelInfoShort1->text(), f.form.LabelInfo->text());
  EXPECT_TRUE(w.p.ui.Texts().isEmpty()) << w.p.ui.Texts().join("|").toStdString();
  EXPECT_TRUE(f.fr->errorText.isEmpty());  // read once

  // With an open cheque the cash operations refuse without a message.
  f.form.SetInputMode(2);
  f.form.Edit1->setText("10");
  f.form.CashIncome();
  // The deposit and the refused payout; the attempt with the open cheque added nothing.
  EXPECT_EQ(f.fr->calls.size(), 2);
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());
}

// An X report is stopped by a missing right before anything is asked, a Z report by the answer to
// its question. Neither may reach the register then.
TEST(Rmk, ReportsNeedTheirRightsAndConfirmation) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f;
  CurrentUser.Id = "2";
  CurrentUser.Rights = RightRmk;
  // RmkDeny holds one bit for each name in RmkRightNames, and a set bit takes the right away. The
  // position is looked up by name, so the test does not depend on the order of the list.
  CurrentUser.RmkDeny = 1 << RmkRightNames().indexOf("xreport");
  f.form.XReport();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Нет прав на выполнение x-отчета!"});
  EXPECT_TRUE(f.fr->calls.isEmpty());

  // Single register: the Z report asks first; Нет ends it.
  w.p.ui.Clear();
  // Нет for the first report and Да for the second: two questions, but one call in the log.
  w.p.ui.answers = {2, 1};
  f.form.ZReport();
  f.form.ZReport();
  EXPECT_EQ(w.p.ui.Texts(), (QStringList{"Сделать отчет с гашением?", "Сделать отчет с гашением?"}));
  EXPECT_EQ(f.fr->calls, QStringList{"ZReport"});

  // A failed Z report shows the register's texts; it runs with an open cheque too.
  w.p.ui.Clear();
  w.p.ui.answers = {1};
  f.fr->results["ZReport"] = false;
  f.fr->errorText = "Ошибка ФН";
  f.form.SetInputMode(2);
  f.form.ZReport();
  // The dialog parts its lines with \r\n, unlike the labels, which use \n. The mode text was not
  // set, so the last line ends after its colon.
  EXPECT_EQ(w.p.ui.LastText(), "Не удалось сделать отчет с гашением!\r\nОшибка кассы: Ошибка ФН\r\nСостояние кассы: ");
}

// With several registers, each operation first asks which one is meant, and that choice also
// replaces the Z report's yes or no question.
TEST(Rmk, ListModeAsksForTheRegister) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f(frList);
  // The list owns the register; the plain pointer is kept only to read its calls and is good while
  // the list holds it.
  auto* second = static_cast<TFakeFR*>(RegisterList().Add(std::make_unique<TFakeFR>("KASSA2")));
  // Cancelled choices end silently; a chosen register runs without a question.
  w.p.ui.values = {QVariant(), QVariant(), QVariant(1)};
  f.form.Edit1->setText("10");
  f.form.CashIncome();
  f.form.XReport();
  f.form.ZReport();
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());
  EXPECT_TRUE(f.fr->calls.isEmpty());
  EXPECT_EQ(second->calls, QStringList{"ZReport"});
  // Must stop the test on a wrong size, since the lines below index into the list.
  ASSERT_EQ(w.p.ui.asked.size(), 3);
  EXPECT_EQ(w.p.ui.asked[0].request.Prompt, "Выберите кассу для внесения");
  EXPECT_EQ(w.p.ui.asked[2].request.Prompt, "Выберите кассу для выполнения отчета с гашением");
}

// With one cheque the open one cannot simply wait, so leaving asks about putting it aside, and Нет
// keeps the window open. With three cheques the window closes unasked, and the queued 0 is not
// used.
TEST(Rmk, ExitWithAnOpenCheque) {
  const struct {
    int cheques;
    int answer;
    bool asked, closed;
  } cases[] = {{1, 1, true, true}, {1, 2, true, false}, {3, 0, false, true}};
  for (const auto& c : cases) {
    Workplace w;
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetInt(kSettingRmkCheqNum, c.cheques);
    OpenedForm f;
    f.form.SetInputMode(2);
    w.p.ui.answers = {c.answer};
    f.form.ExitWorkplace();
    EXPECT_EQ(w.p.ui.Texts().contains("Отложить чек?"), c.asked) << c.cheques;
    EXPECT_EQ(!f.form.isVisible(), c.closed) << c.cheques;
    if (!c.closed) {
      EXPECT_EQ(w.p.ui.LastText(), "Необходимо закрыть или отменить чек!");
    }
  }
}

// The same ShowInfo and Ask calls go to the ordinary dialog on the small layout and to the big
// message window on the large one, never to both.
TEST(Rmk, OneTextOnBothPages) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f;
  f.form.ShowInfo("Касса готова");
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Касса готова"});
  EXPECT_TRUE(w.bigTexts.isEmpty());

  f.form.SelectScreenVariant(2);
  // One answer for each call, in order. The last is Accepted, which is no Yes, so a question
  // closed in that way counts as refused.
  w.bigAnswers = {QDialog::Accepted, QMessageBox::Yes, QMessageBox::No, QDialog::Accepted};
  f.form.ShowInfo("Касса готова");
  EXPECT_TRUE(f.form.Ask("Сделать x-отчет?"));
  EXPECT_FALSE(f.form.Ask("Сделать x-отчет?"));
  EXPECT_FALSE(f.form.Ask("Сделать x-отчет?"));  // only Да is yes
  // The leading "?" marks a text that was put as a question.
  EXPECT_EQ(w.bigTexts, (QStringList{"Касса готова", "?Сделать x-отчет?", "?Сделать x-отчет?", "?Сделать x-отчет?"}));
  // Still the one message from before the change of layout.
  EXPECT_EQ(w.p.ui.Texts().size(), 1);

  // The window itself: ОК alone for a message, Да and Нет for a question.
  TFormBigMessage* big = FormBigMessage();
  // Takes the place of the scripted answers so that the real window is looked at. A wrong set of
  // buttons returns 0, which makes the Ask below fail.
  DialogExec = [](QDialog& dialog) {
    auto& d = static_cast<TFormBigMessage&>(dialog);
    // The buttons report themselves visible only while their window is shown.
    d.show();
    const bool question = d.ButtonYes->isVisible() && d.ButtonNo->isVisible() && !d.ButtonOk->isVisible();
    const bool message = !d.ButtonYes->isVisible() && !d.ButtonNo->isVisible() && d.ButtonOk->isVisible();
    EXPECT_EQ(d.Label1->text(), d.Text);
    d.hide();
    return d.Question ? (question ? int(QMessageBox::Yes) : 0) : (message ? 1 : 0);
  };
  EXPECT_TRUE(f.form.Ask("Продолжить работу?"));
  f.form.ShowInfo("Текст");
  EXPECT_EQ(big->Label1->text(), "Текст");
}

// The key is passed by reference: an operation's key comes back as 0, a foreign one unchanged. In
// button set-up InputMode goes from 12, waiting for a button, to 13, waiting for its key, and back
// to 0 once a key is taken.
TEST(Rmk, HotkeysRunOperationsAndCanBeChanged) {
  Workplace w;
  TSettings::SetValue(kSettingRmkResolution, "0");
  OpenedForm f;
  // Alt+F1 is the deposit; the key never reaches the input line.
  f.form.Edit1->setText("5");
  int key = 112;
  f.form.FormKeyDown(key, Qt::AltModifier);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(f.fr->calls, QStringList{"CashIncome 5"});
  key = 65;
  f.form.FormKeyDown(key, Qt::NoModifier);
  EXPECT_EQ(key, 65);

  // Button set-up: confirm, pick X-отчет, a plain letter is refused, Ctrl+A taken.
  w.p.ui.answers = {1};
  f.form.ToggleButtonSetup();
  EXPECT_EQ(f.form.InputMode, 12);
  f.form.ProgramButtonClick(26);
  EXPECT_EQ(f.form.InputMode, 13);
  EXPECT_TRUE(f.form.LabelInfo->text().endsWith("X-ОТЧЕТ"));
  key = 65;
  f.form.FormKeyDown(key, Qt::NoModifier);
  EXPECT_EQ(w.p.ui.LastText(), "Нельзя использовать эту клавишу для операций! Выберите другую клавишу или их сочетание!");
  // F1 without Alt: refused because it is taken already, a different reason from the plain
  // letter's.
  key = 112;
  f.form.FormKeyDown(key, Qt::NoModifier);
  EXPECT_EQ(w.p.ui.LastText(), "Эта клавиша уже используется! Выберите другую клавишу или их сочетание!");
  // Both refusals leave the set-up waiting for another key.
  EXPECT_EQ(f.form.InputMode, 13);
  key = 65;
  f.form.FormKeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(f.form.InputMode, 0);
  // Key and modifier are stored apart under the button's name: 65 for the letter, 4 for Ctrl.
  EXPECT_EQ(TSettings::GetValue("RMK", "KEY", "X-ОТЧЕТ", ""), "65");
  EXPECT_EQ(TSettings::GetValue("RMK", "SHIFT", "X-ОТЧЕТ", ""), "4");
  // For the report's own question; the changed key leads to the same confirmed operation as the
  // button.
  w.p.ui.answers = {1};
  key = 65;
  f.form.FormKeyDown(key, Qt::ControlModifier);
  EXPECT_EQ(f.fr->calls.last(), "XReport");
  // The second set-up asks no more.
  w.p.ui.Clear();
  f.form.ToggleButtonSetup();
  EXPECT_EQ(f.form.InputMode, 12);
  EXPECT_TRUE(w.p.ui.Texts().isEmpty());
}

// A row counts as weighed by its fractional quantity: 0.25 is, 1 is not. A barcode is compared
// with the mask place by place, where "?" stands for any digit; 2312345678901 fails on its second
// digit.
TEST(Rmk, WeighedRowsAndWeightBarcodes) {
  Workplace w;
  TSettings::SetValue("RMK", "OBMEN", "", "1");
  TSettings::SetValue("RMK", "OBMEN", "WEIGHT_BC", "22???????????");
  OpenedForm f;
  f.form.ActiveCheque->SetCell(1, ccQuantity, "0.25");
  f.form.ActiveCheque->SetCell(2, ccQuantity, "1");
  EXPECT_TRUE(f.form.IsWeighedRow(1));
  EXPECT_FALSE(f.form.IsWeighedRow(2));
  EXPECT_TRUE(f.form.IsWeightBarcode("2212345678901"));
  EXPECT_FALSE(f.form.IsWeightBarcode("2312345678901"));
}
