// The goods page of the main window: the list by group under each list
// variant, dragging goods onto a group, grouping by kind code, scanning, the
// stored column layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDragMoveEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/forms/query_model.h"
#include "core/settings.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goodschoice.h"
#include "refbooks/lists.h"
#include "shell/forms/main.h"
#include "shell/forms/main_layout.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "services/hint.h"
#include "shell/main_settings.h"
#include "support/test_env.h"
#include "support/xlsx_reader.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString("")); }

QString AddGroup(const QString& name, const QString& parent = QString()) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO goods_group (name, parent) VALUES (\"%s\", %s)", {name, NullIfEmptyLower(parent)}, true,
                 &id);
  return id;
}

QString AddGoods(const QString& name, const QString& group = QString(), const QString& barcode = QString(),
                 const QString& vid = QString()) {
  QString id;
  dm->ExecSQLFmt("INSERT INTO goods (name, parent, barcode, vid, not_alco) VALUES (\"%s\", %s, %s, %s, 1)",
                 {name, NullIfEmptyLower(group), NullIfEmptyLower(barcode), NullIfEmptyLower(vid)}, true, &id);
  return id;
}

class GoodsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    wine = AddGroup("Вино");
    red = AddGroup("Красное", wine);
    beer = AddGroup("Пиво");
    AddGoods("Вино столовое", wine, "4600000000011");
    AddGoods("Каберне", red, "4600000000028");
    AddGoods("Жигулёвское", beer, "4600000000035");
    AddGoods("Спички");
    main = std::make_unique<TMainForm>();
    page = main->Page<TPageGoods>();
  }
  void TearDown() override {
    main.reset();
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  QStringList Names() const {
    QStringList names;
    for (int r = 0; r < page->Model->rowCount(); ++r)
      names << page->Model->data(page->Model->index(r, page->Model->ColumnOf("name"))).toString();
    return names;
  }
  // Selects the goods row of that name.
  void SelectGoods(const QString& name) {
    const int r = int(Names().indexOf(name));
    ASSERT_GE(r, 0) << name.toStdString();
    page->DBGridGoods->setCurrentIndex(page->Model->index(r, 0));
  }
  QTreeWidgetItem* Node(const QString& id) { return FindGroupNode(page->tvGoodsGroups, id); }

  TTestProgram p;
  QString wine, red, beer;
  std::unique_ptr<TMainForm> main;
  TPageGoods* page = nullptr;
};

// The goods page shows its hint on a refresh, once a run; the hint window
// runs through the dialog seam like every other window, so the page opens
// here without anybody to close the hint.
TEST_F(GoodsPageTest, TheHintOnRefreshRunsThroughTheDialogSeam) {
  Hints().ShownHints.clear();
  Hints().SwitchedOffHints.clear();
  QStringList shown;
  DialogExec = [&](QDialog& d) {
    shown << QString::fromLatin1(d.metaObject()->className());
    return int(QDialog::Rejected);
  };
  main->SetPageIndex(int(TMainForm::PageNames().indexOf("tpGoods")));
  page->Refresh();
  EXPECT_EQ(shown, QStringList{"TFormHint"});
  EXPECT_EQ(Names().size(), 4);
}

TEST_F(GoodsPageTest, ListVariantsByGroup) {
  const QStringList all{"Вино столовое", "Жигулёвское", "Каберне", "Спички"};
  struct Case {
    const char* variant;
    QString group;  // CurrentGroupId before the refresh
    QStringList names;
    bool treeShown;
  } cases[] = {
      {"0", wine, {"Вино столовое"}, true},
      {"1", wine, {"Вино столовое", "Каберне"}, true},
      {"0", red, {"Каберне"}, true},
      {"0", NoGroupMarker, {"Спички"}, true},
      {"1", NoGroupMarker, {"Спички"}, true},
      {"0", QString(), all, true},
      {"2", wine, all, false},
      // Back from "2": the tree shows again with nothing but the root chosen.
      {"0", QString(), all, true},
      {"1", beer, {"Жигулёвское"}, true},
  };
  for (const Case& c : cases) {
    TSettings::SetValue(kSettingGoodsGridVariant, c.variant);
    page->CurrentGroupId = c.group;
    page->Refresh();
    EXPECT_EQ(Names(), c.names) << c.variant << " " << c.group.toStdString();
    EXPECT_EQ(!page->Panel28->isHidden(), c.treeShown) << c.variant;
    if (c.treeShown) {
      EXPECT_EQ(GroupNodeId(page->tvGoodsGroups->currentItem()), c.group) << c.variant;
      EXPECT_EQ(page->CurrentGroupId, c.group);
    }
  }
  // The tree: the root with "Вне групп" and the groups under their parents.
  QTreeWidgetItem* root = page->tvGoodsGroups->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Все товары");
  EXPECT_EQ(root->child(0)->text(0), "Вне групп");
  EXPECT_EQ(Node(red)->parent(), Node(wine));
  // Choosing a node in the tree filters at once; a deleted group falls back to all goods.
  TSettings::SetValue(kSettingGoodsGridVariant, "0");
  page->tvGoodsGroups->setCurrentItem(Node(beer));
  EXPECT_EQ(Names(), QStringList{"Жигулёвское"});
  EXPECT_EQ(page->CurrentGroupId, beer);
  page->CurrentGroupId = "999";
  page->Refresh();
  EXPECT_EQ(Names(), all);
}

TEST_F(GoodsPageTest, DraggingGoodsOntoAGroup) {
  page->Refresh();
  SelectGoods("Спички");
  EXPECT_FALSE(page->tvGoodsGroupsDragOver(page->tvGoodsGroups->topLevelItem(0)));  // the root takes nothing
  EXPECT_TRUE(page->tvGoodsGroupsDragOver(Node(NoGroupMarker)));
  EXPECT_TRUE(page->tvGoodsGroupsDragOver(Node(beer)));

  // Нет changes nothing.
  p.ui.answers = {2};
  page->tvGoodsGroupsDragDrop(Node(beer));
  EXPECT_EQ(p.ui.LastText(), "Перенести товар в группу Пиво ?");
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), "");

  p.ui.answers = {1};
  page->tvGoodsGroupsDragDrop(Node(beer));
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), beer);
  // The tree follows the goods into its group, the cursor stays on it.
  EXPECT_EQ(page->CurrentGroupId, beer);
  EXPECT_EQ(Names(), (QStringList{"Жигулёвское", "Спички"}));
  EXPECT_EQ(page->Model->CurrentId(), page->GoodsLocateId);
  EXPECT_EQ(Val("SELECT name FROM goods WHERE id=" + page->Model->CurrentId()), "Спички");

  // Onto its own group: said, nothing asked.
  p.ui.Clear();
  page->tvGoodsGroupsDragDrop(Node(beer));
  EXPECT_EQ(p.ui.Texts(), QStringList{"Товар уже находится в этой группе!"});

  // Onto "Вне групп": the group is emptied and the tree shows the goods without one.
  p.ui.answers = {1};
  page->tvGoodsGroupsDragDrop(Node(NoGroupMarker));
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), "");
  EXPECT_EQ(page->CurrentGroupId, NoGroupMarker);
  EXPECT_EQ(Names(), QStringList{"Спички"});

  // A group deleted meanwhile: the move fails and nothing changes.
  const QString gone = AddGroup("Удалённая");
  TouchGoodsGroups();
  page->Refresh();
  QTreeWidgetItem* stale = Node(gone);
  ASSERT_NE(stale, nullptr);
  dm->ExecSQLFmt("DELETE FROM goods_group WHERE id=%s", {gone}, true);
  p.ui.answers = {1};
  page->tvGoodsGroupsDragDrop(stale);
  EXPECT_EQ(p.ui.LastText(), "Не удалось перенести товар в новую группу!");
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), "");
}

// The drag itself: the tree accepts a goods row over a group and takes the
// drop once the drag has ended.
TEST_F(GoodsPageTest, DropEventsReachTheTree) {
  page->Refresh();
  SelectGoods("Спички");
  // Shown, the window looks for an organisation.
  dm->ExecSQL("INSERT INTO org (name, inn, uuid) VALUES ('ООО Ромашка', '7701234567', randomblob(16))", true);
  main->resize(1000, 600);
  main->Notebook->setCurrentWidget(page);
  main->show();
  QApplication::processEvents();
  QWidget* viewport = page->tvGoodsGroups->viewport();
  auto posOf = [&](const QString& id) { return page->tvGoodsGroups->visualItemRect(Node(id)).center(); };
  QMimeData data;
  data.setData(TPageGoods::GoodsMimeType, page->Model->CurrentId().toUtf8());
  auto over = [&](QPoint pos) {
    QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return move.isAccepted();
  };
  EXPECT_FALSE(over(page->tvGoodsGroups->visualItemRect(page->tvGoodsGroups->topLevelItem(0)).center()));
  EXPECT_TRUE(over(posOf(beer)));
  p.ui.answers = {1};
  QDropEvent drop(QPointF(posOf(beer)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), "");  // not yet: after the drag
  QApplication::processEvents();
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Спички'"), beer);
  main->hide();
}

TEST_F(GoodsPageTest, GroupingByKindCode) {
  dm->ExecSQL("DELETE FROM goods", true);
  AddGoods("Водка", wine, "", "200");
  AddGoods("Водка 2", "", "", "200");
  AddGoods("Вино", red, "", "0500");
  AddGoods("Сок", beer);
  AddGoods("Вода", "", "", "");
  page->Refresh();

  // Нет leaves the groups as they are.
  p.ui.answers = {2};
  page->btnMakeGroupsClick();
  EXPECT_EQ(Val("SELECT count(*) FROM goods_group"), "3");

  // A failure part way leaves the old groups and goods as they were.
  dm->ExecSQL("CREATE TEMP TRIGGER no500 BEFORE INSERT ON goods_group WHEN NEW.name='500' "
              "BEGIN SELECT RAISE(ABORT, 'нельзя'); END",
              true);
  p.ui.answers = {1};
  page->btnMakeGroupsClick();
  EXPECT_TRUE(p.ui.LastText().contains("нельзя")) << p.ui.LastText().toStdString();
  EXPECT_EQ(Val("SELECT group_concat(name, ',') FROM (SELECT name FROM goods_group ORDER BY id)"),
            "Вино,Красное,Пиво");
  EXPECT_EQ(Val("SELECT parent FROM goods WHERE name='Водка'"), wine);
  dm->ExecSQL("DROP TRIGGER no500", true);

  p.ui.Clear();
  p.ui.answers = {1};
  page->btnMakeGroupsClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Сгруппировать группы товаров по кодам алкогольной продукции? "
                                       "(существующие группы будут удалены!)",
                                       "Обработка закончена!"}));
  EXPECT_EQ(Val("SELECT group_concat(name, ',') FROM (SELECT name FROM goods_group ORDER BY name)"), "200,500");
  EXPECT_EQ(Val("SELECT count(*) FROM goods_group WHERE parent IS NOT NULL"), "0");
  const QString g200 = Val("SELECT id FROM goods_group WHERE name='200'");
  EXPECT_EQ(Val("SELECT group_concat(name, ',') FROM (SELECT name FROM goods WHERE parent=" + g200 +
                " ORDER BY name)"),
            "Водка,Водка 2");
  EXPECT_EQ(Val("SELECT count(*) FROM goods WHERE parent IS NULL"), "2");
  // The tree was reloaded with the new groups.
  QTreeWidgetItem* root = page->tvGoodsGroups->topLevelItem(0);
  QStringList captions;
  for (int i = 0; i < root->childCount(); ++i) captions << root->child(i)->text(0);
  EXPECT_EQ(captions, (QStringList{"Вне групп", "200", "500"}));
}

TEST_F(GoodsPageTest, ScanningFiltersHighlightsOrOpensTheCard) {
  const QString shared = "4607001234567";
  for (const char* name : {"Квас 1", "Квас 2", "Квас 3"}) AddGoods(name, beer, shared);
  const QString tobacco = AddGoods("Сигареты", "", "4606203084623");
  page->CurrentGroupId = wine;
  page->Refresh();
  ASSERT_EQ(Names(), QStringList{"Вино столовое"});

  // Nothing found.
  page->OnGoodsScan("4600000099999");
  EXPECT_EQ(p.ui.LastText(), "Товар с штрихкодом 4600000099999 не найден!");

  // Several: the list shows them highlighted, the tree hides, "Все" shows.
  page->OnGoodsScan(shared);
  EXPECT_EQ(p.ui.LastText(), "Найдено несколько товаров с штрихкодом 4607001234567. Для возврата к полному "
                             "справочнику нажмите кнопку \"Все\"");
  EXPECT_EQ(Names(), (QStringList{"Квас 1", "Квас 2", "Квас 3"}));
  EXPECT_TRUE(page->Panel28->isHidden());
  EXPECT_FALSE(page->btnShowGoods->isHidden());
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(page->IsScannedRow(r));
  // A refresh keeps the scanned list.
  page->Refresh();
  EXPECT_EQ(Names().size(), 3);

  // "Все": the tree and all goods come back.
  page->btnShowGoodsClick();
  EXPECT_TRUE(page->btnShowGoods->isHidden());
  EXPECT_FALSE(page->Panel28->isHidden());
  EXPECT_EQ(Names().size(), 8);
  EXPECT_TRUE(page->CurrentGroupId.isEmpty());
  EXPECT_FALSE(page->IsScannedRow(int(Names().indexOf("Спички"))));

  // One found (a pack code by its GTIN): its card opens, the list stays whole.
  QString opened;
  DialogExec = [&](QDialog& d) {
    if (auto* card = qobject_cast<TFormGoodsEdit*>(&d)) opened = card->Goods.ID;
    return int(QDialog::Rejected);
  };
  page->OnGoodsScan("04606203084623" "ABC1234" "ABtA" "zzzz");
  EXPECT_EQ(opened, tobacco);
  EXPECT_EQ(page->GoodsLocateId, tobacco);
  EXPECT_EQ(page->Model->CurrentId(), tobacco);
  EXPECT_TRUE(page->ScannedBarcode.isEmpty());

  // An excise mark finds its goods by the mark's alcohol code.
  const QString alccode = "0123456789012345678";
  dm->ExecSQLFmt("UPDATE goods SET alccode=\"%s\" WHERE name='Каберне'", {alccode}, true);
  SetMarkAlccodeLookup([&](const QString&) { return alccode; });
  opened.clear();
  page->OnGoodsScan(QString(68, 'A'));
  EXPECT_EQ(Val("SELECT name FROM goods WHERE id=" + opened), "Каберне");
  SetMarkAlccodeLookup([](const QString&) { return QString("0000000000000000001"); });
  page->OnGoodsScan(QString(150, 'B'));
  EXPECT_EQ(p.ui.LastText(), "Товар с алкокодом 0000000000000000001 не найден!");
  SetMarkAlccodeLookup(nullptr);
}

TEST_F(GoodsPageTest, AScanEndedByEnterOpensOnlyTheScannedCard) {
  quint32 now = 1000;
  SetTickSource([&] { return now; });
  main->SetPageIndex(TMainForm::PageNames().indexOf("tpGoods"));
  ASSERT_TRUE(main->ScannerEnabled());
  main->Scanner->Timer()->stop();  // the test ticks by hand
  SelectGoods("Спички");
  QStringList opened;
  DialogExec = [&](QDialog& d) {
    if (auto* card = qobject_cast<TFormGoodsEdit*>(&d)) opened << card->Goods.ID;
    return int(QDialog::Rejected);
  };
  for (QChar c : QString("4600000000035")) {
    now += 5;
    QTest::keyClick(page->DBGridGoods, c.toLatin1());
  }
  now += 5;
  QTest::keyClick(page->DBGridGoods, Qt::Key_Return);
  now += 60;
  main->Scanner->TimerTick();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(opened, QStringList{Val("SELECT id FROM goods WHERE name='Жигулёвское'")});
  SetTickSource({});
}

TEST_F(GoodsPageTest, GroupButtons) {
  page->CurrentGroupId = beer;
  page->Refresh();
  // A new group goes under the selected one and becomes the current group.
  DialogExec = [&](QDialog& d) {
    auto& editor = static_cast<TFormGoodsGroupEdit&>(d);
    EXPECT_EQ(editor.ParentId, beer);
    EXPECT_EQ(editor.ParentName, "Пиво");
    TGoodsGroupData g;
    g.Name = "Тёмное";
    g.ParentId = editor.ParentId;
    EXPECT_TRUE(SaveGoodsGroup(g));
    editor.GroupId = g.Id;
    return int(QDialog::Accepted);
  };
  page->btnAddGoodsGroupClick();
  const QString dark = Val("SELECT id FROM goods_group WHERE name='Тёмное'");
  EXPECT_EQ(page->CurrentGroupId, dark);
  ASSERT_NE(Node(dark), nullptr);
  EXPECT_EQ(Node(dark)->parent(), Node(beer));
  EXPECT_EQ(GroupNodeId(page->tvGoodsGroups->currentItem()), dark);

  // "Вне групп" is no group to edit or delete.
  page->CurrentGroupId = NoGroupMarker;
  page->Refresh();
  p.ui.Clear();
  page->btnEditGoodsGroupClick();
  page->btnDeleteGoodsGroupClick();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не выбрана группа!", "Не выбрана группа!"}));

  // A group with goods is refused; an empty one goes.
  page->CurrentGroupId = beer;
  page->Refresh();
  p.ui.answers = {1};
  page->btnDeleteGoodsGroupClick();
  EXPECT_EQ(p.ui.LastText(), "Группа товаров не пустая. Удалить можно только пустую группу!!");
  page->CurrentGroupId = dark;
  page->Refresh();
  p.ui.answers = {1};
  page->btnDeleteGoodsGroupClick();
  EXPECT_EQ(Val("SELECT count(*) FROM goods_group WHERE id=" + dark), "0");
  EXPECT_TRUE(page->CurrentGroupId.isEmpty());
  EXPECT_EQ(Node(dark), nullptr);
}

TEST_F(GoodsPageTest, ColumnLayoutSurvivesARestart) {
  page->Refresh();
  QHeaderView* h = page->DBGridGoods->horizontalHeader();
  h->moveSection(h->visualIndex(page->Model->ColumnOf("name")), 0);
  h->resizeSection(page->Model->ColumnOf("code"), 91);
  EXPECT_TRUE(page->GoodsColsMoved);
  EXPECT_TRUE(page->GoodsColsSized);
  SaveStoredLayout(main.get());
  main = std::make_unique<TMainForm>();
  page = main->Page<TPageGoods>();
  page->Refresh();
  h = page->DBGridGoods->horizontalHeader();
  EXPECT_EQ(h->logicalIndex(0), page->Model->ColumnOf("name"));
  EXPECT_EQ(h->logicalIndex(1), page->Model->ColumnOf("code"));
  EXPECT_EQ(h->sectionSize(page->Model->ColumnOf("code")), 91);
  EXPECT_FALSE(page->GoodsColsMoved);
  // A title click sorts the list; the order is stored without the page's own additions.
  page->CurrentGroupId = wine;
  page->Refresh();
  page->DBGridGoodsTitleClick(page->Model->ColumnOf("barcode"));
  SaveListOrders(*dm);
  EXPECT_EQ(TSettings::GetValue(kSettingGoodsOrder), "barcode");
  page->CurrentGroupId.clear();
  // Volumes with at most three decimals, prices as money: in the one display format.
  dm->ExecSQL("UPDATE goods SET volume=0.5, price='120.50' WHERE name='Спички'", true);
  page->Refresh();
  const int r = int(Names().indexOf("Спички"));
  EXPECT_EQ(page->Model->data(page->Model->index(r, page->Model->ColumnOf("volume"))).toString(), "0,5");
  EXPECT_EQ(page->Model->data(page->Model->index(r, page->Model->ColumnOf("price"))).toString(), "120,50");
}

// A click on "Цена" sorts the goods by the number of their price (95,00
// before 900,00, "1 240,50" of an older version as that figure, a word
// last), and so does every list that follows the page's order: the goods
// chooser in each of its variants, and the order stored for the next start.
TEST_F(GoodsPageTest, PricesSortByNumberInEveryGoodsList) {
  const struct {
    const char* name;
    const char* price;
  } prices[] = {{"Вино столовое", "900.00"}, {"Каберне", "95,00"}, {"Жигулёвское", "1 240,50"}, {"Спички", "свободная"}};
  for (const auto& c : prices)
    dm->ExecSQL(TSqlText("UPDATE goods SET price=? WHERE name=?", {QString::fromUtf8(c.price), QString::fromUtf8(c.name)}),
                true);
  const QStringList byPrice = {"Каберне", "Вино столовое", "Жигулёвское", "Спички"};
  main->SetPageIndex(int(TMainForm::PageNames().indexOf("tpGoods")));
  page->Refresh();
  page->DBGridGoodsTitleClick(page->Model->ColumnOf("price"));
  EXPECT_EQ(Names(), byPrice);

  auto names = [](TListQuery& l) {
    QStringList out;
    for (int r = 0; r < l.RecordCount(); ++r) out << l.ValueAt(r, l.FieldIndex("name")).toString();
    return out;
  };
  TGoodsChoiceFilter filtered;
  filtered.FastText = "е";  // all but "Спички"
  TGoodsChoiceFilter rests;
  rests.RestsMode = true;
  rests.RestsOrgId = "1";
  const struct {
    const char* what;
    TGoodsChoiceFilter filter;
    QStringList expected;
  } variants[] = {{"all", {}, byPrice}, {"filtered", filtered, byPrice.mid(0, 3)}, {"rests", rests, byPrice}};
  TListQuery& chooser = dm->ListQuery(ListName::sqGoods1);
  for (const auto& v : variants) {
    ApplyGoodsChoiceFilter(chooser, v.filter);
    chooser.Open();
    EXPECT_EQ(names(chooser), v.expected) << v.what;
  }

  SaveListOrders(*dm);
  EXPECT_EQ(TSettings::GetValue(kSettingGoodsOrder), "price");
  TListQuery& goods = dm->ListQuery(ListName::sqGoods);
  Tdm::SetMacros(goods, {"order"}, {SqlArg::Trusted("name")});
  LoadListOrders(*dm);
  goods.Open();
  EXPECT_EQ(names(goods), byPrice);
}

}  // namespace

// The grid and "В Excel" read a price as the program reads numbers: one
// typed with group blanks or a decimal comma by an older version is that
// figure (SQL took it for 0); the sheet's price column holds figures, and a
// word stays a word.
TEST_F(GoodsPageTest, PricesGoToTheSheetAsFigures) {
  const struct {
    const char* name;
    const char* price;
    const char* shown;
    double figure;  // -1: text
  } cases[] = {{"Вино столовое", "1 240,50", "1 240,50", 1240.5},
               {"Каберне", "1450", "1 450,00", 1450},
               {"Жигулёвское", "12345,67", "12 345,67", 12345.67},
               {"Спички", "свободная", "свободная", -1}};
  for (const auto& c : cases)
    dm->ExecSQLFmt("UPDATE goods SET price=\"%s\" WHERE name=\"%s\"", {c.price, c.name}, true);
  main->SetPageIndex(int(TMainForm::PageNames().indexOf("tpGoods")));
  page->Refresh();
  ASSERT_EQ(Names().size(), 4);
  QString written;
  SheetOpenHook = [&](const QString& path) { written = path; };
  page->btnExcelGoodsClick();
  SheetOpenHook = nullptr;
  TXlsxSheet sheet;
  ASSERT_TRUE(ReadXlsx(written, sheet)) << p.ui.Texts().join("|").toStdString();
  QFile::remove(written);
  auto column = [&](const QString& title) {
    for (char c = 'A'; c <= 'Z'; ++c)
      if (sheet.Text(QString(QChar(c)) + "2") == title) return QString(QChar(c));
    return QString();
  };
  const QString nameColumn = column("Наименование"), priceColumn = column("Цена");
  ASSERT_FALSE(priceColumn.isEmpty());
  for (const auto& c : cases) {
    const int r = int(Names().indexOf(QString::fromUtf8(c.name)));
    EXPECT_EQ(page->Model->data(page->Model->index(r, page->Model->ColumnOf("price"))).toString(), Shown(c.shown))
        << c.name;
    const QString row = QString::number(r + 3);  // under the title and the headers
    ASSERT_EQ(sheet.Text(nameColumn + row), QString::fromUtf8(c.name));
    const TXlsxCell cell = sheet.Cell(priceColumn + row);
    EXPECT_EQ(cell.Number, c.figure >= 0) << c.name;
    if (c.figure >= 0)
      EXPECT_DOUBLE_EQ(cell.Text.toDouble(), c.figure) << c.name;
    else
      EXPECT_EQ(cell.Text, QString::fromUtf8(c.price)) << c.name;
  }
}
