// The goods card, the group editor and chooser and the producer chooser as
// windows, answered by the scripted interface.
#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <utility>

#include "refbooks/forms/tags.h"
#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "refbooks/barcode_utils.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/goods_groups.h"
#include "services/forms/scanner_hook.h"
#include "services/hint.h"
#include "support/test_env.h"

namespace {

// Puts the arguments into the %s places of the template and returns the new row's id. Text needs
// its quotes in the template, while an id such as groupA goes in bare.
QString Insert(const QString& tmpl, const QList<SqlArg>& args) {
  QString id;
  dm->ExecSQLFmt(tmpl, args, true, &id);
  return id;
}

class GoodsFormTest : public ::testing::Test {
 protected:
  // Hint 6 is entered as already shown, so that it does not come up in a test. The producer is the
  // only one stored, and Вино lies under Алкоголь.
  void SetUp() override {
    Hints().ShownHints = {6};
    proizv = Insert("INSERT INTO proizv (name, inn, kpp) VALUES (\"%s\", \"%s\", \"%s\")",
                    {"Кристалл", "7701234567", "770101001"});
    groupA = Insert("INSERT INTO goods_group (name) VALUES (\"%s\")", {"Алкоголь"});
    groupB = Insert("INSERT INTO goods_group (name, parent) VALUES (\"%s\", %s)", {"Вино", groupA});
  }
  // Both hooks are global and may hold lambdas that refer to a test's local variables, so they are
  // reset before the next test can call them.
  void TearDown() override {
    DialogExec = [](QDialog& d) { return d.exec(); };
    TTags::PreviewExec = nullptr;
  }
  // The next nested dialog of type D is answered by act.
  template <typename D> void Answer(std::function<int(D&)> act) {
    // The dialog's own event loop does not run: act gets the window as it was built, must call
    // FormShow itself where it needs the data, and returns the result the caller sees. A dialog of
    // another type fails the test and is answered with 0, a rejection. The hook stays in force
    // until it is replaced or torn down.
    DialogExec = [act](QDialog& d) {
      auto* dialog = qobject_cast<D*>(&d);
      EXPECT_TRUE(dialog);
      return dialog ? act(*dialog) : 0;
    };
  }
  // Resets what an earlier showing left, so one form can serve many cases. The result -1 is
  // neither Accepted nor Rejected, so finding it after a click means that the card stayed open.
  void ShowNew(TFormGoodsEdit& f) {
    ClearGoods(f.Goods);
    f.GroupId.clear();
    f.GroupName.clear();
    f.setResult(-1);
    f.FormShow();
  }
  TTestProgram p;
  QString proizv, groupA, groupB;
};

TEST_F(GoodsFormTest, OkKeepsTheCardOpenUntilTheChecksPass) {
  TFormGoodsEdit f;
  ShowNew(f);
  EXPECT_EQ(f.windowTitle(), "Добавление товара");
  // A new card starts as alcohol, which is why a producer is demanded below.
  EXPECT_EQ(f.cbTip->currentText(), "Алкоголь");
  EXPECT_EQ(f.cbTaxs->currentText(), "По умолчанию");
  EXPECT_TRUE(f.cbNDS->isHidden());  // SYSTEM//NDS off
  f.edName->setText("Водка");
  f.btnOk->click();
  // The failed check gives its own reason first, then the save reports the general failure.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не выбран производитель!", "Не удалось записать данные!"}));
  EXPECT_EQ(f.result(), -1);

  // The producer comes from the chooser; the kind code is typed.
  Answer<TFormProizvChoice>([](TFormProizvChoice& c) {
    c.FormShow();
    // The chooser stands on the only producer there is, so the button takes it without a
    // selection.
    c.btnChoose->click();
    return c.result();
  });
  f.edProizvButtonClick();
  EXPECT_EQ(f.ProizvId, proizv);
  EXPECT_EQ(f.edProizv->text(), "Кристалл ИНН 7701234567 КПП 770101001");
  // On the Russian layout б shares a key with the comma, so this is "0,5" typed without switching.
  // Leaving the field turns it into "0.5".
  f.edVolume->setText("0б5");
  f.edVolumeEditingDone();
  EXPECT_EQ(f.edVolume->text(), "0.5");
  // Only the code is typed; leaving the box completes it to the list entry that starts with "200,
  // ".
  f.cbVid->setEditText("200");
  f.cbVidEditingDone();
  EXPECT_TRUE(f.cbVid->currentText().startsWith("200, "));
  p.ui.Clear();
  f.btnOk->click();
  EXPECT_EQ(f.result(), QDialog::Accepted) << p.ui.Texts().join("|").toStdString();
  EXPECT_FALSE(f.Goods.ID.isEmpty());
  // The save fills Goods.ID, and the title goes from adding to editing.
  EXPECT_EQ(f.windowTitle(), "Редактирование товара");
  // Kind code and producer are joined into one string, so a single query checks that both were
  // stored.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || proizv FROM goods WHERE id=%s", {f.Goods.ID}, ""), "200" + proizv);
}

TEST_F(GoodsFormTest, CancelAsksOnlyAfterAChange) {
  TFormGoodsEdit f;
  // Each case changes a freshly shown card, scripts the answers and names the messages and the
  // result expected after Cancel. Answer 1 saves, 2 drops the changes and closes, 3 returns to the
  // card.
  struct Case {
    std::function<void(TFormGoodsEdit&)> change;
    QList<int> answers;
    QStringList texts;
    int result;
  } cases[] = {
      {[](TFormGoodsEdit&) {}, {}, {}, QDialog::Rejected},
      // VAT and kind boxes are not edits of the card.
      {[](TFormGoodsEdit& f) { f.cbNDS->setCurrentIndex(3); f.cbTip->setCurrentIndex(1); }, {}, {}, QDialog::Rejected},
      {[](TFormGoodsEdit& f) { f.edName->setText("Соль"); }, {3}, {"Сохранить изменения?"}, -1},
      {[](TFormGoodsEdit& f) { f.edName->setText("Соль"); }, {2}, {"Сохранить изменения?"}, QDialog::Rejected},
      {[](TFormGoodsEdit& f) { f.Button1Click(); }, {2}, {"Сохранить изменения?"}, QDialog::Rejected},
      // Да with a failing save stays.
      {[](TFormGoodsEdit& f) { f.edName->setText("Соль"); },
       {1},
       {"Сохранить изменения?", "Не выбран производитель!", "Не удалось записать данные!"},
       -1},
  };
  for (const Case& k : cases) {
    // Showing the card again also clears its changed state; otherwise the edit of one case would
    // make the next one ask.
    ShowNew(f);
    p.ui.Clear();
    k.change(f);
    p.ui.answers = k.answers;
    f.btnCancel->click();
    EXPECT_EQ(p.ui.Texts(), k.texts);
    EXPECT_EQ(f.result(), k.result);
  }
  // No case may leave a row behind, not even the one that tried to save.
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM goods", ""), "0");
}

TEST_F(GoodsFormTest, ShowingAStoredGoodsFillsTheCard) {
  // The row holds values that need care: kind code 999 is not in the list, tax value 7 falls back
  // to the default entry, and VAT value 9 appears as "20%".
  const QString id = Insert(
      "INSERT INTO goods (name, code, barcode, alccode, volume, price, gradus, vid, parent, not_alco, proizv, nds, "
      "taxs) VALUES (\"%s\", \"7\", \"4600000000017\", \"0123\", 0.7, \"500\", \"40\", \"999\", %s, 0, %s, \"9\", "
      "\"7\")",
      {"Виски", groupB, proizv});
  Insert("INSERT INTO goods_rekv (goods, name, value) VALUES (%s, \"%s\", \"%s\")", {id, "Страна", "Шотландия"});
  // Switched on so that the VAT box shows; the card of a new goods above hides it while this is
  // off.
  TSettings::SetBool("SYSTEM", "", "NDS", true);
  TFormGoodsEdit f;
  f.Goods.ID = id;
  f.FormShow();
  EXPECT_EQ(f.windowTitle(), "Редактирование товара");
  // An unknown kind code is reported and its box left empty, but the rest of the card still loads.
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не найден код продукции 999"});
  EXPECT_EQ(f.cbVid->currentText(), "");
  EXPECT_EQ(f.edName->text(), "Виски");
  EXPECT_EQ(f.edGroup->text(), "Вино");
  EXPECT_EQ(f.GroupId, groupB);
  // A loaded card shows the producer's name alone; INN and KPP are added when one is picked in the
  // chooser.
  EXPECT_EQ(f.edProizv->text(), "Кристалл");
  EXPECT_EQ(f.cbNDS->currentText(), "20%");
  EXPECT_FALSE(f.cbNDS->isHidden());
  EXPECT_EQ(f.cbTaxs->currentText(), "По умолчанию");
  EXPECT_EQ(f.RekvGrid->rowCount(), 1);
  EXPECT_EQ(f.RekvGrid->item(0, 1)->text(), "Шотландия");
  // Filling the fields must not count as an edit, or Cancel would ask about a card nobody touched.
  EXPECT_FALSE(f.CardModified);
  EXPECT_TRUE(f.edAlcCode->isEnabled());
  // The weight kind has no use for alcohol code or volume, so both are locked. Changing the kind
  // is still no edit.
  f.cbTip->setCurrentIndex(gkWeight);
  EXPECT_FALSE(f.edAlcCode->isEnabled());
  EXPECT_FALSE(f.edVolume->isEnabled());
  EXPECT_FALSE(f.CardModified);
}

TEST_F(GoodsFormTest, KindCodeTypedByHand) {
  TFormGoodsEdit f;
  ShowNew(f);
  f.cbVid->setEditText("21");
  f.cbVidEditingDone();
  // The expected position is looked up in the list itself, so new entries do not break the test.
  EXPECT_EQ(f.cbVid->currentIndex(), FindKindIndex(KindCodeItems(), "21"));
  f.cbVid->setEditText("999");
  f.cbVidEditingDone();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не найден код продукции 999"});
  EXPECT_EQ(f.cbVid->currentText(), "");
}

TEST_F(GoodsFormTest, ScannedCodesFillTheirFields) {
  // The two mark lengths, 68 and 150 characters, are recognised by the scan as alcohol.
  const QString mark68 = QString(68, QLatin1Char('C'));
  const QString mark150 = QString(150, QLatin1Char('D'));
  // Each stored alcohol code ends in the length of its mark, so the result tells which mark was
  // found: fourteen zeros and "68", or fourteen zeros and "150".
  for (const QString& m : {mark68, mark150})
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", \"%s\")",
                   {GetMarkId(m).toLongLong(), m, "00000000000000" + QString::number(m.size())}, true);
  // The pack code starts with a 14-digit GTIN. Its leading zero is dropped for the barcode:
  // 04606203084623 gives 4606203084623.
  const QString pack = "04606203084623" "ABC1234" "ABtA" "zzzz";
  // In GS1 notation 01 announces the GTIN and 21 the serial number, so the barcode is taken from
  // the 14 digits after 01.
  const QString gs1 = "0104600439931256" "21" "abcdefghijklm";
  struct Case {
    QString code, price;
    int kind;
    // The pack code brings a price of 100, but only into an empty field: a typed 120 stays.
    QString alccode, barcode, priceAfter;
  } cases[] = {
      {mark68, "", gkAlco, "0000000000000068", "", ""},
      {mark150, "", gkAlco, "00000000000000" "150", "", ""},
      {"4006381333931", "", gkGoods, "", "4006381333931", ""},
      {pack, "", gkTobacco, "", "4606203084623", "100"},
      {pack, "120", gkTobacco, "", "4606203084623", "120"},
      {gs1, "", gkMarked, "", "4600439931256", ""},
      {"xyz", "", gkGoods, "", "xyz", ""},  // a code of no known kind is the barcode
  };
  TFormGoodsEdit f;
  for (const Case& k : cases) {
    ShowNew(f);
    // Every case starts from plain goods, so that a switch to alcohol, tobacco or marked goods can
    // only come from the scan.
    f.cbTip->setCurrentIndex(gkGoods);
    f.edPrice->setText(k.price);
    f.OnScan(k.code);
    EXPECT_EQ(f.cbTip->currentIndex(), k.kind) << k.code.toStdString();
    EXPECT_EQ(f.edAlcCode->text(), k.alccode) << k.code.toStdString();
    EXPECT_EQ(f.edBarCode->text(), k.barcode) << k.code.toStdString();
    EXPECT_EQ(f.edPrice->text(), k.priceAfter) << k.code.toStdString();
  }
  // A mark typed into the alcohol code edit becomes its product's code too.
  ShowNew(f);
  // Setting the text is enough: the field reacts to the change itself and swaps the mark for the
  // stored code.
  f.edAlcCode->setText(mark68);
  EXPECT_EQ(f.edAlcCode->text(), "0000000000000068");
}

// Wherever the focus stands, a scan (keys 10 ms apart, then Enter) fills the
// barcode and leaves the focused field as it was; keys typed at a person's
// pace, or repeated by a key held down, stay in the field.
TEST_F(GoodsFormTest, ScansGoToTheBarcodeAndTypedKeysStayInTheirField) {
  // The scanner reads this variable as its clock, so key spacing is exact and the test does not
  // wait in real time.
  quint32 now = 1000;
  SetTickSource([&] { return now; });
  // The threshold of 50 ms lies between the 10 ms of a scan and the 80 ms of the faster typing
  // below. The old value is kept to be put back at the end.
  const int interval = std::exchange(ScanInterval, 50);
  TFormGoodsEdit f;
  ClearGoods(f.Goods);
  f.GroupId.clear();
  f.GroupName.clear();
  f.show();  // the card makes its scanner as it is shown
  ASSERT_TRUE(f.Scanner);
  f.Scanner->Timer()->stop();  // the test ticks as the timer would
  f.activateWindow();
  // Without an active window there is no focus widget to send the keys to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  // Moves the clock in steps of 10 ms with a timer tick at each, then delivers the events the tick
  // posted. A call with 200 makes 20 steps.
  auto tick = [&](int ms) {
    for (int t = 0; t < ms; t += 10) {
      now += 10;
      f.Scanner->TimerTick();
      QCoreApplication::sendPostedEvents();
    }
  };
  // Each key goes to whatever holds the focus at that moment, not to the field given, as real keys
  // would. The closing 200 ms are well past the threshold, so a burst has ended before the caller
  // looks at the fields.
  auto type = [&](QLineEdit* field, const QString& keys, int pause, bool enter) {
    field->setFocus();
    for (QChar c : keys) {
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
      tick(pause);
    }
    if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    tick(200);
  };
  for (QLineEdit* field : {f.edName, f.edCode, f.edPrice}) {
    const std::string name = field->objectName().toStdString();
    for (int pause : {80, 300}) {
      field->clear();
      type(field, "Vodka 0.5", pause, false);
      EXPECT_EQ(field->text(), "Vodka 0.5") << name << " " << pause;
    }
    // An EAN-13, a UPC-A and a Code 128 shop code.
    for (const QString code : {"4006381333931", "036000291452", "shop-0042"}) {
      // With "12" already there, a scan that added characters to the field or emptied it would be
      // noticed.
      field->setText("12");
      f.edBarCode->clear();
      type(field, code, 10, true);
      EXPECT_EQ(f.edBarCode->text(), code) << name;
      EXPECT_EQ(field->text(), "12") << name;
    }
    // A key held down repeats faster than a scanner types, and stays typing.
    field->clear();
    // The barcode is filled beforehand, so repeats mistaken for a scan would overwrite it.
    f.edBarCode->setText("4006381333931");
    for (int i = 0; i < 8; ++i) {
      // Every press after the first carries the auto-repeat flag. At 30 ms apart the presses are
      // under the threshold, so speed alone would take them for a scan.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0", i > 0);
      QApplication::sendEvent(field, &press);
      tick(30);
    }
    tick(200);
    // Eight presses, eight zeros: none is lost and none arrives twice.
    EXPECT_EQ(field->text(), "00000000") << name;
    EXPECT_EQ(f.edBarCode->text(), "4006381333931") << name;
  }
  f.hide();
  ScanInterval = interval;
  // The clock refers to a local variable, so it must be detached before the test returns.
  SetTickSource({});
}

TEST_F(GoodsFormTest, GeneratedBarcodeOnlyIntoAnEmptyField) {
  TFormGoodsEdit f;
  ShowNew(f);
  f.edBarCodeButtonClick();
  const QString code = f.edBarCode->text();
  // The prefix 20 belongs to the range kept for codes used inside a shop.
  EXPECT_TRUE(code.startsWith("20"));
  EXPECT_TRUE(IsValidBarcode(code));
  // A second click meets a filled field: it reports that and must leave the code as it was.
  f.edBarCodeButtonClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Штрихкод уже указан. Автоматическое формирование его невозможно!"});
  EXPECT_EQ(f.edBarCode->text(), code);
}

TEST_F(GoodsFormTest, GroupChooserSetsOrClearsTheGroup) {
  TFormGoodsEdit f;
  ShowNew(f);
  // Prepares the chooser's answer. The word "root" picks the top node, which has no id to search
  // by; anything else, the marker for goods outside groups included, is found by its id.
  auto choose = [this](const QString& id) {
    Answer<TFormGroupChoice>([id](TFormGroupChoice& c) {
      c.FormShow();
      EXPECT_EQ(c.TreeView->topLevelItem(0)->text(0), "Без группы");
      EXPECT_EQ(c.TreeView->topLevelItem(0)->child(0)->text(0), "Вне групп");
      c.TreeView->setCurrentItem(id == "root" ? c.TreeView->topLevelItem(0) : FindGroupNode(c.TreeView, id));
      c.btnChooseClick();
      return c.result();
    });
  };
  choose(groupB);
  f.edGroupButtonClick();
  EXPECT_EQ(f.GroupId, groupB);
  EXPECT_EQ(f.edGroup->text(), "Вино");
  EXPECT_TRUE(f.GroupChanged);
  for (const QString& none : {NoGroupMarker, QString("root")}) {
    // The group is set again before each round, so that an empty one afterwards is the chooser's
    // doing.
    f.GroupId = groupB;
    choose(none);
    f.edGroupButtonClick();
    EXPECT_EQ(f.GroupId, "");
    EXPECT_EQ(f.edGroup->text(), "");
  }
  // Closing the chooser without a choice takes the group away as well.
  f.GroupId = groupB;
  Answer<TFormGroupChoice>([](TFormGroupChoice&) { return int(QDialog::Rejected); });
  f.edGroupButtonClick();
  EXPECT_EQ(f.GroupId, "");
}

TEST_F(GoodsFormTest, RequisitesAreCheckedRowByRow) {
  TFormGoodsEdit f;
  ShowNew(f);
  // Plain goods need no producer, so the requisites are the only check that can fail here.
  f.cbTip->setCurrentIndex(gkGoods);
  f.edName->setText("Соль");
  // Three rows are added and two filled; the third keeps an empty name.
  for (int i = 0; i < 3; ++i) f.Button1Click();
  for (int row = 0; row < 2; ++row) {
    f.RekvGrid->item(row, 0)->setText(QString("Имя%1").arg(row));
    f.RekvGrid->item(row, 1)->setText("x");
  }
  f.btnOk->click();
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{"Не указано наименование реквизита в строке 3", "Не удалось записать данные!"}));
  // The failed check moves the cursor to the faulty row, index 2 for "строке 3". The removal below
  // relies on that.
  EXPECT_EQ(f.RekvGrid->currentRow(), 2);
  f.Button2Click();  // removes the selected third row
  EXPECT_EQ(f.RekvGrid->rowCount(), 2);
  p.ui.Clear();
  f.btnOk->click();
  EXPECT_EQ(f.result(), QDialog::Accepted) << p.ui.Texts().join("|").toStdString();
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT COUNT(*) FROM goods_rekv WHERE goods=%s", {f.Goods.ID}, ""), "2");
}

TEST_F(GoodsFormTest, PriceTagAsksToApplyRequisitesFirst) {
  TFormGoodsEdit f;
  ShowNew(f);
  f.cbTip->setCurrentIndex(gkGoods);
  f.edName->setText("Соль");
  f.edPrice->setText("25.50");
  int previews = 0;
  // Replaces the preview window by a counter, so each count is one tag that got as far as
  // printing.
  TTags::PreviewExec = [&](QPrintPreviewDialog&) { ++previews; };
  // The layouts must exist before the setting below can name one of them as the default.
  CreateDefaultTagLayouts();
  TSettings::SetValue("SYSTEM", "PRICETAG", "MAKET", "ценник 40*60");
  // The scripted choice, 0, differs from the stored default, 1, so the layout checked below comes
  // from the choice and not from the setting.
  p.ui.values = {QVariant(0)};
  f.btnTagClick();  // nothing in the grid changed: no question, only the layout
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  ASSERT_FALSE(p.ui.asked.isEmpty());
  EXPECT_EQ(p.ui.asked.last().request.Prompt, "Выберите вид ценника");
  EXPECT_EQ(p.ui.asked.last().initial.toInt(), 1);  // the stored layout is the default
  EXPECT_EQ(TTags::Count(), 1);
  EXPECT_EQ(TTags::Layout().columns, 3);
  // The tag takes its data from the card's fields, though OK was not pressed.
  EXPECT_EQ(f.Goods.NAME, "Соль");
  EXPECT_EQ(f.Goods.PRICE, "25.50");

  f.Button1Click();  // an empty requisite: the save fails, nothing is printed
  p.ui.answers = {1};
  f.btnTagClick();
  EXPECT_EQ(p.ui.Texts().first(), "Применить изменения?");
  EXPECT_EQ(previews, 1);
  p.ui.Clear();
  f.RekvGrid->item(0, 0)->setText("Срок");
  f.RekvGrid->item(0, 1)->setText("1 год");
  // The requisite is complete now, so the same answer saves the goods, which gets its ID, and the
  // preview follows.
  p.ui.answers = {1};
  p.ui.values = {QVariant(1)};
  f.btnTagClick();
  EXPECT_EQ(previews, 2);
  EXPECT_FALSE(f.Goods.ID.isEmpty());
}

TEST_F(GoodsFormTest, GroupEditorRefusesAParentBelowItself) {
  // Makes the chain Алкоголь, Вино, Красное. Choosing the last as the parent of the first would
  // close a loop.
  const QString groupC = Insert("INSERT INTO goods_group (name, parent) VALUES (\"%s\", %s)", {"Красное", groupB});
  TFormGoodsGroupEdit e;
  e.GroupId = groupA;
  e.FormShow();
  EXPECT_EQ(e.windowTitle(), "Редактирование группы товара");
  EXPECT_EQ(e.edName->text(), "Алкоголь");
  Answer<TFormGroupChoice>([groupC](TFormGroupChoice& c) {
    // Opened from the group editor, the chooser offers no adding of groups.
    EXPECT_TRUE(c.btnAdd->isHidden());
    c.FormShow();
    c.TreeView->setCurrentItem(FindGroupNode(c.TreeView, groupC));
    c.btnChooseClick();
    return c.result();
  });
  e.edGroupButtonClick();
  EXPECT_EQ(e.edGroup->text(), "Красное");
  e.setResult(-1);
  e.btnOk->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Некорректный родитель!"});
  EXPECT_EQ(e.result(), -1);
  // IFNULL turns a missing parent into the word NULL, which cannot be confused with the empty
  // default returned when no row is found.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT IFNULL(parent, 'NULL') FROM goods_group WHERE id=%s", {groupA}, ""),
            "NULL");
  e.btnCancel->click();
  // Cancel empties the id, so the caller does not take the group for an edited one.
  EXPECT_EQ(e.GroupId, "");
}

TEST_F(GoodsFormTest, ChooserAddsAGroupUnderTheSelectedOneAndReloads) {
  TFormGroupChoice c;
  c.GroupId = groupA;
  c.FormShow();
  EXPECT_EQ(GroupNodeId(c.TreeView->currentItem()), groupA);
  // The stamp is kept to show that adding a group made the chooser load its tree again.
  const double loaded = c.LoadStamp;
  Answer<TFormGoodsGroupEdit>([](TFormGoodsGroupEdit& e) {
    e.FormShow();
    EXPECT_EQ(e.windowTitle(), "Добавление группы товара");
    // The group selected in the chooser arrives in the editor as the parent.
    EXPECT_EQ(e.edGroup->text(), "Алкоголь");
    e.edName->setText("Пиво");
    e.btnOkClick();
    return e.result();
  });
  c.btnAddClick();
  EXPECT_NE(c.LoadStamp, loaded);
  EXPECT_EQ(c.TreeView->currentItem()->text(0), "Пиво");
  EXPECT_EQ(c.TreeView->currentItem()->parent()->text(0), "Алкоголь");
  // The ids come as one comma-separated string: the group itself, Вино and the new Пиво make 3.
  EXPECT_EQ(CollectGroupNodeIds(FindGroupNode(c.TreeView, groupA)).split(",").size(), 3);
  // A second chooser loads the new tree at its first showing; the first one
  // reloads only after the next change.
  TFormGroupChoice other;
  other.FormShow();
  EXPECT_TRUE(FindGroupNode(other.TreeView, c.GroupId));
  // Loading a tree is no change to the groups, so the first chooser's stamp is still current.
  EXPECT_FALSE(GoodsGroupsChanged(c.LoadStamp));
}

TEST_F(GoodsFormTest, ProducerChooserRefusesAnEmptyListAndAddsThroughTheCard) {
  dm->ExecSQL("DELETE FROM proizv", true);
  TFormProizvChoice c;
  c.FormShow();
  c.setResult(-1);
  c.btnChoose->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не выбран производитель!"});
  EXPECT_EQ(c.result(), -1);
  Answer<TFormProizvEdit>([](TFormProizvEdit& card) {
    card.FormShow();
    EXPECT_EQ(card.windowTitle(), "Добавление производителя");
    card.edName->setText("Ладога");
    // Called by hand, as no focus moves here to trigger it.
    card.edNameExit();
    card.edINN->setText("7707083893");
    card.edKPP->setText("770701001");
    card.btnOk->click();
    return card.result();
  });
  c.btnAddClick();
  // The producer just added is the current row, so it can be chosen without a selection.
  c.btnChoose->click();
  EXPECT_EQ(c.result(), QDialog::Accepted);
  EXPECT_EQ(c.Kontr.NAME, "Ладога");
  EXPECT_FALSE(c.Kontr.ID.isEmpty());
}

}  // namespace
