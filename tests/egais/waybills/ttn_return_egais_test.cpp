// Our own waybill form: a return of a received waybill from the fake module
// to the stored and posted document, the openings, cell edits, checks and
// the filling from the rests and by scanning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVariant>
#include <functional>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/nodes.h"
#include "egais/views/egais_cards.h"
#include "egais/waybills/forms/ttn_return_egais.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/fake_utm.h"
#include "support/modal_boxes.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

using F = TFormTTN_return_egais;
const QString kVodka = "0000000000012345", kBeer = "0000000000067890";
const QString kF2 = "FB-000000098765432";

// A file that cannot be opened is reported as a failure but does not stop the test: the read then
// returns an empty array, so later checks usually fail too. Look for the "no fixture" message
// first.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// Gives a test one received waybill, fetched from the fake module and stored through the ordinary
// incoming path, so the forms under test start from a row in utm_ttn and its registration. The
// windows the form would open to pick rests are replaced by data the test puts into picks.
class TtnReturnForm : public ::testing::Test {
 protected:
  // The order matters: the node classes are registered and the module's address is set before
  // ProcessIncoming parses anything, and the two documents are queued before it runs. Everything
  // the import leaves behind is cleared at the end, so a test sees only the messages, boxes and
  // requests it caused.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    RegisterUtmReplyNodes();
    fake.SetFsrarId("030000194005");
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'Магазин у дома', '5001000002')", true);
    utm.Org = {"1", "ООО \"Магазин у дома\"", "5001000002", "500101001", "", "141400,50,,Химки,,Лесная,5,,,", "", "", ""};
    fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
    fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
    utm.ProcessIncoming(true);
    // Takes the first id without a condition, which is enough because the waybill just imported is
    // expected to be the sole row at this point.
    ttnId = dm->GetFirstValue("SELECT id FROM utm_ttn", "");
    ASSERT_FALSE(ttnId.isEmpty()) << MessageList().join("\n").toStdString();
    ClearMessages();
    p.ui.Clear();
    fake.ClearRequests();
    // ReturnWayBillWindows gives access to hooks shared by the whole process. The copy is kept
    // because the lambda below captures this, which is gone after the test, and TearDown puts the
    // copy back.
    saved = ReturnWayBillWindows();
    // Stands in for the rests window: it notes the supplier id it was asked to filter by, hands
    // back whatever picks holds at that moment and reports the choice as accepted. A test may
    // therefore refill picks between clicks.
    ReturnWayBillWindows().PickRests = [this](TUTM*, TNode&, const QString& supplierId, const QString&,
                                              QList<TReturnRestPick>& picked) {
      filters << supplierId;
      picked = picks;
      return true;
    };
  }
  void TearDown() override {
    ReturnWayBillWindows() = saved;
    ClearMessages();
  }

  // shown: opened on the screen, as the user sees it (showing runs FormShow).
  std::unique_ptr<F> Open(const QString& id, const QString& sourceId, bool shown = false) {
    // Which ids are filled decides what is opened: only sourceId makes a return of a received
    // waybill, only id opens a stored document, and neither starts a blank one. They are set
    // before FormShow, which reads them.
    auto form = std::make_unique<F>();
    form->Utm = &utm;
    form->Id = id;
    form->SourceId = sourceId;
    if (shown) {
      form->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    } else {
      // Without a window on the screen FormShow has to be called by hand, and exceptions it throws
      // reach the caller of Open directly.
      form->FormShow();
    }
    return form;
  }
  // A new format-4 document with the rests reply of the fixture at hand and
  // a consignee with its FSRAR id and region.
  std::unique_ptr<F> OpenNew(bool shown = false) {
    // Answers the format question with its first button, which leads to format 4; the nodes looked
    // up below under WayBill_v4 exist only then.
    p.ui.answers = {1};
    auto form = Open(QString(), QString(), shown);
    // The reply is planted after the opening and before any filling, so the buttons that add rests
    // work from this tree.
    form->RestsReply = BuildUtmTree(TNodeClass("TN_RESTS"), Fixture("reply_rests_v2.xml"));
    // As the card behind "…" writes it.
    SaveOrgCard(*GetOrgNode(form->DocTree->FindNode("Document/WayBill_v4/Header/Consignee")),
                {"Винный склад", "ООО \"Винный склад\"", "010000000101", "7701000001", "770101001", "77",
                 "г. Москва, ул. Новая, 1"},
                true);
    // A number is one of the things the check before saving demands, so it is filled here and the
    // tests can go straight to the lines. The boxes are cleared after it to drop the format
    // question.
    form->edNum->setText("В-1");
    p.ui.Clear();
    return form;
  }
  QStringList Column(const F& form, int col) {
    QStringList out;
    for (int line = 1; line <= form.LineCount(); ++line) out << form.Cell(line, col);
    return out;
  }
  // The second argument goes into the query as an SQL expression, not as a value. Several columns
  // can thus be joined with '|' and compared as one string.
  QString Stored(const QString& id, const QString& what) {
    return dm->GetFirstValueFmt("SELECT %s FROM utm_ttn WHERE id=%s", {SqlArg::Trusted(what), id}, "<none>");
  }

  // Members are built in this order and destroyed in reverse, so this one exists before the fake
  // module and the client object and outlives both.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  QString ttnId;
  TReturnWayBillWindows saved;
  QList<TReturnRestPick> picks;
  QStringList filters;
};

// Follows one return through its life: made from the received waybill, saved, reopened by its own
// id, posted, and finally a second one whose posting is refused.
TEST_F(TtnReturnForm, ReturnOfAReceivedWayBillStoredAndPosted) {
  auto form = Open(QString(), ttnId);
  EXPECT_TRUE(form->windowTitle().startsWith("Накладная на возврат к ТТН № ТН-0042 от ")) << form->windowTitle().toStdString();
  EXPECT_TRUE(form->edShipper->text().startsWith("ООО \"Магазин у дома\"")) << form->edShipper->text().toStdString();
  EXPECT_EQ(form->edBuyer->text(), "Винный склад ИНН 7701000001 КПП 770101001");
  // A return of a received waybill may only lose lines, so adding is hidden and "delete the
  // others" is offered. A blank document has it the other way round, as Openings checks.
  EXPECT_TRUE(form->btnAdd->isHidden());
  EXPECT_FALSE(form->btnDel1->isHidden());
  EXPECT_EQ(Column(*form, F::colF2), (QStringList{kF2, "FB-000000098765433"}));
  // Marks are looked up by the line's key cell, not by its number, so the link survives deletions
  // that shift the lines.
  EXPECT_EQ(form->Marks.CountOf(form->Cell(1, F::colKey)), 3);
  EXPECT_EQ(form->cbType->currentIndex(), 0);

  form->edNum->setText("ВЗ-7");
  form->edDate->setDate(QDate(2024, 3, 10));
  // Accepting runs the checks and the save; on success the new row's id is left in form->Id, which
  // the rest of the test relies on.
  form->done(QDialog::Accepted);
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  const QString id = form->Id;
  ASSERT_FALSE(id.isEmpty());
  // The row is marked as ours by inout 2, linked to its source through ttn, and starts at status
  // 0, not sent. For our own document sender_id holds the other party's id, here the consignee's
  // 010000000101.
  EXPECT_EQ(Stored(id, "inout || '|' || ttn || '|' || status || '|' || sender_id || '|' || num"),
            "2|" + ttnId + "|0|010000000101|ВЗ-7");
  const QByteArray data = dm->GetFirstValueFmt("SELECT data FROM utm_ttn WHERE id=%s", {id}, "").toUtf8();
  // The return carries transport data of its own: the type is written as "other" and the car
  // number checked below is absent from the saved text.
  EXPECT_TRUE(data.contains("<wb:TRANSPORT_TYPE>other</wb:TRANSPORT_TYPE>")) << data.toStdString();
  EXPECT_FALSE(data.contains("А123ВС77"));

  // Opened by its own id alone, the form has to recover the source from the stored row; the
  // SourceId check below shows that it does.
  auto again = Open(id, QString());
  EXPECT_EQ(again->edDate->date(), QDate(2024, 3, 10));
  EXPECT_EQ(again->edNum->text(), "ВЗ-7");
  EXPECT_EQ(again->SourceId, ttnId);
  EXPECT_EQ(again->Marks.CountOf(again->Cell(1, F::colKey)), 3);
  EXPECT_EQ(again->edBuyer->text(), "Винный склад ИНН 7701000001 КПП 770101001");
  again->done(QDialog::Rejected);  // nothing changed: no question
  EXPECT_TRUE(p.ui.boxes.isEmpty());

  ASSERT_TRUE(utm.SendStoredWayBill(id)) << MessageList().join("\n").toStdString();
  const TFakeUtmRequest r = fake.LastRequest();
  EXPECT_EQ(r.Method + " " + r.Path, "POST /opt/in/WayBill_v4");
  EXPECT_EQ(r.FileName, "WayBill_v4.xml");
  // One element for every mark of the first line, and the loop below makes sure they are the three
  // marks received and not repeats of one.
  EXPECT_EQ(QString::fromUtf8(r.Body).count("<ce:amc>"), 3);
  for (const QString& m : {kWaybillMark1, kWaybillMark2, kWaybillMark3})
    EXPECT_TRUE(r.Body.contains(m.toUtf8()));
  // A successful post moves the status from 0 to 10 and stores the id from the module's reply as
  // uuid.
  EXPECT_EQ(Stored(id, "status || '|' || uuid"), "10|" + r.ReplyId);

  // A post the module refuses leaves the waybill unsent.
  auto other = Open(QString(), ttnId);
  other->edNum->setText("ВЗ-8");
  other->done(QDialog::Accepted);
  // The answer is set after the save and just before the post, so it is the posting alone that
  // fails. The row must keep status 0, so that it still counts as unsent.
  fake.Answer("/opt/in/WayBill_v4", {.Status = 400, .Body = "<A><error>Ошибка</error></A>"});
  EXPECT_FALSE(utm.SendStoredWayBill(other->Id));
  EXPECT_EQ(Stored(other->Id, "status"), "0");
}

// Goes through the ways a form can open, from a blank document to refusals. The later steps change
// the database rows the earlier ones read, so their order cannot be shuffled freely.
TEST_F(TtnReturnForm, Openings) {
  // A new document asks for the format before anything else; "no" is 3.
  p.ui.answers = {2};
  auto fresh = Open(QString(), QString());
  ASSERT_FALSE(p.ui.boxes.isEmpty());
  EXPECT_EQ(p.ui.boxes.first().text, "Использовать для ТТН формат 4?");
  // The second button is "no" and gives format 3, where the first, used in OpenNew, gives format
  // 4.
  EXPECT_EQ(fresh->DocVersion, 3);
  EXPECT_EQ(fresh->windowTitle(), "Накладная на возврат");
  EXPECT_FALSE(fresh->btnAdd->isHidden());
  EXPECT_TRUE(fresh->btnDel1->isHidden());
  EXPECT_EQ(fresh->LineCount(), 0);

  // A position the registration does not list.
  TQueryPtr reg = dm->OpenSQLFmt("SELECT id, data FROM utm_doc WHERE id=%s", {utm.GetF2RegDocId(ttnId)});
  ASSERT_FALSE(reg->IsEmpty());
  QByteArray data = reg->Field(1).AsBlob();
  // Renumbering position 2 as 9 leaves the waybill's second position without a partner in the
  // registration, while the first still matches.
  data.replace("<wbr:Identity>2</wbr:Identity>", "<wbr:Identity>9</wbr:Identity>");
  dm->ExecSQLFmt("UPDATE utm_doc SET data=%s WHERE id=%s", {SqlArg::Blob(data), reg->Field(0).AsString()}, true);
  auto missing = Open(QString(), ttnId);
  // The missing registration does not stop the opening: the text stands in the form-2 cell in
  // place of the id.
  EXPECT_EQ(missing->Cell(2, F::colF2), "В справке Б не найдена позиция 2");

  // An accepted one is only viewed.
  auto source = Open(QString(), ttnId);
  source->edNum->setText("1");
  source->done(QDialog::Accepted);
  // Status 6 is written straight into the row, with no exchange with the module, since the form
  // decides on view-only from the stored status.
  dm->ExecSQLFmt("UPDATE utm_ttn SET status=6 WHERE id=%s", {source->Id}, true);
  auto accepted = Open(source->Id, QString());
  EXPECT_TRUE(accepted->IsReadOnly);
  EXPECT_TRUE(accepted->btnOk->isHidden());
  EXPECT_EQ(accepted->grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(accepted->btnDelete->isEnabled());
  accepted->SetCurrentLine(2);
  accepted->ScanCode(kWaybillMark1);  // only finds its line
  EXPECT_EQ(accepted->CurrentLine(), 1);
  EXPECT_EQ(accepted->Marks.CountOf(accepted->Cell(1, F::colKey)), 3);

  // A received waybill of the first format cannot be returned.
  dm->ExecSQLFmt("UPDATE utm_ttn SET url=\"%s\" WHERE id=%s", {QString("http://utm/opt/out/WayBill/5"), ttnId}, true);
  try {
    Open(QString(), ttnId);
    ADD_FAILURE() << "opened";
  } catch (const Exception& e) {
    // The text is compared too, because other failures in the opening would also arrive as an
    // Exception.
    EXPECT_EQ(e.Message(), "Неверный тип накладной поставщика!");
  }
  EXPECT_THROW(Open("999", QString()), Exception);
}

// First the arithmetic between quantity, price and sum, then the checks before saving, one spoiled
// field at a time, and last the question on closing.
TEST_F(TtnReturnForm, CellEditsAndChecks) {
  auto form = Open(QString(), ttnId);
  // A marked lot's quantity follows its marks.
  form->EditCell(1, F::colQuantity, "5");
  EXPECT_EQ(p.ui.LastText(), "Чтобы изменить количество марочной партии необходимо нажать на иконку марки и удалить "
                             "или добавить марки!");
  EXPECT_EQ(form->Cell(1, F::colQuantity), "3");
  form->EditCell(2, F::colQuantity, "4");
  // A comma is accepted as the decimal sign and stored as a point. The sum follows from the price:
  // 4 × 10.5 = 42.00.
  form->EditCell(2, F::colPrice, "10,5");
  EXPECT_EQ(form->Cell(2, F::colPrice), "10.5");
  EXPECT_EQ(form->Cell(2, F::colSum), "42.00");
  // Typing the sum works backwards, leaving the quantity alone and deriving the price: 50 / 4 =
  // 12.5.
  form->EditCell(2, F::colSum, "50,00");
  EXPECT_EQ(form->Cell(2, F::colPrice), "12.5");
  form->gridEditingDone();
  // The total covers both lines: 3 × 350.5 + 50 = 1101.5.
  EXPECT_DOUBLE_EQ(form->Total, 3 * 350.5 + 50);

  // Each case spoils a form that would otherwise pass and names the message expected. The line is
  // where the form must move the user, and 0 means the fault belongs to no line, so the position
  // is not checked.
  const struct {
    const char* name;
    std::function<void(F&)> spoil;
    QString message;
    int line;
  } cases[] = {
      {"no number", [](F& f) { f.edNum->clear(); }, "Не указан номер!", 0},
      {"bad quantity", [](F& f) { f.SetCell(2, F::colQuantity, "abc"); }, "Неверное количество в строке 2!", 2},
      {"zero quantity", [](F& f) { f.SetCell(2, F::colQuantity, "0"); }, "Не указано количество в строке 2!", 2},
      {"bad price", [](F& f) { f.SetCell(2, F::colPrice, "?"); }, "Неверная цена в строке 2!", 2},
      {"bad sum", [](F& f) { f.SetCell(2, F::colSum, "?"); }, "Неверная сумма в строке 2!", 2},
      {"no consignee", [](F& f) {
         GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Consignee"))->SetValue("ClientRegId", "");
       }, "Не указан получатель!", 0},
      {"no shipper's region", [](F& f) {
         GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Shipper"))->FindNode("address")->SetValue("RegionCode", "");
       }, "Не указан код региона отправителя!\nНажмите кнопку «…» у поля «Отправитель:» и заполните «Регион».", 0},
      {"no consignee's region", [](F& f) {
         GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Consignee"))->FindNode("address")->SetValueOrDelete("RegionCode", "", true);
       }, "Не указан код региона получателя!\nНажмите кнопку «…» у поля «Получатель:» и заполните «Регион».", 0},
      // Kept by the card as typed, refused here in the register's forms.
      {"shipper's region typed as a name", [](F& f) {
         GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Shipper"))->FindNode("address")->SetValue("RegionCode", "Москва");
       }, "У отправителя неверно заполнено: код региона «Москва» (нужно: две цифры).\n"
          "Нажмите кнопку «…» у поля «Отправитель:» и заполните «Регион».", 0},
      {"consignee's KPP of eleven digits and INN of eleven", [](F& f) {
         // Two wrong fields in one organisation are gathered into a single message. The INN comes
         // before the KPP although the KPP is set first here, so the order is the check's own.
         TNode* org = GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Consignee"));
         org->SetValue("KPP", "77010100111");
         org->SetValue("INN", "77010000011");
       }, "У получателя неверно заполнено: ИНН «77010000011» (нужно: десять цифр), КПП «77010100111» (нужно: девять цифр).\n"
          "Нажмите кнопку «…» у поля «Получатель:» и заполните «ИНН», «КПП».", 0},
      {"consignee's short name of 77 characters and no full name", [](F& f) {
         TNode* org = GetOrgNode(f.DocTree->FindNode("Document/WayBill_v4/Header/Consignee"));
         // 77 characters is over the limit of 64 quoted in the message. With the full name emptied
         // as well, the missing field is reported before the wrong one, and the closing hint names
         // both.
         org->SetValue("ShortName", QString(77, QChar(u'Я')));
         org->SetValue("FullName", "");
       }, "У получателя не заполнено: полное наименование.\n"
          "У получателя неверно заполнено: наименование из 77 знаков (нужно: не больше 64 знаков).\n"
          "Нажмите кнопку «…» у поля «Получатель:» и заполните «Полное наименование», «Наименование».", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Open(QString(), ttnId);
    // The number is filled before the spoiling, so that it is not the first fault found, yet the
    // "no number" case can still clear it.
    f->edNum->setText("1");
    f->SetCurrentLine(1);
    c.spoil(*f);
    p.ui.Clear();
    f->done(QDialog::Accepted);
    // A refused save shows two boxes: the precise reason, then the general notice that the
    // document was not written. The whole list is compared, so an extra box fails the case too.
    EXPECT_EQ(p.ui.Texts(), (QStringList{c.message, "Не удалось записать документ!"}));
    if (c.line) {
      EXPECT_EQ(f->CurrentLine(), c.line);
    }
  }
  // Our own documents have inout 2; none in the table means that not one of the refused saves left
  // a row behind.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_ttn WHERE inout=2", ""), "0");

  // Closing after a change asks; "Нет" closes without a save.
  form->EditCell(2, F::colQuantity, "2");
  p.ui.Clear();
  p.ui.answers = {2};
  form->done(QDialog::Rejected);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Сохранить изменения?"});
}

// A marked lot's quantity typed into the grid is refused whatever ends its
// edit: the message once over a running form, the quantity as its marks
// have it, no line added or lost.
TEST_F(TtnReturnForm, ARefusedQuantityEndsItsEditEveryWaySafely) {
  ShowBoxesModally(p.ui);
  const QString refusal =
      "Чтобы изменить количество марочной партии необходимо нажать на иконку марки и удалить или добавить марки!";
  // Every entry ends the same open edit by another route, with a key, a click in the grid or a
  // click outside it, since these reach the form through different events.
  const struct {
    const char* name;
    std::function<void(F&, QWidget*)> end;
  } ends[] = {
      {"Enter", [](F&, QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }},
      {"Tab", [](F&, QWidget* e) { QTest::keyClick(e, Qt::Key_Tab); }},
      {"Shift+Tab", [](F&, QWidget* e) { QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"a click on another cell",
       [](F& f, QWidget*) {
         QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {},
                           f.grid->visualItemRect(f.grid->item(1, F::colPrice)).center());
       }},
      {"a click on a button", [](F& f, QWidget*) { QTest::mouseClick(f.btnFind, Qt::LeftButton); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    // The form is really shown here, because keys, clicks and focus have to travel through a live
    // window.
    auto f = Open(QString(), ttnId, true);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    const QStringList quantities = Column(*f, F::colQuantity);
    ASSERT_EQ(quantities.value(0), "3");
    p.ui.Clear();
    f->grid->setFocus();
    f->grid->setCurrentCell(0, F::colQuantity);
    f->grid->editItem(f->grid->item(0, F::colQuantity));
    // The grid creates its editor itself, so it is found through the focus. That needs the window
    // to be active, and the next check confirms that the focused field belongs to this grid.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && f->grid->isAncestorOf(editor));
    // Setting the text does not commit it; the quantity is offered to the form only when the edit
    // ends on the next line.
    editor->setText("5");
    end.end(*f, editor);
    // Gives events queued by the end of the edit time to run, so a second refusal or a late change
    // to the lines would show up in the checks below.
    QTest::qWait(40);
    EXPECT_TRUE(f->isVisible());
    // One edit can be ended twice, by the key and again by the loss of focus to the message box,
    // so exactly one refusal is demanded.
    EXPECT_EQ(p.ui.Texts().count(refusal), 1) << p.ui.Texts().join(" | ").toStdString();
    EXPECT_EQ(Column(*f, F::colQuantity), quantities);
    // Prepares "no" for the question about saving changes, should closing ask it.
    p.ui.answers = {2};
    f->done(QDialog::Rejected);
  }
}

TEST_F(TtnReturnForm, MarksDeletionsAndSearch) {
  auto form = Open(QString(), ttnId);
  int shownMode = -1;
  // Replaces the marks window with one that drops a single mark of the line it was opened for, as
  // a user would.
  ReturnWayBillWindows().ShowMarks = [&](TMarksList& marks, const QString& key, int mode) {
    shownMode = mode;
    marks.DeleteMark(key, kWaybillMark2);
  };
  form->gridMouseUp(1, F::colPic);
  EXPECT_EQ(shownMode, 5);
  // The quantity is taken again from the marks once the window closes: 3 − 1 = 2, and the sum
  // follows as 2 × 350.5 = 701.00.
  EXPECT_EQ(form->Cell(1, F::colQuantity), "2");
  EXPECT_EQ(form->Cell(1, F::colSum), "701.00");

  // The text given to the search prompt is in lower case and still finds "Пиво светлое", so the
  // search ignores case and accepts part of a name.
  p.ui.values = {QVariant("пиво")};
  form->btnFindClick();
  EXPECT_EQ(form->CurrentLine(), 2);
  form->SpeedButton1Click();  // nothing below: back to the top?
  EXPECT_EQ(p.ui.LastText(), "Позиция пиво ниже не найдена! Вернуться в начало?");

  const QString first = form->Cell(1, F::colKey);
  form->SetCurrentLine(2);
  p.ui.answers = {1};
  form->btnDel1Click();
  EXPECT_EQ(p.ui.LastText(), "Удалить все строки кроме строки № 2?");
  EXPECT_EQ(Column(*form, F::colName), QStringList{"Пиво светлое"});
  EXPECT_EQ(form->Cell(1, F::colNo), "2");
  // The marks of a deleted line go with it; left behind, they would still count as held by the
  // document.
  EXPECT_EQ(form->Marks.GetMarks(first), nullptr);
}

// A question names the line by its "№", which the other lines keep when one
// is deleted, not by its place in the grid.
TEST_F(TtnReturnForm, QuestionsNameTheLineByItsNumber) {
  const struct {
    const char* name;
    void (F::*click)();
    QString question;
    QStringList left;  // the lines' form-2 ids after the answer
  } cases[] = {
      {"delete", &F::btnDeleteClick, "Удалить строку № 3?", {"FB-2"}},
      {"keep", &F::btnDel1Click, "Удалить все строки кроме строки № 3?", {"FB-3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = OpenNew();
    // The second and third picks are the same beer with different form-2 ids, so they stay
    // separate lines and the form-2 column can tell which one was deleted.
    picks = {{"Водка \"Пшеничная\"", "0.5", "FA-1", "FB-1", "1", "300", kVodka, ""},
             {"Пиво светлое", "", "FA-2", "FB-2", "2", "50", kBeer, ""},
             {"Пиво светлое", "", "FA-2", "FB-3", "1", "50", kBeer, ""}};
    form->btnAddClick();
    ASSERT_EQ(Column(*form, F::colNo), (QStringList{"1", "2", "3"}));
    form->SetCurrentLine(1);
    p.ui.answers = {1};
    form->btnDeleteClick();
    ASSERT_EQ(Column(*form, F::colNo), (QStringList{"2", "3"}));
    // After the first deletion place 2 in the grid holds № 3, so a question built from the place
    // would say 2.
    form->SetCurrentLine(2);
    p.ui.Clear();
    p.ui.answers = {1};
    ((*form).*c.click)();
    EXPECT_EQ(p.ui.Texts(), QStringList{c.question});
    EXPECT_EQ(Column(*form, F::colF2), c.left);
  }
}

// "Удалить" acts on the current line, so it stays the line shown
// highlighted: a click under the lines or Ctrl+click on it keeps it so.
TEST_F(TtnReturnForm, TheLineDeletedIsTheLineHighlighted) {
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl+click" : "a click under the lines");
    auto form = OpenNew(true);
    picks = {{"Водка \"Пшеничная\"", "0.5", "FA-1", "FB-1", "1", "300", kVodka, ""},
             {"Пиво светлое", "", "FA-2", "FB-2", "2", "50", kBeer, ""}};
    form->btnAddClick();
    ASSERT_EQ(Column(*form, F::colF2), (QStringList{"FB-1", "FB-2"}));
    QWidget* area = form->grid->viewport();
    const QPoint first = form->grid->visualItemRect(form->grid->item(0, F::colF2)).center();
    // Makes sure there is bare viewport under the last row. The click lands 5 pixels above the
    // bottom edge, so with more than 10 pixels spare it cannot hit a line.
    ASSERT_LT(form->grid->visualItemRect(form->grid->item(1, F::colF2)).bottom() + 10, area->height());
    QTest::mouseClick(area, Qt::LeftButton, {}, first);
    QTest::mouseClick(area, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                      ctrl ? first : QPoint(5, area->height() - 5));
    EXPECT_TRUE(form->grid->item(0, F::colF2)->isSelected());
    p.ui.Clear();
    p.ui.answers = {1};
    form->btnDeleteClick();
    EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить строку № 1?"});
    EXPECT_EQ(Column(*form, F::colF2), QStringList{"FB-2"});
  }
}

// Covers how picked rests become lines: who they are filtered by, how picks of one lot are merged,
// and how positions are numbered on saving.
TEST_F(TtnReturnForm, FillingFromTheRests) {
  auto form = OpenNew();
  // A return is filtered by the consignee, so without its id the button must stop before the rests
  // window; the empty filters list proves the window was not asked.
  GetOrgNode(form->DocTree->FindNode("Document/WayBill_v4/Header/Consignee"))->SetValue("ClientRegId", "");
  form->btnAddClick();
  EXPECT_EQ(p.ui.LastText(), "Для добавления товаров укажите FSRAR_ID получателя!");
  EXPECT_TRUE(filters.isEmpty());
  form->cbType->setCurrentIndex(1);  // a shipment takes any lot
  picks = {{"Водка \"Пшеничная\"", "0.5", "FA-1", kF2, "1", "300", kVodka, kWaybillMark1},
           {"Водка \"Пшеничная\"", "0.5", "FA-1", kF2, "1", "400", kVodka, kWaybillMark2},
           {"Водка \"Пшеничная\"", "0.5", "FA-1", kF2, "1", "400", kVodka, kWaybillMark2},  // held already
           {"Пиво светлое", "", "FA-2", "FB-2", "2", "50", kBeer, ""},
           {"Пиво светлое", "", "FA-2", "FB-3", "1", "50", kBeer, ""}};
  form->btnAddClick();
  // With the type switched to a shipment the window opens even though the consignee has no id, and
  // the filter passed is empty.
  EXPECT_EQ(filters, QStringList{""});
  EXPECT_EQ(Column(*form, F::colQuantity), (QStringList{"2", "2", "1"}));
  // Picks of one lot share a line with an averaged price: (300 + 400) / 2 = 350. The repeated mark
  // is skipped together with its quantity and money, otherwise the line would show 3 and a higher
  // sum.
  EXPECT_EQ(Column(*form, F::colPrice), (QStringList{"350", "50", "50"}));
  EXPECT_EQ(Column(*form, F::colSum), (QStringList{"700.00", "100.00", "50.00"}));
  EXPECT_EQ(form->Marks.CountOf(form->Cell(1, F::colKey)), 2);
  // A lot whose quantities add up to 0 has no price.
  picks = {{"Пиво светлое", "", "FA-2", "FB-3", "-1", "50", kBeer, ""}};
  form->btnAddClick();
  EXPECT_EQ(form->Cell(3, F::colQuantity), "0");
  EXPECT_EQ(form->Cell(3, F::colPrice), "");

  // Line 2 of 3 deleted and a line added: the positions are numbered anew.
  form->SetCurrentLine(2);
  p.ui.answers = {1};
  form->btnDeleteClick();
  EXPECT_EQ(Column(*form, F::colNo), (QStringList{"1", "3"}));
  picks = {{"Пиво светлое", "", "FA-2", "FB-9", "3", "60", kBeer, ""}};
  form->btnAddClick();
  form->SetCell(2, F::colQuantity, "1");
  form->SetCell(2, F::colPrice, "50");
  form->SetCell(2, F::colSum, "50");
  GetOrgNode(form->DocTree->FindNode("Document/WayBill_v4/Header/Consignee"))->SetValue("ClientRegId", "010000000101");
  p.ui.Clear();
  form->done(QDialog::Accepted);
  ASSERT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  const QString data = QString::fromUtf8(dm->GetFirstValueFmt("SELECT data FROM utm_ttn WHERE id=%s", {form->Id}, "").toUtf8());
  EXPECT_EQ(data.count("<wb:Identity>"), 4);  // the document's and three positions'
  // The grid still shows the gap left by the deletion, while the saved positions run 1, 2, 3
  // without one.
  for (const char* n : {"1", "2", "3"}) EXPECT_TRUE(data.contains(QString("<wb:Identity>%1</wb:Identity>").arg(n)));
  EXPECT_TRUE(data.contains("<wb:Type>WBInvoiceFromMe</wb:Type>"));
  EXPECT_TRUE(data.contains("<pref:FullName>Пиво светлое</pref:FullName>"));
}

// After every deletion the product panel describes the highlighted line,
// however many went before and wherever the deleted line stood.
TEST_F(TtnReturnForm, ThePanelFollowsTheHighlightedLineThroughDeletions) {
  // The steps are replayed letter by letter on whatever line the form itself makes current, so the
  // test also exercises the choice of the next line after a deletion.
  const struct {
    const char* name;
    int start;      // the line highlighted first
    QString steps;  // d: "Удалить", o: "Удалить остальные", each on the line then highlighted
  } cases[] = {
      {"from the top", 1, "ddd"},
      {"from the middle", 2, "dd"},
      {"from the bottom", 3, "ddd"},
      {"the others, then the rest", 3, "od"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = OpenNew();
    form->cbType->setCurrentIndex(1);
    // Vodka, beer, vodka of another lot: neighbours show different products.
    picks = {{"Водка \"Пшеничная\"", "0.5", "FA-1", kF2, "1", "300", kVodka, ""},
             {"Пиво светлое", "", "FA-2", "FB-2", "2", "50", kBeer, ""},
             {"Водка \"Пшеничная\"", "0.5", "FA-1", "FB-7", "1", "300", kVodka, ""}};
    form->btnAddClick();
    ASSERT_EQ(form->LineCount(), 3);
    form->SetCurrentLine(c.start);
    ASSERT_EQ(form->Edit6->text(), form->Cell(c.start, F::colAlccode));
    for (int i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      p.ui.answers = {1};
      if (c.steps[i] == QLatin1Char('d'))
        form->btnDeleteClick();
      else
        form->btnDel1Click();
      const int line = form->CurrentLine();
      // When the last line goes, CurrentLine is 0 and the panel must be empty, not left with the
      // deleted product.
      EXPECT_EQ(form->Edit6->text(), line > 0 ? form->Cell(line, F::colAlccode) : QString());
      if (line > 0) {
        EXPECT_FALSE(form->Edit6->text().isEmpty());
      }
    }
    // A step normally removes one line, but "o" on three lines removes two, hence the extra
    // subtraction: for "od" it is 3 − 2 − 1 = 0, for "dd" 3 − 2 = 1.
    EXPECT_EQ(form->LineCount(), 3 - int(c.steps.size()) - int(c.steps.count('o')));
  }
}

TEST_F(TtnReturnForm, AddingAllTheRests) {
  // The quantity comes from the rests and stays 3 in every case; only the marks found for the lot
  // differ. A mismatch or a refusal is reported in the log and does not keep the lines out.
  const struct {
    const char* name;
    QStringList filtered;  // the marks the module reports off the balance
    bool refused;
    int marks;
    QString log;
  } cases[] = {
      {"two left", {kWaybillMark1}, false, 2,
       "В базе данных УТМ количество марок 2 по справке " + kF2 +
           " не совпадает с количеством товара 3. Возможно остатки устарели или база данных УТМ содержит неверную "
           "информацию"},
      {"all left", {}, false, 3, ""},
      {"module refuses", {}, true, 0, "Не удалось получить ответ об остатках марок по справке " + kF2 + " от УТМ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers set on the fake module outlive an iteration, so they are dropped before the next
    // case sets its own.
    fake.ClearAnswers();
    fake.SetFilteredMarks(c.filtered);
    if (c.refused) fake.Answer("/opt/in/QueryFilter", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
    auto form = OpenNew();
    form->btnAdd1Click();
    EXPECT_EQ(Column(*form, F::colVolume), (QStringList{"0.5000", "10"}));
    EXPECT_EQ(Column(*form, F::colQuantity), (QStringList{"3", "12.5"}));
    EXPECT_EQ(form->Marks.CountOf(form->Cell(1, F::colKey)), c.marks);
    const QStringList log = p.ui.logs.isEmpty() ? QStringList() : p.ui.logs.last().lines;
    if (c.log.isEmpty()) {
      EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
    } else {
      EXPECT_TRUE(log.contains(c.log)) << log.join("\n").toStdString();
    }
  }
  // The price is the goods' own.
  dm->ExecSQL("INSERT INTO goods (id, name, alccode, price) VALUES (7, 'Пиво', '0000000000000067890', 95.5), "
              "(8, 'Пиво 2', '0000000000000067890', 10)",
              true);
  auto priced = OpenNew();
  // The beer's code in the reply is changed to the one the goods carry, before the button reads
  // the tree. The vodka has no goods, so its price and sum stay blank; the beer's sum is 12.5 ×
  // 95.5 = 1193.75.
  priced->RestsReply->FindNode("Document/ReplyRests_v2/Products")
      ->Children[1]
      ->FindNode("Product")
      ->SetValue("AlcCode", "0000000000000067890");
  priced->btnAdd1Click();
  EXPECT_EQ(Column(*priced, F::colPrice), (QStringList{"", "95.5"}));
  EXPECT_EQ(Column(*priced, F::colSum), (QStringList{"", "1193.75"}));

  // A lot of another supplier is left out once the rests view has named them.
  auto form = OpenNew();
  TNode* products = form->RestsReply->FindNode("Document/ReplyRests_v2/Products");
  // The id differs from the consignee's 010000000101, so the beer is left out. The vodka has no
  // sender_id at all and is kept, which means a lot is dropped only when its supplier is known to
  // be another.
  products->Children[1]->AddElement("sender_id", "020000000999");
  p.ui.answers = {1};
  form->btnAdd1Click();
  EXPECT_EQ(Column(*form, F::colAlccode), QStringList{kVodka});
}

// The first mark of a lot creates its line and the next one raises the quantity. A repeated mark
// and an unknown product code only bring up a message.
TEST_F(TtnReturnForm, Scanning) {
  auto form = OpenNew();
  form->ScanCode(kWaybillMark1);
  EXPECT_EQ(Column(*form, F::colQuantity), QStringList{"1"});
  EXPECT_EQ(form->Cell(1, F::colF2), kF2);
  EXPECT_EQ(form->Cell(1, F::colName), "Водка \"Пшеничная\"");
  form->ScanCode(kWaybillMark2);
  EXPECT_EQ(Column(*form, F::colQuantity), QStringList{"2"});
  // The same mark as it arrives when the scanner types under a Russian keyboard layout. It has to
  // be turned back before the lookup, or the bottle would not be recognised as already entered.
  form->ScanCode(RussianLayout(kWaybillMark2));
  EXPECT_EQ(p.ui.LastText(), "Эта бутылка уже занесена в строку 1");
  EXPECT_EQ(Column(*form, F::colQuantity), QStringList{"2"});
  form->ScanCode("0000000000000099999");
  EXPECT_EQ(p.ui.LastText(), "Товар с алкокодом 0000000000000099999 не присутствует в ТТН!");
}

// The registrations of every line and the carrier stay what they were, in
// each format a return is made or stored in: the ids sit in elements of
// their own in formats 1 and 2.
TEST_F(TtnReturnForm, EachFormatKeepsTheRegistrationsAndTheCarrier) {
  const QStringList f1s{"FA-000000012345678", "FA-000000012345679"}, f2s{kF2, "FB-000000098765433"};
  const QString carrier = "ООО \"Перевозчик\"";
  // Stands in for the transport window: the carrier goes into the document's node for saving and
  // into company for the form's field.
  ReturnWayBillWindows().EditTransport = [&](TNode& transport, QString& company) {
    transport.SetValue("TRAN_COMPANY", carrier);
    company = carrier;
    return true;
  };
  // The format 2 waybill is made from the format 4 fixture by renaming its root and wrapping the
  // registration ids in the elements that format uses, so both passes expect the same ids.
  QByteArray v2 = Fixture("waybill_v4.xml").replace("WayBill_v4", "WayBill_v2");
  v2.replace("<wb:FARegId>", "<wb:InformF1><pref:RegId>").replace("</wb:FARegId>", "</pref:RegId></wb:InformF1>");
  v2.replace("<ce:F2RegId>", "<pref:InformF2Item><pref:F2RegId>")
      .replace("</ce:F2RegId>", "</pref:F2RegId></pref:InformF2Item>");
  // Format 4 comes first because the second pass overwrites the received waybill's address and
  // data in place.
  for (const int version : {4, 2}) {
    SCOPED_TRACE(version);
    if (version == 2)
      TPreparedSQL(*dm, "UPDATE utm_ttn SET url=?, data=? WHERE id=?")
          .Exec({QString("http://utm/opt/out/WayBill_v2/7"), v2, ttnId.toLongLong()});
    auto form = Open(QString(), ttnId);
    ASSERT_EQ(form->DocVersion, version);
    EXPECT_EQ(Column(*form, F::colF1), f1s);
    EXPECT_EQ(Column(*form, F::colF2), f2s);
    form->btnTransportClick();
    form->edNum->setText("ВЗ-" + QString::number(version));
    form->done(QDialog::Accepted);
    ASSERT_FALSE(form->Id.isEmpty()) << p.ui.LastText().toStdString();

    ASSERT_TRUE(utm.SendStoredWayBill(form->Id)) << MessageList().join("\n").toStdString();
    const QString body = QString::fromUtf8(fake.LastRequest().Body);
    // The angle brackets make this match a whole element value. A count of exactly 1 catches an id
    // that was lost as well as one written twice.
    for (const QString& id : f1s + f2s) EXPECT_EQ(body.count(">" + id + "<"), 1) << id.toStdString();
    auto stored = Open(form->Id, QString());
    EXPECT_EQ(Column(*stored, F::colF1), f1s);
    EXPECT_EQ(Column(*stored, F::colF2), f2s);
    EXPECT_EQ(stored->edTransport->text(), carrier);
  }

  // Format 1 is only read, from its own tree.
  const QByteArray v1 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"urn:ns\" xmlns:wb=\"urn:wb\" "
      "xmlns:oref=\"urn:oref\" xmlns:pref=\"urn:pref\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
      "<ns:Document><ns:WayBill><wb:Header><wb:NUMBER>В-1</wb:NUMBER><wb:Date>2016-03-01</wb:Date>"
      "<wb:ShippingDate>2016-03-01</wb:ShippingDate><wb:Type>WBReturnFromMe</wb:Type><wb:UnitType>Packed</wb:UnitType>"
      "<wb:Shipper><oref:ClientRegId>030000194005</oref:ClientRegId><oref:FullName>Магазин у дома</oref:FullName>"
      "<oref:address><oref:Country>643</oref:Country><oref:description>Химки</oref:description></oref:address>"
      "</wb:Shipper><wb:Consignee><oref:ClientRegId>010000000101</oref:ClientRegId><oref:FullName>Винный склад"
      "</oref:FullName><oref:address><oref:Country>643</oref:Country><oref:description>Москва</oref:description>"
      "</oref:address></wb:Consignee><wb:Transport><wb:TRAN_COMPANY>ООО \"Перевозчик\"</wb:TRAN_COMPANY>"
      "</wb:Transport></wb:Header><wb:Content><wb:Position><wb:Identity>1</wb:Identity><wb:Product>"
      "<pref:FullName>Водка</pref:FullName><pref:AlcCode>0000000000012345</pref:AlcCode>"
      "<pref:ProductVCode>200</pref:ProductVCode></wb:Product><wb:Quantity>3</wb:Quantity><wb:Price>350.50</wb:Price>"
      "<wb:InformA><pref:RegId>FA-000000012345678</pref:RegId></wb:InformA><wb:InformB><pref:InformBItem>"
      "<pref:BRegId>FB-000000098765432</pref:BRegId></pref:InformBItem></wb:InformB></wb:Position></wb:Content>"
      "</ns:WayBill></ns:Document></ns:Documents>";
  // The row is written directly, with no address at all, and the form still has to open it as
  // format 1.
  TPreparedSQL(*dm, "INSERT INTO utm_ttn (inout, identity, num, date, status, data) VALUES (2, 'w1', 'В-1', 0, 3, ?)")
      .Exec({v1});
  auto old = Open(dm->GetLastInsertId(), QString());
  ASSERT_EQ(old->DocVersion, 1);
  EXPECT_EQ(Column(*old, F::colF1), QStringList{f1s[0]});
  EXPECT_EQ(Column(*old, F::colF2), QStringList{kF2});
  EXPECT_EQ(old->edTransport->text(), carrier);
}

}  // namespace

// Beer codes of the received waybill go back as they came, beside its marks.
TEST_F(TtnReturnForm, BeerCodesGoBackAsTheyCame) {
  const QByteArray beer = "0104607012345678215aBcDe93GvZk";
  const QByteArray keg = "<ce:boxnumber>10000000000000000000000007</ce:boxnumber>";
  QByteArray xml = Fixture("waybill_v4.xml");
  // Replacing text that is not there would change nothing without a word, so the fixture is
  // checked to contain the place where the code is inserted.
  ASSERT_TRUE(xml.contains(keg));
  xml.replace(keg, keg + "<ce:amclist><ce:ms>" + beer + "</ce:ms></ce:amclist>");
  TPreparedSQL(*dm, "UPDATE utm_ttn SET data=? WHERE id=?").Exec({xml, ttnId.toLongLong()});
  dm->Commit();
  auto form = Open(QString(), ttnId);
  // The beer code is counted as a mark of the second line, though in the document it sits in a
  // list of its own beside the box number.
  EXPECT_EQ(form->Marks.CountOf(form->Cell(2, F::colKey)), 1);
  form->edNum->setText("ВЗ-9");
  form->done(QDialog::Accepted);
  ASSERT_FALSE(form->Id.isEmpty()) << p.ui.LastText().toStdString();
  ASSERT_TRUE(utm.SendStoredWayBill(form->Id)) << MessageList().join("\n").toStdString();
  const QByteArray body = fake.LastRequest().Body;
  EXPECT_TRUE(body.contains("<ce:ms>" + beer + "</ce:ms>")) << body.toStdString();
  // The code goes back in its own kind of element, so the number of ordinary marks is still the
  // three of the first line.
  EXPECT_EQ(QString::fromUtf8(body).count("<ce:amc>"), 3);
}
