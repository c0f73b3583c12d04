// "Печать ценников": the goods to print and the layouts of table maket.
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "refbooks/forms/tagedit.h"
#include "refbooks/forms/tags.h"
#include "refbooks/forms/tagsform.h"
#include "support/full_disk.h"
#include "support/test_env.h"

namespace {

// Inserts and commits one row and returns its id as text, so that a new group's id can serve as
// the parent of the next row.
QString Insert(const QString& tmpl, const QList<SqlArg>& args) {
  QString id;
  dm->ExecSQLFmt(tmpl, args, true, &id);
  return id;
}

class TagsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before FormShow, which fills the layout grid and the layout box from table maket.
    CreateDefaultTagLayouts();
    f.FormShow();
  }
  void TearDown() override {
    TTags::PreviewExec = nullptr;
    // DialogExec is a global hook too. Tests put stubs in it, so the real exec is restored for
    // whichever test runs next.
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  // Picks a layout by the name in column 1 of the grid, as the buttons act on the current row. A
  // name that is not there leaves the selection as it was.
  void SelectLayout(const QString& name) {
    for (int r = 0; r < f.GridMaket->rowCount(); ++r)
      if (f.GridMaket->item(r, 1)->text() == name) f.GridMaket->setCurrentCell(r, 1);
  }
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < f.GridMaket->rowCount(); ++r) names << f.GridMaket->item(r, 1)->text();
    return names;
  }
  TTagLayout Stored(const QString& name) {
    TTagLayout layout;
    QString error;
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE name=\"%s\"", {name});
    // The Eof test comes first, so no field is read when the name has no row.
    EXPECT_TRUE(!q->Eof() && ParseTagLayout(q->FieldByName("data").AsBlob(), layout, error)) << name.toStdString();
    return layout;
  }
  TTestProgram p;
  TFormTags f;
  QTemporaryDir dir;
};

// The three radio buttons decide which controls are live: dates for a period, the add and delete
// buttons for chosen goods. Then the chosen list is edited, turned into goods ids and printed.
TEST_F(TagsFormTest, TheRadioRuleAndTheChosenList) {
  EXPECT_TRUE(f.rbAllGoods->isChecked());
  EXPECT_FALSE(f.DateEdit1->isEnabled());
  EXPECT_FALSE(f.btnAdd->isEnabled());
  f.rbPeriod->setChecked(true);
  EXPECT_TRUE(f.DateEdit2->isEnabled());
  EXPECT_FALSE(f.btnDelete->isEnabled());
  f.rbGoods->setChecked(true);
  EXPECT_FALSE(f.DateEdit1->isEnabled());
  EXPECT_TRUE(f.btnAddGroup->isEnabled());
  EXPECT_EQ(f.cbTagVid->currentText(), "ценник 30*70");

  const QString top = Insert("INSERT INTO goods_group (name) VALUES (\"%s\")", {"Вино"});
  const QString sub = Insert("INSERT INTO goods_group (name, parent) VALUES (\"%s\", %s)", {"Красное", top});
  const QString empty = Insert("INSERT INTO goods_group (name) VALUES (\"%s\")", {"Пусто"});
  const QString a = Insert("INSERT INTO goods (name, parent) VALUES (\"%s\", %s)", {"А", sub});
  const QString b = Insert("INSERT INTO goods (name) VALUES (\"%s\")", {"Б"});
  // A chosen entry holds a goods id or a group id, then the name. Chosen and the list box run in
  // parallel by row, so both get each entry here.
  for (const TFormTags::TChosen& c : {TFormTags::TChosen{b, "", "Б"}, TFormTags::TChosen{"", empty, "Пусто"},
                                      TFormTags::TChosen{"", top, "Вино"}}) {
    f.Chosen << c;
    f.lbGoods->addItem(c.name);
  }
  f.lbGoods->setCurrentRow(1);
  f.btnDeleteClick();  // the third item moves up and is found at its new place
  f.lbGoods->setCurrentRow(1);
  f.btnDeleteClick();
  ASSERT_EQ(f.Chosen.size(), 1);
  EXPECT_EQ(f.lbGoods->count(), 1);
  EXPECT_EQ(f.Chosen[0].name, "Б");
  // The top group holds no goods of its own; "А" sits in its subgroup, so finding it shows that
  // subgroups are searched as well.
  f.Chosen << TFormTags::TChosen{"", top, "Вино"};
  // The ids follow the order of the choice, "Б" before the goods of the group, though "А" has the
  // smaller id.
  EXPECT_EQ(f.ChosenGoodsIds(), (QList<qint64>{b.toLongLong(), a.toLongLong()}));

  // An empty choice prints nothing.
  f.Chosen.clear();
  int previews = 0;
  TTags::PreviewExec = [&](QPrintPreviewDialog&) { ++previews; };
  // "Chosen goods" is still the checked mode, with nothing in the list.
  f.Button2Click();
  EXPECT_EQ(previews, 0);
  EXPECT_EQ(p.ui.LastText(), "Нет товаров для печати ценников!");
  f.rbAllGoods->setChecked(true);
  f.Button2Click();
  EXPECT_EQ(previews, 1);
  // The mode for all goods ignores the empty choice and takes both goods in the database.
  EXPECT_EQ(TTags::Count(), 2);
}

TEST_F(TagsFormTest, APeriodTakesReceiptsOfBothItsDays) {
  // Both ends of the period count, while the days just outside, 29 February and 1 April, do not.
  // The document with tip 1 lies within the period but is a sale, so its goods are left out.
  const struct {
    const char* name;
    QDate date;
    int tip;
    bool taken;
  } cases[] = {
      {"первый день", QDate(2020, 3, 1), 0, true},  {"последний день", QDate(2020, 3, 31), 0, true},
      {"середина", QDate(2020, 3, 15), 0, true},    {"до", QDate(2020, 2, 29), 0, false},
      {"после", QDate(2020, 4, 1), 0, false},       {"продажа", QDate(2020, 3, 15), 1, false},
  };
  QList<qint64> expected;
  for (const auto& c : cases) {
    const QString goods = Insert("INSERT INTO goods (name) VALUES (\"%s\")", {c.name});
    const QString doc = Insert("INSERT INTO doc (tip, date) VALUES (%d, %d)", {c.tip, DateToUnix(c.date)});
    Insert("INSERT INTO doc_table (doc, goods, amount) VALUES (%s, %s, 1)", {doc, goods});
    if (c.taken) expected << goods.toLongLong();
  }
  QList<qint64> got = TFormTags::PeriodGoodsIds(QDate(2020, 3, 1), QDate(2020, 3, 31));
  // Sorted because the order of the result is not what is tested; expected is already ascending,
  // as ids are handed out in the order of insertion.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

TEST_F(TagsFormTest, LayoutsAreCopiedSavedLoadedAndDeleted) {
  EXPECT_EQ(Names(), (QStringList{"ценник 30*70", "ценник 40*60"}));
  SelectLayout("ценник 40*60");
  p.ui.values = {QVariant("Мой ценник")};
  f.btnCopyReportClick();
  EXPECT_EQ(Names(), (QStringList{"ценник 30*70", "ценник 40*60", "Мой ценник"}));
  SelectLayout("ценник 40*60");
  // The name is taken by the first copy, so the second one is refused and the number of layouts
  // stays at three.
  p.ui.values = {QVariant("Мой ценник")};
  f.btnCopyReportClick();
  EXPECT_EQ(p.ui.LastText(), "Макет с таким именем уже существует!");
  EXPECT_EQ(Names().size(), 3);

  // To a file and back under a new name: the same layout.
  const QString path = dir.filePath("my.xml");
  SelectLayout("Мой ценник");
  p.ui.values = {QVariant(path)};
  f.btnReportToFileClick();
  ASSERT_TRUE(QFile::exists(path));
  // Loading a file opens the editor first. The stub accepts it without touching anything, so what
  // gets stored is what the file held.
  DialogExec = [](QDialog& d) {
    EXPECT_TRUE(qobject_cast<TFormTagEdit*>(&d));
    return int(QDialog::Accepted);
  };
  // Two questions take these answers in turn: the file first, then the name for the new layout.
  p.ui.values = {QVariant(path), QVariant("Из файла")};
  f.btnReportFromFileClick();
  ASSERT_EQ(Names().size(), 4);
  EXPECT_EQ(Stored("Из файла"), Stored("ценник 40*60"));
  // Two default layouts would compare equal as well; the column count shows that a real one came
  // back.
  EXPECT_EQ(Stored("Из файла").columns, 4);

  // Garbage is refused by its name; nothing is stored.
  const QString junk = dir.filePath("junk.xml");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a layout");
  // Closed so that the bytes are on disk before the form opens the file.
  file.close();
  p.ui.values = {QVariant(junk)};
  f.btnReportFromFileClick();
  EXPECT_TRUE(p.ui.LastText().contains(junk)) << p.ui.LastText().toStdString();
  EXPECT_EQ(Names().size(), 4);

  SelectLayout("ценник 30*70");
  // A built-in layout cannot be deleted, whereas the user's own copy below can.
  f.btnDeleteReportClick();
  EXPECT_EQ(p.ui.LastText(), "Этот макет удалить нельзя!");
  SelectLayout("Мой ценник");
  f.btnDeleteReportClick();
  EXPECT_EQ(Names(), (QStringList{"ценник 30*70", "ценник 40*60", "Из файла"}));

  // A full disk: the file is not replaced, and the user is told.
  SelectLayout("ценник 40*60");
  // The path still holds the layout saved above, so there is an old file to lose. The callback
  // answers true unless the last box is the write error naming this path.
  ExpectFullDiskRefused("price-tag layout", path, p.ui, {}, [&] {
    p.ui.values = {QVariant(path)};
    f.btnReportToFileClick();
    return !p.ui.LastText().startsWith("Не удалось записать файл " + path + ": ");
  });
}

TEST_F(TagsFormTest, TheEditorWritesTheLayoutBack) {
  SelectLayout("ценник 40*60");
  // Plays the user inside the dialog: sets three columns, adds an object, types its text and
  // presses OK. Returning the dialog's own result lets the form see the same outcome as from a
  // real run.
  DialogExec = [](QDialog& d) {
    auto* e = qobject_cast<TFormTagEdit*>(&d);
    EXPECT_TRUE(e);
    // The failed expectation above does not stop the lambda, so a dialog of another class has to
    // leave here before the pointer is used.
    if (!e) return 0;
    EXPECT_EQ(e->Grid->rowCount(), 11);
    e->seColumns->setValue(3);
    e->btnAddClick();
    // A new object is appended as the last row; column 5 holds its text.
    e->Grid->item(e->Grid->rowCount() - 1, 5)->setText("[Дата]");
    e->btnOkClick();
    return e->result();
  };
  f.btnEditReportClick();
  TTagLayout layout;
  QString error;
  ASSERT_TRUE(ParseTagLayout(
      dm->OpenSQL("SELECT data FROM maket WHERE id=999")->FieldByName("data").AsBlob(), layout, error));
  EXPECT_EQ(layout.columns, 3);
  // The eleven objects of the built-in layout and the added one, which stays last.
  ASSERT_EQ(layout.objects.size(), 12);
  EXPECT_EQ(layout.objects.last().text, "[Дата]");
}

}  // namespace
