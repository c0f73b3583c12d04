// The read-only EGAIS views of marks, replies and queries: the marks of a
// waybill position box by box, the marks left on a form-2 id, the query of
// marks on the balance, register movements, unanswered waybills with the
// waybill query dialog, and the cheque statistics.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/marks/forms/markinfo.h"
#include "egais/marks/forms/queryfilter.h"
#include "egais/views/forms/utm_reghistory.h"
#include "egais/views/forms/writeoff_cheque.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// The text is "22N" and n padded with zeros to 65 digits, 68 characters in all: Mark(7) is "22N",
// 64 zeros and a 7. N is its one letter, which the tests on lower case and on the Russian layout
// depend on.
QString Mark(int n) { return QString("22N%1").arg(n, 65, 10, QChar('0')); }

// A cell without an item gives a null QString, which compares equal to "", so expectations can't
// tell a missing item from an empty text.
QStringList Column(const QTableWidget* g, int col) {
  QStringList out;
  for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, col) ? g->item(r, col)->text() : QString());
  return out;
}

const char* kEnvelope =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"n\" xmlns:wb=\"w\" xmlns:ce=\"c\" "
    "xmlns:rst=\"r\" xmlns:pref=\"p\" xmlns:oref=\"o\" xmlns:ttn=\"t\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID>"
    "</ns:Owner><ns:Document>%1</ns:Document></ns:Documents>";

// The document's tree; parts of the schema a view does not read may be missing.
std::unique_ptr<TNode> Doc(const char* cls, const QString& body) {
  // The envelope is plain ASCII, so fromLatin1 loses nothing; Cyrillic text arrives in body, which
  // is a QString already.
  return TNode::CreateFromString(TNodeClass(cls), QString(), QString::fromLatin1(kEnvelope).arg(body), false);
}

// A waybill position: boxes "A" (marks 1, 2), "B1" (3) and "B2" (4) inside
// pallet "P", and box "C" (5) on its own.
QString PositionXml(bool boxInfo, bool marks = true) {
  // Makes one boxpos with a box's own marks: box("A", {1, 2}) puts two amc elements in the amclist
  // of box A. Nesting is not expressed here, it comes from boxInfo further down.
  auto box = [](const QString& n, QList<int> ms) {
    QString x = "<ce:boxpos><ce:boxnumber>" + n + "</ce:boxnumber><ce:amclist>";
    for (int m : ms) x += "<ce:amc>" + Mark(m) + "</ce:amc>";
    return x + "</ce:amclist></ce:boxpos>";
  };
  // Quantity 5 agrees with the five marks below, and the F2RegId is the number that the mark form
  // shows in its title.
  QString x = "<wb:Position><wb:Identity>1</wb:Identity><wb:Product><pref:FullName>Водка</pref:FullName>"
              "<pref:AlcCode>0000000000000000101</pref:AlcCode><pref:ProductVCode>200</pref:ProductVCode>"
              "</wb:Product><wb:Quantity>5</wb:Quantity><wb:Price>300</wb:Price><wb:FARegId>FA-1</wb:FARegId>"
              "<wb:InformF2><ce:F2RegId>FB-000000001</ce:F2RegId>";
  // Pallet P is absent from this list because it has no marks of its own; it is known from boxInfo
  // alone.
  if (marks) x += "<ce:MarkInfo>" + box("A", {1, 2}) + box("B1", {3}) + box("B2", {4}) + box("C", {5}) + "</ce:MarkInfo>";
  x += "</wb:InformF2>";
  // Each boxtree is one outermost box and a ce:bl is a box directly inside it. Without this block
  // the position still has its marks, but no tree to show them by.
  if (boxInfo)
    x += "<wb:boxInfo><wb:boxtree><ce:boxnum>A</ce:boxnum></wb:boxtree>"
         "<wb:boxtree><ce:boxnum>P</ce:boxnum><ce:bl><ce:boxnum>B1</ce:boxnum></ce:bl>"
         "<ce:bl><ce:boxnum>B2</ce:boxnum></ce:bl></wb:boxtree>"
         "<wb:boxtree><ce:boxnum>C</ce:boxnum></wb:boxtree></wb:boxInfo>";
  return x + "</wb:Position>";
}

// Members are built in declaration order and destroyed in reverse, so the environment p exists
// before the fake server and the client and outlives both. Each TEST_F gets a fresh fixture, so
// queues, answers and stored rows have to be set up in every test anew.
class EgaisReplyViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, which would otherwise talk to a
    // server that is not there.
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    fake.SetFsrarId("030000194005");
    // The port is read from the running fake and not fixed, so this has to follow the check that
    // it listens.
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    // DialogExec is global, and the waybill dialog test replaces it with lambdas that capture its
    // locals by reference. TearDown puts this value back, or a later test could call into
    // variables that are gone.
    previousExec = DialogExec;
    ClearMessages();
  }
  void TearDown() override {
    DialogExec = previousExec;
    ClearMessages();
  }
  // Hands back the whole document, not the position, because FindNode returns a raw pointer into
  // this tree. The caller must keep the result alive as long as a form holds that pointer.
  std::unique_ptr<TNode> Position(bool boxInfo, bool marks = true) {
    auto doc = Doc("TN_TTN_V4", "<ns:WayBill_v4><wb:Header><wb:Type>WBInvoiceFromMe</wb:Type><wb:NUMBER>1</wb:NUMBER>"
                                "<wb:Date>2024-03-05</wb:Date><wb:ShippingDate>2024-03-05</wb:ShippingDate>"
                                "<wb:Shipper><oref:UL><oref:FullName>А</oref:FullName></oref:UL></wb:Shipper>"
                                "<wb:Consignee><oref:UL><oref:FullName>Б</oref:FullName></oref:UL></wb:Consignee>"
                                "</wb:Header><wb:Content>" +
                                    PositionXml(boxInfo, marks) + "</wb:Content></ns:WayBill_v4>");
    return doc;
  }

  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  std::function<int(QDialog&)> previousExec;
};

TEST_F(EgaisReplyViews, MarkInfoBoxesAndCheckedMarks) {
  auto doc = Position(true);
  const TNode* pos = doc->FindNode("Document/WayBill_v4/Content/Position");
  ASSERT_TRUE(pos);
  TFormMarkInfo form;
  QStringList checked;
  // The inputs are plain fields that FormShow reads, so all of them are set before it is called.
  form.WaybillPosition = pos;
  form.Mode = 2;
  // The form writes found marks straight into the caller's list, so the list has to outlive the
  // scans below.
  form.CheckedMarks = &checked;
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), "Марки к справке 2 FB-000000001");
  EXPECT_FALSE(form.TaraTree->isHidden());
  QStringList tree;
  // The iterator walks the tree depth first. A row is indented when it has a grandparent: B1 sits
  // under P under the root and gets two spaces, while A has just the root above it and gets none.
  for (QTreeWidgetItemIterator it(form.TaraTree); *it; ++it)
    tree << QString((*it)->parent() && (*it)->parent()->parent() ? "  " : "") + (*it)->text(0);
  EXPECT_EQ(tree, QStringList({"Вся тара", "A", "P", "  B1", "  B2", "C"}));
  EXPECT_EQ(form.Grid->rowCount(), 5);
  EXPECT_EQ(Column(form.Grid, 1), QStringList({"1", "2", "3", "4", "5"}));

  struct {
    QString box;
    QStringList marks;
  } cases[] = {{"B2", {Mark(4)}}, {"A", {Mark(1), Mark(2)}}, {"Вся тара", {Mark(1), Mark(2), Mark(3), Mark(4), Mark(5)}}};
  // Setting the current item refills the grid at once. Going from A back to the root must bring
  // all five marks back, which shows that each choice filters the full list and not the rows left
  // by the one before.
  for (const auto& c : cases) {
    // The recursive match is needed because B2 lies on the third level of the tree.
    form.TaraTree->setCurrentItem(form.TaraTree->findItems(c.box, Qt::MatchExactly | Qt::MatchRecursive).first());
    EXPECT_EQ(Column(form.Grid, 2), c.marks) << c.box.toStdString();
  }
  // Only the rows shown are searched; found marks are recorded once.
  form.TaraTree->setCurrentItem(form.TaraTree->findItems("A", Qt::MatchExactly | Qt::MatchRecursive).first());
  // Mark 5 belongs to the position but lies in box C, so with box A selected it is reported as not
  // in the list.
  form.FindScannedMark(Mark(5));
  EXPECT_EQ(p.ui.LastText(), "Такой марки в списке нет!");
  form.FindScannedMark(Mark(2).toLower());  // repaired first
  // Same mark as the line above, now in its proper spelling. One entry in checked shows that the
  // repaired text is what gets stored and compared.
  form.FindScannedMark(Mark(2));
  EXPECT_EQ(checked, QStringList{Mark(2)});
  EXPECT_EQ(form.Grid->currentRow(), 1);
  // Thirteen digits do not form a mark at all, so the user is told to scan one instead of hearing
  // that it is not in the list.
  form.FindScannedMark("4600000000011");
  EXPECT_EQ(p.ui.LastText(), "Сканируйте марку!");

  // Opened at a box from the boxes table; the number is forgotten at closing.
  form.BoxNumber = "B1";
  // Second showing of the same form object: tree and grid are built again, and BoxNumber now picks
  // the starting box instead of the root.
  form.FormShow();
  EXPECT_EQ(form.TaraTree->currentItem()->text(0), "B1");
  EXPECT_EQ(Column(form.Grid, 2), QStringList{Mark(3)});
  // Without this reset a later showing of the form would start at B1 again.
  form.done(QDialog::Rejected);
  EXPECT_TRUE(form.BoxNumber.isEmpty());
}

TEST_F(EgaisReplyViews, MarkInfoWithoutBoxesOrMarks) {
  // Without boxInfo the tree is hidden, yet the marks must still be listed: five rows from
  // MarkInfo, or an empty grid when that element is left out too.
  for (bool marks : {true, false}) {
    auto doc = Position(false, marks);
    // Mode and CheckedMarks keep their defaults here, which is why the check column is expected to
    // be hidden.
    TFormMarkInfo form;
    form.WaybillPosition = doc->FindNode("Document/WayBill_v4/Content/Position");
    form.FormShow();
    EXPECT_TRUE(form.TaraTree->isHidden());
    EXPECT_TRUE(form.Grid->isColumnHidden(0)) << "no check column outside the check";
    EXPECT_EQ(form.Grid->rowCount(), marks ? 5 : 0);
  }
}

TEST_F(EgaisReplyViews, RestBCodeListsAndFindsMarks) {
  auto doc = Doc("TN_RestBCode", "<ns:ReplyRestBCode><rst:RestsDate>2024-03-05T10:00:00</rst:RestsDate>"
                                 "<rst:Inform2RegId>FB-000000007</rst:Inform2RegId><rst:MarkInfo><ce:amc>" +
                                     Mark(7) + "</ce:amc><ce:amc>" + Mark(8) +
                                     "</ce:amc></rst:MarkInfo></ns:ReplyRestBCode>");
  TFormRestBCode form;
  form.RestBCodeReply = doc->FindNode("Document/ReplyRestBCode");
  form.FormShow();
  // The expected date goes through the same formatter as the program's, so the test does not
  // depend on the display format.
  EXPECT_EQ(form.windowTitle(), "Остатки марок по форме 2 FB-000000007 на " + FormatXmlDateTime("2024-03-05T10:00:00"));
  EXPECT_EQ(form.Edit1->text(), "FB-000000007");
  EXPECT_EQ(Column(form.Grid, 0), QStringList({"1", "2"}));
  // Mark 8 is the second amc of the reply, hence row 1, as rows count from 0. The grid's own
  // numbering in column 0 starts at 1.
  form.FindScannedMark(Mark(8));
  EXPECT_EQ(form.Grid->currentRow(), 1);
  form.FindScannedMark(Mark(9));
  EXPECT_EQ(p.ui.LastText(), "Такой марки в списке нет!");
}

TEST_F(EgaisReplyViews, QueryFilterCollectsSendsAndReopensTheResult) {
  TFormQueryFilter form(utm);
  form.FormShow();
  // Column 0 belongs to the result and appears further down, once a query has been answered.
  EXPECT_TRUE(form.Grid->isColumnHidden(0));
  // The Russian keyboard layout is repaired: "Т" lies on the key of "N".
  form.AddScannedMark(Mark(1).replace("N", "Т"));
  form.AddScannedMark(Mark(2));
  // This mark was first entered with a Cyrillic letter. Being caught as a duplicate shows that the
  // list holds the repaired text and that comparison is done after the repair.
  form.AddScannedMark(Mark(1));
  EXPECT_EQ(p.ui.LastText(), "Эта марка уже есть в списке!");
  form.AddScannedMark(Mark(3));
  EXPECT_EQ(Column(form.Grid, 1), QStringList({Mark(1), Mark(2), Mark(3)}));

  // Closing with marks asks; "Нет" stays.
  p.ui.answers = {2};
  // The refusal to close keeps the object usable, so the same form goes on to send below.
  form.done(QDialog::Rejected);
  EXPECT_EQ(p.ui.LastText(), "Закрыть форму без запроса (данные не сохранятся)?");
  EXPECT_EQ(form.Grid->rowCount(), 3);

  // A refusal keeps the marks.
  fake.Answer("/opt/in/QueryFilter", {.Status = 400, .Body = "<A><error>Неверный формат</error></A>"});
  form.btnSendClick();
  // Fatal, because last() on an empty list is undefined behaviour.
  ASSERT_FALSE(p.ui.logs.isEmpty());
  EXPECT_EQ(p.ui.logs.last().header, "Не удалось отправить запрос в ЕГАИС");
  // Id is set by a successful sending alone; while it is empty the form still counts as a new
  // query, and the user can send again.
  EXPECT_TRUE(form.Id.isEmpty());
  EXPECT_EQ(form.Grid->rowCount(), 3);

  // Drops the canned 400, which would otherwise meet the second sending as well.
  fake.ClearAnswers();
  // The fake will name mark 2 in its result, so of the three rows sent just the middle one gets a
  // "-" below.
  fake.SetFilteredMarks({Mark(2)});
  form.btnSendClick();
  // Fatal, since the stored result is opened again by this Id further on.
  ASSERT_FALSE(form.Id.isEmpty());
  EXPECT_EQ(Column(form.Grid, 1), QStringList({Mark(1), Mark(2), Mark(3)}));
  EXPECT_EQ(Column(form.Grid, 2), QStringList({"", "-", ""})) << "the one named is drawn st_stop";
  EXPECT_FALSE(form.Grid->isColumnHidden(0));
  // A query that has its result can't be sent a second time from the same form.
  EXPECT_TRUE(form.btnSend->isHidden());
  p.ui.Clear();
  form.done(QDialog::Rejected);
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << "a stored result closes without asking";

  // A new form given nothing but the Id shows the same result, so the marks come from storage and
  // not from the first form's memory.
  TFormQueryFilter again(utm);
  again.Id = form.Id;
  again.FormShow();
  EXPECT_EQ(Column(again.Grid, 2), QStringList({"", "-", ""}));
  // With a result open, a scan searches the rows and no longer adds to them, so an unknown mark is
  // reported and not appended.
  again.AddScannedMark(Mark(9));
  EXPECT_EQ(p.ui.LastText(), "Такой марки в списке нет!");
  again.Id = "нет";
  // An Id that is not stored ends in an exception, not in an empty form that would look like a new
  // query.
  EXPECT_THROW(again.FormShow(), std::exception);

  // Closing an empty new query asks nothing.
  TFormQueryFilter empty(utm);
  empty.FormShow();
  // Cleared before sending and again before closing, so that boxes holds just what the step after
  // it has shown.
  p.ui.Clear();
  empty.btnSendClick();
  EXPECT_EQ(p.ui.LastText(), "Не заполнена таблица!");
  p.ui.Clear();
  empty.done(QDialog::Rejected);
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

// The reply lists document 2 of 20 March before document 1 of 5 March, so the expected order 1, 2
// can come only from sorting by OperDate.
TEST_F(EgaisReplyViews, RegisterMovementsInTimeOrder) {
  auto doc = Doc("TN_History_shop",
                 "<ns:ReplyHistoryShop><rst:ReplyDate>2024-04-01T10:00:00</rst:ReplyDate><rst:monthReport>3"
                 "</rst:monthReport><rst:yearReport>2024</rst:yearReport><rst:AlcCode>0000000000000000101</rst:AlcCode>"
                 "<rst:History>"
                 "<rst:DocData><rst:DocType>TransferToShop</rst:DocType><rst:DocId>2</rst:DocId><rst:OperDate>"
                 "2024-03-20T12:00:00</rst:OperDate><rst:Quantity>4</rst:Quantity><rst:RegForm2>FB-2</rst:RegForm2>"
                 "</rst:DocData>"
                 "<rst:DocData><rst:DocType>TransferToShop</rst:DocType><rst:DocId>1</rst:DocId><rst:OperDate>"
                 "2024-03-05T09:00:00</rst:OperDate><rst:Quantity>6</rst:Quantity><rst:RegForm2>FB-1</rst:RegForm2>"
                 "</rst:DocData></rst:History></ns:ReplyHistoryShop>");
  TFormRegHistory form;
  form.Reply = doc->FindNode("Document/ReplyHistoryShop");
  form.FormShow();
  // The period is taken from monthReport 3 and yearReport 2024; the reply itself is dated April.
  EXPECT_EQ(form.windowTitle(), "Движения между регистрами за март 2024");
  EXPECT_EQ(form.edGoods->text(), "0000000000000000101") << "no stored card: the alccode";
  EXPECT_EQ(form.ProductCard, nullptr);
  // ProductCard is null here, so the click must do nothing and must not fail.
  form.edGoodsButtonClick();  // nothing to open
  EXPECT_EQ(Column(form.grid, 1), QStringList({"1", "2"}));
  EXPECT_EQ(form.grid->item(0, 2)->text(), FormatXmlDateTime("2024-03-05T09:00:00"));
}

TEST_F(EgaisReplyViews, UnansweredWaybillsAskedForAgain) {
  auto doc = Doc("TN_NATTN", "<ns:ReplyNoAnswerTTN><ttn:Consignee>030000194005</ttn:Consignee><ttn:ReplyDate>"
                             "2024-03-05T10:11:12</ttn:ReplyDate><ttn:ttnlist>"
                             "<ttn:NoAnswer><ttn:WbRegID>TTN-1</ttn:WbRegID><ttn:ttnNumber>N1</ttn:ttnNumber>"
                             "<ttn:ttnDate>2024-03-01</ttn:ttnDate><ttn:Shipper>010000000001</ttn:Shipper></ttn:NoAnswer>"
                             "<ttn:NoAnswer><ttn:WbRegID>TTN-2</ttn:WbRegID><ttn:ttnNumber>N2</ttn:ttnNumber>"
                             "<ttn:ttnDate>2024-03-02</ttn:ttnDate><ttn:Shipper>010000000001</ttn:Shipper></ttn:NoAnswer>"
                             "<ttn:NoAnswer><ttn:WbRegID>TTN-3</ttn:WbRegID><ttn:ttnNumber>N3</ttn:ttnNumber>"
                             "<ttn:ttnDate>2024-03-03</ttn:ttnDate><ttn:Shipper>010000000001</ttn:Shipper></ttn:NoAnswer>"
                             "</ttn:ttnlist></ns:ReplyNoAnswerTTN>");
  TFormNATTN_egais form(utm);
  form.Reply = doc->FindNode("Document/ReplyNoAnswerTTN");
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), "ТТН без ответа по состоянию на 2024-03-05");
  // The reply runs from 1 to 3 March and the grid shows it the other way round, with the latest
  // waybill on top.
  EXPECT_EQ(Column(form.Grid, 0), QStringList({"N3", "N2", "N1"}));

  // Row 1 is N2 in this order. The question names the waybill by number and date, while the
  // request carries its registration id, TTN-2.
  form.Grid->setCurrentCell(1, 0);
  p.ui.answers = {1};
  form.Button2Click();
  // The question is the first text shown and the outcome the last, so both can be checked after
  // one click.
  EXPECT_EQ(p.ui.Texts().first(), "Послать запрос в ЕГАИС на повторное получение ТТН № N2 от 2024-03-02?");
  EXPECT_EQ(p.ui.LastText(), "Запрос отправлен!");
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Path, "/opt/in/QueryResendDoc");
  EXPECT_TRUE(r.Body.contains("TTN-2")) << r.Body.toStdString();

  fake.Answer("/opt/in/QueryResendDoc", {.Status = 500});
  p.ui.answers = {1};
  // The current row is still N2; a status 500 without a body must end in the message, not in an
  // exception.
  form.Button2Click();
  EXPECT_EQ(p.ui.LastText(), "Не удалось отправить запрос в ЕГАИС!");

  // Queued once, even when asked twice.
  for (int i = 0; i < 2; ++i) {
    // The answer is set anew for every pass, so that the second click is confirmed as well.
    p.ui.answers = {1};
    form.Button3Click();
  }
  EXPECT_EQ(p.ui.LastText(), "Запросы поставлены в очередь!");
  QStringList queued;
  for (const auto& q : utm.Queue) queued << q.tip + ":" + q.param;
  // Three entries after two clicks, not six: a request already waiting is not queued again. The
  // order is that of the grid.
  EXPECT_EQ(queued, QStringList({"queryresenddoc:TTN-3", "queryresenddoc:TTN-2", "queryresenddoc:TTN-1"}));
}

TEST_F(EgaisReplyViews, WaybillQueryDialog) {
  struct {
    std::function<void(TFormAskTTN&)> user;
    int result;
    QString number;
  } cases[] = {
      {[](TFormAskTTN& d) { d.reject(); }, -1, ""},
      {[](TFormAskTTN& d) { d.Edit1->setText("0400000000001"); d.accept(); }, 1, "0400000000001"},
      {[](TFormAskTTN& d) { d.Edit1->setText("x"); d.rb2->setChecked(true); d.accept(); }, 2, ""},
      {[](TFormAskTTN& d) { d.rb3->setChecked(true); d.accept(); }, 3, ""},
  };
  for (const auto& c : cases) {
    // Stands in for showing the dialog: the lambda acts as the user and hands back the result. The
    // cast holds because AskTTNQuery is the one call made while it is installed.
    DialogExec = [&c](QDialog& d) {
      auto& ask = static_cast<TFormAskTTN&>(d);
      c.user(ask);
      return d.result();
    };
    // The old text must be gone in every case. It is replaced by "" on cancel and for the second
    // and third choice, even where "x" was typed, so a caller can't take up a stale number.
    QString number = "old";
    EXPECT_EQ(AskTTNQuery(number), c.result);
    EXPECT_EQ(number, c.number);
  }
  // rb1 with an empty number is refused and stays open.
  bool refused = false;
  DialogExec = [&](QDialog& d) {
    auto& ask = static_cast<TFormAskTTN&>(d);
    EXPECT_TRUE(ask.rb1->isChecked());
    // The marker -1 shows whether accept() closed the dialog: if it had, the result would have
    // changed. After the check reject() ends the dialog, and the call returns -1 as for a cancel.
    ask.setResult(-1);
    ask.accept();
    refused = ask.result() == -1 && p.ui.LastText() == "Не указан регистрационный номер ТТН!";
    ask.reject();
    return d.result();
  };
  QString number;
  EXPECT_EQ(AskTTNQuery(number), -1);
  EXPECT_TRUE(refused);
}

TEST_F(EgaisReplyViews, ChequeStatistics) {
  auto doc = Doc("TN_WriteOffCheque",
                 "<ns:ReplyWriteOffCheque><rst:ReplyDate>2019-04-01T10:00:00</rst:ReplyDate><rst:monthReport>3"
                 "</rst:monthReport><rst:yearReport>2019</rst:yearReport><rst:AlcCode>0000000000000000101</rst:AlcCode>"
                 "<rst:WriteOffCh>0</rst:WriteOffCh><rst:ReturnCh>0</rst:ReturnCh></ns:ReplyWriteOffCheque>");
  TFormWriteOffCheque form;
  form.Reply = doc->FindNode("Document/ReplyWriteOffCheque");
  form.FormShow();
  EXPECT_EQ(form.edGoods->text(), "0000000000000000101");
  // Month and year come from the report fields 3 and 2019, not from the reply's date in April.
  EXPECT_EQ(form.edPeriod->text(), "март 2019");
  // Zero counts are shown as "0" and not left blank.
  EXPECT_EQ(form.edSales->text(), "0");
  EXPECT_EQ(form.edReturns->text(), "0");
  form.edGoodsButtonClick();  // no card: nothing
}

}  // namespace
