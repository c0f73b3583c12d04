// The supplier and producer pages of the main window: list, refused and
// complete deletions, ordering by a title click.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/ref_delete.h"
#include "shell/forms/main.h"
#include "support/test_env.h"

namespace {

QString Val(const QString& sql) { return dm->GetFirstValue(TSqlText(sql), QString()); }
void Exec(const QString& sql) { dm->ExecSQL(TSqlText(sql), true); }

TEST(RefPages, DeletingAUsedSupplierIsRefusedAndChangesNothing) {
  TTestProgram p;
  Exec("INSERT INTO org (id, name, inn) VALUES (1, 'А', '7707083893')");
  Exec("INSERT INTO postav (id, name, inn) VALUES (1, 'Оптовик', '7707083893')");
  Exec("INSERT INTO postav (id, name, inn) VALUES (2, 'Завод', '500100732259')");
  Exec("INSERT INTO postav_lic (postav, ser) VALUES (1, 'Л1')");
  Exec("INSERT INTO postav_lic (postav, ser) VALUES (2, 'Л2')");
  Exec("INSERT INTO doc (tip, org, postav) VALUES (0, 1, 1)");
  EXPECT_FALSE(DeletePostav("1"));
  EXPECT_EQ(p.ui.LastText(), "Этот поставщик используется в поставках или декларациях. Удаление невозможно!");
  EXPECT_EQ(Val("SELECT count(*) FROM postav"), "2");
  EXPECT_EQ(Val("SELECT count(*) FROM postav_lic"), "2");
  EXPECT_TRUE(DeletePostav("2"));
  EXPECT_EQ(Val("SELECT group_concat(id) FROM postav"), "1");
  EXPECT_EQ(Val("SELECT count(*) FROM postav_lic"), "1");
}

TEST(RefPages, DeletingGoodsTakesItsRestsAndRequisitesOrNothing) {
  TTestProgram p;
  Exec("INSERT INTO org (id, name, inn) VALUES (1, 'А', '7707083893')");
  Exec("INSERT INTO goods (id, name) VALUES (1, 'Пиво')");
  Exec("INSERT INTO goods (id, name) VALUES (2, 'Вода')");
  for (int g : {1, 2}) {
    Exec(QString("INSERT INTO goods_rekv (goods, name, value) VALUES (%1, 'x', 'y')").arg(g));
    Exec(QString("INSERT INTO rests (org, goods, amount) VALUES (1, %1, 1)").arg(g));
  }
  Exec("INSERT INTO doc (id, tip, org) VALUES (1, 0, 1)");
  Exec("INSERT INTO doc_table (doc, goods, amount) VALUES (1, 1, 1)");
  EXPECT_FALSE(DeleteGoods("1"));
  EXPECT_EQ(p.ui.LastText(), "Существуют документы с этим товаром. Удаление невозможно!");
  EXPECT_EQ(Val("SELECT count(*) FROM rests"), "2");
  EXPECT_TRUE(DeleteGoods("2"));
  EXPECT_EQ(Val("SELECT count(*) FROM rests"), "1");
  EXPECT_EQ(Val("SELECT count(*) FROM goods_rekv"), "1");
  Exec("INSERT INTO proizv (id, name) VALUES (1, 'Завод')");
  Exec("UPDATE goods SET proizv=1 WHERE id=1");
  EXPECT_FALSE(DeleteProizv("1"));
  EXPECT_EQ(p.ui.LastText(), "На этого производителя есть ссылки в декларациях или товарах. Удаление невозможно!");
}

TEST(RefPages, SupplierPageListsDeletesAndSorts) {
  TTestProgram p;
  Exec("INSERT INTO postav (id, name, inn, kpp) VALUES (1, 'Бета', '2', '1')");
  Exec("INSERT INTO postav (id, name, inn, kpp) VALUES (2, 'Альфа', '1', '2')");
  TMainForm main;
  auto* page = main.Page<TPagePostav>();
  page->Refresh();
  ASSERT_EQ(page->Model->rowCount(), 2);
  EXPECT_EQ(page->Model->data(page->Model->index(0, 2)).toString(), "Альфа");
  const quint64 before = dm->StatementsRun();
  page->GridTitleClick(1);  // КПП
  EXPECT_EQ(dm->StatementsRun() - before, 1u);  // the list runs once per click
  EXPECT_EQ(page->Model->data(page->Model->index(0, 2)).toString(), "Бета");
  p.ui.defaultAnswer = 1;  // Да
  page->Grid->setCurrentIndex(page->Model->index(0, 0));
  page->btnDeleteClick();
  EXPECT_EQ(Val("SELECT group_concat(id) FROM postav"), "2");
  EXPECT_EQ(page->Model->rowCount(), 1);
}

}  // namespace
