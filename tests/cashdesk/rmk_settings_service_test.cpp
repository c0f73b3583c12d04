// The settings window's service tabs: cashiers, the storno list, the marking
// documents with the UPD view, the control panel and the acquiring check;
// and the marking notices at the start of the workplace and the main window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <atomic>

#include "cashdesk/cpanel.h"
#include "cashdesk/forms/markirovka_info.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/forms/upd_form.h"
#include "cashdesk/nodes_upd.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "services/current_org.h"
#include "services/forms/xmlviewer.h"
#include "services/show_messages.h"
#include "support/fake_vendor.h"
#include "rmk_fixture.h"
#include "upd_files.h"

namespace {

// The window as the workplace opens it, shown without its modal loop.
TFormRMK_settings& ShownSettings() {
  // FormRMK_settings() hands out the window and nothing here deletes it. PageToShow is set back to
  // null so that no page chosen earlier decides which tab opens; Org has to be set before
  // FormShow.
  TFormRMK_settings* f = FormRMK_settings();
  f->Org = FirstOrg();
  f->PageToShow = nullptr;
  f->FormShow();
  return *f;
}

// By id and not by row number, since a deletion moves the rows below it up.
void SelectId(TQueryModel* model, const QString& id) { model->SetCurrentRow(model->RowOfId(id)); }

QStringList Column(TQueryModel* model, int column) {
  QStringList out;
  for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
  return out;
}

}  // namespace

TEST(RmkSettingsService, CashiersDeleteAsTheRulesSay) {
  Workplace w;
  dm->ExecSQL(TSqlText("INSERT INTO users (id, name, rights) VALUES (1, 'Администратор', 1), (2, 'Кассир Анна', 64), "
                       "(3, 'Кассир Олег', 64)"),
              true);
  LoadCurrentUser("1");
  TFormRMK_settings& f = ShownSettings();
  f.PageControl->setCurrentWidget(f.tsUsers);
  EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tsUsers)));
  EXPECT_EQ(Column(f.UsersModel, 0), (QStringList{"Администратор", "Кассир Анна", "Кассир Олег"}));
  // The steps share one window and one database, so their order matters: user 1 is refused while 2
  // and 3, then 3 alone, still exist, and is deleted once nobody else is left. left holds the
  // names after the step.
  struct Step {
    const char* id;
    const char* message;  // empty: deleted
    QStringList left;
  };
  const char* refused = "Единственного администратора можно удалить только после удаления всех остальных пользователей!";
  const Step steps[] = {
      {"1", refused, {"Администратор", "Кассир Анна", "Кассир Олег"}},
      {"2", "", {"Администратор", "Кассир Олег"}},
      {"1", refused, {"Администратор", "Кассир Олег"}},
      {"3", "", {"Администратор"}},
      // The only user, logged in: deleted, and nobody is logged in any more.
      {"1", "", {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    w.p.ui.Clear();
    SelectId(f.UsersModel, s.id);
    f.btnDelete->click();
    // *s.message is the first character: zero, for an empty text, means that no message is
    // expected.
    EXPECT_EQ(w.p.ui.Texts(), *s.message ? QStringList{QString::fromUtf8(s.message)} : QStringList{});
    EXPECT_EQ(Column(f.UsersModel, 0), s.left);
  }
  EXPECT_TRUE(CurrentUserId.isEmpty());
  // With the users table empty the administrator right is granted although nobody is logged in, so
  // deleting the last user locks no one out.
  EXPECT_TRUE(HasRight(RightAdmin));
  EXPECT_FALSE(f.btnDelete->isEnabled());
  EXPECT_FALSE(f.btnEdit->isEnabled());
  w.p.ui.Clear();
  // The handler is called directly, because click() does nothing on a disabled button; this
  // reaches its own check for a chosen user.
  f.btnEditClick();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Не выбран пользователь!"});
}

// The cashiers' and the marking documents' lists act on the row their grid
// highlights, however the list was put on it.
TEST(RmkSettingsService, ListsActOnTheHighlightedRow) {
  Workplace w;
  dm->ExecSQL(TSqlText("INSERT INTO users (id, name, rights) VALUES (1, 'Администратор', 1), (2, 'Кассир Анна', 64), "
                       "(3, 'Кассир Олег', 64)"),
              true);
  dm->ExecSQL(TSqlText("INSERT INTO upd (id, org, sender, num, date) VALUES (1, 1, 'А', 'У-1', 0), (2, 1, 'Б', 'У-2', 0), "
                       "(3, 1, 'В', 'У-3', 0)"),
              true);
  LoadCurrentUser("1");
  TFormRMK_settings& f = ShownSettings();
  f.PageControl->setTabVisible(f.PageControl->indexOf(f.tsMarkirovka), true);
  struct TList {
    QWidget* tab;
    TQueryModel* model;
    QTableView* grid;
    QPushButton* remove;
    const char* table;
  };
  for (const TList& l : {TList{f.tsUsers, f.UsersModel, f.dbgUsers, f.btnDelete, "users"},
                         TList{f.tsMarkirovka, f.UpdModel, f.dbgUpd, f.btnDeleteUpd, "upd"}}) {
    SCOPED_TRACE(l.table);
    f.PageControl->setCurrentWidget(l.tab);
    ASSERT_EQ(l.model->rowCount(), 3);
    // The choice is made in the model and read back from the grid: the two must name the same row
    // before the button is pressed. The middle one of three ids is taken, so "1,3" proves that the
    // right row went, where a list stuck on its first row would leave "2,3".
    SelectId(l.model, "2");
    ASSERT_TRUE(l.grid->currentIndex().isValid());
    EXPECT_EQ(l.model->IdAt(l.grid->currentIndex().row()), "2");
    l.remove->click();
    EXPECT_EQ(dm->GetFirstValue(TSqlText(QString("SELECT group_concat(id) FROM (SELECT id FROM %1 ORDER BY id)")
                                             .arg(l.table)),
                                ""),
              "1,3");
  }
}

TEST(RmkSettingsService, StornoBoxesAndList) {
  Workplace w;
  dm->ExecSQL(TSqlText("INSERT INTO storno (date, goods, amount, price, sum) VALUES "
                       "(1614902400, 'Водка Столичная 0,5', '1', '450.00', '450.00')"),
              true);
  TSettings::SetValue("RMK", "", "REG_STORNO", "1");
  TFormRMK_settings& f = ShownSettings();
  EXPECT_TRUE(f.btnStorno->isEnabled());
  EXPECT_TRUE(f.cbStornoMail->isEnabled());
  f.cbStornoMail->setChecked(true);
  EXPECT_TRUE(f.edStornoMail->isEnabled());
  f.cbStornoMail->setChecked(false);
  EXPECT_FALSE(f.edStornoMail->isEnabled());
  // Ticked again so that the next click, which switches cbRegStorno off, has something to clear:
  // it must untick the mail box and disable the controls that depend on it.
  f.cbStornoMail->setChecked(true);
  f.cbRegStorno->click();
  EXPECT_FALSE(f.cbStornoMail->isChecked());
  EXPECT_FALSE(f.cbStornoMail->isEnabled());
  EXPECT_FALSE(f.edStornoMail->isEnabled());
  EXPECT_FALSE(f.btnStorno->isEnabled());

  // Switched back on first, since a click on the disabled button would do nothing.
  f.cbRegStorno->click();
  f.btnStorno->click();
  // isVisibleTo asks whether the panel would show if its tab did. The tab itself is hidden here,
  // so isVisible would be false either way.
  EXPECT_TRUE(f.pnStorno->isVisibleTo(f.tsHidden));
  ASSERT_EQ(f.StornoModel->rowCount(), 1);
  EXPECT_EQ(f.StornoModel->index(0, 1).data().toString(), "Водка Столичная 0,5");
  f.Button9->click();
  EXPECT_FALSE(f.pnStorno->isVisibleTo(f.tsHidden));
  f.PageControl->setTabVisible(f.PageControl->indexOf(f.tsHidden), true);
  f.PageControl->setCurrentWidget(f.tsHidden);
  // Opened again on its own tab, so that the next lines show that leaving the tab closes the panel
  // without Button9.
  f.btnStorno->click();
  f.PageControl->setCurrentWidget(f.tsMain);
  EXPECT_FALSE(f.pnStorno->isVisibleTo(f.tsHidden));
}

TEST(RmkSettingsService, MarkingDocumentsMainRoad) {
  Workplace w;
  RegisterUpdNodes();
  // File 3 is addressed to this sole trader, who has no KPP, and file 2 to the department below,
  // with its KPP 770102001, so buyers of different kinds go through one load.
  dm->ExecSQL(TSqlText("INSERT INTO org (id, name, inn, kpp) VALUES (2, 'ИП Сидоров', '500100732259', '')"), false);
  dm->ExecSQL(TSqlText("INSERT INTO podr (id, org, name, kpp) VALUES (5, 1, 'Склад', '770102001')"), true);
  const QString folder = w.p.Folder() + "upd";
  QDir().mkpath(folder);
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  TUpdSpec podr;
  podr.number = "У-2";
  podr.buyer = Ul("ООО Ромашка", "7701000001", "770102001");
  podr.seller = Ip("Иван", "Сергеевич", "Петров", "500200000001");
  TUpdSpec ip;
  ip.number = "У-3";
  ip.buyer = Ip("Петр", "Петрович", "Сидоров", "500100732259");
  TUpdSpec noInfPol;
  noInfPol.infPol = false;
  write("1.xml", UpdXml(TUpdSpec{}));
  write("2.xml", UpdXml(podr));
  write("3.xml", UpdXml(ip));
  // The same document as 1.xml. It is counted as loaded, which makes 4 with files 1, 2 and 3, but
  // takes no second row: the list has 3.
  write("4.xml", UpdXml(TUpdSpec{}));
  write("5.xml", "garbage");
  write("6.xml", UpdXml(noInfPol));

  TFormRMK_settings& f = ShownSettings();
  EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tsMarkirovka)));
  f.PageControl->setTabVisible(f.PageControl->indexOf(f.tsMarkirovka), true);
  f.PageControl->setCurrentWidget(f.tsMarkirovka);
  EXPECT_FALSE(f.btnOpen->isEnabled());
  w.p.ui.Clear();
  f.btnDeleteUpdClick();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Не выбран документ!"});

  w.p.ui.values = {QVariant(folder)};
  f.Button12->click();
  ASSERT_EQ(w.p.ui.logs.size(), 1);
  EXPECT_EQ(w.p.ui.logs[0].header, "Загрузка УПД завершена! Загружено документов: 4");
  EXPECT_EQ(w.p.ui.logs[0].lines.filter(folder + "/5.xml").size(), 1);
  EXPECT_EQ(w.p.ui.logs[0].lines.filter(folder + "/6.xml").size(), 1);
  EXPECT_EQ(w.p.ui.logs[0].lines.size(), 3);  // the schema's refusal takes two lines
  ASSERT_EQ(f.UpdModel->rowCount(), 3);
  EXPECT_TRUE(f.btnOpen->isEnabled());
  EXPECT_EQ(Column(f.UpdModel, 0), (QStringList{"ООО Поставщик", "Иван Петров", "ООО Поставщик"}));
  EXPECT_EQ(Column(f.UpdModel, 1), (QStringList{"05.03.2021", "05.03.2021", "05.03.2021"}));

  // "Открыть" and "XML" on the second document.
  const QString second = dm->GetFirstValue(TSqlText("SELECT id FROM upd WHERE num='У-2'"), QString());
  SelectId(f.UpdModel, second);
  QStringList seen;
  // DialogExec is a global hook through which the dialogs run. It is replaced so that both forms
  // are read without a modal loop, and put back right after the two clicks.
  std::function<int(QDialog&)> previous = DialogExec;
  DialogExec = [&](QDialog& d) {
    if (auto* upd = qobject_cast<TFormUPD*>(&d)) {
      seen << upd->windowTitle() << upd->edShipper->text() << upd->edBuyer->text() << upd->edDate->text()
           << upd->edNum->text() << upd->stItogo->text();
      for (int r = 0; r < upd->grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < upd->grid->columnCount(); ++c) cells << upd->grid->item(r, c)->text();
        seen << cells.join('|');
      }
      upd->ScanReceived("0104600266011725212345");
      // Find, find below and the mark check do nothing here; "Найти бутылку"
      // asks for a mark and hands it on as a scan.
      seen << upd->btnFind->text() + "|" + upd->sbFindNext->toolTip() + "|" + upd->btnBarCode->toolTip() + "|" +
                  upd->btnSverka->text();
      // Counted before the clicks: none of the buttons may add a message box, and only "Найти
      // бутылку" may ask, exactly once. If the number of questions differs, its prompt is not
      // added to seen and the comparison below fails.
      const auto asked = w.p.ui.asked.size(), boxes = w.p.ui.boxes.size();
      upd->btnFind->click();
      upd->sbFindNext->click();
      upd->btnSverka->click();
      w.p.ui.values = {QVariant("0104600266011725212345")};
      upd->btnBarCode->click();
      EXPECT_EQ(w.p.ui.boxes.size(), boxes);
      // The empty queue shows that the question took the mark.
      EXPECT_TRUE(w.p.ui.values.isEmpty());
      if (w.p.ui.asked.size() == asked + 1) seen << w.p.ui.asked.last().request.Prompt;
    } else if (auto* xml = qobject_cast<TFormXMLViewer*>(&d)) {
      seen << xml->windowTitle() << QString::number(xml->SynMemo1->toPlainText().contains("НомерСчФ=\"У-2\""));
    }
    return int(QDialog::Accepted);
  };
  f.btnOpen->click();
  f.btnXML->click();
  DialogExec = previous;
  // The lines add up to the total: 10 × 150.00 = 1500.00, 20 × 120.50 = 2410.00 and 5 × 99.90 =
  // 499.50 make 4409.50. The figure after each price is 20/120 of the line's sum, as in 2410.00 ×
  // 20 / 120 = 401.67.
  EXPECT_EQ(seen, (QStringList{"Универсальный передаточный документ",
                               "Иван Сергеевич Петров ИНН 500200000001",
                               "ООО Ромашка ИНН 7701000001 КПП 770102001",
                               "05.03.2021",  // midnight shows no time
                               "У-2",
                               "4409.50",
                               "1||Сигареты Ява|10|150.00|250.00|1500.00|1",
                               "2||Сигареты Тройка|20|120.50|401.67|2410.00|1",
                               "3||Папиросы Беломор|5|99.90|83.25|499.50|1",
                               "Найти|Найти ниже|Найти бутылку|Отменить сверку марок",
                               "Сканируйте марку",
                               "УПД № У-2 от 05.03.2021",
                               "1"}));

  // A missing row and an unreadable blob are said by the handler.
  w.p.ui.Clear();
  // Only the second document is spoilt, the one still selected, so both clicks meet it: "Открыть"
  // gives the one message counted below and "XML" none.
  dm->ExecSQLFmt("UPDATE upd SET data=%s WHERE id=%s", {SqlArg::Blob("not a zip"), second}, true);
  f.btnOpen->click();
  f.btnXML->click();  // shows nothing
  EXPECT_EQ(w.p.ui.Texts().size(), 1);
  // Called without the button's handler, so the exception for an id with no row arrives here and
  // does not turn into a message.
  EXPECT_THROW(TFormUPD::ShowUpd("999"), Exception);

  // A document that cannot be read can still be deleted.
  f.btnDeleteUpd->click();
  EXPECT_EQ(f.UpdModel->rowCount(), 2);
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT count(*) FROM upd"), ""), "2");
}

TEST(RmkSettingsService, ControlPanelJoinAndLeave) {
  Workplace w;
  // Atomic because the server runs its handler on another thread; declared before the server
  // because the handler refers to it and must not outlive it.
  std::atomic<int> requests{0};
  TFakeVendor vendor;
  vendor.server.Get(R"(/zorny/cpanel/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("3", "text/plain");
  });
  vendor.Start();
  CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
  TFormRMK_settings& f = ShownSettings();
  // A double negative: the button is hidden. isHidden looks at the button's own state, while
  // isVisible would also be false whenever its tab is not the current one.
  EXPECT_FALSE(!f.btn_CPbreak->isHidden());
  f.edCPcode->setText("123-456-789-012-345");  // 19 characters
  // Leaves 14 digits and 4 hyphens. The code is refused on the spot, so the server sees no
  // request.
  f.edCPcode->setText(f.edCPcode->text().chopped(1));
  f.btn_CPjoin->click();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Необходимо ввести 15-цифровой код панели управления!"});
  EXPECT_EQ(requests.load(), 0);

  f.edCPcode->setText("123-456-789-012-345");
  f.btn_CPjoin->click();
  EXPECT_EQ(requests.load(), 1);
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelCword), "123-456-789-012-345");
  EXPECT_TRUE(TCPanel::IsJoined());
  EXPECT_TRUE(!f.btn_CPbreak->isHidden());
  EXPECT_TRUE(!f.lbCPjoined->isHidden());

  // The server is stopped first: leaving must clear the code and the identifier even when nobody
  // answers.
  vendor.Stop();
  f.btn_CPbreak->click();
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelCword), "");
  EXPECT_EQ(TSettings::GetValue(kSettingCPanelUuid), "");
  EXPECT_FALSE(!f.btn_CPbreak->isHidden());
  EXPECT_FALSE(!f.lbCPjoined->isHidden());
}

TEST(RmkSettingsService, AcquiringWithoutTheBankServer) {
  Workplace w;
  TFormRMK_settings& f = ShownSettings();
  // The click presses the checkable button in, and it must come back out when the bank's object
  // cannot be created.
  f.sbEcvSB->click();
  EXPECT_FALSE(f.sbEcvSB->isChecked());
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Не удалось создать объект SBRFSRV.Server. Не установлены драйвера "
                                        "эквайринговой системы от Сбербанка!"});
}

TEST(MarkirovkaNotice, ShownAtStartUntilSwitchedOff) {
  Workplace w;
  TSettings::SetValue(kSettingShowMarkirovkaInfo, "1");
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  TSettings::SetValue(kSettingFrType, "0");
  int shown = 0;
  // Captured by reference, so each start presses the button the loop has put here.
  const char* press = "Button2";
  std::function<int(QDialog&)> previous = DialogExec;
  DialogExec = [&](QDialog& d) {
    if (auto* notice = qobject_cast<TFormMarkirovka_info*>(&d)) {
      ++shown;
      EXPECT_EQ(notice->Label1->text(),
                "Для приемки документов от поставщиков зарегистрируйтесь на  сайте Честный Знак.");
      notice->findChild<QPushButton*>(press)->click();
      return notice->result();
    }
    return previous(d);
  };
  // Button2 closes the notice and leaves it on for the next start; Button1 switches it off. So
  // starts 1 and 2 show it, start 3 does not, and shown ends at 2.
  for (const char* button : {"Button2", "Button1", "Button2"}) {
    press = button;
    TFormRMK form;
    form.show();
    form.close();
  }
  DialogExec = previous;
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(TSettings::GetBool(kSettingRmkShowMarkirovkaInfo, true));

  // The main window's notice has a setting of its own, still on here although the workplace's was
  // just switched off. The handlers are called without showing the form.
  TFormMarkirovka_info_main main;
  EXPECT_EQ(main.Button1->text(), "Понятно, больше не показывать");
  main.Button2Click();
  EXPECT_TRUE(TSettings::GetBool(kSettingShowMarkirovkaInfo, true));
  main.Button1Click();
  EXPECT_FALSE(TSettings::GetBool(kSettingShowMarkirovkaInfo, true));
}
