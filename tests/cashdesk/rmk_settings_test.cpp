// The workplace settings window: the main road from the first start, the
// scalar settings stored and read back, the checks on "ОК", the save as one
// batch, the register type and device tabs on recording registers, the
// register list tab, and the workplace setting its registers up again after
// a window that freed them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QRegularExpression>

#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/rmk_settings.h"
#include "fake_drivers.h"
#include "fiscal/demo_fr.h"
#include "fiscal/forms/atol_half.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/forms/fr_forms.h"
#include "rmk_fixture.h"

namespace {

// Answers the settings window as its user would: each step acts on it and
// then presses "ОК" (or "Закрыть" when ok is false); a step whose "ОК" a check
// refused is followed by the next one.
struct SettingsUser {
  using Step = std::function<void(TFormRMK_settings&)>;
  // Taken before the constructor installs its own function, since member initialisers run before
  // its body. Dialogs other than the settings window are passed on to it, and the destructor puts
  // it back.
  std::function<int(QDialog&)> previous = DialogExec;
  // Used up by one showing of the window; a test that expects another showing sets new steps
  // before it.
  QList<Step> steps;
  bool ok = true;
  int shown = 0;
  SettingsUser() {
    DialogExec = [this](QDialog& d) {
      auto* form = qobject_cast<TFormRMK_settings*>(&d);
      if (!form) return previous(d);
      ++shown;
      const QList<Step> script = std::exchange(steps, {});
      for (const Step& step : script) {
        // The result becomes Accepted only when the checks let the window close. Starting from
        // Rejected tells a refused "ОК", after which the next step runs, from an accepted one,
        // after which the remaining steps are dropped.
        form->setResult(QDialog::Rejected);
        step(*form);
        form->done(ok ? QDialog::Accepted : QDialog::Rejected);
        if (form->result() == QDialog::Accepted || !ok) break;
      }
      return form->result();
    };
  }
  ~SettingsUser() { DialogExec = previous; }
};

QString Page(TFormRMK_settings& f) { return f.PageControl->currentWidget()->objectName(); }
bool TabShown(TFormRMK_settings& f, QWidget* page) { return f.PageControl->isTabVisible(f.PageControl->indexOf(page)); }

// The texts that "ОК" asks for on the main tab; a step that means to be accepted fills them first.
void FillMain(TFormRMK_settings& f) {
  f.edName->setText("Магазин у дома");
  f.edAddress->setText("ул. Садовая, 1");
  f.edNum->setText("1");
  f.edKPP->setText("770101001");
}

// Every stored setting as "SECTION/SUB/NAME=value", sorted.
QStringList StoredSettings() {
  QStringList rows;
  TQueryPtr q = dm->OpenSQL("SELECT section || '/' || subsection || '/' || name || '=' || value FROM settings");
  for (; !q->Eof(); q->Next()) rows << q->Field(0).AsString();
  // Sorted, so that two snapshots can be compared whole, whatever order the rows were written in.
  rows.sort();
  return rows;
}

}  // namespace

// A first start with no register type stored: the chooser asks for one, the settings window opens,
// two "ОК" are refused and the third stores everything. The same form is then shown again and must
// ask nothing.
TEST(RmkSettings, MainRoadFromTheFirstStart) {
  Workplace w;
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  TSettings::SetValue(kSettingRmkResolution, "3");
  // The answer 0 is the demo type, found below both as kSettingFrType and as the TDemoFR in the
  // list.
  w.chooserAnswer = 0;
  SettingsUser user;
  // All three steps run in one showing, which is why shown is 1 in spite of two refusals. The
  // second and third steps first check what the refusal before them said, then make the next
  // attempt.
  user.steps = {
      [&](TFormRMK_settings& f) {
        EXPECT_EQ(Page(f), "tsMain");
        EXPECT_EQ(f.cbFRType->currentText(), "Демо-режим");
        EXPECT_TRUE(TabShown(f, f.tsDemo));
        EXPECT_FALSE(TabShown(f, f.tsShtrih));
        EXPECT_FALSE(TabShown(f, f.tsHidden));
        EXPECT_FALSE(f.edKPP->isHidden());
        EXPECT_EQ(f.focusWidget(), f.edName);
      },
      [&](TFormRMK_settings& f) {
        EXPECT_EQ(w.p.ui.LastText(), "Не указано наименование торговой точки!");
        EXPECT_EQ(f.focusWidget(), f.edName);
        w.p.ui.Clear();
        f.edName->setText("   ");  // blanks are no name
      },
      [&](TFormRMK_settings& f) {
        EXPECT_EQ(w.p.ui.LastText(), "Не указано наименование торговой точки!");
        FillMain(f);
        f.cbMixedPayments->setChecked(true);
      },
  };
  TFormRMK form;
  form.show();
  EXPECT_EQ(w.chooserCount, 1);  // once per start
  EXPECT_EQ(user.shown, 1);
  EXPECT_EQ(TSettings::GetValue(kSettingFrType), "0");
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "CHEQUE", "SHOP_NAME", ""), "Магазин у дома");
  EXPECT_EQ(TSettings::GetValue("RMK", "", "MIXED_PAYMENTS", ""), "1");
  ASSERT_EQ(RegisterList().Count(), 1);
  EXPECT_NE(dynamic_cast<TDemoFR*>(RegisterList()[0]), nullptr);
  EXPECT_TRUE(form.MixedPayments);
  EXPECT_TRUE(RmkSettingsShown());

  // The type is stored: the next start asks nothing.
  form.close();
  w.p.ui.Clear();
  form.show();
  EXPECT_EQ(w.chooserCount, 1);
  EXPECT_EQ(user.shown, 1);

  // The scaling changes with the large window size; said once.
  user.steps = {[](TFormRMK_settings& f) { f.cbResolution->setCurrentText("Крупно на весь экран"); }};
  w.p.ui.Clear();
  // Operation 20 opens the settings window from the workplace, so shown goes from 1 to 2.
  form.RunOperation(20);
  EXPECT_EQ(user.shown, 2);
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Режим масштабирования изменится при следующем запуске программы!"});
  // The chosen size is stored as 10 and the scaling as 0; the change of scaling is what the
  // message announces.
  EXPECT_EQ(TSettings::GetValue(kSettingRmkScale), "0");
  EXPECT_EQ(TSettings::GetValue(kSettingRmkResolution), "10");
  form.close();
}

// No window is shown: the stored values go through LoadRmkSettings, SetValues, Values and
// SaveRmkSettings, and the rows are then read straight from the table. Rules applied on that way,
// such as trimming a shop name or dropping an unknown tax system, show up as a difference between
// stored and after.
TEST(RmkSettings, ScalarSettingsRoundTrip) {
  const struct {
    QStringList stored;  // "SECTION/SUB/NAME=value"
    QStringList after;   // "SECTION/SUB/NAME=value", or "SECTION/SUB/NAME" for a missing one
  } cases[] = {
      // A fresh database: the defaults (an empty text is not stored where nothing was).
      {{},
       {"SYSTEM//GEPIR=1", "RMK//USE_MRC=1", "SYSTEM//TIMEOUT=20", "SYSTEM//HOST=localhost", "SYSTEM//PORT=8080",
        "RMK//CHEQ_NUM=1", "RMK//RESOLUTION=0", "RMK//SCALE=1", "RMK//SHOW_BUTTON=0",
        "RMK/OBMEN/WEIGHT_BC", "RMK/AWR/STORE_MARK", "SYSTEM//MARK_TAXS"}},
      {{"SYSTEM//GEPIR=0", "RMK//SHOW_BUTTON=1", "RMK//USE_MRC=0"},
       {"SYSTEM//GEPIR=0", "RMK//SHOW_BUTTON=1", "RMK//USE_MRC=0"}},
      {{"FR/VIKI/TAXS=7"}, {"FR/VIKI/TAXS="}},
      {{"FR/VIKI/TAXS=1", "SYSTEM//MULTI_TAXS=1", "SYSTEM//MARK_TAXS=3"},
       {"FR/VIKI/TAXS=1", "SYSTEM//MULTI_TAXS=1", "SYSTEM//MARK_TAXS=3"}},
      {{"FR/VIKI/TAXS=1", "SYSTEM//MULTI_TAXS=1", "SYSTEM//MARK_TAXS=9"},
       {"FR/VIKI/TAXS=1", "SYSTEM//MULTI_TAXS=1", "SYSTEM//MARK_TAXS="}},
      // Without several systems the marked goods' system is neither shown nor written.
      {{"FR/VIKI/TAXS=2", "SYSTEM//MARK_TAXS=3"}, {"SYSTEM//MULTI_TAXS=0", "SYSTEM//MARK_TAXS=3"}},
      // No default system: several systems are off.
      {{"SYSTEM//MULTI_TAXS=1", "SYSTEM//MARK_TAXS=3"}, {"SYSTEM//MULTI_TAXS=0", "SYSTEM//MARK_TAXS=3"}},
      {{"RMK//DONT_REGISTER_EGAIS=1"}, {"RMK//DONT_REGISTER_EGAIS=1", "RMK/AWR/STORE_MARK=1"}},
      {{"RMK//DONT_REGISTER_EGAIS=0", "RMK/AWR/STORE_MARK=0"}, {"RMK/AWR/STORE_MARK=0"}},
      // The exchange's values stay while it is off.
      {{"RMK/OBMEN/=0", "RMK/OBMEN/DIR_IN=/in", "RMK/OBMEN/TIMEOUT=30", "RMK/OBMEN/WEIGHT_BC=x"},
       {"RMK/OBMEN/=0", "RMK/OBMEN/DIR_IN=/in", "RMK/OBMEN/TIMEOUT=30", "RMK/OBMEN/WEIGHT_BC=x"}},
      {{"RMK/OBMEN/=1", "RMK/OBMEN/DIR_IN= /in ", "RMK/OBMEN/TIMEOUT=30"},
       {"RMK/OBMEN/DIR_IN=/in", "RMK/OBMEN/TIMEOUT=30", "RMK/OBMEN/WEIGHT_BC=23GGGGGWWWWW"}},
      {{"RMK//CHEQ_NUM=3", "RMK//STORNO_MAIL=a@b.ru"}, {"RMK//CHEQ_NUM=3", "RMK//STORNO_MAIL=a@b.ru"}},
      {{"RMK//RESOLUTION=8"}, {"RMK//RESOLUTION=8", "RMK//SCALE=0"}},
      {{"RMK//RESOLUTION=9", "RMK//SCALE=1"}, {"RMK//RESOLUTION=9", "RMK//SCALE=1"}},
      {{"SYSTEM//EGAIS_DOUBLE_CONTROL=1", "SYSTEM//NEGAIS=1", "SYSTEM//NEGAIS_RET=1", "SYSTEM//CHECK_BEER=1"},
       {"SYSTEM//NEGAIS=1", "SYSTEM//NEGAIS_RET=1", "SYSTEM//CHECK_BEER=1"}},
      // Without the double control the service boxes are cleared.
      {{"SYSTEM//EGAIS_DOUBLE_CONTROL=0", "SYSTEM//NEGAIS=1", "SYSTEM//NEGAIS_RET=1"},
       {"SYSTEM//NEGAIS=0", "SYSTEM//NEGAIS_RET=0"}},
      {{"SYSTEM/CHEQUE/SHOP_NAME=  Лавка \t", "SYSTEM//HOST= h "}, {"SYSTEM/CHEQUE/SHOP_NAME=Лавка", "SYSTEM//HOST= h "}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Workplace w;
    for (const QString& s : c.stored) {
      // The key is what stands before the first "=", so slashes in a value do no harm:
      // "RMK/OBMEN/DIR_IN=/in" gives RMK, OBMEN, DIR_IN and the value "/in". An empty middle part,
      // as in "SYSTEM//HOST", is the empty subsection.
      const QStringList key = s.section('=', 0, 0).split('/');
      TSettings::SetValue(key[0], key[1], key[2], s.section('=', 1));
    }
    TFormRMK_settings& f = *FormRMK_settings();
    f.SetValues(LoadRmkSettings(-1));
    SaveRmkSettings(f.Values());
    for (const QString& s : c.after) {
      const QStringList key = s.section('=', 0, 0).split('/');
      // Read by SQL with a marker for no row, so that an empty stored value, as in
      // "FR/VIKI/TAXS=", can be told from a row that was never written, as "SYSTEM//MARK_TAXS" on
      // a fresh database.
      const QString value = dm->GetFirstValueFmt(
          "SELECT value FROM settings WHERE section=\"%s\" AND subsection=\"%s\" AND name=\"%s\"",
          {key[0], key[1], key[2]}, "<none>");
      EXPECT_EQ(value, s.contains('=') ? s.section('=', 1) : "<none>") << s.toStdString();
    }
  }
}

// Each case starts from values that pass, changes them through change, and calls the close check
// itself. An empty message means that the window may close.
TEST(RmkSettings, ChecksOnOk) {
  const struct {
    std::function<void(TRmkSettings&)> change;
    // A company's INN has 10 digits and a sole trader's 12. The one case with 12 digits leaves the
    // KPP blank and passes.
    const char* inn;
    const char* message;
    const char* page;
    const char* focus;
  } cases[] = {
      {[](TRmkSettings& s) { s.FrType = -1; }, "7701000001", "Не выбрана модель кассы!", "tsMain", "cbFRType"},
      {[](TRmkSettings& s) { s.FrType = frList; }, "7701000001", "Нет информации о кассах!", "tsFR", "GridFR"},
      {[](TRmkSettings& s) { s.ShopName = " \t"; }, "7701000001", "Не указано наименование торговой точки!", "tsMain",
       "edName"},
      {[](TRmkSettings& s) { s.ShopAddress = " "; }, "7701000001", "Не указан адрес торговой точки!", "tsMain",
       "edAddress"},
      {[](TRmkSettings& s) { s.KkmNum.clear(); }, "7701000001", "Не указан номер кассы!", "tsMain", "edNum"},
      {[](TRmkSettings& s) { s.Kpp = " "; }, "7701000001", "Не указан КПП!", "tsMain", "edKPP"},
      // A sole trader has no KPP.
      {[](TRmkSettings& s) { s.Kpp.clear(); }, "770123456703", "", "", ""},
      {[](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "2GGGGGWWWWW";
       },
       "7701000001", "Формат весового штрихкода должен состоять из 12 символов!", "tsObmen", "edWSC"},
      {[](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "3GGGGGWWWWWW";
       },
       "7701000001", "Формат весового штрихкода должен начинаться с цифры 2!", "tsObmen", "edWSC"},
      {[](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "2GGGGXWWWWWW";
       },
       "7701000001", "Формат весового штрихкода должен содержать только цифры и буквы W и G!", "tsObmen", "edWSC"},
      // Off, the exchange's format is not looked at.
      {[](TRmkSettings& s) { s.WeightBc = "x"; }, "7701000001", "", "", ""},
      {[](TRmkSettings& s) { s.StornoMailOn = true; }, "7701000001",
       "Не указан адрес электронной почты для отправки отчета!", "tsAux", "edStornoMail"},
      {[](TRmkSettings& s) {
         s.MultiCheq = true;
         s.CheqNum = 1;
       },
       "7701000001", "Неверное количество чеков!", "tsAux", "edCheqNum"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Workplace w(c.inn);
    TFormRMK_settings& f = *FormRMK_settings();
    f.Org = FirstOrg();
    // Emptied by hand, so that the list type finds no registers whatever the window held before.
    f.GridFR->setRowCount(0);
    TRmkSettings s;
    s.ShopName = "Магазин";
    s.ShopAddress = "Адрес";
    s.KkmNum = "1";
    s.Kpp = "770101001";
    c.change(s);
    f.SetValues(s);
    if (s.FrType < 0) f.cbFRType->setCurrentIndex(-1);
    // No case names this page, so a page found current afterwards was opened by the check.
    f.PageControl->setCurrentWidget(f.tsEGAIS);
    // Set by hand, so that the comparison at the end can tell whether the refusal cleared it.
    f.Active = true;
    // Made equal to the box, so that the notice about changed scaling cannot add to the texts.
    f.InitialScale = f.cbScale->isChecked();
    EXPECT_EQ(f.FormCloseQuery(), !*c.message);
    EXPECT_EQ(w.p.ui.Texts().join("|").toStdString(), c.message);
    if (!*c.message) continue;
    EXPECT_EQ(Page(f), c.page);
    EXPECT_EQ(f.focusWidget() ? f.focusWidget()->objectName() : "", c.focus);
    // After a main tab's check the register tabs prepare nothing more.
    EXPECT_EQ(f.Active, std::string(c.page) != "tsMain" && std::string(c.page) != "tsFR");
  }
}

// The register checks stand in the window's order: the Shtrih-M link
// (check 8) before the exchange, the e-mail, the cheque count and the
// discounts (9 to 12), ATOL's rate (13) after all of them, with its own text.
TEST(RmkSettings, RegisterChecksRunInTheirOrder) {
  // A window of its own, whose ATOL tab has the driver's controls.
  SetFRDeviceHalfMaker(kAtolFrName, [](QWidget* parent) {
    // The parent widget owns it, as Qt does with children, so nothing here deletes it.
    auto* half = new TAtolDeviceHalf(parent);
    half->SetOwnState(false);
    return half;
  });
  // A static shared by all windows of the class. The windows built in the loop may change it, so
  // it is put back after the cases.
  const bool shown = TFormRMK_settings::Shown;
  // Several cases break two rules at once, and the message tells which check runs first. With
  // frShtrih and no register, the link is named before the bad barcode "3GGGGGWWWWWW"; with the
  // register added, the same barcode is named. For ATOL the barcode and the cheque count both come
  // before the rate.
  const struct {
    int type;
    bool shtrihRegister;  // a Shtrih-M register set up beforehand
    // In "96OO" the last two characters are letters, so it is no number; "9600" passes.
    const char* rate;     // ATOL, prepared, local: the rate typed
    std::function<void(TRmkSettings&)> change;
    const char* message;
    const char* page;
  } cases[] = {
      {frShtrih, false, nullptr,
       [](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "3GGGGGWWWWWW";
       },
       "Не установлены параметры кассы Штрих-М!", "tsShtrih"},
      {frShtrih, false, nullptr, [](TRmkSettings& s) { s.StornoMailOn = true; },
       "Не установлены параметры кассы Штрих-М!", "tsShtrih"},
      {frShtrih, true, nullptr,
       [](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "3GGGGGWWWWWW";
       },
       "Формат весового штрихкода должен начинаться с цифры 2!", "tsObmen"},
      {frAtol, false, "96OO",
       [](TRmkSettings& s) {
         s.Obmen = true;
         s.WeightBc = "3GGGGGWWWWWW";
       },
       "Формат весового штрихкода должен начинаться с цифры 2!", "tsObmen"},
      {frAtol, false, "96OO",
       [](TRmkSettings& s) {
         s.MultiCheq = true;
         s.CheqNum = 1;
       },
       "Неверное количество чеков!", "tsAux"},
      {frAtol, false, "96OO", [](TRmkSettings&) {}, "Неверно указана скорость!", "tsAtol"},
      {frAtol, false, "9600", [](TRmkSettings&) {}, "", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Workplace w;
    FakeDrivers drivers;
    TFormRMK_settings f;
    f.Org = FirstOrg();
    TRmkSettings s;
    s.ShopName = "Магазин";
    s.ShopAddress = "Адрес";
    s.KkmNum = "1";
    s.Kpp = "770101001";
    s.FrType = c.type;
    c.change(s);
    f.SetValues(s);
    // A type whose driver is not found falls back to demo, and the case would then test nothing of
    // its own kind.
    ASSERT_EQ(f.cbFRType->currentIndex(), c.type);
    // A register of this kind in the list and as CurrentFR meets the link check, so the later
    // checks get their turn.
    if (c.shtrihRegister) f.CurrentFR = RegisterList().Add(MakeFR(kShtrihFrName, kShtrihFrName));
    if (c.rate) {
      // The cast gives null unless the tab was built by the maker set above, hence the ASSERT
      // before its controls are used.
      auto* atol = qobject_cast<TAtolDeviceHalf*>(f.AtolTab->Half);
      ASSERT_TRUE(atol);
      atol->cbAtolLocal->setChecked(true);
      atol->udAtolPort->setValue(3);
      atol->cbAtolRate->setEditText(c.rate);
      f.AtolPrepared = true;
    }
    f.PageControl->setCurrentWidget(f.tsEGAIS);
    f.InitialScale = f.cbScale->isChecked();
    EXPECT_EQ(f.FormCloseQuery(), !*c.message);
    EXPECT_EQ(w.p.ui.Texts().join("|").toStdString(), c.message);
    if (*c.message) {
      EXPECT_EQ(Page(f), c.page);
    }
  }
  TFormRMK_settings::Shown = shown;
  // The maker is registered outside the window, so it is taken away again for the tests that
  // follow.
  SetFRDeviceHalfMaker(kAtolFrName, nullptr);
}

TEST(RmkSettings, CloseWritesNothingAndAFailedSaveLeavesAllAsBefore) {
  Workplace w;
  TSettings::SetValue("SYSTEM", "CHEQUE", "SHOP_NAME", "Старое");
  // Both halves compare with this snapshot: closing without "ОК" and a save that breaks off must
  // each leave exactly these rows.
  const QStringList before = StoredSettings();
  SettingsUser user;
  user.ok = false;
  user.steps = {[](TFormRMK_settings& f) {
    FillMain(f);
    f.cbNDS->setChecked(true);
  }};
  EXPECT_FALSE(ShowRmkSettings(FirstOrg(), 0));
  EXPECT_EQ(StoredSettings(), before);

  // The tenth write fails: nothing of the nine before it stays.
  dm->ExecSQL("CREATE TRIGGER fail_tenth BEFORE INSERT ON settings WHEN NEW.name = 'MIXED_PAYMENTS' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END",
              true);
  // The save is called directly. The trigger aborts the insert of MIXED_PAYMENTS after earlier
  // settings have been written, so equality with the snapshot shows that the whole save is rolled
  // back, the new shop name included.
  TRmkSettings s = LoadRmkSettings(0);
  FillMain(*FormRMK_settings());
  s.ShopName = "Новое";
  EXPECT_ANY_THROW(SaveRmkSettings(s));
  EXPECT_EQ(StoredSettings(), before);
}

// ---------------------------------------------------------------------------
// Register type and device tabs

// A maker's missing driver also says where its library goes: the folder
// "drivers" beside the program, with its full path.
TEST(RmkSettings, TypeBoxRefusesAMissingDriver) {
  const struct {
    int type;
    // Together with maker, one of the two ways a driver can be absent: its objects cannot be
    // created, or no maker is registered for the kind. Either one must refuse the type.
    bool driverObjects;
    bool maker;
    QString message;  // where the driver goes follows a maker's
  } cases[] = {
      {frShtrih, false, true, "В системе не установлен драйвер Штрих-М!"},
      {frAtol, false, true, "В системе не установлен драйвер Атол!"},
      {frShtrih, true, false, "В системе не установлен драйвер Штрих-М!"},
      {frViki, true, false, "В системе не установлен драйвер Viki Print!"},
      {frAtol, true, true, ""},
      {frList, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Workplace w;
    const QString where =
        c.type == frViki || c.message.isEmpty()
            ? QString()
            : "\r\nДрайвер производителя кассы — это библиотека в папке drivers рядом с программой: " +
                  QDir(ProgramFolder).absoluteFilePath("drivers");
    FakeDrivers drivers(c.driverObjects);
    if (!c.maker) SetFRMaker(c.type == frViki ? kVikiFrName : kShtrihFrName, nullptr);
    SettingsUser user;
    user.ok = false;
    user.steps = {[&](TFormRMK_settings& f) {
      // A refusal happens inside this call: the box goes back to frDemo before the next lines read
      // it.
      f.cbFRType->setCurrentIndex(c.type);
      const int shown = !c.message.isEmpty() ? frDemo : c.type;
      EXPECT_EQ(f.cbFRType->currentIndex(), shown);
      // Listed in the order of the type numbers, so the index of a page is its type; the printer
      // page stands at 4, the number stored for frWinPrinter. Of these pages only the one of the
      // type shown may have a tab.
      const QList<QWidget*> pages{f.tsDemo, f.tsShtrih, f.tsViki, f.tsAtol, f.tsWP, f.tsFR};
      for (int t = 0; t < pages.size(); ++t) EXPECT_EQ(TabShown(f, pages[t]), t == shown) << t;
    }};
    (void)ShowRmkSettings(FirstOrg(), 0);
    EXPECT_EQ(w.p.ui.Texts().join("|").toStdString(), (c.message + where).toStdString());
  }
}

// Slot 0 starts with a register of another kind. Opening the window on a device tab must replace
// it, try the link or a search as the script allows, and save the device settings on "ОК".
TEST(RmkSettings, DeviceTabPreparesItsRegister) {
  const struct {
    const char* kind;
    std::function<void(TFakeFR&)> script;
    // Taken in order: 1 agrees, 2 declines, and 0 answers a plain notice. {1, 0, 1} starts the
    // search, acknowledges its success and keeps the settings; {2, 1} declines the search and
    // still keeps them.
    QList<int> answers;
    const char* texts;
    // The calls on the new register. In the first case the tab connects while it is prepared, then
    // "ОК" connects once more and saves. In the VIKI and ATOL cases "ОК" saves without a second
    // Connect.
    const char* calls;
  } cases[] = {
      {"SHTRIH", [](TFakeFR&) {}, {}, "", "Connect|Connect|SaveSettings"},
      {"SHTRIH", [](TFakeFR& f) { f.results["Connect"] = false; f.connected = false; }, {1, 0, 1},
       "Не удалось связаться с кассой Штрих с сохраненными ранее настройками связи. Произвести поиск кассы?|"
       "Настройки связи успешно определены!|"
       "Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?",
       "Connect|FindDevice|Connect|SaveSettings"},
      // No search: "ОК" asks whether to keep settings the register cannot link with.
      {"SHTRIH", [](TFakeFR& f) { f.results["Connect"] = false; f.connected = false; }, {2, 1},
       "Не удалось связаться с кассой Штрих с сохраненными ранее настройками связи. Произвести поиск кассы?|"
       "Нет связи с кассой Штрих с установленными настройками. Сохранить настройки?",
       "Connect|Connect|SaveSettings"},
      {"VIKI",
       [](TFakeFR& f) {
         f.configured = false;
         f.connected = false;
         f.results["FindDevice"] = false;
       },
       {},
       "Не удалось найти подключенную кассу Viki. Проверьте, включена ли касса в сеть и присоединена ли она к "
       "компьютеру!",
       "FindDevice|SaveSettings"},
      {"VIKI",
       [](TFakeFR& f) {
         f.results["Connect"] = false;
         f.results["FindDevice"] = false;
         f.connected = false;
       },
       {1},
       "Не удалось связаться с кассой Viki с сохраненными ранее настройками связи. Произвести поиск кассы?|"
       "Не удалось найти подключенную кассу Viki. Проверьте, включена ли касса в сеть и присоединена ли она к "
       "компьютеру!",
       "Connect|FindDevice|SaveSettings"},
      {"ATOL", [](TFakeFR& f) { f.configured = false; }, {}, "", "Connect|SaveSettings"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Workplace w;
    FakeDrivers drivers;
    drivers.script = c.script;
    const int type = c.kind == kShtrihFrName ? frShtrih : c.kind == kVikiFrName ? frViki : frAtol;
    TSettings::SetValue(kSettingFrType, QString::number(type));
    w.p.ui.answers = c.answers;
    // Another kind in slot 0 gives way.
    RegisterList().Add(MakeFR(c.kind == kVikiFrName ? kShtrihFrName : kVikiFrName, "OLD"));
    SettingsUser user;
    user.steps = {[&](TFormRMK_settings& f) {
      FillMain(f);
      EXPECT_TRUE(f.btnOpenSession->isVisibleTo(&f));
    }};
    const bool ok = type == frShtrih   ? ShowRmkSettingsShtrih(FirstOrg())
                    : type == frViki ? ShowRmkSettingsViki(FirstOrg())
                                       : ShowRmkSettingsAtol(FirstOrg());
    EXPECT_TRUE(ok);
    EXPECT_EQ(w.p.ui.Texts().join("|").toStdString(), c.texts);
    // made[0] is the register put in slot 0 beforehand, made[1] the one the tab made in its place.
    // The list still holds one, so the old register was replaced and not added to.
    ASSERT_EQ(drivers.made.size(), 2);
    ASSERT_EQ(RegisterList().Count(), 1);
    EXPECT_EQ(RegisterList()[0], drivers.made[1]);
    EXPECT_EQ(RegisterList()[0]->Name, c.kind);
    EXPECT_EQ(drivers.made[1]->calls.join("|").toStdString(), c.calls);
  }
}

TEST(RmkSettings, DeviceTabButtons) {
  Workplace w;
  FakeDrivers drivers;
  // What the register reports is fixed before the window opens, because the tab already shows its
  // state and clock when the step starts.
  drivers.script = [](TFakeFR& f) {
    f.deviceTime = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30));
    f.modeText = "Смена открыта";
  };
  TSettings::SetValue(kSettingFrType, QString::number(frViki));
  SettingsUser user;
  user.ok = false;
  QStringList calls;
  user.steps = {[&](TFormRMK_settings& f) {
    TFRDeviceTab& tab = *f.VikiTab;
    TFakeFR& fr = *drivers.made.at(0);
    EXPECT_EQ(tab.edSerial->text(), "fake");
    EXPECT_EQ(tab.edState->toPlainText(), "Смена открыта");
    EXPECT_EQ(tab.edDate->date(), QDate(2026, 3, 4));
    EXPECT_EQ(tab.edTime->text(), "10:20:30");
    fr.calls.clear();
    // Each part of the time needs two digits: "1:2:3" is refused like an empty text, and the empty
    // call shows that the register was not asked. The same good time is then tried twice, once
    // with the register accepting it and once refusing it, when its error text follows the
    // message.
    const struct {
      const char* time;
      bool result;
      const char* text;
      const char* call;
    } times[] = {
        {"", true, "Неверный формат времени!", ""},
        {"1:2:3", true, "Неверный формат времени!", ""},
        {"11:45:00", true, "Дата изменена!", "SetDateTime 04.03.2026 11:45:00"},
        {"11:45:00", false, "Не удалось изменить дату и время! Нет связи", "SetDateTime 04.03.2026 11:45:00"},
    };
    for (const auto& t : times) {
      w.p.ui.Clear();
      fr.calls.clear();
      fr.results["SetDateTime"] = t.result;
      fr.errorText = t.result ? "" : "Нет связи";
      tab.edDate->setDate(QDate(2026, 3, 4));
      tab.edTime->setText(t.time);
      tab.btnChangeTime->click();
      EXPECT_EQ(w.p.ui.LastText().toStdString(), t.text) << t.time;
      EXPECT_EQ(fr.calls.join("|").toStdString(), t.call) << t.time;
    }
    tab.btnCurrentTime->click();
    EXPECT_EQ(tab.edDate->date(), QDate::currentDate());
    // Only the length is compared, since the clock moves on: hh:mm:ss is 8 characters.
    EXPECT_EQ(tab.edTime->text().size(), 8);
    w.p.ui.Clear();
    tab.btnFind->click();
    EXPECT_EQ(w.p.ui.LastText(), "Соединение с кассой уже установлено!");
    // With the link down and a search that finds nothing, the button must report the failure, and
    // the tab must drop the serial number it showed before.
    fr.connected = false;
    fr.results["FindDevice"] = false;
    tab.btnFind->click();
    EXPECT_EQ(w.p.ui.LastText(), "Не удалось установить связь с кассой!");
    EXPECT_TRUE(tab.edSerial->text().isEmpty());
    fr.results["OpenShift"] = false;
    fr.errorText = "Бумага";
    f.btnOpenSession->click();
    EXPECT_EQ(w.p.ui.LastText(), "Не удалось открыть смену!\r\nБумага");
    // Another tab hides the shift button.
    f.PageControl->setCurrentWidget(f.tsMain);
    EXPECT_FALSE(f.btnOpenSession->isVisibleTo(&f));
  }};
  EXPECT_FALSE(ShowRmkSettingsViki(FirstOrg()));
  EXPECT_EQ(user.shown, 1);
}

// The entry's result joins two conditions: "ОК" was accepted, and the register held afterwards is
// a Shtrih-M one.
TEST(RmkSettings, ShtrihEntryNeedsAShtrihRegister) {
  Workplace w;
  FakeDrivers drivers;
  TSettings::SetValue(kSettingFrType, QString::number(frShtrih));
  SettingsUser user;
  user.steps = {[](TFormRMK_settings& f) {
    FillMain(f);
    EXPECT_EQ(Page(f), "tsShtrih");
  }};
  EXPECT_TRUE(ShowRmkSettingsShtrih(FirstOrg()));
  // Confirmed on the demo type: the register is no Shtrih-M one.
  ClearFRList();
  RegisterList().Add(MakeFR(kDemoFrKind));
  TSettings::SetValue(kSettingFrType, "0");
  user.steps = {[](TFormRMK_settings& f) { FillMain(f); }};
  // False although "ОК" was accepted and the demo type stays stored: with a demo register the
  // caller has not got the Shtrih-M it asked for.
  EXPECT_FALSE(ShowRmkSettingsShtrih(FirstOrg()));
  EXPECT_EQ(TSettings::GetValue(kSettingFrType), "0");
  // Not prepared and not configured: check 8 keeps the window open.
  ClearFRList();
  // From here on new registers report that they are not configured. The first step only picks the
  // type in the box, so the link check holds the window open until the second step goes back to
  // demo.
  drivers.script = [](TFakeFR& f) { f.configured = false; };
  RegisterList().Add(MakeFR(kShtrihFrName, kShtrihFrName));
  w.p.ui.Clear();
  user.steps = {[](TFormRMK_settings& f) {
                  FillMain(f);
                  f.cbFRType->setCurrentIndex(frShtrih);
                },
                [&](TFormRMK_settings& f) {
                  EXPECT_EQ(w.p.ui.LastText(), "Не установлены параметры кассы Штрих-М!");
                  f.cbFRType->setCurrentIndex(frDemo);
                }};
  EXPECT_TRUE(ShowRmkSettings(FirstOrg(), -1));
  EXPECT_EQ(TSettings::GetValue(kSettingFrType), "0");
}

TEST(RmkSettings, PrinterTabWritesItsValues) {
  Workplace w;
  TSettings::SetValue(kSettingFrType, QString::number(frWinPrinter));
  // Stored as 0 first, so that the 1 found after "ОК" can only come from the box ticked in the
  // step.
  TSettings::SetValue("SYSTEM", "CHEQUE", "A4", "0");
  SettingsUser user;
  user.steps = {[](TFormRMK_settings& f) {
    FillMain(f);
    EXPECT_EQ(Page(f), "tsWP");
    EXPECT_FALSE(f.cbA4->isChecked());
    f.cbA4->setChecked(true);
  }};
  (void)ShowRmkSettingsWP(FirstOrg());
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "CHEQUE", "A4", ""), "1");
  EXPECT_EQ(TSettings::GetValue(kSettingFrType), "4");
}

// ---------------------------------------------------------------------------
// Register list

namespace {

// The listed registers' dialogs, answering by answer and recording the names.
struct FakeDialogs {
  QStringList opened;
  // What each dialog returns: true as if confirmed, false as if cancelled.
  bool answer = true;
  FakeDialogs() {
    for (const QString& kind : {kShtrihFrName, kAtolFrName, kVikiFrName})
      SetFRDialog(kind, [this](QWidget*, const QString& name) {
        opened << name;
        return answer;
      });
  }
  ~FakeDialogs() {
    // The dialogs hold a pointer to this object, so they are taken back before it goes.
    for (const QString& kind : {kShtrihFrName, kAtolFrName, kVikiFrName}) SetFRDialog(kind, {});
  }
};

QString StoredList() {
  QStringList rows;
  // Sorted by the place as a number: as text, 10 would come before 2.
  TQueryPtr q = dm->OpenSQL("SELECT subsection || ':' || name || '=' || value FROM settings WHERE section='FRLIST' "
                            "ORDER BY CAST(value AS INTEGER)");
  for (; !q->Eof(); q->Next()) rows << q->Field(0).AsString();
  return rows.join(' ');
}

}  // namespace

TEST(RmkSettings, RegisterListTab) {
  const struct {
    QStringList stored;  // kind:name, at their places
    std::function<void(TFormRMK_settings&, FakeDialogs&, TScriptedUI&)> act;
    const char* grid;  // the grid's rows after the act: "number type"
    // The stored list as "kind:name=place" after "ОК". Places are given anew without gaps: when K2
    // is deleted from places 0, 1, 2, VIKI:K3 goes from 2 to 1.
    const char* after;
  } cases[] = {
      // Another kind's row is left out and goes at the next "ОК".
      {{"SHTRIH:K1", "WP:P", "ATOL:K2"}, {}, "1 Штрих-М|2 Атол", "SHTRIH:K1=0 ATOL:K2=1"},
      {{"SHTRIH:K1", "ATOL:K2", "VIKI:K3"},
       [](TFormRMK_settings& f, FakeDialogs&, TScriptedUI& ui) {
         f.GridFR->setCurrentCell(1, 0);
         ui.answers = {1};
         f.btnDeleteFR->click();
         EXPECT_EQ(ui.LastText(), "Данные о кассе со всеми настройками будут удалены. Продолжить?");
       },
       "1 Штрих-М|2 Viki Print", "SHTRIH:K1=0 VIKI:K3=1"},
      // A declined question removes nothing.
      {{"SHTRIH:K1", "ATOL:K2"},
       [](TFormRMK_settings& f, FakeDialogs&, TScriptedUI& ui) {
         f.GridFR->setCurrentCell(1, 0);
         ui.answers = {2};
         f.btnDeleteFR->click();
       },
       "1 Штрих-М|2 Атол", "SHTRIH:K1=0 ATOL:K2=1"},
      {{"SHTRIH:K1"},
       [](TFormRMK_settings& f, FakeDialogs& d, TScriptedUI& ui) {
         ui.values = {QVariant(1)};  // Атол
         f.btnCreateFR->click();
         ASSERT_EQ(d.opened.size(), 1);
         // A new register gets a generated name of 32 hexadecimal characters. It cannot be known
         // beforehand, so the comparison after "ОК" puts "*" in its place.
         EXPECT_EQ(d.opened[0].size(), 32);
       },
       "1 Штрих-М|2 Атол", "SHTRIH:K1=0 ATOL:*=1"},
      // The new register's dialog cancelled, then the chooser cancelled.
      {{"SHTRIH:K1"},
       [](TFormRMK_settings& f, FakeDialogs& d, TScriptedUI& ui) {
         d.answer = false;
         ui.values = {QVariant(2)};
         f.btnCreateFR->click();
         EXPECT_EQ(d.opened.size(), 1);
         // The queued choice is used up, so this time the chooser gives nothing, which counts as
         // cancelling, and no second dialog opens.
         f.btnCreateFR->click();
         EXPECT_EQ(d.opened.size(), 1);
       },
       "1 Штрих-М", "SHTRIH:K1=0"},
      {{"SHTRIH:K1", "ATOL:K2"},
       [](TFormRMK_settings& f, FakeDialogs& d, TScriptedUI&) {
         f.GridFR->setCurrentCell(1, 0);
         f.btnSetFR->click();
         EXPECT_EQ(d.opened, QStringList{"K2"});
         // Nothing selected: nothing opens.
         f.GridFR->setCurrentCell(-1, -1);
         f.btnSetFR->click();
         EXPECT_EQ(d.opened, QStringList{"K2"});
       },
       "1 Штрих-М|2 Атол", "SHTRIH:K1=0 ATOL:K2=1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    Workplace w;
    FakeDrivers drivers;
    FakeDialogs dialogs;
    TSettings::SetValue(kSettingFrType, QString::number(frList));
    // The position in stored becomes the place in the list. Each register's own settings are
    // written too, so that their removal can be checked at the end.
    for (int i = 0; i < c.stored.size(); ++i) {
      const QStringList kn = c.stored[i].split(':');
      TSettings::SetValue(kFrListSection, kn[0], kn[1], QString::number(i));
      TSettings::SetValue(kFrSection, kn[1], FrKey::UNAME, kn[1]);
    }
    SettingsUser user;
    user.steps = {[&](TFormRMK_settings& f) {
      FillMain(f);
      EXPECT_EQ(Page(f), "tsFR");
      // A case may have no act, and calling an empty std::function would throw.
      if (c.act) c.act(f, dialogs, w.p.ui);
      QStringList rows;
      for (int r = 0; r < f.GridFR->rowCount(); ++r)
        rows << f.GridFR->item(r, 0)->text() + ' ' + f.GridFR->item(r, 1)->text();
      EXPECT_EQ(rows.join('|').toStdString(), c.grid);
    }};
    EXPECT_TRUE(ShowRmkSettingsFRList(FirstOrg()));
    QString stored = StoredList();
    if (QString(c.after).contains('*')) stored.replace(QRegularExpression("ATOL:[0-9A-Fa-f]{32}"), "ATOL:*");
    EXPECT_EQ(stored.toStdString(), c.after);
    // A removed register's own settings go with it.
    if (c.stored.contains("ATOL:K2"))
      EXPECT_EQ(TSettings::GetValue(kFrSection, "K2", FrKey::UNAME, "<none>"),
                QString(c.after).contains("K2") ? "K2" : "<none>");
  }
}

TEST(RmkSettings, TwelveRegistersKeepTheirOrder) {
  Workplace w;
  FakeDrivers drivers;
  QStringList expected;
  // Written from the last to the first, so the order of the rows cannot give the right result by
  // chance. Twelve registers reach two-digit places, where sorting as text would put 10 and 11
  // before 2.
  for (int i = 11; i >= 0; --i) TSettings::SetValue(kFrListSection, kShtrihFrName, QStringLiteral("K%1").arg(i), QString::number(i));
  for (int i = 0; i < 12; ++i) expected << QStringLiteral("K%1").arg(i);
  LoadFRList();
  QStringList names;
  for (const TFR* fr : RegisterList()) names << fr->Name;
  EXPECT_EQ(names, expected);
  // Removes K0. Saving numbers the rest from 0 again, so K11, which stood at 11, must be stored at
  // 10.
  RegisterList().Remove(0);
  SaveFRList();
  LoadFRList();
  names.clear();
  for (const TFR* fr : RegisterList()) names << fr->Name;
  expected.removeFirst();
  EXPECT_EQ(names, expected);
  EXPECT_EQ(TSettings::GetValue(kFrListSection, kShtrihFrName, "K11", ""), "10");
}

// ---------------------------------------------------------------------------
// The workplace never keeps a freed register

TEST(RmkSettings, CancelledWindowThatReplacedTheRegister) {
  Workplace w;
  FakeDrivers drivers;
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  TSettings::SetValue(kSettingFrType, "0");
  TSettings::SetValue(kSettingRmkResolution, "3");
  TFormRMK form;
  form.show();
  ASSERT_EQ(RegisterList().Count(), 1);
  // Compared only while this register is alive; after the window the test goes by the list's own
  // pointers, because this object has been replaced by then.
  const TFR* demo = RegisterList()[0];
  EXPECT_EQ(form.DefaultFR, demo);
  SettingsUser user;
  user.ok = false;
  user.steps = {[](TFormRMK_settings& f) {
    // Going to the device tab replaces the register at once, before any "ОК". Closing the window
    // does not store the new type, so the workplace has to set its registers up again.
    f.cbFRType->setCurrentIndex(frShtrih);
    f.PageControl->setCurrentWidget(f.tsShtrih);
    EXPECT_EQ(RegisterList()[0]->Kind, kShtrihFrName);
  }};
  form.RunOperation(20);
  EXPECT_EQ(user.shown, 1);
  ASSERT_EQ(RegisterList().Count(), 1);
  // Nothing was stored, so the set-up goes by the old type 0 and makes a demo register again.
  // DefaultFR and AlcoFR must both point at the new object.
  EXPECT_EQ(RegisterList()[0]->Kind, kDemoFrKind);
  EXPECT_EQ(form.DefaultFR, RegisterList()[0]);
  EXPECT_EQ(form.AlcoFR, RegisterList()[0]);
  // A cheque goes to the register the workplace holds now.
  TChequeItem bread;
  bread.row = 1;
  bread.name = "Хлеб";
  bread.quantity = TDecimal::FromInt(1);
  bread.price = TDecimal::FromInt(50);
  form.DefaultFR->Items = {bread};
  // Printing goes through the pointer itself, which would reach a freed object if the workplace
  // had kept the old one.
  EXPECT_TRUE(form.DefaultFR->PrintCheque(false, true, false, QString(), TDecimal(), false));
  form.close();
}

TEST(RmkSettings, ListSetUpStartsOverAfterTheWindowRebuiltTheList) {
  Workplace w;
  FakeDrivers drivers;
  TSettings::SetValue(kFrListSection, kShtrihFrName, "K1", "0");
  // The first register made is not set up; those made later are.
  drivers.script = [&](TFakeFR& f) { f.configured = !drivers.made.isEmpty(); };
  SettingsUser user;
  user.steps = {[](TFormRMK_settings& f) {
    FillMain(f);
    EXPECT_EQ(Page(f), "tsFR");
  }};
  TSettings::SetValue(kSettingFrType, QString::number(frList));
  TFormRMK form;
  form.Org = FirstOrg();
  // A register found not set up makes ConnectByType open the settings window, whose list tab makes
  // the registers anew. The connection must then begin again with the new objects rather than go
  // on with those it held.
  EXPECT_TRUE(form.ConnectByType(frList));
  EXPECT_EQ(user.shown, 1);
  // Made for the set-up, again by the list tab, again when it started over.
  ASSERT_EQ(drivers.made.size(), 3);
  ASSERT_EQ(RegisterList().Count(), 1);
  EXPECT_EQ(RegisterList()[0], drivers.made[2]);
  EXPECT_EQ(form.AlcoFR, drivers.made[2]);
  // The register at place 0 is number 1 for the user.
  EXPECT_TRUE(w.p.ui.Texts().contains("Необходимо установить параметры кассы № 1!"));
}
