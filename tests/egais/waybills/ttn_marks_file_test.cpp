// The marks file of a received waybill: export and import during the mark
// check, and the two dialogs of file layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "egais/waybills/forms/ttnimpsettings.h"
#include "egais/waybills/ttn_marks_file.h"
#include "services/show_messages.h"
#include "support/egais_docs.h"
#include "support/full_disk.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

namespace {

// All three marks belong to the waybill's first position, the vodka with quantity 3. The second
// position, beer, lists none.
const QString& kMark1 = kWaybillMark1;
const QString& kMark2 = kWaybillMark2;
const QString& kMark3 = kWaybillMark3;

void Store(const TTtnFileSettings& s) { SaveTtnFileSettings(s); }

// Each number is a column counted from 1, and 0 leaves the field out. For example Layout(";", 1,
// 0, 0, 3, 0, 0) puts the mark in column 1 and the alccode in column 3, with column 2 left empty.
TTtnFileSettings Layout(const QString& delimiter, int marka, int name, int kol, int alc, int price, int sum) {
  TTtnFileSettings s;
  s.delimiter = delimiter;
  s.marka = marka;
  s.name = name;
  s.kol = kol;
  s.alc = alc;
  s.price = price;
  s.sum = sum;
  return s;
}

class TtnMarksFile : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmWaybillNodes();
    QFile f(FixturePath("egais/waybill_v4.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин у дома')", true);
    // The mstatus of 2 is what CheckState() reports after opening: the check is in progress, and
    // the file buttons are shown only then.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, url, num, date, status, mstatus, data) VALUES (1, 1, 1, "
                   "'http://h/opt/out/WayBill_v4/1', 'ТН-0042', 0, 0, 2, %s)",
                   {SqlArg::Blob(f.readAll())}, true);
    form = std::make_unique<TFormTTN_egais>();
    // The Id has to be set before FormShow(), which opens the waybill it names.
    form->Id = "1";
    form->FormShow();
    // Drops whatever opening the form recorded, so each test sees only its own messages.
    p.ui.Clear();
  }
  void TearDown() override { ClearMessages(); }
  QString Path(const QString& name) { return dir.filePath(name); }
  // A missing file gives a text of its own, so a failed comparison tells it from an empty file.
  QByteArray Read(const QString& name) {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
  }
  void Write(const QString& name, const QByteArray& bytes) {
    QFile f(Path(name));
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Members are destroyed in reverse order, so the form goes first, while the folder and the test
  // program still exist.
  TTestProgram p;
  QTemporaryDir dir;
  std::unique_ptr<TFormTTN_egais> form;
};

TEST_F(TtnMarksFile, ButtonsBelongToTheCheckInProgress) {
  EXPECT_EQ(form->CheckState(), 2);
  // isHidden() looks at the button's own flag, so the result does not depend on the form being on
  // screen.
  for (QPushButton* b : {form->btnExport, form->btnImport, form->btnSet}) EXPECT_FALSE(b->isHidden());
  EXPECT_EQ(form->btnExport->text() + form->btnImport->text() + form->btnSet->text(), "ВыгрузитьЗагрузитьНастройка");
  form->SetCheckState(1);
  for (QPushButton* b : {form->btnExport, form->btnImport, form->btnSet}) EXPECT_TRUE(b->isHidden());
  form->SetCheckState(3);
  EXPECT_TRUE(form->btnImport->isHidden());
}

TEST_F(TtnMarksFile, ExportWritesTheLayoutByteForByte) {
  const QString vodka = "Водка \"Пшеничная\"";
  const QString alc1 = "0000000000012345", alc2 = "0000000000067890";
  // The bytes include the delimiter after the last column and the \r\n after the last line. Sums
  // follow quantity × price: 3 × 350.50 = 1051.5 and 12.5 × 95.00 = 1187.5. A position without
  // marks still gets one line when the mark column is on, with that column empty.
  const struct {
    TTtnFileSettings layout;
    QString bytes;
  } cases[] = {
      // One line per position even where it lists marks.
      {Layout(";", 0, 1, 2, 0, 0, 0), vodka + ";3;\r\nПиво светлое;12.5000;\r\n"},
      // One line per listed mark: the mark, an empty column, the alccode.
      {Layout(";", 1, 0, 0, 3, 0, 0),
       kMark1 + ";;" + alc1 + ";\r\n" + kMark2 + ";;" + alc1 + ";\r\n" + kMark3 + ";;" + alc1 + ";\r\n;;" + alc2 +
           ";\r\n"},
      // The whole delimiter is written; a mark line has quantity 1 and the price as its sum.
      {Layout("||", 1, 0, 2, 0, 3, 4),
       kMark1 + "||1||350.50||350.50||\r\n" + kMark2 + "||1||350.50||350.50||\r\n" + kMark3 +
           "||1||350.50||350.50||\r\n||12.5000||95.00||1187.5||\r\n"},
      // Two fields in one column: the name comes before the quantity.
      {Layout(",", 0, 2, 2, 0, 0, 1), "1051.5," + vodka + ",\r\n1187.5,Пиво светлое,\r\n"},
  };
  // Each case writes to a file of its own, so the output of an earlier case cannot satisfy a later
  // one.
  int n = 0;
  for (const auto& c : cases) {
    const QString name = QString("out%1.txt").arg(++n);
    SCOPED_TRACE(name.toStdString());
    Store(c.layout);
    p.ui.Clear();
    // The queued value is the path that the file dialog returns. It is set after Clear(); a click
    // with nothing queued counts as a cancel, as used further down.
    p.ui.values = {QVariant(Path(name))};
    form->btnExportClick();
    EXPECT_EQ(p.ui.Texts(), QStringList{"Выгрузка завершена!"});
    ASSERT_EQ(p.ui.asked.size(), 1);
    EXPECT_EQ(p.ui.asked[0].request.Kind, "NewFile");
    EXPECT_EQ(Read(name), c.bytes.toUtf8());
  }

  // Refusals: nothing to write, a place that cannot be written, a cancel.
  p.ui.Clear();
  Store(Layout(";", 0, 0, 0, 0, 0, 0));
  form->btnExportClick();
  EXPECT_EQ(p.ui.Texts(),
            QStringList{"Не указано ни одно поле для выгрузки. Необходимо настроить формат файла выгрузки!"});
  // The layout is checked before the dialog, so the user is not asked for a file that could not be
  // filled.
  EXPECT_TRUE(p.ui.asked.isEmpty());
  Store(Layout(";", 1, 0, 0, 0, 0, 0));
  p.ui.Clear();
  // The folders in this path do not exist, so the file cannot be created.
  p.ui.values = {QVariant(Path("нет/такой/папки.txt"))};
  form->btnExportClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Невозможно записать в выбранный файл!"});
  p.ui.Clear();
  form->btnExportClick();  // the dialog cancelled
  EXPECT_TRUE(p.ui.Texts().isEmpty());
  // A full disk: the file is not replaced, and never said to be written.
  ExpectFullDiskRefused("marks file", Path("full.txt"), p.ui, {"Выгрузка завершена!"}, [&] {
    p.ui.values = {QVariant(Path("full.txt"))};
    form->btnExportClick();
    return p.ui.Texts() != QStringList{"Невозможно записать в выбранный файл!"};
  });
}

TEST_F(TtnMarksFile, ImportConfirmsMarksAndLogsTheRest) {
  // A layout that is good enough for export can still be refused here: import needs the mark
  // column, and the name alone is not enough.
  Store(Layout(";", 0, 1, 0, 0, 0, 0));
  form->btnImportClick();
  EXPECT_EQ(p.ui.Texts(),
            QStringList{"Не указан номер колонки марки. Необходимо настроить формат файла загрузки!"});

  // The replacement keeps the length, so this mark passes the format check and fails only because
  // the waybill does not list it. The copy is needed because replace() changes the string in
  // place.
  const QString foreign = QString(kMark1).replace("0001", "0009");
  // The first line holds kMark1 in lower case as typed with the Russian keyboard layout. It is
  // repaired to the real mark, which is why the second line counts as a repeat. The last line ends
  // in a bare \n and must be read all the same.
  Write("in.txt", ("x;" + RussianLayout(kMark1).toLower() + "\r\n" +  // repaired and counted
                   "x;" + kMark1 + "\r\n" +                           // a repeat
                   "x;" + foreign + "\r\n" +                          // not in this waybill
                   "короткая\r\n" +                                   // no mark column
                   "x;" + kMark2 + "AB\r\n" +                         // 70 characters
                   "x;\"" + kMark2 + "\"\n")                          // quoted
                      .toUtf8());
  Store(Layout(";", 2, 0, 0, 0, 0, 0));
  p.ui.Clear();
  p.ui.values = {QVariant(Path("in.txt"))};
  form->btnImportClick();
  // value(0) gives a default entry when no dialog was asked for, so the check fails without
  // reading past the end.
  EXPECT_EQ(p.ui.asked.value(0).request.Kind, "OpenFile");
  ASSERT_EQ(p.ui.logs.size(), 1);
  EXPECT_EQ(p.ui.logs[0].header, "Загрузка завершена!");
  EXPECT_EQ(p.ui.logs[0].lines, (QStringList{"Повтор марки " + kMark1 + " в строке 2",
                                             "В ТТН нет марки " + foreign + " из строки 3", "В строке 4 нет данных",
                                             "Неверное значение марки " + kMark2 + "AB в строке 5"}));
  EXPECT_EQ(form->ScannedMarks().CountOf("1"), 2);
  EXPECT_EQ(form->grid->item(0, TFormTTN_egais::colMarksReal)->text(), "2");
  EXPECT_EQ(form->grid->item(1, TFormTTN_egais::colMarksReal)->text(), "0");
  EXPECT_FALSE(form->grid->isColumnHidden(TFormTTN_egais::colMarksReal));
  EXPECT_EQ(form->CheckState(), 2);
  EXPECT_TRUE(form->Modified());

  // Only the first character of "||" splits: the last mark ends the check
  // before the log is shown.
  Write("last.txt", (kMark3 + "|лишнее\r\n").toUtf8());
  Store(Layout("||", 1, 0, 0, 0, 0, 0));
  p.ui.Clear();
  p.ui.values = {QVariant(Path("last.txt"))};
  // The marks of the previous import are kept, so this single mark is the third and last one.
  form->btnImportClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Проверка закончена. Других марок в накладной нет!", "Загрузка завершена!"}));
  EXPECT_EQ(form->CheckState(), 3);
  // Accepting the form stores the result; the query then joins the number of saved marks and the
  // waybill's mstatus into "3:3".
  form->done(QDialog::Accepted);
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) || ':' || (SELECT mstatus FROM utm_ttn) FROM ttn_marks WHERE ttn=1", ""),
            "3:3");

  // A file that cannot be read says so and changes nothing.
  form->FormShow();
  p.ui.Clear();
  p.ui.values = {QVariant(Path("нет.txt"))};
  form->btnImportClick();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не удалось открыть файл!"});
}

TEST_F(TtnMarksFile, SettingsDialog) {
  int shown = 0;
  const auto previous = DialogExec;
  // This stands in for running the dialog and drives it by hand, once per click on the settings
  // button. It captures locals by reference, so the previous function must be put back before the
  // test ends.
  DialogExec = [&](QDialog& d) {
    auto* f = qobject_cast<TFormTTNImpSettings*>(&d);
    EXPECT_NE(f, nullptr);
    if (!f) return int(QDialog::Rejected);
    // Shown without a modal loop, so the lines below can press buttons and see whether the dialog
    // stayed open.
    f->show();
    ++shown;
    EXPECT_EQ(f->windowTitle(), "Настройки формата файла обмена");
    if (shown == 1) {
      // The defaults; a counter stays within 0 to 100 and takes no typing.
      EXPECT_EQ(f->edDiv->text(), ";");
      for (QSpinBox* b : {f->udMarka, f->udName, f->udKol, f->udAlc, f->udPrice, f->udSum}) {
        EXPECT_EQ(b->value(), 0);
        EXPECT_EQ(b->maximum(), 100);
        EXPECT_TRUE(b->findChild<QLineEdit*>()->isReadOnly());
      }
      // With an empty delimiter OK must keep the dialog open and move the focus to the field at
      // fault.
      f->edDiv->clear();
      f->btnOk->click();
      EXPECT_TRUE(f->isVisible());
      EXPECT_EQ(p.ui.LastText(), "Не указан разделитель полей!");
      EXPECT_EQ(f->focusWidget(), f->edDiv);
      f->edDiv->setText("||");
      f->udMarka->setValue(2);
      f->udSum->setValue(150);  // held at the top of the range
      f->btnOk->click();
      EXPECT_FALSE(f->isVisible());
      return f->result();
    }
    // "Закрыть" stores nothing.
    EXPECT_EQ(f->edDiv->text(), "||");
    // This second opening began with the "||" saved by the first. The changes made now must be
    // lost when it is cancelled.
    f->edDiv->setText(",");
    f->udName->setValue(4);
    f->btnCancel->click();
    return f->result();
  };
  form->btnSetClick();
  form->btnSetClick();
  DialogExec = previous;
  EXPECT_EQ(shown, 2);
  const TTtnFileSettings s = LoadTtnFileSettings();
  // Everything read back comes from the first opening: the delimiter is not ",", the name column
  // is not 4, and the sum entered as 150 was stored as 100.
  EXPECT_EQ(s.delimiter, "||");
  EXPECT_EQ(s.marka, 2);
  EXPECT_EQ(s.sum, 100);
  EXPECT_EQ(s.name, 0);
  // Reads the raw key as well, so renaming it, which would lose settings already stored, fails
  // here.
  EXPECT_EQ(TSettings::GetValue("TTN", "IMPORT", "SUM", ""), "100");
}

}  // namespace
