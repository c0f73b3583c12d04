// The read-only windows of registrations, tickets and answers to our acts,
// and the marks list window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <cstring>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "egais/waybills/forms/cticket_egais.h"
#include "egais/waybills/forms/formb_egais.h"
#include "egais/marks/forms/markslist.h"
#include "egais/views/forms/ticket_egais.h"
#include "services/errorreport.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// ADD_FAILURE rather than FAIL, since a function that returns a value cannot use the fatal macros.
// A missing file therefore does not end the test: it goes on with an empty array, and the failures
// after the first are its consequences.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// Midnight UTC: 1709337600 is exactly 19784 days of 86400 seconds.
const qint64 kDay = 1709337600;  // 2024-03-02

// Each test gets a fresh fixture. p is a member, so it exists before SetUp first uses dm and
// outlives the forms a test declares.
class EgaisViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The node classes have to be known before a stored document can be parsed into its tree.
    RegisterUtmWaybillNodes();
    // The organisation goes in first because the waybill and the transfers below name it in their
    // org column.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин у дома')", true);
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, num, date) VALUES (1, 1, 1, 'ТН-0042', %d)", {kDay}, true);
    // Two transfers on purpose: the ticket captions have words for kind 2, while kind 5 lies
    // outside the range they know.
    dm->ExecSQLFmt("INSERT INTO utm_tts (id, org, vid, num, date) VALUES (1, 1, 2, 'ОП-7', %d), "
                   "(2, 1, 5, 'Х-1', %d)",
                   {kDay, kDay}, true);
  }
  // A utm_doc row on waybill ttn or transfer tts (0: none).
  void AddDoc(int id, int vid, int ttn, int tts, const QString& url, const QByteArray& data) {
    // A zero for ttn or tts is stored as NULL, not as 0, so the row does not point at a waybill or
    // transfer that does not exist. The tests give one of the two and leave the other at 0.
    dm->ExecSQLFmt("INSERT INTO utm_doc (id, org, vid, ttn, tts, url, data) VALUES (%d, 1, %d, %s, %s, \"%s\", %s)",
                   {id, vid, ttn ? SqlArg(ttn) : SqlArg::NullValue(), tts ? SqlArg(tts) : SqlArg::NullValue(), url,
                    SqlArg::Blob(data)},
                   true);
  }
  // Expected captions take the date through the program's own conversion, so a change of the date
  // format does not break them.
  QString Day() { return UnixToDateTimeText(kDay); }

  TTestProgram p;
};

TEST_F(EgaisViews, RegistrationOfFormTwoAndFormB) {
  // The marker of form 2 in capitals; a bottling date shows its column.
  AddDoc(10, 1, 1, 0, "http://h/opt/out/FORM2REGINFO/2", Fixture("form2reginfo.xml"));
  // One form object shows three documents and then a missing one. Every FormShow after a new Id
  // therefore also has to undo what the previous document left behind.
  TFormFB_egais form;
  form.Id = "10";
  form.FormShow();
  EXPECT_TRUE(form.Form2());
  EXPECT_EQ(form.windowTitle(), "Справка 2 к ТТН № ТН-0042 от " + Day());
  EXPECT_EQ(form.stHeader->text(), "URL: http://h/opt/out/FORM2REGINFO/2, документ: 7c1d2e, egais_fix_number: "
                                   "240000123456789, egais_fix_date: 2024-03-02");
  EXPECT_EQ(form.edShipper->text(), "ООО \"Винный склад\" ИНН 7701000001 КПП 770101001");
  // An entrepreneur without a KPP: the text stops after the INN and leaves no empty label, unlike
  // the shipper above with both numbers.
  EXPECT_EQ(form.edBuyer->text(), "ИП Петров Пётр Петрович ИНН 500100000004");
  EXPECT_EQ(form.Edit2->text(), "TTN-0123456789");
  // Fatal on purpose: the next lines dereference grid items, which would be null pointers if a row
  // were missing.
  ASSERT_EQ(form.grid->rowCount(), 2);
  EXPECT_EQ(form.grid->item(1, TFormFB_egais::colF2)->text(), "FB-000000098765433");
  EXPECT_EQ(form.grid->item(0, TFormFB_egais::colBottling)->text(), "2023-12-20");
  EXPECT_FALSE(form.grid->isColumnHidden(TFormFB_egais::colBottling));

  // Form 2 without bottling dates, and form B, hide the column.
  QByteArray noDates = Fixture("form2reginfo.xml");
  // QByteArray::replace changes every occurrence in the copy. The column was visible for document
  // 10, so this proves that showing a document can hide it again.
  noDates.replace("<wbr:BottlingDate>2023-12-20</wbr:BottlingDate>", "");
  AddDoc(11, 1, 1, 0, "http://h/opt/out/form2reginfo/3", noDates);
  form.Id = "11";
  form.FormShow();
  EXPECT_TRUE(form.grid->isColumnHidden(TFormFB_egais::colBottling));
  // The smallest form B the window needs: one position, the two parties without INN or KPP, and no
  // bottling date.
  const QByteArray formB =
      "<?xml version=\"1.0\"?><ns:Documents xmlns:ns=\"n\" xmlns:wbr=\"w\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>1"
      "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:TTNInformBReg><wbr:Header><wbr:WBRegId>TTN-1</wbr:WBRegId>"
      "<wbr:WBNUMBER>1</wbr:WBNUMBER><wbr:WBDate>2015-01-01</wbr:WBDate><wbr:Shipper><oref:ClientRegId>1"
      "</oref:ClientRegId><oref:FullName>ЗАО Старый склад</oref:FullName><oref:address><oref:Country>643"
      "</oref:Country><oref:description>Москва</oref:description></oref:address></wbr:Shipper><wbr:Consignee>"
      "<oref:ClientRegId>2</oref:ClientRegId><oref:FullName>Магазин</oref:FullName><oref:address><oref:Country>643"
      "</oref:Country><oref:description>Химки</oref:description></oref:address></wbr:Consignee></wbr:Header>"
      "<wbr:Content><wbr:Position><wbr:Identity>1</wbr:Identity><wbr:InformBRegId>B-1</wbr:InformBRegId>"
      "</wbr:Position></wbr:Content></ns:TTNInformBReg></ns:Document></ns:Documents>";
  AddDoc(12, 1, 1, 0, "http://h/opt/out/FORMBREGINFO/4", formB);
  form.Id = "12";
  form.FormShow();
  EXPECT_FALSE(form.Form2());
  // With neither INN nor KPP in the document the party is shown by its bare name.
  EXPECT_EQ(form.edShipper->text(), "ЗАО Старый склад");
  EXPECT_EQ(form.grid->item(0, TFormFB_egais::colF2)->text(), "B-1");
  EXPECT_TRUE(form.grid->isColumnHidden(TFormFB_egais::colBottling));

  // A missing row raises for the application's handler.
  form.Id = "99";
  // FormShow lets the exception out instead of showing a message. ADD_FAILURE is reached when
  // nothing is thrown, and an exception of another type also fails the test.
  try {
    form.FormShow();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The text speaks of form 2 although the document shown last was form B: without a row there
    // is no URL or content to tell the kind.
    EXPECT_EQ(e.Message(), "Справка 2 не найдена в базе данных. Id:99");
  }
}

TEST_F(EgaisViews, TicketsAndAnswers) {
  const QByteArray ticket = Fixture("ticket.xml");
  QByteArray rejected = ticket;
  // The second search includes the opening tag, so it changes the value and no other "Accepted".
  // Capitals here and "Rejected" in the receipt below must both come out as "Отказано".
  rejected.replace("<tc:OperationName>Confirm</tc:OperationName>", "<tc:OperationName>UnConfirm</tc:OperationName>")
      .replace("<tc:OperationResult>Accepted", "<tc:OperationResult>REJECTED");
  QByteArray receipt = ticket;
  const qsizetype from = receipt.indexOf("<tc:OperationResult>");
  // The opening tag is searched from the front and the closing one from the back, with the length
  // of the closing tag added. The cut thus takes in everything between them, including an element
  // of the same name nested inside.
  const qsizetype to = receipt.lastIndexOf("</tc:OperationResult>") + int(std::strlen("</tc:OperationResult>"));
  // The receipt carries a conclusion instead of an operation result. It has no operation name, so
  // case 22 expects that field hidden and the date and text taken from the conclusion.
  receipt.replace(from, to - from,
                  "<tc:Result><tc:Conclusion>Rejected</tc:Conclusion><tc:ConclusionDate>2024-03-02T09:00:00"
                  "</tc:ConclusionDate><tc:Comments>Документ не прошел проверку</tc:Comments></tc:Result>");
  // Rows 20 to 22 hang on the waybill, 23 on transfer 1 and 24 on transfer 2, which is what
  // decides the caption.
  AddDoc(20, 5, 1, 0, "http://h/opt/out/Ticket/20", ticket);
  AddDoc(21, 5, 1, 0, "http://h/opt/out/Ticket/21", rejected);
  AddDoc(22, 8, 1, 0, "http://h/opt/out/Ticket/22", receipt);
  AddDoc(23, 15, 0, 1, "http://h/opt/out/Ticket/23", ticket);
  AddDoc(24, 15, 0, 2, "http://h/opt/out/Ticket/24", ticket);
  // The order of the rows matters. Case 24 expects the caption left by case 23, so the two have to
  // stay neighbours, and case 23 has to bring back the operation field that case 22 hid.
  const struct {
    const char* id;
    QString caption, operation, result, date, memo;
    bool operationShown;
  } cases[] = {
      {"20", "Квитанция к ТТН № ТН-0042 от " + Day(), "Подтверждение", "Исполнено",
       FormatXmlDateTime("2024-03-02T10:11:10"), "Акт подтверждения для накладной TTN-0123456789 проведён", true},
      {"21", "Квитанция к ТТН № ТН-0042 от " + Day(), "UnConfirm", "Отказано", FormatXmlDateTime("2024-03-02T10:11:10"),
       "Акт подтверждения для накладной TTN-0123456789 проведён", true},
      {"22", "Квитанция к ТТН № ТН-0042 от " + Day(), "", "Отказано", FormatXmlDateTime("2024-03-02T09:00:00"),
       "Документ не прошел проверку", false},
      {"23", "Квитанция к Оприходованию № ОП-7 от " + Day(), "Подтверждение", "Исполнено",
       FormatXmlDateTime("2024-03-02T10:11:10"), "Акт подтверждения для накладной TTN-0123456789 проведён", true},
      // A transfer kind outside 0 to 3 keeps the caption it had.
      {"24", "Квитанция к Оприходованию № ОП-7 от " + Day(), "Подтверждение", "Исполнено",
       FormatXmlDateTime("2024-03-02T10:11:10"), "Акт подтверждения для накладной TTN-0123456789 проведён", true},
  };
  TFormTicket_egais form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    form.Id = c.id;
    ASSERT_TRUE(form.FormShow());
    EXPECT_EQ(form.windowTitle(), c.caption);
    // The cases differ here in the URL alone, since the identifiers come from the same ticket. The
    // text ends right after the label of the hash: no value is expected for it.
    EXPECT_EQ(form.stHeader->text(),
              QString("URL: http://h/opt/out/Ticket/%1, идентификатор: 42, задача: 5A8F3B2C-1111-2222-3333-444455556666, "
                      "транспорт: 0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0, хэш: ")
                  .arg(c.id));
    EXPECT_EQ(form.Edit1->text(), FormatXmlDateTime("2024-03-02T10:11:12"));
    // The expected name is looked up through the same two functions the program offers, from the
    // document type of the ticket. The test pins that link and not the wording.
    EXPECT_EQ(form.Edit2->text(), TUTM::GetVidName(TUTM::GetTicketVid("WayBillAct_v4")));
    EXPECT_EQ(form.Edit3->text(), "TTN-0123456789");
    // isHidden and not isVisible: the form is filled by calling FormShow and is not put on the
    // screen, so isVisible would be false for its children in any case.
    EXPECT_EQ(!form.Edit4->isHidden() && !form.Label7->isHidden(), c.operationShown);
    if (c.operationShown) {
      EXPECT_EQ(form.Edit4->text(), c.operation);
    }
    EXPECT_EQ(form.Edit5->text(), c.result);
    EXPECT_EQ(form.Edit6->text(), c.date);
    EXPECT_EQ(form.Memo1->toPlainText(), c.memo);
  }

  // Handed over by the queries tab: no stored row, no URL.
  std::unique_ptr<TNode> tree = TNode::CreateFromBlob(TNodeClass("TN_TICKET"), ticket, false, false);
  // The loop left "24" in Id. It is cleared so that the form works from the tree in Doc and not
  // from a stored row.
  form.Id.clear();
  // The form takes over ownership of the tree, and tree is null from here on.
  form.Doc = std::move(tree);
  ASSERT_TRUE(form.FormShow());
  EXPECT_TRUE(form.stHeader->text().startsWith("URL: , идентификатор: 42,"));
  // The plain word and not the caption of case 24: without a stored row the title is set anew.
  EXPECT_EQ(form.windowTitle(), "Квитанция");
  // Closing has to release the handed-over tree, or the next showing of this form would still find
  // it.
  form.done(QDialog::Rejected);
  EXPECT_EQ(form.Doc, nullptr);

  // The answer to our act.
  QByteArray answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" xmlns:ns=\"n\" xmlns:wt=\"w\">"
      "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ConfirmTicket><wt:Header>"
      "<wt:IsConfirm>REJECTED</wt:IsConfirm><wt:TicketNumber>77</wt:TicketNumber><wt:TicketDate>2024-03-04"
      "</wt:TicketDate><wt:WBRegId>TTN-0123456789</wt:WBRegId><wt:Note>Недостачи не было</wt:Note></wt:Header>"
      "</ns:ConfirmTicket></ns:Document></ns:Documents>";
  AddDoc(30, 7, 1, 0, "http://h/opt/out/WayBillTicket/30", answer);
  // replace changes answer in place and returns it. Row 30 must be stored before this line, or it
  // would hold the accepted answer as well.
  AddDoc(31, 7, 1, 0, "http://h/opt/out/WayBillTicket/31", answer.replace("REJECTED", "Accepted"));
  TFormCticket_egais cticket;
  cticket.Id = "30";
  ASSERT_TRUE(cticket.FormShow());
  EXPECT_EQ(cticket.windowTitle(), "К акту расхождений по ТТН № ТН-0042 от " + Day());
  EXPECT_EQ(cticket.stHeader->text(), "URL: http://h/opt/out/WayBillTicket/30");
  // Three fields joined into one comparison, so a failure shows them together.
  EXPECT_EQ(cticket.Edit1->text() + "|" + cticket.Edit3->text() + "|" + cticket.Edit4->text(),
            "77|TTN-0123456789|Отказано");
  EXPECT_EQ(cticket.Edit2->text(), FormatXmlDateTime("2024-03-04"));
  EXPECT_EQ(cticket.Memo1->toPlainText(), "Недостачи не было");
  cticket.Id = "31";
  ASSERT_TRUE(cticket.FormShow());
  EXPECT_EQ(cticket.Edit4->text(), "Исполнено");
}

TEST_F(EgaisViews, LoadingErrorsAreToldAndReported) {
  // Atomic because the handler counts on a thread of the HTTP server while the test reads the
  // value. It is declared before vendor and so outlives the server whose handler refers to it.
  std::atomic<int> reports{0};
  TFakeVendor vendor;
  vendor.server.Post("/zorny/register_error", [&](const httplib::Request&, httplib::Response& res) {
    ++reports;
    res.set_content("ok", "text/plain");
  });
  vendor.Start();
  // Three ways to fail: a ticket that is not XML, a sound ticket whose waybill is gone, and an
  // answer to an act that is not XML.
  AddDoc(40, 6, 1, 0, "http://h/opt/out/Ticket/40", "<не xml");
  AddDoc(41, 6, 1, 0, "http://h/opt/out/Ticket/41", Fixture("ticket.xml"));
  AddDoc(42, 7, 1, 0, "http://h/opt/out/WayBillTicket/42", "<не xml");
  // The waybill row gone, as another program might have left it.
  dm->Commit();
  // SQLite ignores a change of foreign_keys inside a transaction, which is why the commit comes
  // first. The check is off just for this update, as waybill 99 does not exist, and is on again
  // before the windows are opened.
  ASSERT_EQ(sqlite3_exec(dm->Handle(), "PRAGMA foreign_keys=OFF; UPDATE utm_doc SET ttn=99 WHERE id=41; "
                                       "PRAGMA foreign_keys=ON",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  int shown = 0;
  const auto previous = DialogExec;
  // Stands in for running a dialog: it counts the call and returns at once, so a window opened by
  // mistake shows up in the count and does not block the test.
  DialogExec = [&](QDialog&) {
    ++shown;
    return int(QDialog::Rejected);
  };
  OpenTicket(nullptr, "40");
  OpenTicket(nullptr, "41");
  OpenConfirmTicket(nullptr, "42");
  // Put back before the checks, because a fatal one leaves the function, and the replacement
  // refers to the local counter.
  DialogExec = previous;
  EXPECT_EQ(shown, 0);
  const QStringList texts = p.ui.Texts();
  ASSERT_EQ(texts.size(), 3);
  // For broken XML it is enough that some message appeared, as its text comes from the parser. The
  // missing waybill has a fixed text, with the id the document pointed to and not the id of the
  // document.
  EXPECT_FALSE(texts[0].isEmpty());
  EXPECT_EQ(texts[1], "ТТН не найдена в базе данных. Id:99");
  EXPECT_FALSE(texts[2].isEmpty());
  EXPECT_EQ(reports.load(), 3);
}

// ---------------------------------------------------------------- the marks list

const QString kM1 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001";
// The four marks differ in their last digit alone, so a comparison that stops short of the end
// would take them for one.
const QString kM2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";
const QString kM3 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000003";
const QString kM4 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000004";

// A cell without an item gives an empty string, so the result has one entry for each row and a gap
// does not shift the rest.
QStringList Column(const QTableWidget* grid, int col) {
  QStringList out;
  for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
  return out;
}

// One list and one form go through the modes in turn, and each part starts from what the one
// before left. Group "1" is filled, cut down and emptied first; group "2" then serves searching
// and choosing.
TEST(MarksListForm, AddFindDeleteAndChoose) {
  TTestProgram p;
  TMarksList marks;
  marks.AddMark("1", kM1);
  marks.AddMark("1", kM2);
  marks.AddMark("2", kM3);
  TFormMarksList form;
  // The form works on the caller's list through this pointer, so additions and deletions are in
  // marks at once, without "OK".
  form.MarksList = &marks;
  form.Key = "1";
  form.Mode = TFormMarksList::modeAdd;
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), "Список марок");
  EXPECT_FALSE(form.TopPanel->isHidden());
  EXPECT_EQ(form.Label13->text(), "Используйте сканер штрихкода для добавления акцизной марки");
  EXPECT_EQ(Column(form.Grid, TFormMarksList::colMark), (QStringList{kM1, kM2}));

  // Scans in mode 5: (text, message, the group afterwards).
  const struct {
    // Each row starts from the group the previous one left. A barcode is no mark; kM3 is refused
    // because group "2" has it; kM2 in small letters still matches its own group, with another
    // message; kM4 is added; an empty scan is passed over in silence.
    QString text;
    const char* message;
    QStringList group;
  } scans[] = {
      {"4600000000017", "Сканируйте марку!", {kM1, kM2}},
      {kM3, "Эта марка уже есть в документе!", {kM1, kM2}},
      {QString(kM2).toLower(), "Эта марка уже есть в списке!", {kM1, kM2}},
      {kM4, nullptr, {kM1, kM2, kM4}},
      {"", nullptr, {kM1, kM2, kM4}},
  };
  for (const auto& s : scans) {
    SCOPED_TRACE(s.text.toStdString());
    p.ui.Clear();
    form.AddScannedMark(s.text);
    // The messages were cleared before the scan, so an empty last text means that none was shown.
    EXPECT_EQ(p.ui.LastText(), s.message ? QString(s.message) : QString());
    EXPECT_EQ(marks.GetMarks("1")->Items(), s.group);
    EXPECT_EQ(Column(form.Grid, TFormMarksList::colMark), s.group);
  }
  EXPECT_EQ(Column(form.Grid, TFormMarksList::colNo), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(marks.FindKeyOfMark(kM4), "1");

  // Deleting asks; "Нет" keeps the row.
  form.Grid->setCurrentCell(0, TFormMarksList::colMark);
  p.ui.Clear();
  // Answer 2 declines and answer 1 agrees. The current cell stays on the first row after the
  // refusal, so the second click asks about the same row and removes kM1.
  p.ui.answers = {2};
  form.btnDeleteClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить строку № 1?"});
  EXPECT_EQ(marks.CountOf("1"), 3);
  p.ui.answers = {1};
  form.btnDeleteClick();
  EXPECT_EQ(marks.GetMarks("1")->Items(), (QStringList{kM2, kM4}));
  // The rows are numbered afresh after a deletion: what were 2 and 3 are now 1 and 2.
  EXPECT_EQ(Column(form.Grid, TFormMarksList::colNo), (QStringList{"1", "2"}));
  EXPECT_EQ(marks.FindKeyOfMark(kM1), "");
  // "Закрыть" keeps every change; a group emptied stays in the list.
  form.done(QDialog::Rejected);
  // Two marks are left, kM2 and kM4. Each pass opens the form again, which rebuilds the grid from
  // the list, and deletes the first row.
  for (int i = 0; i < 2; ++i) {
    form.FormShow();
    form.Grid->setCurrentCell(0, TFormMarksList::colMark);
    p.ui.answers = {1};
    form.btnDeleteClick();
  }
  EXPECT_EQ(marks.CountOf("1"), 0);
  EXPECT_NE(marks.GetMarks("1"), nullptr);

  // Mode 0 finds; it neither adds nor offers the top panel.
  form.Key = "2";
  form.Mode = TFormMarksList::modeSearch;
  form.FormShow();
  EXPECT_TRUE(form.TopPanel->isHidden());
  EXPECT_EQ(form.Label13->text(), "Используйте сканер штрихкода для поиска акцизной марки");
  p.ui.Clear();
  // kM1 was deleted above and is in no group now, so the search has to miss it, and the count
  // shows that it was not added either.
  form.AddScannedMark(kM1);
  EXPECT_EQ(p.ui.LastText(), "Такой марки нет в списке!");
  EXPECT_EQ(marks.CountOf("2"), 1);
  form.AddScannedMark(kM3);
  EXPECT_EQ(form.Grid->currentRow(), 0);

  // Mode 6: "OK" without a double click chooses nothing; a double click chooses.
  const auto previous = DialogExec;
  // Stands in for running the dialog. The cast holds because ShowMarksList is the one call made
  // while this replacement is set, and its dialog is this form. The result set by the button is
  // handed back as the result of the run.
  DialogExec = [](QDialog& d) {
    auto& f = static_cast<TFormMarksList&>(d);
    EXPECT_EQ(f.Label13->text(), "Выберите марку");
    f.btnOk->click();
    return f.result();
  };
  // Starts with a word so that the check below can see it being emptied. The call returns true
  // even with nothing chosen, so a caller has to look at the string too.
  QString chosen = "был";
  EXPECT_TRUE(ShowMarksList(nullptr, marks, "2", TFormMarksList::modeChoose, &chosen));
  EXPECT_EQ(chosen, "");
  DialogExec = [](QDialog& d) {
    auto& f = static_cast<TFormMarksList&>(d);
    f.Grid->setCurrentCell(0, TFormMarksList::colMark);
    // The double click takes the mark of the current row and accepts the form itself, without a
    // click on "OK".
    f.GridDblClick();
    return f.result();
  };
  EXPECT_TRUE(ShowMarksList(nullptr, marks, "2", TFormMarksList::modeChoose, &chosen));
  EXPECT_EQ(chosen, kM3);
  DialogExec = previous;

  // A key the list does not hold.
  try {
    // The bad key reaches the caller as an exception, unlike the ticket windows above, which show
    // their loading errors themselves.
    ShowMarksList(nullptr, marks, "нет", TFormMarksList::modeSearch);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TFormMarksList.Show: неверный идентификатор нет");
  }
}

}  // namespace
