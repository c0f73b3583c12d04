// The reply cards, the transport card, the mark query and the mark labels.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/forms/ui_qt.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "services/hint.h"
#include "egais/cheques/forms/egais_slip.h"
#include "egais/marks/forms/printmark.h"
#include "egais/marks/forms/querymark.h"
#include "egais/views/forms/utm_replycards.h"
#include "egais/waybills/forms/utm_transportinfo.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// A plain tree from nested element paths and values.
std::unique_ptr<TNode> Tree(const QString& name, const QList<QPair<QString, QString>>& values) {
  auto root = std::make_unique<TNode>();
  root->Name = name;
  // Each path is walked from the root. Leading segments are looked up and created when absent, so
  // "rfa:Shipper/oref:ShortName" and "rfa:Shipper/oref:INN" land under one rfa:Shipper. The last
  // segment is added without a lookup, so giving the same path twice yields two elements.
  for (const auto& [path, value] : values) {
    TNode* at = root.get();
    const QStringList parts = path.split('/');
    for (int i = 0; i + 1 < parts.size(); ++i) {
      TNode* next = at->FindNode(parts[i]);
      if (!next) {
        auto child = std::make_unique<TNode>();
        child->Name = parts[i];
        // The child moves into the tree here, and the returned pointer is what the walk goes on
        // with. It stays usable only as long as the root lives.
        next = at->AddNode(std::move(child));
      }
      at = next;
    }
    at->AddElement(parts.last(), value);
  }
  return root;
}

// Fixture that keeps dialogs from blocking a test: the global DialogExec hook is replaced, and a
// dialog run through it gets Rejected at once unless the test supplies onDialog.
class ReplyCards : public ::testing::Test {
 protected:
  void SetUp() override {
    previousExec = DialogExec;
    // The lambda captures the fixture, so it must not stay installed once the test ends; TearDown
    // puts the saved hook back for that reason.
    DialogExec = [this](QDialog& d) {
      shown << d.objectName();
      return onDialog ? onDialog(d) : int(QDialog::Rejected);
    };
  }
  void TearDown() override { DialogExec = previousExec; }
  TTestProgram p;
  std::function<int(QDialog&)> previousExec, onDialog;
  QStringList shown;
};

TEST_F(ReplyCards, CertificatesShowTheirOwnFields) {
  auto formA = Tree("ns:ReplyFormA", {{"rfa:InformARegId", "FA-000000012345678"},
                                      {"rfa:TTNNumber", "ТН-17"},
                                      {"rfa:TTNDate", "2026-03-01"},
                                      {"rfa:EGAISNumber", "0100000012345"},
                                      {"rfa:Shipper/oref:ShortName", "ООО \"Винторг\""},
                                      {"rfa:Shipper/oref:INN", "7701000001"},
                                      {"rfa:Product/pref:FullName", "Водка \"Пшеничная\" 0,5 л"},
                                      {"rfa:Quantity", "12"}});
  TFormAInfo a;
  // The card is given a bare pointer, so the tree is declared before the card and outlives it.
  // FormShow is called directly and fills the fields without opening a window.
  a.Node = formA.get();
  a.FormShow();
  EXPECT_EQ(a.windowTitle(), "Справка А");
  EXPECT_EQ(a.Field("Рег. номер")->text(), "FA-000000012345678");
  EXPECT_EQ(a.Field("№ ЕГАИС")->text(), "0100000012345");
  // Two elements of the reply meet in one field: the short name, then "ИНН" and the number.
  EXPECT_EQ(a.Field("Поставщик")->text(), "ООО \"Винторг\" ИНН 7701000001");
  EXPECT_EQ(a.Field("Товар")->text(), "Водка \"Пшеничная\" 0,5 л");
  EXPECT_EQ(a.Field("Отгрузка")->text(), "");

  // Form 2 has neither EGAIS number nor bottling; a reply without shipping
  // date shows it empty.
  auto form2 = Tree("ns:ReplyForm2", {{"rfb:InformF2RegId", "FB-1"}, {"rfb:Quantity", "3"}});
  TForm2Info b;
  b.Node = form2.get();
  b.FormShow();
  // Field gives null for a caption the card does not have, which differs from a field that is
  // there but empty, as "Отгрузка" below. Test for null before reading the text when a caption
  // depends on the form.
  EXPECT_EQ(b.Field("№ ЕГАИС"), nullptr);
  EXPECT_EQ(b.Field("Розлив"), nullptr);
  EXPECT_EQ(b.Field("Отгрузка")->text(), "");
  EXPECT_EQ(b.Field("Рег. номер")->text(), "FB-1");
  // No node and no FormShow here: the captions already exist once the card is constructed.
  TFormBInfo fb;
  EXPECT_NE(fb.Field("Дата отгрузки"), nullptr);
  EXPECT_NE(fb.Field("Получатель:"), nullptr);
  TForm1Info f1;
  EXPECT_EQ(f1.Field("Получатель:"), nullptr);
}

TEST_F(ReplyCards, MovementsInReplyOrderWithTheirDocumentTypes) {
  auto reply = Tree("s:ReplyHistForm2", {{"hf:InformF2RegId", "FB-000000012345678"},
                                         {"hf:HistForm2Date", "2026-03-10T10:00:00"}});
  auto* history = reply->AddNode(Tree("hf:HistoryF2", {}));
  // The last type is one the card has no name for. Its row must still appear, with an empty type
  // cell. All four operations carry the same OperDate, so the dates give no order and the rows are
  // expected as the reply lists them.
  for (const char* type : {"WayBill", "WayBillAct", "TransferToShop", "Другое"}) {
    auto op = Tree("hf:OperationB", {{"hf:DocType", type}, {"hf:DocId", QString("D-") + type}, {"hf:Operation", "Расход"},
                                     {"hf:Quantity", "1"}, {"hf:OperDate", "2026-03-02T09:00:00"}});
    history->AddNode(std::move(op));
  }
  TFormBHistoryInfo card;
  card.Node = reply.get();
  card.FormShow();
  QStringList types;
  for (int r = 0; r < card.grid->rowCount(); ++r) types << card.grid->item(r, 0)->text();
  EXPECT_EQ(types, QStringList({"ТТН", "Акт", "Передача", ""}));
  EXPECT_EQ(card.grid->item(0, 1)->text(), "D-WayBill");
  EXPECT_EQ(card.edNumber->text(), "FB-000000012345678");
}

// The record's number, read from the register's reply: inside the history
// or beside it.
TEST_F(ReplyCards, MovementsShowTheRecordNumberOfTheReply) {
  // The parse below asks for a node class by name, so the reply classes are registered first.
  RegisterUtmReplyNodes();
  const struct {
    QString beside, inside;
  } cases[] = {{"", "<hf:InformF2RegId>FB-1</hf:InformF2RegId>"}, {"<hf:InformF2RegId>FB-2</hf:InformF2RegId>", ""}};
  QStringList numbers;
  for (const auto& c : cases) {
    // Each case fills one of the two places and leaves the other empty, so a number shown can have
    // come from that place alone.
    const QString xml = "<ns:Documents xmlns:ns=\"urn:ns\" xmlns:hf=\"urn:hf\"><ns:Owner><ns:FSRAR_ID>030000194005"
                        "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ReplyHistForm2>" + c.beside +
                        "<hf:HistForm2Date>2026-03-10T10:00:00</hf:HistForm2Date><hf:HistoryF2>" + c.inside +
                        "</hf:HistoryF2></ns:ReplyHistForm2></ns:Document></ns:Documents>";
    auto tree = TNode::CreateFromString(TNodeClass("TN_FORM2_HISTORY"), QString(), xml, false);
    ASSERT_TRUE(tree->TreeValid()) << tree->GetErrors().toStdString();
    TFormBHistoryInfo card;
    // The path is written without the ns: prefix, although the elements in the XML carry it.
    card.Node = tree->FindNode("Document/ReplyHistForm2");
    card.FormShow();
    numbers << card.edNumber->text();
  }
  EXPECT_EQ(numbers, QStringList({"FB-1", "FB-2"}));
}

TEST_F(ReplyCards, TransportCardViewsAndEditsInPlace) {
  RegisterUtmNodes();
  const QByteArray v4 = "<wb:Transport xmlns:wb=\"urn:wb\"><wb:TRAN_TYPE>413</wb:TRAN_TYPE>"
                        "<wb:ChangeOwnership>IsChange</wb:ChangeOwnership><wb:TRANSPORT_TYPE>car</wb:TRANSPORT_TYPE>"
                        "<wb:TRAN_COMPANY>ООО Перевозчик</wb:TRAN_COMPANY><wb:TRANSPORT_REGNUMBER>А123ВС77"
                        "</wb:TRANSPORT_REGNUMBER><wb:TRAN_CUSTOMER>Заказчик</wb:TRAN_CUSTOMER><wb:TRAN_DRIVER>Иванов"
                        "</wb:TRAN_DRIVER><wb:TRAN_LOADPOINT>Москва</wb:TRAN_LOADPOINT><wb:TRAN_UNLOADPOINT>Тверь"
                        "</wb:TRAN_UNLOADPOINT><wb:TRAN_FORWARDER>Петров</wb:TRAN_FORWARDER></wb:Transport>";
  auto node = TNode::CreateFromString("TN_TRANSPORT_V4", QString(), QString::fromUtf8(v4), false);
  ASSERT_EQ(node->ClassName(), "TN_TRANSPORT_V4");
  TFormTransportInfo card;
  card.Node = node.get();
  card.FormShow();
  EXPECT_TRUE(card.Version4);
  EXPECT_TRUE(card.CheckBox1->isChecked());
  EXPECT_EQ(card.ComboBox1->currentText(), "car");
  EXPECT_TRUE(card.Edit1->isReadOnly());
  // The card itself is never put on the screen, where isVisible would be false for any child.
  // isVisibleTo tells whether the button would show if the card did.
  EXPECT_FALSE(card.ButtonOk->isVisibleTo(&card));

  // Editing: an emptied registration number keeps the stored one.
  card.EditMode = true;
  // EditMode takes effect through a new FormShow, which must come before the edits below.
  card.FormShow();
  card.Edit6->clear();
  card.Edit1->setText("ООО Новый перевозчик");
  card.CheckBox1->setChecked(false);
  // Changes made from code count as edits too. An assertion, because the saving checked below
  // makes sense only for a modified card.
  ASSERT_TRUE(card.Modified);
  // Accepting writes the fields back into the node the card was given, so the results are read
  // from the node and not from the card.
  card.done(QDialog::Accepted);
  EXPECT_EQ(node->GetValue("wb:TRANSPORT_REGNUMBER"), "А123ВС77");
  EXPECT_EQ(node->GetValue("wb:TRAN_COMPANY"), "ООО Новый перевозчик");
  EXPECT_EQ(node->GetValue("wb:ChangeOwnership"), "NotChange");

  // Cancelling changes asks; "Нет" leaves the node as it was.
  card.FormShow();
  card.Edit4->setText("Сидоров");
  p.ui.answers = {2};
  card.done(QDialog::Rejected);
  EXPECT_EQ(p.ui.LastText(), "Сохранить изменения?");
  EXPECT_EQ(node->GetValue("wb:TRAN_DRIVER"), "Иванов");
}

class MarkQuery : public ReplyCards {
 protected:
  void SetUp() override {
    // The base SetUp has to be called explicitly, or the dialog hook would not be installed while
    // TearDown still restores an unsaved one.
    ReplyCards::SetUp();
    ASSERT_TRUE(fake.Listening());
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
  }
  void Row(TFormQueryMark& f, const QString& code, const QString& series, const QString& number) {
    // The button appends an empty row at the end, which is why the last row is the one filled.
    // Columns 1 to 3 take code, series and number; column 0, the type name, is left to the form.
    // The grid takes ownership of the items.
    f.Button4Click();
    const int r = f.Grid->rowCount() - 1;
    f.Grid->setItem(r, 1, new QTableWidgetItem(code));
    f.Grid->setItem(r, 2, new QTableWidgetItem(series));
    f.Grid->setItem(r, 3, new QTableWidgetItem(number));
  }
  TFakeUtm fake;
  TUTM utm;
};

TEST_F(MarkQuery, RowsAreCheckedInOrderBeforeAnythingIsSent) {
  // Each case has one wrong value and the rest right, so the message points at that value. The
  // code must be a known type, "12" is too short for a series, and a number of ten characters is
  // too long.
  struct {
    QString code, series, number, message;
  } cases[] = {
      {"", "123", "1", "В строке 2 неверно указан код типа марки!"},
      {"999", "123", "1", "В строке 2 неверно указан код типа марки!"},
      {"101", "12", "1", "В строке 2 неверно указана серия марки!"},
      {"101", "123", "1234567890", "В строке 2 неверно указан номер марки!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    // A new form for each case, so rows of the previous one cannot shift the row number. The good
    // row comes first, hence "строке 2" in the messages.
    TFormQueryMark f(utm);
    f.FormShow();
    Row(f, "101", "123", "123456789");  // nine characters pass
    Row(f, c.code, c.series, c.number);
    f.Button1Click();
    EXPECT_EQ(p.ui.LastText(), c.message);
    EXPECT_TRUE(fake.Requests().isEmpty());
  }
  TFormQueryMark f(utm);
  f.FormShow();
  f.Button1Click();
  EXPECT_EQ(p.ui.LastText(), "Не указаны марки!");
}

TEST_F(MarkQuery, TypeNameAndCodeFollowEachOtherAndScansFillRows) {
  TFormQueryMark f(utm);
  f.FormShow();
  f.Button4Click();
  const QString name = GetMarkTypeName("101");
  ASSERT_FALSE(name.isEmpty());
  // Setting the item is enough to make the form fill in the code beside it, with no button
  // pressed.
  f.Grid->setItem(0, 0, new QTableWidgetItem(name));
  EXPECT_EQ(f.Grid->item(0, 1)->text(), "101");

  struct {
    QString scanned, number;
  } scans[] = {{"1010123123456789", "123456789"}, {"2020123123456789", "12345678"}};
  // A scan splits by position: "1010123123456789" gives code 101, skips the fourth character, then
  // series 123 and number 123456789. With code 202 the number has eight characters, so the final 9
  // is dropped.
  for (const auto& s : scans) {
    p.ui.values = {QVariant(s.scanned)};
    f.Button3Click();
    const int r = f.Grid->rowCount() - 1;
    EXPECT_EQ(f.Grid->item(r, 1)->text(), s.scanned.left(3));
    EXPECT_EQ(f.Grid->item(r, 2)->text(), "123");
    EXPECT_EQ(f.Grid->item(r, 3)->text(), s.number);
  }
  // Nine characters cannot hold code, series and number; the scan is refused and adds no row.
  p.ui.values = {QVariant("100123456")};
  f.Button3Click();
  EXPECT_EQ(p.ui.LastText(), "Значение 100123456не является корректным номером марки!");

  f.Grid->setCurrentCell(0, 0);
  p.ui.answers = {1};
  f.Button2Click();
  EXPECT_EQ(p.ui.LastText(), "Удалить строку № 1?");
  // Three rows stood before: the one added by hand and two from good scans. The question counts
  // rows from 1, the grid from 0.
  EXPECT_EQ(f.Grid->rowCount(), 2);

  // Closing with rows asks; "Нет" keeps the form.
  p.ui.answers = {2};
  f.setResult(QDialog::Rejected);
  EXPECT_FALSE(f.FormCloseQuery());
  f.FormShow();
  // Earlier messages are cleared so that the empty list below speaks for this close alone.
  p.ui.Clear();
  EXPECT_TRUE(f.FormCloseQuery());
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

TEST_F(MarkQuery, ASentQueryHoldsItsReplyId) {
  TFormQueryMark f(utm);
  f.FormShow();
  Row(f, "101", "123", "123456789");
  f.Button1Click();
  ASSERT_FALSE(fake.Requests().isEmpty());
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/QueryBarcode");
  // The id the UTM gave in its answer is kept on the form for the caller, and the form sets its
  // own result to Accepted after sending.
  EXPECT_EQ(f.ReplyId, fake.LastRequest().ReplyId);
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

// ---- Labels

// Marks as type and number, each with the series 123.
std::unique_ptr<TNode> BarcodeReply(const QList<QPair<QString, QString>>& marks) {
  auto reply = Tree("ReplyBarcode", {});
  auto* list = reply->AddNode(Tree("Marks", {}));
  // The filler brings each barcode to 150 characters whatever the number's length: 3 + 9 + 138 for
  // type 101, 3 + 8 + 139 for type 999.
  for (const auto& [type, number] : marks)
    list->AddNode(Tree("Mark", {{"Type", type}, {"Rank", "123"}, {"Number", number},
                               {"Barcode", type + number + QString(150 - type.size() - number.size(), QChar('A'))}}));
  return reply;
}

TEST_F(ReplyCards, MarksListLastFirstAndAreFoundByTheirTopCode) {
  auto reply = BarcodeReply({{"101", "123456781"}, {"101", "123456782"}, {"999", "12345678"}});
  TFormPrintMark f;
  f.Node = reply.get();
  f.FormShow();
  QStringList rows;
  for (int r = 0; r < f.Grid->rowCount(); ++r) rows << f.Grid->item(r, 0)->text();
  EXPECT_EQ(rows, QStringList({"999-123 12345678", "101-123 123456782", "101-123 123456781"}));
  struct {
    QString scanned;
    int row;
  } finds[] = {{"99901231234567890", 0}, {"1010123123456781", 2}};  // eight characters unless it starts with "1"
  // Traced on the second scan: 101, skipped 0, series 123, number 123456781. That mark is first in
  // the reply and therefore last in the grid, row 2. In the first scan only 12345678 of the ten
  // trailing digits counts.
  for (const auto& c : finds) {
    p.ui.values = {QVariant(c.scanned)};
    f.Button3Click();
    EXPECT_EQ(f.Grid->currentRow(), c.row);
  }
  p.ui.values = {QVariant("1010123999999999")};
  f.Button3Click();
  EXPECT_EQ(p.ui.LastText(), "Марка с таким номером не найдена!");
}

TEST_F(ReplyCards, LabelGeometryAtThreeHundredDpi) {
  // The third code is shorter than the others, yet its square must come out the same size.
  const QList<TMarkLabel> labels{{"101-123 123456789", QString(150, 'A')},
                                 {"100-123 123456780", QString(150, 'B')},
                                 {"999-123 12345678", QString(68, 'C')}};
  QImage image(2480, 3508, QImage::Format_RGB32);  // A4 at 300 dpi
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  struct {
    bool roll, compact;
    int width, qr, pages;
  } cases[] = {{false, true, 500, 236, 1}, {false, false, 800, 413, 1}, {true, false, 2480, 413, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Declared inside the loop so that it ends with each case; Qt allows one active painter on an
    // image at a time.
    QPainter painter(&image);
    // The callback runs between pages and not before the first, so counting starts at 1: three
    // labels on a roll make two calls and three pages.
    int pages = 1;
    const auto boxes = DrawMarkLabels(painter, 300, 300, image.size(), c.roll, c.compact, labels, [&] { ++pages; });
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(pages, c.pages);
    for (const TMarkLabelBox& b : boxes) {
      EXPECT_EQ(b.Qr.width(), c.qr);
      EXPECT_EQ(b.Qr.height(), c.qr);
      EXPECT_EQ(b.Text.width(), c.width);
      EXPECT_EQ(b.MarkText.isEmpty(), c.compact);
    }
    if (!c.roll) {
      // Several labels across an A4 row, 100 pixels apart.
      EXPECT_EQ(boxes[0].Text.left(), 100);
      EXPECT_EQ(boxes[1].Text.left(), 100 + c.width + 100);
      // The square is centred over its label, with integer division: 100 + (500 - 236) / 2 = 232
      // in the compact layout, 100 + (800 - 413) / 2 = 293 in the other.
      EXPECT_EQ(boxes[0].Qr.left(), 100 + (c.width - c.qr) / 2);
    }
  }
}

TEST_F(ReplyCards, TheRollBoxFollowsTheChequePrinterUntilItHasItsOwnSetting) {
  TSettings::SetValue(kSettingChequeA4, "1");
  {
    // The block destroys the first form before the setting is read and a second form is built, so
    // the state can pass between them only through the settings.
    TFormPrintMark f;
    EXPECT_FALSE(f.cbNotA4->isChecked());
    f.cbNotA4->setChecked(true);
  }
  // The box means "not A4" while the setting means "A4", so a ticked box is stored as "0". The
  // cheque setting still says "1", which shows that the form's own value now wins.
  EXPECT_EQ(TSettings::GetValue(kSettingMarkA4), "0");
  TFormPrintMark again;
  EXPECT_TRUE(again.cbNotA4->isChecked());
}

TEST_F(ReplyCards, PrintingGoesThroughThePrintDialog) {
  auto reply = BarcodeReply({{"101", "123456781"}, {"101", "123456782"}});
  TFormPrintMark f;
  f.Node = reply.get();
  f.FormShow();
  f.cbNotA4->setChecked(true);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("labels.pdf");
  // Dialogs other than the print dialog are rejected. The form's printer is turned to a PDF file,
  // so real printing code runs without a device and leaves something to count.
  onDialog = [&](QDialog& d) {
    auto* print = qobject_cast<QPrintDialog*>(&d);
    if (!print) return int(QDialog::Rejected);
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setOutputFileName(pdf);
    print->printer()->setResolution(300);
    return int(QDialog::Accepted);
  };
  Hints().ShownHints = {16};
  f.PrintMarks(true, false);
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // A roll printer prints a page per label.
  const QString text = QString::fromLatin1(out.readAll());
  // The trailing [^s] keeps the page tree node, /Type /Pages, out of the count, leaving one match
  // per printed page.
  EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 2);

  // A cancelled dialog prints nothing.
  QFile::remove(pdf);
  onDialog = nullptr;
  f.PrintMarks(true, false);
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
