// A received waybill from the fake module through the incoming waybill form
// and the discrepancy act form: the mark check, the act stored and sent,
// and the register's answers to it.
#include <gtest/gtest.h>

#include <QFile>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "core/containers.h"
#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "core/sound.h"
#include "egais/egais_refs.h"
#include "egais/waybills/forms/act_egais.h"
#include "egais/marks/forms/markinfo.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "egais/waybills/forms/formb_egais.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_productinfo.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/egais_docs.h"
#include "support/test_env.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Marks 1 and 2 lie in the first box of the sample waybill and mark 3 in the second, and the three
// belong to its first position, whose quantity is 3. The expected counts below rest on that split:
// confirming marks 1 and 2 fills the first box and leaves one bottle short.
const QString& kMark1 = kWaybillMark1;
const QString& kMark2 = kWaybillMark2;
const QString& kMark3 = kWaybillMark3;

// A missing file is recorded as a non-fatal failure, because a function that returns a value
// cannot use the fatal assertions. The test then goes on with an empty array, so later failures
// may only follow from this one.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// Counts played waves so a test can tell an accepted scan from a refused one. Exclamations are
// swallowed uncounted, so zero beeps does not mean that no exclamation was requested.
class RecordingSound : public TSoundOutput {
 public:
  int beeps = 0;
  void Exclamation() override {}
  void PlayWave(const QByteArray&) override { ++beeps; }
};

// SetUp receives a waybill and its registration through the fake module, so the tests start from a
// row in utm_ttn that the import code made. They then drive the forms directly: FormShow loads,
// button handlers and AddScannedCode act, done() saves or closes. Results are read back from the
// database, the fake's last request and the recorded messages. Prompts take their replies from
// p.ui.answers, where 1 is yes and 2 is no.
class WaybillForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    // The earlier output is kept because the new one is a member of the fixture. TearDown has to
    // put it back before that member is destroyed, or the global output would point to a dead
    // object.
    previousSound = SetSoundOutput(&sound);
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    RegisterUtmReplyNodes();
    fake.SetFsrarId("030000194005");
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // The id has to match utm.Org.ID set on the next line; SecondFormatHasNoMarkCheck also inserts
    // its waybill under organisation 1.
    dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин у дома', '5001000002')", true);
    utm.Org.ID = "1";
    // Both documents are queued before the one ProcessIncoming call, so a single exchange brings
    // in the waybill and the registration that goes with it.
    fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
    fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
    utm.ProcessIncoming(true);
    // An empty id means that the import stored no waybill. The fatal assertion then skips the test
    // body and prints the collected messages, which may say why.
    ttnId = dm->GetFirstValue("SELECT id FROM utm_ttn", "");
    ASSERT_FALSE(ttnId.isEmpty()) << MessageList().join("\n").toStdString();
    // Messages, prompts and requests left by the import are dropped here, so LastRequest, Texts
    // and LastText in a test refer to what that test did.
    ClearMessages();
    p.ui.Clear();
    fake.ClearRequests();
  }
  void TearDown() override {
    SetSoundOutput(previousSound);
    ClearMessages();
  }

  QString Status() { return dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {ttnId}, ""); }
  // Gives the stored check as "marks:state". For example, "2:2" is two rows in ttn_marks with the
  // check still open, and "3:3" is three rows with the check finished. Reading both together shows
  // whether a save kept them in step.
  QString CheckRows() {
    return dm->GetFirstValueFmt("SELECT count(*) || ':' || (SELECT mstatus FROM utm_ttn WHERE id=%s) FROM ttn_marks "
                                "WHERE ttn=%s",
                                {ttnId, ttnId}, "");
  }
  // The id must be set before FormShow, which loads the waybill. The form is shown by calling the
  // handler directly, so no modal loop blocks the test.
  std::unique_ptr<TFormTTN_egais> OpenWayBill() {
    auto form = std::make_unique<TFormTTN_egais>();
    form->Id = ttnId;
    form->FormShow();
    return form;
  }
  // An empty actId opens a new act on the fixture's waybill. With an id, TtnId stays empty, so the
  // form has to find the waybill through the stored act.
  std::unique_ptr<TFormAct_egais> OpenAct(const QString& actId) {
    auto form = std::make_unique<TFormAct_egais>(utm);
    form->ActId = actId;
    form->TtnId = actId.isEmpty() ? ttnId : QString();
    form->FormShow();
    return form;
  }
  // Confirms marks in the waybill form and closes it with "ОК".
  void Confirm(const QStringList& marks) {
    auto form = OpenWayBill();
    // This click starts a check only on a waybill in state 1. In state 2 the same button cancels
    // the check after a question, so Confirm must not be called on a check that is already open.
    form->btnSverkaClick();
    for (const QString& m : marks) form->AddScannedCode(m);
    form->done(QDialog::Accepted);
  }

  // Members are built in this order and destroyed in reverse, so the test program is there before
  // the fake module and the exchange object and outlives them.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  RecordingSound sound;
  TSoundOutput* previousSound = nullptr;
  QString ttnId;
};

TEST_F(WaybillForms, AcceptanceMainRoad) {
  ASSERT_TRUE(utm.AcceptWayBill(ttnId, "ТН-0042"));
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Method + " " + r.Path, "POST /opt/in/WayBillAct_v4");
  EXPECT_EQ(r.PartName, "xml_file");
  EXPECT_EQ(r.FileName, "WayBillAct_v4.xml");
  const QString body = QString::fromUtf8(r.Body);
  const QString today = FormatUtmDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
  // Fragments are compared instead of the whole body, so the test fixes the values of the act but
  // not the order or the layout of its elements.
  for (const QString& part :
       {QString("<ns:FSRAR_ID>030000194005</ns:FSRAR_ID>"), QString("<wa:IsAccept>Accepted</wa:IsAccept>"),
        QString("<wa:ACTNUMBER>ТН-0042</wa:ACTNUMBER>"), "<wa:ActDate>" + today + "</wa:ActDate>",
        QString("<wa:WBRegId>TTN-0123456789</wa:WBRegId>"),
        QString("<wa:ChangeOwnership>NotChange</wa:ChangeOwnership>")})
    EXPECT_TRUE(body.contains(part)) << part.toStdString() << "\n" << body.toStdString();
  // An empty element may be written in either form, and both mean the same in XML. An acceptance
  // without discrepancies carries no note and no positions.
  EXPECT_TRUE(body.contains("<wa:Note></wa:Note>") || body.contains("<wa:Note/>")) << body.toStdString();
  EXPECT_TRUE(body.contains("<wa:Content></wa:Content>") || body.contains("<wa:Content/>"));
  // The stored document must carry the id that the fake returned for this request, since that id
  // links the sent act to a later ticket.
  EXPECT_EQ(dm->GetFirstValue("SELECT vid || ':' || uuid FROM utm_doc WHERE vid=2", ""), "2:" + r.ReplyId);
  EXPECT_EQ(Status(), "1");
}

TEST_F(WaybillForms, DiscrepancyMainRoadAndAnswers) {
  // Two of the three marks are confirmed, so the act must propose 3 - 1 = 2 as the real quantity
  // of the first position and list the third mark as missing.
  Confirm({kMark1, kMark2});
  EXPECT_EQ(CheckRows(), "2:2");

  auto act = OpenAct(QString());
  EXPECT_EQ(act->Version(), 4);
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colReal)->text(), "2");
  EXPECT_EQ(act->MissingMarks().GetAllMarks().Items(), QStringList{kMark3});
  // Accepting the form stores the act without sending it: uuid is still null, read here as "-",
  // and the waybill goes to status 3. Sending is the separate step below, which moves it to 4.
  act->done(QDialog::Accepted);
  EXPECT_FALSE(act->isVisible());
  TQueryPtr q = dm->OpenSQL("SELECT id, ifnull(uuid, '-'), data FROM utm_doc WHERE vid=43");
  ASSERT_EQ(q->RecordCount(), 1);
  const QString actId = q->Field(0).AsString();
  EXPECT_EQ(q->Field(1).AsString(), "-");
  const QByteArray stored = q->Field(2).AsBlob();
  const QString body = QString::fromUtf8(stored);
  // The missing mark must sit inside the first position. A text that is not found gives -1, so
  // first >= 0 together with first < mark < second also proves that the three texts are present.
  const qsizetype first = body.indexOf("<wa:Identity>1</wa:Identity>"), second = body.indexOf("<wa:Identity>2</wa:Identity>");
  const qsizetype mark = body.indexOf("<ce:amc>" + kMark3 + "</ce:amc>");
  EXPECT_TRUE(first >= 0 && first < mark && mark < second) << body.toStdString();
  EXPECT_EQ(Status(), "3");

  ASSERT_TRUE(utm.SendStoredAct(actId));
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Method + " " + r.Path, "POST /opt/in/WayBillAct_v4");
  EXPECT_EQ(r.FileName, "TTNAct1.xml");
  // The bytes sent must equal the stored ones, so the act goes out as it was saved and is not
  // built again from the waybill.
  EXPECT_EQ(r.Body, stored);
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT uuid || ':' || status FROM utm_doc WHERE id=%s", {actId}, ""),
            r.ReplyId + ":3");
  EXPECT_EQ(Status(), "4");

  // The register's answers to the act.
  const QByteArray rejected = Fixture("ticket.xml")
                                  .replace("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", r.ReplyId.toUtf8())
                                  .replace("<tc:OperationResult>Accepted", "<tc:OperationResult>Rejected");
  // Builds the register's answer for a waybill, with only the verdict varying. It names the
  // waybill by its registration number, whereas the ticket above is tied to the act by the reply
  // id put into it.
  auto confirm = [](const char* answer) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents Version=\"1.0\" "
                      "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
                      "xmlns:wt=\"http://fsrar.ru/WEGAIS/ConfirmTicket\"><ns:Owner><ns:FSRAR_ID>030000194005"
                      "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ConfirmTicket><wt:Header><wt:IsConfirm>") +
           answer +
           "</wt:IsConfirm><wt:TicketNumber>77</wt:TicketNumber><wt:TicketDate>2024-03-04</wt:TicketDate>"
           "<wt:WBRegId>TTN-0123456789</wt:WBRegId><wt:Note>ok</wt:Note></wt:Header></ns:ConfirmTicket>"
           "</ns:Document></ns:Documents>";
  };
  const struct {
    const char* type;
    QByteArray xml;
    const char* status;
    const char* returned;  // the marks returned under the act
  } cases[] = {
      {"Ticket", rejected, "-1", ""},
      {"WayBillTicket", confirm("Accepted"), "8", "1"},
      {"WayBillTicket", confirm("Rejected"), "9", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case starts again from a sent act with no returned marks. Without this reset, the
    // status or the marks left by one answer would carry over into the next case.
    dm->ExecSQLFmt("UPDATE utm_ttn SET status=4 WHERE id=%s", {ttnId}, true);
    dm->ExecSQL("DELETE FROM returned_marks", true);
    fake.AddOutDocument(c.type, c.xml);
    utm.ProcessIncoming(true);
    EXPECT_EQ(Status(), c.status) << MessageList().join("\n").toStdString();
    // Each returned row of the mark adds 1 if it belongs to this act and 0 if not. So "1" means
    // exactly one row under this act, "1,1" would show a duplicate, and an empty text means that
    // no mark was returned.
    const QString returned = dm->GetFirstValueFmt(
        "SELECT group_concat(r.act_id = %s, ',') FROM returned_marks r JOIN new_marks n ON n.id=r.marka "
        "WHERE n.marka=\"%s\"",
        {actId, kMark3}, "");
    EXPECT_EQ(returned, c.returned);
  }
}

TEST_F(WaybillForms, ScansDuringTheChecks) {
  // The first barcode leads to the alcohol code of the first position. The second leads to a code
  // that the waybill lacks, which gives the "not in the waybill" message rather than the silence
  // of an unknown barcode.
  dm->ExecSQL("INSERT INTO goods (name, barcode, alccode) VALUES ('Водка', '4600000000017', '0000000000012345'), "
              "('Коньяк', '4600000000099', '0000000000099999')",
              true);
  auto form = OpenWayBill();
  EXPECT_EQ(form->CheckState(), 1);
  EXPECT_EQ(form->DocMarks().Count(), 3);
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colQuantity)->text(), "3");
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colQuantity)->text(), "12.5000");
  // The sum is quantity times price: 3 × 350.5 = 1051.5.
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colSum)->text(), "1051.5");
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colMarks)->text(), "3");
  EXPECT_FALSE(form->btnTara->isHidden());

  // Scans as a table: (code, message, beeps, the count of row 1 in column).
  struct TScan {
    QString code;
    const char* message;
    int beeps;
    const char* counted;
  };
  // Beeps and messages are reset before each scan, so those expectations are per scan, while the
  // count in the column builds up from row to row. The column is a parameter because the goods
  // check and the mark check count in different ones.
  auto scan = [&](const std::vector<TScan>& scans, int column) {
    for (const TScan& c : scans) {
      SCOPED_TRACE(c.code.toStdString());
      sound.beeps = 0;
      p.ui.Clear();
      form->AddScannedCode(c.code);
      EXPECT_EQ(p.ui.LastText(), c.message ? QString(c.message) : QString());
      EXPECT_EQ(sound.beeps, c.beeps);
      EXPECT_EQ(form->grid->item(0, column)->text(), c.counted);
    }
  };
  // The goods check, before the mark check starts.
  scan({{"4600000000017", nullptr, 1, "1"},
        {kMark1, nullptr, 1, "2"},
        {"4600000000017", nullptr, 1, "3"},
        {"4600000000017", nullptr, 0, "4"},  // beyond the quantity, silently
        {"4600000000099", "Товар с штрихкодом 4600000000099 не присутствует в ТТН!", 0, "4"},
        {"0000000000099999123", "Товар с алкокодом 0000000000099999123 не присутствует в ТТН!", 0, "4"},
        {"4600000000000", nullptr, 0, "4"}},  // a barcode of no goods: nothing to look for
       TFormTTN_egais::colGoodsReal);
  EXPECT_FALSE(form->Modified());  // the goods check is never stored

  // From here the same AddScannedCode works on marks, with its own count starting at 0. A goods
  // barcode that was counted before is now refused with a request for a mark.
  form->btnSverkaClick();
  EXPECT_EQ(form->CheckState(), 2);
  EXPECT_EQ(form->btnSverka->text(), "Отменить сверку марок");
  // The altered mark keeps the form of a real one but is not listed. The third scan arrives in the
  // wrong keyboard layout and in lower case and must still be recognised as mark 1, which the
  // following "already scanned" reply confirms.
  scan({{"4600000000017", "Необходимо отсканировать марку!", 0, "0"},
        {QString(kMark1).replace("0001", "0009"), "В ТТН нет такой марки!", 0, "0"},
        {RussianLayout(kMark1).toLower(), nullptr, 1, "1"},
        {kMark1, "Эта марка уже была сканирована!", 0, "1"},
        {kMark2, nullptr, 1, "2"}},
       TFormTTN_egais::colMarksReal);
  // The box view counts what was confirmed; the last mark ends the check.
  form->btnTaraClick();
  ASSERT_EQ(form->BoxGrid->rowCount(), 3);  // the keg has a number and no marks
  EXPECT_EQ(form->BoxGrid->item(0, TFormTTN_egais::bcolBox)->text(), "10000000000000000000000001");
  EXPECT_EQ(form->BoxGrid->item(0, TFormTTN_egais::bcolReal)->text(), "2");
  EXPECT_EQ(form->BoxGrid->item(2, TFormTTN_egais::bcolBox)->text(), "10000000000000000000000007");
  EXPECT_EQ(form->BoxGrid->item(2, TFormTTN_egais::bcolCount)->text(), "0");
  p.ui.Clear();
  form->AddScannedCode(kMark3);
  // The box view is still open, so its count has to follow the scan at once and not only when the
  // view is opened.
  EXPECT_EQ(form->BoxGrid->item(1, TFormTTN_egais::bcolReal)->text(), "1");
  // Texts holds the whole list, so the closing message must be the one message shown. The third of
  // three marks moves the check to state 3 without a click, and the check can no longer be
  // cancelled by its button.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Проверка закончена. Других марок в накладной нет!"});
  EXPECT_EQ(form->CheckState(), 3);
  EXPECT_TRUE(form->btnSverka->isHidden());
  form->done(QDialog::Accepted);
  EXPECT_EQ(CheckRows(), "3:3");
}

TEST_F(WaybillForms, MarkViewOfAPositionFindsMarksForTheCheck) {
  auto form = OpenWayBill();
  form->btnSverkaClick();
  // The hook is global and the replacements below capture local variables by reference, so it has
  // to be put back before the test ends.
  const auto previous = DialogExec;
  QStringList shown;
  QString title;
  DialogExec = [&](QDialog& d) {
    // The cast is unchecked and holds because a click on the picture column opens this dialog. A
    // test where different dialogs may open has to test the type, as the cards test does.
    auto& view = static_cast<TFormMarkInfo&>(d);
    title = view.windowTitle();
    for (int r = 0; r < view.Grid->rowCount(); ++r) shown << view.Grid->item(r, 2)->text();
    // The mark is found while the dialog is open and goes straight into the waybill form's check.
    // The dialog then returns Rejected and the mark still counts, so its result does not decide
    // the confirmation.
    view.FindScannedMark(kMark2);
    return int(QDialog::Rejected);
  };
  // A click on the picture column of the first position.
  form->grid->cellClicked(0, TFormTTN_egais::colPic);
  EXPECT_EQ(title, "Марки к справке 2 FB-000000098765432");
  EXPECT_EQ(shown, QStringList({kMark1, kMark2, kMark3}));
  // Scanned marks are grouped by the identity of the position, a text; "1" is the first position,
  // shown in grid row 0.
  EXPECT_EQ(form->ScannedMarks().CountOf("1"), 1);
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colMarksReal)->text(), "1");
  EXPECT_TRUE(form->Modified());

  // From the boxes table: the box's marks only; the last two finish the check.
  form->btnTaraClick();
  shown.clear();
  DialogExec = [&](QDialog& d) {
    auto& view = static_cast<TFormMarkInfo&>(d);
    for (int r = 0; r < view.Grid->rowCount(); ++r) shown << view.Grid->item(r, 2)->text();
    view.FindScannedMark(kMark1);
    view.FindScannedMark(kMark3);  // in another box: not found here
    return int(QDialog::Rejected);
  };
  form->BoxGrid->cellClicked(0, TFormTTN_egais::bcolPic);
  DialogExec = previous;
  EXPECT_EQ(shown, QStringList({kMark1, kMark2}));
  EXPECT_EQ(p.ui.LastText(), "Такой марки в списке нет!");
  // Mark 2 came from the position's dialog and mark 1 from the box's, so both dialogs feed the
  // same check. Mark 3 was refused here because the list held the first box's marks alone.
  EXPECT_EQ(form->ScannedMarks().CountOf("1"), 2);
  EXPECT_EQ(form->BoxGrid->item(0, TFormTTN_egais::bcolReal)->text(), "2");
  form->AddScannedCode(kMark3);
  EXPECT_EQ(form->CheckState(), 3);
}

TEST_F(WaybillForms, CheckResumedCancelledAndFailedSave) {
  Confirm({kMark1});
  // Reopened in state 2: the count comes back from the stored check.
  auto form = OpenWayBill();
  EXPECT_EQ(form->CheckState(), 2);
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colMarksReal)->text(), "1");
  EXPECT_FALSE(form->grid->isColumnHidden(TFormTTN_egais::colMarksReal));

  // A save that fails on the database keeps the stored check and the form.
  form->AddScannedCode(kMark2);
  // The trigger makes the update of the check's state fail inside the save. The stored check must
  // then stay at "1:2": had the mark rows been deleted without a rollback, the count would be 0.
  dm->ExecSQL("CREATE TRIGGER fail BEFORE UPDATE OF mstatus ON utm_ttn BEGIN SELECT RAISE(ABORT, 'сбой'); END", true);
  p.ui.answers = {1};  // "Да": the confirmed marks go
  // In state 2 this click cancels the check. It drops mark 1, which is stored, and mark 2, which
  // was only scanned, but the database is untouched until the form is accepted.
  form->btnSverkaClick();
  EXPECT_EQ(form->CheckState(), 1);
  p.ui.Clear();
  form->done(QDialog::Accepted);
  EXPECT_TRUE(p.ui.LastText().contains("сбой")) << p.ui.LastText().toStdString();
  EXPECT_EQ(CheckRows(), "1:2");
  EXPECT_EQ(form->DocMarks().Count(), 3);  // not closed

  // Without the fault the cancelled check is stored: no marks, state 1.
  dm->ExecSQL("DROP TRIGGER fail", true);
  // The same form is accepted again without being reopened, so the failed save must have left its
  // cancelled check intact.
  form->done(QDialog::Accepted);
  EXPECT_EQ(CheckRows(), "0:1");

  // Closing a changed check asks; "Нет" closes without storing.
  form = OpenWayBill();
  form->btnSverkaClick();
  form->AddScannedCode(kMark1);
  p.ui.Clear();
  p.ui.answers = {2};
  form->done(QDialog::Rejected);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить результаты сверки?"});
  EXPECT_EQ(CheckRows(), "0:1");
}

TEST_F(WaybillForms, DisplaySearchAndProducer) {
  QByteArray data = dm->OpenSQLFmt("SELECT data FROM utm_ttn WHERE id=%s", {ttnId})->Field(0).AsBlob();
  // The stored document is edited as text. A pattern that is not found changes nothing and raises
  // no error, so these texts must match the sample waybill exactly. Both quantities become 12.0000
  // to show that they are displayed differently by kind of goods.
  data.replace("<wb:Quantity>3</wb:Quantity>", "<wb:Quantity>12.0000</wb:Quantity>")
      .replace("<wb:Quantity>12.5000</wb:Quantity>", "<wb:Quantity>12.0000</wb:Quantity>")
      .replace("<wb:Price>95.00</wb:Price>", "<wb:Price>н/д</wb:Price>");
  dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s, mstatus=0 WHERE id=%s", {SqlArg::Blob(data), ttnId}, true);
  auto form = OpenWayBill();
  // Whole for packed goods only; a price that is no number leaves the total.
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colQuantity)->text(), "12");
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colQuantity)->text(), "12.0000");
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colSum)->text(), "?");
  // The first row gives 12 × 350.5 = 4206, and the row whose price is no number adds nothing.
  EXPECT_EQ(form->stItogo->text(), Shown("4 206,00"));
  EXPECT_EQ(form->windowTitle().left(13), "ТТН № ТН-0042");
  EXPECT_EQ(form->edVid->text(), "Поставка");
  // No check without its state, though the waybill lists marks.
  EXPECT_EQ(form->CheckState(), 0);
  EXPECT_TRUE(form->btnSverka->isHidden());
  EXPECT_TRUE(form->btnHelp->isHidden());

  EXPECT_EQ(form->Edit1->text(), "АО \"Ликёро-водочный завод\"");
  // Moving to another row refills the fields under the grid from that position.
  form->grid->setCurrentCell(1, TFormTTN_egais::colName);
  EXPECT_EQ(form->Edit1->text(), "Brauerei GmbH");
  EXPECT_EQ(form->Edit2->text(), "");
  EXPECT_EQ(form->Edit6->text(), "0000000000067890");

  p.ui.values = {QVariant("пиво")};
  form->btnFindClick();
  EXPECT_EQ(form->grid->currentRow(), 1);
  // The search from the current row finds nothing below it and asks. The queued "yes" moves the
  // cursor back to the first row.
  p.ui.answers = {1};
  form->sbFindNextClick();
  EXPECT_EQ(p.ui.LastText(), "Позиция \"пиво\" ниже не найдена! Вернуться в начало?");
  EXPECT_EQ(form->grid->currentRow(), 0);
  p.ui.values = {QVariant("коньяк")};
  form->btnFindClick();
  EXPECT_EQ(p.ui.LastText(), "Позиция \"коньяк\" не найдена!");
}

TEST_F(WaybillForms, SecondFormatHasNoMarkCheck) {
  // The fixture as format 2: its own registration elements, no transport,
  // boxes or marks.
  QString x = QString::fromUtf8(Fixture("waybill_v4.xml")).replace("WayBill_v4", "WayBill_v2");
  // The dot has to match line breaks too, because these elements span several lines.
  x.remove(QRegularExpression("<wb:Transport>.*</wb:Transport>", QRegularExpression::DotMatchesEverythingOption));
  x.remove(QRegularExpression("<wb:boxInfo>.*</wb:boxInfo>", QRegularExpression::DotMatchesEverythingOption));
  // The lazy ".*?" replaces each position's block separately. A greedy match would run from the
  // first position's block to the last one's and merge the two positions, which the row count
  // asserted below would catch.
  x.replace(QRegularExpression("<wb:FARegId>.*?</wb:InformF2>", QRegularExpression::DotMatchesEverythingOption),
            "<wb:InformF1><pref:RegId>F1</pref:RegId></wb:InformF1><wb:InformF2><pref:InformF2Item><pref:F2RegId>F2"
            "</pref:F2RegId></pref:InformF2Item></wb:InformF2>");
  QString id;
  // The row is inserted directly, without an exchange, so no registration belongs to it. That is
  // why the act further down warns that its second references have to be filled in by hand.
  dm->ExecSQLFmt("INSERT INTO utm_ttn (org, inout, url, num, date, status, data) VALUES (1, 1, "
                 "'http://h/opt/out/WayBill_v2/3', 'В-2', 0, 0, %s)",
                 {SqlArg::Blob(x.toUtf8())}, true, &id);
  // OpenWayBill and OpenAct are tied to the fixture's waybill, so the forms for this one are set
  // up by hand.
  auto form = std::make_unique<TFormTTN_egais>();
  form->Id = id;
  form->FormShow();
  EXPECT_EQ(form->Version(), 2);
  ASSERT_EQ(form->grid->rowCount(), 2);
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colF1)->text(), "F1");
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colF2)->text(), "F2");
  EXPECT_TRUE(form->grid->isColumnHidden(TFormTTN_egais::colPic));
  EXPECT_TRUE(form->btnTara->isHidden());
  EXPECT_TRUE(form->btnSverka->isHidden());
  EXPECT_EQ(form->DocMarks().Count(), 0);

  // A discrepancy act on it lists no marks; the first format gets none.
  auto act = std::make_unique<TFormAct_egais>(utm);
  act->TtnId = id;
  p.ui.Clear();
  act->FormShow();
  EXPECT_EQ(act->Version(), 2);
  EXPECT_EQ(act->MissingMarks().Count(), 0);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не найдена справка 2 к ТТН. Справки 2 нужно будет заполнить самостоятельно!"});
  EXPECT_TRUE(act->grid->isColumnHidden(TFormAct_egais::colPic));
}

TEST_F(WaybillForms, DiscrepancyActForm) {
  // Without a mark check every listed mark is missing.
  auto act = OpenAct(QString());
  EXPECT_EQ(act->Edit2->text(), "TTN-0123456789");
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colReal)->text(), "0");
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colF2)->text(), "FB-000000098765432");
  EXPECT_EQ(act->MissingMarks().CountOf("1"), 3);
  EXPECT_FALSE(act->ReadOnly());

  // A marked row takes only the waybill's quantity, which drops its marks.
  p.ui.Clear();
  // Rows are counted from 1 here and from 0 in item(), so row 1 is item(0, ...). The call returns
  // the text that the cell should hold: a refused entry gives back the old "0".
  EXPECT_EQ(act->gridValidateEntry(1, "2"), "0");
  EXPECT_TRUE(p.ui.LastText().startsWith("Количество марочного товара можно поменять только на количество в ТТН"));
  // With "no" the quantity stays 0 and the three marks stay missing. With "yes" the quantity
  // becomes 3 and the marks are dropped together, so the act does not list marks as missing from a
  // full position.
  p.ui.answers = {2};
  EXPECT_EQ(act->gridValidateEntry(1, "3"), "0");
  EXPECT_EQ(act->MissingMarks().CountOf("1"), 3);
  p.ui.answers = {1};
  EXPECT_EQ(act->gridValidateEntry(1, "3"), "3");
  EXPECT_EQ(act->MissingMarks().CountOf("1"), 0);
  EXPECT_EQ(p.ui.LastText(), "Информация о недостающих марках будет удалена. Продолжить?");
  act->grid->item(0, TFormAct_egais::colReal)->setText("3");

  // A row without marks takes a comma; the checks of the act.
  EXPECT_EQ(act->gridValidateEntry(2, "12,5"), "12.5");
  // The waybill has 3 and 12.5. Equal quantities leave nothing to report, a text that is no number
  // and an increase are refused by row, and 12 against 12.5 is a valid shortage. The null message
  // marks the case that must pass.
  const struct {
    const char* row1;
    const char* row2;
    const char* message;
  } checks[] = {
      {"3", "12.5000", "В акте не указаны расхождения!"},
      {"3", "x", "В строке 2 неверно занесено количество!"},
      {"4", "12", "В строке 1 новое количество больше старого. Акт расхождений может быть оформлен только на "
                  "недостачу товара!"},
      {"3", "12", nullptr},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.row2);
    act->grid->item(0, TFormAct_egais::colReal)->setText(c.row1);
    act->grid->item(1, TFormAct_egais::colReal)->setText(c.row2);
    p.ui.Clear();
    EXPECT_EQ(act->CheckAct(), c.message == nullptr);
    EXPECT_EQ(p.ui.LastText(), c.message ? QString(c.message) : QString());
  }
  // Closing an edited act asks; "Нет" closes without storing.
  p.ui.Clear();
  p.ui.answers = {2};
  act->done(QDialog::Rejected);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_doc WHERE vid=43", ""), "0");
  act.reset();

  // A "Справка 2" typed into the grid is an edit too.
  act = OpenAct(QString());
  // The delegate is called as the grid would call it when an editor closes: it takes the text from
  // the line edit and writes it to the model. This tests the path of typed input without a real
  // keyboard.
  QLineEdit typed;
  typed.setText("FB-000000011111111");
  act->grid->itemDelegate()->setModelData(&typed, act->grid->model(),
                                          act->grid->model()->index(0, TFormAct_egais::colF2));
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colF2)->text(), "FB-000000011111111");
  p.ui.Clear();
  p.ui.answers = {2};
  act->done(QDialog::Rejected);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
  act.reset();

  // After a finished mark check nothing is missing.
  Confirm({kMark1, kMark2, kMark3});
  act = OpenAct(QString());
  // With the three marks confirmed, 3 - 0 = 3 is proposed, in contrast to the 0 at the start of
  // this test, where no mark had been confirmed.
  EXPECT_EQ(act->MissingMarks().Count(), 0);
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colReal)->text(), "3");

  // A stored act of the first format, and any act on our own waybill, are read-only.
  dm->ExecSQLFmt("INSERT INTO utm_doc (id, org, ttn, vid, data) VALUES (90, 1, %s, 4, %s)",
                 {ttnId, SqlArg::Blob("<?xml version=\"1.0\"?><ns:Documents xmlns:ns=\"n\" xmlns:wa=\"w\"><ns:Owner>"
                                      "<ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner><ns:Document><ns:WayBillAct><wa:Header>"
                                      "<wa:IsAccept>Differences</wa:IsAccept><wa:ACTNUMBER>1</wa:ACTNUMBER><wa:ActDate>"
                                      "2024-01-01</wa:ActDate><wa:WBRegId>TTN-0123456789</wa:WBRegId><wa:Note>Бой"
                                      "</wa:Note></wa:Header><wa:Content><wa:Position><wa:Identity>2</wa:Identity>"
                                      "<wa:InformBRegId>B-2</wa:InformBRegId><wa:RealQuantity>10.0000</wa:RealQuantity>"
                                      "</wa:Position></wa:Content></ns:WayBillAct></ns:Document></ns:Documents>")},
                 true);
  act = OpenAct("90");
  EXPECT_TRUE(act->ReadOnly());
  EXPECT_TRUE(act->btnOk->isHidden());
  EXPECT_EQ(act->Edit1->text(), "Бой");
  // The stored act holds position 2 alone. Row 1 therefore takes 10 and "B-2" from it, while row 0
  // shows the text for a reference that was not found.
  EXPECT_EQ(act->grid->item(0, TFormAct_egais::colF2)->text(), "В справке 2 не найдена позиция 1");
  EXPECT_EQ(act->grid->item(1, TFormAct_egais::colReal)->text(), "10");
  EXPECT_EQ(act->grid->item(1, TFormAct_egais::colF2)->text(), "B-2");

  // A waybill of the first format gets no new act.
  dm->ExecSQLFmt("UPDATE utm_ttn SET url='http://h/opt/out/WayBill/1' WHERE id=%s", {ttnId}, true);
  p.ui.Clear();
  // Only the address of the waybill was changed and its data is still in the fourth format, so the
  // refusal is decided by the address.
  EXPECT_FALSE(CreateDifferenceAct(nullptr, utm, ttnId));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Накладная поставщика создана в старом формате!"});
}

// The organisation and product cards, in view mode, from the incoming
// waybill (its party fields and a name cell), the discrepancy act (a name
// cell) and the registration view (its party fields).
TEST_F(WaybillForms, CardsFromTheWaybillTheActAndTheRegistration) {
  QStringList shown;
  const auto previous = DialogExec;
  // Logs which card would open and for which code instead of showing it. The ":edit" suffix would
  // make the comparison fail if a card came up in edit mode.
  DialogExec = [&](QDialog& d) {
    if (auto* org = qobject_cast<TFormOrgInfo*>(&d))
      shown << "org:" + (org->Node ? org->Node->GetValue("ClientRegId") : QString()) + (org->EditMode ? ":edit" : "");
    if (auto* product = qobject_cast<TFormProductInfo*>(&d))
      shown << "product:" + (product->Node ? product->Node->GetValue("AlcCode") : QString()) +
                   (product->EditMode ? ":edit" : "");
    return int(QDialog::Rejected);
  };
  // The button inside a party field is the first action of its line edit, and triggering that
  // action stands for a click.
  auto fieldButton = [](QLineEdit* edit) { edit->actions().first()->trigger(); };
  auto waybill = OpenWayBill();
  fieldButton(waybill->edShipper);
  fieldButton(waybill->edBuyer);
  Q_EMIT waybill->grid->cellDoubleClicked(1, TFormTTN_egais::colName);
  Q_EMIT waybill->grid->cellDoubleClicked(1, TFormTTN_egais::colQuantity);  // not the name: nothing
  // The log is copied and cleared after each form, so an extra or missing card is seen at the form
  // that caused it.
  const QStringList fromWaybill = shown;
  shown.clear();
  auto act = OpenAct(QString());
  Q_EMIT act->grid->cellDoubleClicked(1, TFormAct_egais::colName);
  const QStringList fromAct = shown;
  shown.clear();
  TFormFB_egais registration;
  // The registration was stored as a document by the import in SetUp and is found here by its
  // address.
  registration.Id = dm->GetFirstValue("SELECT id FROM utm_doc WHERE url LIKE '%FORM2REGINFO%'", "");
  registration.FormShow();
  fieldButton(registration.edShipper);
  fieldButton(registration.edBuyer);
  DialogExec = previous;
  EXPECT_EQ(fromWaybill, (QStringList{"org:010000000101", "org:030000194005", "product:0000000000067890"}));
  EXPECT_EQ(fromAct, QStringList{"product:0000000000067890"});
  EXPECT_EQ(shown, (QStringList{"org:010000000101", "org:030000194005"}));
}

// This test does without the fixture, so it needs its own program object and has to register the
// waybill nodes before it looks up their class by name.
TEST(EgaisRefs, OrgNamesAndWaybillMarks) {
  TTestProgram p;
  RegisterUtmWaybillNodes();
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromBlob(TNodeClass("TN_TTN_V4"), Fixture("waybill_v4.xml"), false, false);
  TNode* header = tree->FindNode("Document/WayBill_v4/Header");
  const TNode* positions = tree->FindNode("Document/WayBill_v4/Content");
  ASSERT_TRUE(header && positions);
  // The old text shows both outcomes: a successful call replaces it, and the call on a node
  // without a name returns false and leaves it as it was.
  QString name = "был";
  EXPECT_TRUE(GetOrgName(header->FindNode("Shipper"), name));
  EXPECT_EQ(name, "Винный склад ИНН 7701000001 КПП 770101001");
  // With the last argument true, the name comes without the tax numbers that the first call
  // appends.
  EXPECT_TRUE(GetOrgName(header->FindNode("Consignee"), name, true));
  EXPECT_EQ(name, "ООО \"Магазин у дома\"");
  name = "был";
  EXPECT_FALSE(GetOrgName(header->FindNode("Base"), name));
  EXPECT_EQ(name, "был");

  TNode foreign;
  foreign.AddElement("oref:FullName", "Brauerei GmbH");
  EXPECT_TRUE(GetOrgName(&foreign, name));
  EXPECT_EQ(name, "Brauerei GmbH");
  // The node has a tax number but no second code, so just the part that is present is added to the
  // name.
  foreign.AddElement("oref:INN", "123");
  EXPECT_TRUE(GetOrgName(&foreign, name));
  EXPECT_EQ(name, "Brauerei GmbH ИНН 123");

  // The old entry proves that reading replaces the list and does not append to it.
  QStringList marks{"старое"};
  ReadInformF2Marks(*utmdoc::ChildrenNamed(positions, "Position").first(), marks);
  EXPECT_EQ(marks, QStringList({kMark1, kMark2, kMark3}));
  // No check was stored in this test, so loading must empty the list rather than leave the three
  // marks from the previous call.
  LoadTtnMarks("1", marks);
  EXPECT_TRUE(marks.isEmpty());
}

}  // namespace
