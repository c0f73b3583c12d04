// The one keeper of every item view: a view made by hand, of any kind, keeps
// its current row highlighted through the gestures that would take the
// highlight away, and keeps it when it is given a new model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "core/forms/highlight.h"
#include "support/item_views.h"

namespace {

QStandardItemModel* Rows(QObject* parent, int rows) {
  auto* model = new QStandardItemModel(rows, 2, parent);
  for (int r = 0; r < rows; ++r) model->setItem(r, 0, new QStandardItem(QString::number(r + 1)));
  return model;
}

struct TViewCase {
  const char* what;
  std::function<QAbstractItemView*()> make;
};

const TViewCase kViews[] = {
    {"table widget",
     [] {
       auto* t = new QTableWidget(4, 2);
       for (int r = 0; r < 4; ++r) t->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
       t->setSelectionBehavior(QAbstractItemView::SelectRows);
       return t;
     }},
    {"tree widget",
     [] {
       auto* t = new QTreeWidget;
       for (int r = 0; r < 4; ++r) new QTreeWidgetItem(t, {QString::number(r + 1)});
       return t;
     }},
    {"list widget",
     [] {
       auto* l = new QListWidget;
       for (int r = 0; r < 4; ++r) l->addItem(QString::number(r + 1));
       return l;
     }},
    {"table view given a new model once shown",
     [] {
       auto* v = new QTableView;
       v->setModel(Rows(v, 2));
       v->setSelectionBehavior(QAbstractItemView::SelectRows);
       v->setSelectionMode(QAbstractItemView::SingleSelection);
       // The new model comes after the view was first shown.
       QTimer::singleShot(0, v, [v] { v->setModel(Rows(v, 4)); });
       return v;
     }},
};

std::unique_ptr<QAbstractItemView> Show(const TViewCase& c, QAbstractItemView::SelectionMode mode) {
  std::unique_ptr<QAbstractItemView> view(c.make());
  view->setSelectionMode(mode);
  view->resize(300, 300);  // room under the rows
  view->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get())) << c.what;
  QApplication::processEvents();
  return view;
}

TEST(Highlight, EveryKindOfViewKeepsItsCurrentRowHighlighted) {
  for (const auto mode : {QAbstractItemView::SingleSelection, QAbstractItemView::ExtendedSelection}) {
    for (const TViewCase& c : kViews) {
      const std::string what = std::string(c.what) + (mode == QAbstractItemView::SingleSelection ? ", single" : ", several");
      auto view = Show(c, mode);
      ASSERT_EQ(view->model()->rowCount(), 4) << what;
      const struct {
        const char* gesture;
        std::function<void()> take;
      } gestures[] = {
          {"a click under the rows", [&] { ASSERT_TRUE(ClickUnderRows(view.get())); }},
          {"Ctrl+click on the highlighted row", [&] { ClickRow(view.get(), 2, true); }},
          {"Ctrl+Space", [&] {
             QTest::keyClick(view.get(), Qt::Key_Space, Qt::ControlModifier);
             QApplication::processEvents();
           }},
      };
      for (const auto& g : gestures) {
        ClickRow(view.get(), 2);
        ASSERT_EQ(HighlightedRow(view.get()), 2) << what << ", " << g.gesture;
        g.take();
        EXPECT_EQ(HighlightedRow(view.get()), 2) << what << ", " << g.gesture;
        EXPECT_EQ(HighlightBreach(view.get()), QString()) << what << ", " << g.gesture;
      }
      // The selection model cleared by the program: whatever a table makes
      // current again is highlighted.
      view->selectionModel()->clear();
      QApplication::processEvents();
      EXPECT_EQ(HighlightBreach(view.get()), QString()) << what;
    }
  }
}

// Where several rows may be chosen, they stay chosen; the current row is
// always one of them.
TEST(Highlight, SeveralChosenRowsStayWithTheCurrentAmongThem) {
  for (const TViewCase& c : kViews) {
    auto view = Show(c, QAbstractItemView::ExtendedSelection);
    ClickRow(view.get(), 0);
    ClickRow(view.get(), 3, true);
    ClickRow(view.get(), 2, true);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3) << c.what;
    EXPECT_EQ(HighlightedRow(view.get()), 2) << c.what;
    // Row 3 taken off: the current row goes to the nearest still chosen.
    ClickRow(view.get(), 2, true);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2) << c.what;
    EXPECT_EQ(HighlightedRow(view.get()), 3) << c.what;
    // The current row moved without choosing it (Ctrl+Up): it is chosen
    // too, the others stay.
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(HighlightBreach(view.get()), QString()) << c.what;
    EXPECT_EQ(HighlightedRow(view.get()), 2) << c.what;
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3) << c.what;
  }
}

}  // namespace
