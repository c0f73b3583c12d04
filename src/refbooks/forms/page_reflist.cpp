/*
 * Runs one list page over either the supplier or the producer list: the kind string chooses the
 * query, the widget names and, through postav_, the card and delete routine behind the buttons.
 * After a change of data the handlers close List and ask the context to refresh the page; Refresh
 * then opens it again at the row in LocateId. Closing matters, since an open list is not read
 * anew. Enter and double click in the grid both lead to the edit handler, and a header click
 * re-sorts the list through its order macro.
 */
#include "refbooks/forms/page_reflist.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/filterparams.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/tipchoice.h"
#include "services/forms/sheet_export_forms.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/licedit.h"
#include "refbooks/forms/merge.h"
#include "refbooks/forms/page_parts.h"
#include "refbooks/forms/podredit.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/ref_delete.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goods_page.h"
#include "refbooks/goodschoice.h"
#include "refbooks/lists.h"
#include "services/forms/scanner_hook.h"
#include "services/program_settings.h"
#include "refbooks/search.h"
#include "services/forms/ui_utils.h"
#include "services/forms/hint.h"
#include "services/forms/addredit.h"
#include "services/forms/grid_utils.h"
#include "services/main_layout.h"
#include "refbooks/org_page.h"
#include "services/users.h"

// List is set from the kind parameter, not kind_, because members are initialised in declaration
// order and kind_ comes after List. Any kind other than "Postav" gets the producers' query. List
// is a reference to dm's query, so dm must exist before the page and outlive it.
TPageRefList::TPageRefList(TPageContext& context, const QString& kind)
    : TMainPage(context, "tp" + kind),
      List(dm->ListQuery(kind == u"Postav" ? ListName::sqPostav : ListName::sqProizv)),
      postav_(kind == u"Postav"),
      kind_(kind) {
  auto* l = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  auto add = [&](const QString& name, const QString& text, void (TPageRefList::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, handler);
    row->addWidget(b);
  };
  add("btnAdd" + kind, QStringLiteral("Добавить"), &TPageRefList::btnAddClick);
  add("btnEdit" + kind, QStringLiteral("Изменить"), &TPageRefList::btnEditClick);
  add("btnDelete" + kind, QStringLiteral("Удалить"), &TPageRefList::btnDeleteClick);
  add("btnFind" + kind, QStringLiteral("Найти"), &TPageRefList::btnFindClick);
  add("btnMerge" + kind, QStringLiteral("Убрать дубль"), &TPageRefList::btnMergeClick);
  add("btnExcel" + kind, TSettings::GetSpreadsheetCaption(), &TPageRefList::btnExcelClick);
  row->addStretch(1);
  l->addLayout(row);
  // Only the buttons that need a row are listed: adding and the export stay enabled on an empty
  // list.
  buttons_ = QStringList{"btnEdit" + kind, "btnDelete" + kind, "btnFind" + kind, "btnMerge" + kind};
  Grid = new QTableView(this);
  Grid->setObjectName("DBGrid" + kind);
  Model = new TQueryModel(List, this);
  Model->SetColumns({"inn", "kpp", "name"}, {"ИНН", "КПП", "Наименование"});
  BindQueryView(Grid, Model);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  Grid->setWordWrap(false);
  // Row height follows the font: a text height of 16 pixels gives rows of 22.
  Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
  Grid->setColumnWidth(0, 120);
  Grid->setColumnWidth(1, 100);
  FitGridColumns(Grid, Model->ColumnOf(QStringLiteral("name")));
  Grid->installEventFilter(this);
  connect(Grid, &QTableView::doubleClicked, this, &TPageRefList::btnEditClick);
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPageRefList::GridTitleClick);
  l->addWidget(Grid, 1);
}

void TPageRefList::Refresh() {
  const bool rows = OpenList(List, LocateId, false);
  // The buttons are looked up by name across the whole window, so one with the same name outside
  // this page is switched too.
  for (const QString& b : buttons_)
    for (QWidget* w : window()->findChildren<QWidget*>(b)) w->setEnabled(rows);
}

bool TPageRefList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnEditClick();
      return true;
    }
  }
  return TMainPage::eventFilter(watched, event);
}

void TPageRefList::btnAddClick() {
  QString id;
  if (postav_) {
    TFormPostavEdit card(this);
    ExecDialog(card);
    id = card.Card.Kontr.ID;
  } else {
    TFormProizvEdit card(this);
    ExecDialog(card);
    id = card.Kontr.ID;
  }
  // The card's id tells whether there is a record to show, not the dialog's result; an empty one
  // leaves the list as it is.
  if (id.isEmpty()) return;
  LocateId = id;
  List.Close();
  Context().Refresh(objectName());
}

void TPageRefList::btnEditClick() {
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0) {
    ShowMsg(postav_ ? QStringLiteral("Не выбран поставщик") : QStringLiteral("Не выбран производитель"));
    return;
  }
  // Set before the card opens, so the row is found again even when a supplier's card is cancelled
  // and the list re-read.
  LocateId = Model->CurrentId();
  bool ok;
  if (postav_) {
    TFormPostavEdit card(this);
    card.Card.Kontr.ID = LocateId;
    ok = ExecDialog(card) == QDialog::Accepted;
  } else {
    TFormProizvEdit card(this);
    card.Kontr.ID = LocateId;
    ok = ExecDialog(card) == QDialog::Accepted;
  }
  // Producers are re-read only after OK.
  if (ok || postav_) {
    List.Close();
    Context().Refresh(objectName());
  }
}

void TPageRefList::btnDeleteClick() {
  if (!AskYesNo(postav_ ? QStringLiteral("Удалить поставщика?") : QStringLiteral("Удалить производителя?"))) return;
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0) {
    ShowMsg(postav_ ? QStringLiteral("Не выбран поставщик") : QStringLiteral("Не выбран производитель"));
    return;
  }
  const QString id = Model->CurrentId();
  // After a deletion the remembered id is dropped if it was this row's, as nothing is left to
  // return to; after a failed one it is set to the row, so the reopened list stays there.
  if (postav_ ? DeletePostav(id) : DeleteProizv(id)) {
    if (LocateId == id) LocateId.clear();
  } else {
    LocateId = id;
  }
  List.Close();
  Context().Refresh(objectName());
}

void TPageRefList::btnFindClick() {
  postav_ ? SearchPostav(List, QString()) : SearchProizv(List, QString());
}

void TPageRefList::btnMergeClick() {
  // Merge is empty until its module installs it, and calling an empty std::function throws, so it
  // is tested along with the row.
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0 || !Merge) return;
  if (Merge(kind_, Model->CurrentId())) {
    List.Close();
    Context().Refresh(objectName());
  }
}

void TPageRefList::btnExcelClick() {
  ExportDBGridToSheet(Grid, postav_ ? QStringLiteral("Список поставщиков") : QStringLiteral("Список производителей"),
                      false);
}

void TPageRefList::GridTitleClick(int column) {
  // A column past the end yields an empty name and no sort; a click on the second header gives
  // "kpp".
  const QString field = Model->Columns().value(column).toLower();
  if (field.isEmpty()) return;
  // Ties go by id so that the searches walk the list in its order.
  Tdm::SetMacros(List, {QStringLiteral("order")}, {ListOrderValue(List, SortOrderWithId(field))});
  List.Open();
  MarkDBGridSortColumn(Grid, field);
}
