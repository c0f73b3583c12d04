// The busy cursor, the XML viewer, the hint pages and the address editor.
#include <QBuffer>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <thread>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/address.h"
#include "core/settings.h"
#include "services/addredit.h"
#include "services/forms/addredit.h"
#include "services/forms/hint.h"
#include "services/forms/xmlviewer.h"
#include "services/hint.h"
#include "services/mouse_cursor.h"
#include "services/xmlviewer.h"
#include "support/test_env.h"

namespace {

// Runs each window and service through the calls that open, fill and close it, and checks what the
// user would see and what is stored. Message boxes go to TScriptedUI, which records their texts
// and gives the answers queued in it. A window that holds up its caller is answered by a zero
// timer, which must be queued before the call that opens it. The forms come from functions that
// hand out the same object again, so a test sets the text or list it depends on before it starts.
Qt::CursorShape CurrentCursor() {
  return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                           : Qt::ArrowCursor;
}

// The shape goes out through a reference because a return value would be lost when the function
// throws. The guard is a local, so leaving the scope either way restores the cursor.
void LongOperation(bool fail, Qt::CursorShape& during) {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  during = CurrentCursor();
  if (fail) throw std::runtime_error("failed");
}

TEST(AutoCursorTest, BusyForTheScopeAlsoOnError) {
  Qt::CursorShape during = Qt::ArrowCursor;
  LongOperation(false, during);
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Reset, so that the shape left by the first call cannot satisfy the check after the throwing
  // one.
  during = Qt::ArrowCursor;
  EXPECT_THROW(LongOperation(true, during), std::runtime_error);
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Another thread gets nothing.
  IAutoCursor fromThread;
  std::thread([&] { CreateAutoCursor(crHourGlass, fromThread); }).join();
  EXPECT_EQ(fromThread, nullptr);
}

TEST(XmlViewerTest, LaysOutAndRejectsBrokenXml) {
  QString text;
  ASSERT_TRUE(FormatXmlText("<a x=\"1\"><b>т</b><c/></a>", text));
  // The declaration is added though the input had none. Nested elements are indented by two
  // spaces, and an element holding only text stays on one line.
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\">\n  <b>т</b>\n  <c/>\n</a>\n");
  // A windows-1251 document comes out as text all the same.
  QByteArray cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xf2</a>";
  // Byte 0xF2 is "т" in windows-1251, so the declared encoding has to be honoured when decoding.
  ASSERT_TRUE(FormatXmlText(cp1251, text));
  EXPECT_TRUE(text.contains("<a>т</a>"));
  // Byte 0x98, which the published windows-1251 table leaves unassigned, and
  // the source's own layout whitespace, which the viewer lays out anew.
  QByteArray with98 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<a>\r\n  <b>\xf2\x98</b>\r\n  <c> </c>\r\n</a>";
  ASSERT_TRUE(FormatXmlText(with98, text));
  // The unassigned byte becomes U+FFFD instead of failing the document. Line breaks between
  // elements are dropped, but the single space in <c> is that element's whole content and stays.
  EXPECT_EQ(text, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>т\uFFFD</b>\n  <c> </c>\n</a>\n"));
  EXPECT_FALSE(FormatXmlText("<a><b></a>", text));
  EXPECT_FALSE(FormatXmlText("", text));
  // No external entity is read (the document may be refused as a whole).
  text.clear();
  FormatXmlText("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", text);
  EXPECT_FALSE(text.contains("root:"));

  TScriptedUI ui;
  QBuffer truncated;
  truncated.setData("<a><b>1</b>");
  truncated.open(QIODevice::ReadOnly);
  truncated.seek(5);
  // The outer element is never closed, so one message box appears and the viewer stays hidden; no
  // timer is needed to close it.
  ShowXmlStream(truncated, "Документ");
  EXPECT_EQ(ui.Texts(), QStringList{"Некорректный XML!"});
  EXPECT_FALSE(FormXMLViewer()->isVisible());

  QBuffer good;
  good.setData("<a><b>1</b></a>");
  good.open(QIODevice::ReadOnly);
  // From position 3 the rest would be "<b>1</b></a>", which is not well formed.
  good.seek(3);  // rewound before reading
  QString shown, caption;
  // Runs while ShowXmlStream waits for the window. The text and title are copied before the click
  // that ends the wait.
  QTimer::singleShot(0, [&] {
    shown = FormXMLViewer()->SynMemo1->toPlainText();
    caption = FormXMLViewer()->windowTitle();
    FormXMLViewer()->Button4->click();
  });
  ShowXmlStream(good, "Документ");
  EXPECT_TRUE(shown.contains("\n  <b>1</b>\n"));
  EXPECT_EQ(caption, "Документ");
}

TEST(HintTest, OncePerRunUntilSwitchedOff) {
  TTestProgram p;
  // Numbers 12 and 13 have no page and give an empty string, while their neighbours 11 and 14 do
  // have one.
  EXPECT_EQ(HintPage(12), "");
  EXPECT_EQ(HintPage(13), "");
  for (int id : {0, 11, 14, 26}) EXPECT_TRUE(HintPage(id).startsWith("<html>")) << id;
  EXPECT_TRUE(HintPage(22).contains("href=\"http"));

  // A new list forgets which pages were already shown in this process, so page 19 counts as unseen
  // below.
  Hints() = THintList();
  TFormHint* form = FormHint();
  Hints().Load();
  int shown = 0;
  bool buttonVisible = false;
  // Queues one click for the next hint window, so it is called once before each page expected to
  // open. switchOff is captured by value because the timer fires after this lambda has returned.
  auto answer = [&](bool switchOff) {
    QTimer::singleShot(0, [&, switchOff] {
      ++shown;
      buttonVisible = form->Button1->isVisible();
      (switchOff ? form->Button1 : form->Button2)->click();
    });
  };
  answer(false);
  ShowHintPage(19, false);
  // No click is queued for this call: it has to return without opening the window.
  ShowHintPage(19, false);  // already shown in this run
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(buttonVisible);
  answer(false);
  ShowHintPage(19, true);  // forced: shown, without the switch-off button
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(buttonVisible);

  answer(true);
  ShowHintPage(20, false);
  EXPECT_EQ(shown, 3);
  // The switched-off page has to be saved before the list is replaced, or the reload would not
  // find it.
  Hints().Save();

  // After a restart page 20 stays off, page 19 shows again.
  Hints() = THintList();
  Hints().Load();
  EXPECT_EQ(Hints().SwitchedOffHints, QList<int>{20});
  EXPECT_FALSE(Hints().MustShow(20, false));
  EXPECT_TRUE(Hints().MustShow(19, false));
  // Forcing a page overrides even a stored switch-off.
  EXPECT_TRUE(Hints().MustShow(20, true));
  EXPECT_EQ(TSettings::GetValue("HINTS", "", "20", ""), "1");
}

TEST(AddrEditTest, RoundTripsEveryPart) {
  TScriptedUI ui;
  TFormAddrEdit* form = FormAddrEdit();
  const QString text = "101000, 77, Район, Москва, Пос, ул. Ленина, 1, 2, А, 15";
  form->AddressText = text;
  // FormShow splits AddressText into the fields: ten parts separated by commas, an empty part
  // keeping its place.
  form->FormShow();
  EXPECT_EQ(form->cbRegion->currentText(), "77");
  EXPECT_EQ(form->edIndex->text(), "101000");
  EXPECT_EQ(form->cbRaion->currentText(), "Район");
  EXPECT_EQ(form->cbTown->currentText(), "Москва");
  EXPECT_EQ(form->cbNP->currentText(), "Пос");
  EXPECT_EQ(form->cbStreet->currentText(), "ул. Ленина");
  EXPECT_EQ(form->edDom->text(), "1");
  EXPECT_EQ(form->edCorpus->text(), "2");
  EXPECT_EQ(form->edLiter->text(), "А");
  EXPECT_EQ(form->edKvart->text(), "15");
  // Filling the fields from the text does not count as an edit; only the later change to edDom
  // does.
  EXPECT_FALSE(form->Modified);
  form->SaveAddressParts();
  EXPECT_EQ(form->AddressText, text);
  form->edDom->setText("1, стр. 3");
  EXPECT_TRUE(form->Modified);
  form->SaveAddressParts();
  // A comma typed inside a part is stored as a semicolon, since a comma would start a new part.
  // The text therefore still has nine commas.
  EXPECT_EQ(TAddress(form->AddressText).GetPart("Дом"), "1; стр. 3");
  EXPECT_EQ(form->AddressText.count(','), 9);
}

TEST(AddrEditTest, RegionNameBecomesCodeAndCancelAsks) {
  TScriptedUI ui;
  TFormAddrEdit* form = FormAddrEdit();
  form->AddressText = "";
  form->show();
  form->cbRegion->setEditText("Москва");
  // Setting the text does not leave the field, so the handler is called directly.
  form->cbRegionEditingDone();
  EXPECT_EQ(form->cbRegion->currentText(), "77");
  form->cbRegion->setEditText("Атлантида");
  form->cbRegionEditingDone();
  EXPECT_EQ(ui.LastText(), "Не найден код региона!");
  EXPECT_EQ(form->cbRegion->currentText(), "Атлантида");

  ui.answers = {3};  // Отмена: stays open
  form->reject();
  EXPECT_EQ(ui.LastText(), "Сохранить изменения?");
  EXPECT_TRUE(form->isVisible());
  ui.answers = {1};  // Да: saved and closed
  // A valid code replaces the unknown name, so that saving raises no region warning.
  form->cbRegion->setEditText("50");
  form->reject();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(TAddress(form->AddressText).GetPart("КодРегион"), "50");
}

}  // namespace

namespace {

// What is no region code stays as typed; saving it warns, naming the field.
TEST(AddrEditTest, AnUnknownRegionIsKeptWithAWarning) {
  TScriptedUI ui;
  TFormAddrEdit* form = FormAddrEdit();
  const struct {
    QString typed;
    QStringList texts;  // the boxes from typing to closing with OK
  } cases[] = {
      {"Моск", {"Не найден код региона!", RegionCodeWarning("Моск")}},
      {"7", {RegionCodeWarning("7")}},
      {"Москва", {}},
      {"77", {}},
      {"", {}},
  };
  // Pins the wording itself, as the table takes its expected texts from the same function.
  ASSERT_TRUE(RegionCodeWarning("7").startsWith("Поле «Регион»: «7» — не код региона, нужно: две цифры."));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ui.Clear();
    form->AddressText = "141400, 50, , Химки";
    form->show();
    form->cbRegion->setEditText(c.typed);
    form->cbRegionEditingDone();
    form->accept();
    EXPECT_FALSE(form->isVisible());
    // "Моск" warns twice, on leaving the field and on saving; "7" warns only on saving, and an
    // empty region not at all.
    EXPECT_EQ(ui.Texts(), c.texts);
    EXPECT_EQ(TAddress(form->AddressText).GetPart("КодРегион"), c.typed == "Москва" ? QString("77") : c.typed);
  }
}

TEST(AddrEditTest, RegionNameTypedOrPickedBecomesCodeOnLeavingTheField) {
  TScriptedUI ui;
  TFormAddrEdit* form = FormAddrEdit();
  form->AddressText = "";
  form->show();
  // Focus moves only in an active window, and the conversion here depends on leaving the field.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  struct Case {
    bool typed;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    form->cbRegion->setFocus();
    // The first round leaves "77" here, which would mix with the typed letters.
    form->cbRegion->setEditText("");
    if (c.typed) {
      for (QChar ch : QStringLiteral("Москва")) {
        // The line edit inserts the event's text, so the letters need no key code of their own.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(form->cbRegion->lineEdit(), &key);
      }
    } else
      form->cbRegion->setCurrentIndex(form->cbRegion->findText("Москва"));
    ASSERT_EQ(form->cbRegion->currentText(), "Москва");
    QTest::keyClick(form->cbRegion->lineEdit(), Qt::Key_Return);  // on to the next field
    EXPECT_TRUE(form->cbRaion->hasFocus()) << c.typed;
    EXPECT_EQ(form->cbRegion->currentText(), "77") << c.typed;
  }
  ui.answers = {2};  // Нет: closes without saving
  form->reject();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
