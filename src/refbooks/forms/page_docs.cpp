/*
 * Shows the journal of primary documents for the current organisation and runs the actions on it:
 * add, edit, copy, delete, filter, search and export. The list is the shared query sqDoc, and
 * OpenDocList() is the central step that opens it from DocKind, the organisation and Filter, then
 * updates the buttons and the caption. A handler that wants a certain row shown afterwards puts
 * its id in DocLocateId before the reload. Filter is the page's own copy of the dialog's choices,
 * so it has to be fetched again whenever the dialog or its organisation changes.
 */
#include "refbooks/forms/page_docs.h"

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

TPageDocs::TPageDocs(TPageContext& context) : TMainPage(context, QStringLiteral("tpDocs")) {
  auto* l = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  // The object names are used later: OpenDocList() enables buttons by name and
  // ShowDocJournalState() looks up btnFilter the same way.
  auto add = [&](const char* name, const QString& text, void (TPageDocs::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    row->addWidget(b);
  };
  add("btnAddDoc", QStringLiteral("Добавить"), &TPageDocs::btnAddDocClick);
  add("btnEditDoc", QStringLiteral("Изменить"), &TPageDocs::btnEditDocClick);
  add("btnCopyDoc", QStringLiteral("Копия"), &TPageDocs::btnCopyDocClick);
  add("btnDeleteDoc", QStringLiteral("Удалить"), &TPageDocs::btnDeleteDocClick);
  add("btnFilter", QStringLiteral("Отбор"), &TPageDocs::btnFilterClick);
  add("btnSearch", QStringLiteral("Найти"), &TPageDocs::btnSearchClick);
  add("btnExcelDoc", TSettings::GetSpreadsheetCaption(), &TPageDocs::btnExcelDocClick);
  row->addStretch(1);
  lbJournal = new QLabel(this);
  lbJournal->setObjectName(QStringLiteral("lbJournal"));
  row->addWidget(lbJournal);
  l->addLayout(row);
  DBGridDoc = new QTableView(this);
  DBGridDoc->setObjectName(QStringLiteral("DBGridDoc"));
  Model = new TQueryModel(dm->ListQuery(ListName::sqDoc), this);
  Model->SetColumns({"tip_name", "date_p", "num", "podr_name", "postav_name", "ttn", "itogo"},
                    {"Документ", "Дата", "Номер", "Подразделение", "Поставщик", "ТТН", "Сумма"});
  BindQueryView(DBGridDoc, Model);
  DBGridDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridDoc->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridDoc->verticalHeader()->hide();
  DBGridDoc->setWordWrap(false);
  DBGridDoc->verticalHeader()->setDefaultSectionSize(DBGridDoc->fontMetrics().height() + 6);
  DBGridDoc->horizontalHeader()->setSectionsMovable(true);
  // One entry for each column in the order given to SetColumns; -1 leaves the date column at the
  // width it already has.
  const int widths[] = {120, -1, 60, 94, 94, 94, 146};
  for (int c = 0; c < 7; ++c)
    if (widths[c] > 0) DBGridDoc->setColumnWidth(c, widths[c]);
  FitGridColumns(DBGridDoc, Model->ColumnOf(QStringLiteral("postav_name")));
  connect(DBGridDoc, &QTableView::doubleClicked, this, &TPageDocs::btnEditDocClick);
  // These hooks are connected after the default widths are set, so the defaults above do not raise
  // the flags.
  connect(DBGridDoc->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { DocColsMoved = true; });
  OnColumnResized(DBGridDoc, this, [this] { DocColsSized = true; });
  l->addWidget(DBGridDoc, 1);
  // One filter dialog for the run; it brings the stored choices.
  FilterParams = new TFormFilterParams(this);
  Filter = FilterParams->Filter();
}

// The order matters: the filter is fitted to the organisation first, then the query opens, and
// only then can the button state and the wanted row be taken from it.
void TPageDocs::OpenDocList() {
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  // Stored choices of another organisation keep all but the subdivision.
  if (FilterParams && !Context().Org().ID.isEmpty() && FilterParams->FilterOrg.ID != Context().Org().ID) {
    // SetOrg changes the dialog's choices, not the page's copy, so Filter must be read again
    // before the journal opens.
    FilterParams->SetOrg(Context().Org());
    Filter = FilterParams->Filter();
  }
  OpenDocJournal(q, DocKind, Context().Org().ID, Filter);
  EnableWidgets(this, {"btnEditDoc", "btnDeleteDoc", "btnCopyDoc"}, !q.IsEmpty());
  // The wanted id serves for one reload. It is cleared even when the filter hides that document,
  // so a later refresh does not jump to it unexpectedly.
  if (!DocLocateId.isEmpty()) {
    const int r = Model->RowOfId(DocLocateId);
    if (r >= 0) Model->SetCurrentRow(r);
    DocLocateId.clear();
  }
  ShowDocJournalState();
}

// The filter button turns bold while a filter is on, so that a shortened list is not taken for the
// full one.
void TPageDocs::ShowDocJournalState() {
  lbJournal->setText(DocJournalState(DocKind, Filter.FilterOn));
  if (auto* b = findChild<QPushButton*>(QStringLiteral("btnFilter"))) {
    QFont f = b->font();
    f.setBold(Filter.FilterOn);
    b->setFont(f);
  }
}

namespace {
// The editor prepared for the current organisation.
TFormDocEdit* Editor(TPageContext& context, const QString& id, bool copy) {
  // The three fields are set on each call, so values the editor held in them before do not matter.
  // Tip is not touched here; btnAddDocClick sets it for a new document.
  TFormDocEdit* e = FormDocEdit();
  e->DocId = id;
  e->CopyDoc = copy;
  e->Org = context.Org();
  return e;
}
}  // namespace

void TPageDocs::btnAddDocClick() {
  // Kinds 1 and 2 fix the document type without a question. The other kinds ask, and kind 3 passes
  // true to the chooser; a negative answer means no type was chosen and nothing opens.
  int tip = DocKind == 1 ? DocPurchase : DocKind == 2 ? DocSale : ChooseDocTip(DocKind == 3);
  if (tip < 0) return;
  TFormDocEdit* e = Editor(Context(), QString(), false);
  e->Tip = tip;
  ExecDialog(*e);
  // The dialog's result is not tested: the list is reopened either way and goes to the DocId the
  // editor ends with. An empty id leaves the row alone.
  DocLocateId = e->DocId;
  OpenDocList();
}

void TPageDocs::btnEditDocClick() {
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  const QString id = Model->CurrentId();
  // The id is read before the dialog runs, because the query may be closed while the editor is
  // open. After Cancel the list is reopened only if that has happened.
  if (ExecDialog(*Editor(Context(), id, false)) == QDialog::Accepted) {
    DocLocateId = id;
    OpenDocList();
  } else if (!q.Active()) {
    OpenDocList();
  }
}

void TPageDocs::btnCopyDocClick() {
  if (!AskYesNo(QStringLiteral("Создать копию документа?"))) return;
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  TFormDocEdit* e = Editor(Context(), Model->CurrentId(), true);
  ExecDialog(*e);
  // The row to show is the one the editor names after the run, as the id handed in was that of the
  // source document.
  DocLocateId = e->DocId;
  OpenDocList();
}

void TPageDocs::btnDeleteDocClick() {
  if (!AskYesNo(QStringLiteral("Удалить документ?"))) return;
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  DeleteDocument(Model->CurrentId());
  Context().Refresh(QString());
}

void TPageDocs::btnFilterClick() {
  // An installed dialog takes over completely: it must set Filter and reload the list itself,
  // since the steps below are skipped.
  if (FilterDialog) {
    FilterDialog(*this);
    return;
  }
  FilterParams->JournalKind = DocKind;
  // The kind and the organisation must be in place before the dialog opens. Afterwards its
  // Filter() is taken whatever button closed it.
  FilterParams->SetOrg(Context().Org());
  ExecDialog(*FilterParams);
  Filter = FilterParams->Filter();
  OpenDocList();
  OpenDocList();
}

void TPageDocs::btnSearchClick() {
  // Without an installed search the button does nothing.
  if (SearchDocs) SearchDocs(dm->ListQuery(ListName::sqDoc));
}

void TPageDocs::btnExcelDocClick() { ExportDBGridToSheet(DBGridDoc, QStringLiteral("Список документов"), false); }

void TPageDocs::LoadLayout() {
  // Loading and saving must name the same two settings and pass the same two flags, or a saved
  // column layout would not be found again.
  LoadListColumns(this, "DBGridDoc", kDocColNames, kDocColWidths, DocColsMoved, DocColsSized);
}
void TPageDocs::SaveLayout() {
  SaveListColumns(this, "DBGridDoc", kDocColNames, kDocColWidths, DocColsMoved, DocColsSized);
}
