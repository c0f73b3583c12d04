// The storno report to the vendor service after a Z report, and the main road
// of a cashier with a rights profile: made in the user card, refused a
// deposit and a cheque above the limit, cancelled positions mailed on
// closing the shift.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "cashdesk/cheque_items.h"
#include "cashdesk/rmk_settings.h"
#include "cashdesk/storno_report.h"
#include "core/misc_dates.h"
#include "rmk_fixture.h"
#include "services/current_org.h"
#include "services/forms/rmkrights.h"
#include "services/forms/useredit.h"
#include "support/fake_vendor.h"
#include "support/scripted_ui.h"
#include "support/zip_entries.h"

namespace {

// What the fake service received on "/zorny/send_storno".
struct Posted {
  // A multimap, as a form may repeat a name; comparing its size also finds parameters sent twice.
  std::multimap<std::string, std::string> params;
  std::string host, partName, fileName, contentType, content;
};

struct StornoService {
  TFakeVendor vendor;
  // The handler runs on the server's thread, apart from the test's, so posts is changed under this
  // lock.
  std::mutex lock;
  QList<Posted> posts;
  int status = 200;
  std::string answer = "0";
  bool trickle = false;
  // Atomic, because the test sets it while the server's thread is still reading it in the loop.
  std::atomic<bool> stopTrickle{false};
  StornoService() {
    vendor.server.Post("/zorny/send_storno", [this](const httplib::Request& req, httplib::Response& res) {
      Posted p;
      p.params = {req.params.begin(), req.params.end()};
      p.host = req.get_header_value("Host");
      // Each part overwrites the one before; the report is expected to carry a single file.
      for (const auto& [name, file] : req.files) {
        p.partName = name;
        p.fileName = file.filename;
        p.contentType = file.content_type;
        p.content = file.content;
      }
      std::lock_guard<std::mutex> g(lock);
      posts.append(p);
      res.status = status;
      if (!trickle) {
        res.set_content(answer, "text/plain");
        return;
      }
      // The answer a byte every 0.9 s, for six minutes unless the client goes.
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        // The offset counts the bytes already sent, so 400 bytes at 0.9 s each make 360 s.
        if (offset >= 400 || stopTrickle) {
          sink.done();
          return true;
        }
        // Nine short sleeps in place of one long, so that stopTrickle is noticed within about 0.1
        // s.
        for (int i = 0; i < 9 && !stopTrickle; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The first byte is already the code for success and blanks follow. A client that took the
        // unfinished body for an answer would wrongly count the report as accepted.
        return sink.is_writable() && sink.write(offset == 0 ? "0" : " ", 1);
      });
    });
    // The route is registered before the server starts to listen.
    vendor.Start();
    VendorSiteHost = QStringLiteral("vendor.example");
    CurrentOrgUuid = QUuid("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}");
  }
  // A missing parameter gives an empty text, so the comparison fails without touching the end of
  // the map.
  QString Param(int post, const char* key) {
    const auto it = posts[post].params.find(key);
    return it == posts[post].params.end() ? QString() : QString::fromStdString(it->second);
  }
};

QString Cp1251(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1251");
  return decoder.decode(bytes);
}

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

void InsertStorno(qint64 date, const QString& goods) {
  TPreparedSQL(*dm, "INSERT INTO storno (date, goods, amount, price, sum, mark, barcode, code) "
                    "VALUES (?, ?, '1', '150.00', '150.00', '', '4600000000015', '7')")
      .Exec({date, goods});
}

// Cheque rows count from 1, the grid's from 0.
void SelectRow(TFormRMK& form, int row) { form.ActiveGrid->selectRow(row - 1); }

}  // namespace

// Sends three stornos, dated 100, 200 and 300, against different answers and starting points. The
// last date moves to 300 only after the code "0"; a failure leaves it alone, so the same rows go
// out with the next Z report.
TEST(StornoReport, ServiceAnswers) {
  const QString kFailed = "Не удалось отправить отчет по операциям сторно. Отчет будет отправлен при следующем "
                          "закрытии смены! Код ошибки: ";
  const struct {
    const char* what;
    int status;
    std::string answer;
    bool stopped;
    QString mail;
    // Date of the newest storno already reported. Only later rows are sent: 100 leaves 200 and
    // 300, and 300 leaves nothing, so no request is made.
    qint64 lastSend;
    // Requests that reached the service. An HTTP error still counts as one; a stopped service or a
    // missing address gives none.
    int posts;
    QString message;  // after the Z report's question
    qint64 lastAfter;
  } cases[] = {
      {"accepted", 200, "0", false, "shop@example.org", 0, 1, "", 300},
      {"accepted, a line end after the code", 200, "0\r\n", false, "shop@example.org", 0, 1, "", 300},
      {"refused with a code", 200, "5", false, "shop@example.org", 0, 1, kFailed + "5", 0},
      {"an empty answer", 200, "", false, "shop@example.org", 0, 1, kFailed, 0},
      {"an HTTP error", 500, "0", false, "shop@example.org", 0, 1, kFailed + "99", 0},
      {"the service stopped", 200, "0", true, "shop@example.org", 0, 0, kFailed + "99", 0},
      {"nothing new since the last report", 200, "0", false, "shop@example.org", 300, 0, "", 300},
      {"rows after the last report only", 200, "0", false, "shop@example.org", 100, 1, "", 300},
      {"no address", 200, "0", false, "", 0, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace w;
    StornoService service;
    service.status = c.status;
    service.answer = c.answer;
    // The address stays set but nobody listens there, which gives the same code 99 as an HTTP
    // error.
    if (c.stopped) service.vendor.Stop();
    TSettings::SetValue(kSettingRmkResolution, "0");
    TSettings::SetValue(kSettingRmkStornoMail, c.mail);
    TSettings::SetValue(kSettingRmkStornoLastSend, QString::number(c.lastSend));
    // Inserted out of order on purpose: the report has to sort by date.
    InsertStorno(300, "Вино \"Шато\" 0,75");
    InsertStorno(100, "Сыр");
    InsertStorno(200, "Хлеб");
    OpenedForm f;
    w.p.ui.answers = {1};
    f.form.ZReport();
    QStringList expected{"Сделать отчет с гашением?"};
    if (!c.message.isEmpty()) expected << c.message;
    EXPECT_EQ(w.p.ui.Texts(), expected);
    // The shift is closed once whatever becomes of the mail; a failed report neither undoes nor
    // repeats the Z report.
    EXPECT_EQ(f.fr->calls, QStringList{"ZReport"});
    ASSERT_EQ(service.posts.size(), c.posts);
    EXPECT_EQ(TSettings::GetValue(kSettingRmkStornoLastSend).toLongLong(), c.lastAfter);
    // Without a request there is no first post to look into.
    if (c.posts == 0) continue;
    const Posted& p = service.posts[0];
    EXPECT_EQ(p.host, "vendor.example");
    EXPECT_EQ(p.partName, "storno.zip");
    EXPECT_EQ(p.fileName, "storno.zip");
    EXPECT_EQ(p.contentType, "application/zip");
    const auto entries = ZipEntries(QByteArray::fromStdString(p.content));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, "storno.csv");
    // The report ends its lines with \n\r, in that order, and the last line too, hence the empty
    // text that closes the expected list.
    const QStringList lines = Cp1251(entries[0].second).split("\n\r");
    QStringList expectedLines{"Дата и время;Товар;Количество;Цена;Сумма;Марка;Штрихкод;Код"};
    // The row dated 100 belongs to the report only when the last sending lies before it.
    if (c.lastSend < 100)
      expectedLines << "\"01.01.1970 00:01:40\";\"Сыр\";\"1\";\"150.00\";\"150.00\";\"\";\"4600000000015\";\"7\"";
    expectedLines << "\"01.01.1970 00:03:20\";\"Хлеб\";\"1\";\"150.00\";\"150.00\";\"\";\"4600000000015\";\"7\""
                  << "\"01.01.1970 00:05:00\";\"Вино \"Шато\" 0,75\";\"1\";\"150.00\";\"150.00\";\"\";\"4600000000015\";\"7\""
                  << "";
    EXPECT_EQ(lines, expectedLines);
  }
}

// A service that answers a byte now and then never stalls long enough for
// the read time-out: one deadline for the whole exchange ends it as no answer.
TEST(StornoReport, ATricklingServiceIsNoAnswerWithinSeconds) {
  Workplace w;
  StornoService service;
  service.trickle = true;
  TSettings::SetValue(kSettingRmkStornoLastSend, "0");
  InsertStorno(100, "Сыр");
  QElapsedTimer timer;
  timer.start();
  QString code;
  EXPECT_FALSE(SendStornoReport(code));
  const qint64 took = timer.elapsed();
  // Lets the server's thread leave its loop, so the service can be taken down without waiting out
  // the trickle.
  service.stopTrickle = true;
  // The same code as for a service that cannot be reached, although a "0" had already come in.
  EXPECT_EQ(code, "99");
  EXPECT_EQ(service.posts.size(), 1);
  EXPECT_EQ(TSettings::GetValue(kSettingRmkStornoLastSend), "0");
  // Beyond the read time-out, far from the minutes a trickle could last.
  EXPECT_GE(took, 5000);
  EXPECT_LT(took, 30000);
}

// One road through several windows: the user card makes the profile and the cashier, the login
// takes them over, and the workplace obeys them. The cancelled positions then become the report
// sent with the Z report.
TEST(StornoReport, CashierWithARightsProfile) {
  Workplace w;
  UseMinimalPasswordHashLimits();
  StornoService service;
  TSettings::SetValue(kSettingRmkResolution, "0");
  dm->ExecSQL("INSERT INTO goods (id, name, barcode, price, vid, volume, not_alco) VALUES "
              "(11, 'Сыр Российский', '4600000000111', '3000', '', 0, 1),"
              "(12, 'Кофе в зернах', '4600000000112', '2000', '', 0, 1),"
              "(13, 'Чай черный', '4600000000113', '1000', '', 0, 1)",
              true);

  // The administrator makes the cashier and the profile in the user card.
  dm->ExecSQL("INSERT INTO rmk_rights (id, name) VALUES (1, 'без ограничений');"
              "INSERT INTO users (name, inn, password, rights, rmk_rights) VALUES ('Администратор', '', '', 1, 1)",
              true);
  TFormUserEdit card;
  // The card is never shown on screen, so its filling is called by hand; isVisibleTo below works
  // for a hidden window too.
  card.FormShow();
  card.edName->setText("Иванова");
  card.edPassword->setText("1");
  card.edConfirm->setText("1");
  card.edINN->setText("500100732259");
  card.cbRights->findChildren<QCheckBox*>()[6]->click();  // the cash workplace
  ASSERT_TRUE(card.cbRMK->isVisibleTo(&card));
  // Kept so that other dialogs still get their scripted answers while the profile editor is
  // handled here.
  const auto workplaceExec = DialogExec;
  DialogExec = [&](QDialog& d) {
    auto* editor = qobject_cast<TFormRMKRights*>(&d);
    if (!editor) return workplaceExec(d);
    editor->FormShow();
    editor->edName->setText("Кассир");
    // The boxes are found by their captions, so the test does not rest on their order.
    for (QCheckBox* item : editor->cbRights->findChildren<QCheckBox*>())
      if (QStringList{"Внесение", "Выплата", "Отмена чека"}.contains(item->text())) item->click();
    editor->cbMaxSum->click();
    editor->edMaxSum->setText("5000");
    editor->btnOk->click();
    return editor->result();
  };
  const int add = card.cbRMK->findText("Добавить новую настройку");
  card.cbRMK->setCurrentIndex(add);
  // Setting the index from code does not emit activated, which Qt keeps for a choice by the user;
  // without this line the editor would not open.
  Q_EMIT card.cbRMK->activated(add);
  // The replacement refers to locals of this test and must not stay installed after them.
  DialogExec = workplaceExec;
  EXPECT_EQ(card.cbRMK->currentText(), "Кассир");
  // Three boxes, three bits: 4 + 8 + 512 = 524.
  EXPECT_EQ(Val("SELECT i1 || '|' || printf('%.2f', f1) FROM rmk_rights WHERE name='Кассир'"), "524|5000.00");
  w.p.ui.answers = {1};  // a cashier who cannot edit users: yes
  card.btnOk->click();
  ASSERT_EQ(card.result(), QDialog::Accepted) << w.p.ui.Texts().join("|").toStdString();

  // The cashier logs in; the workplace logs stornos and mails them.
  ASSERT_EQ(TryLogin("Иванова", "1"), "");
  TSettings::SetValue("RMK", "", "REG_STORNO", "1");
  TSettings::SetValue(kSettingRmkStornoMail, "shop@example.org");
  TSettings::SetValue(kSettingChequeKkmNum, "2");
  TSettings::SetValue(kSettingChequeShopName, "Ромашка & К");
  OpenedForm f;
  w.p.ui.Clear();
  f.form.Edit1->setText("100");
  f.form.CashIncome();
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Нет прав на регистрацию внесения!"});

  w.p.ui.Clear();
  for (const char* code : {"4600000000111", "4600000000112", "4600000000113"}) f.form.AddScannedCode(code);
  ASSERT_EQ(f.form.ActiveCheque->GridRowCount(), 4);
  f.form.RunOperation(9);  // card
  // 3000 + 2000 + 1000 = 6000 is above the profile's 5000, and the check comes before the register
  // is called.
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Превышение максимальной суммы чека!"});
  EXPECT_TRUE(f.fr->calls.isEmpty());
  for (int row = 1; row <= 3; ++row) {
    // The operation works on the row selected in the grid, so each position is selected first.
    SelectRow(f.form, row);
    f.form.RunOperation(2);  // storno of the position
  }
  EXPECT_EQ(Val("SELECT count(*) FROM storno"), "3");

  w.p.ui.Clear();
  w.p.ui.answers = {1};
  f.form.ZReport();
  // The question alone: a failed report would have added its message here.
  EXPECT_EQ(w.p.ui.Texts(), QStringList{"Сделать отчет с гашением?"});
  ASSERT_EQ(service.posts.size(), 1);
  // The identifier is sent in capitals and with its braces, although it was set in small letters.
  EXPECT_EQ(service.Param(0, "uuid"), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  EXPECT_EQ(service.Param(0, "email"), "shop@example.org");
  EXPECT_EQ(service.Param(0, "rname"), "2");
  // The ampersand must arrive as part of the name and not as a break between parameters.
  EXPECT_EQ(service.Param(0, "sname"), "Ромашка & К");
  EXPECT_EQ(service.posts[0].params.size(), 4u);
  const auto entries = ZipEntries(QByteArray::fromStdString(service.posts[0].content));
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].first, "storno.csv");
  const QByteArray csv = entries[0].second;
  // The heading and three positions.
  EXPECT_EQ(csv.count("\n\r"), 4);
  EXPECT_TRUE(csv.endsWith("\n\r"));
  EXPECT_TRUE(Cp1251(csv).contains("\";\"Кофе в зернах\";\"1\";\"2000\";\"2 000,00\";\"\";\"4600000000112\"")) << Cp1251(csv).toStdString();
  // The newest date sent becomes the starting point, which is why the Z report below finds nothing
  // to send.
  EXPECT_EQ(TSettings::GetValue(kSettingRmkStornoLastSend), Val("SELECT max(date) FROM storno"));

  // Nothing new: the next Z report sends nothing.
  w.p.ui.answers = {1};
  f.form.ZReport();
  EXPECT_EQ(service.posts.size(), 1);
}
