#include "refbooks/forms/main_refbooks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/tipchoice.h"
#include "reports/forms/sheet_export_forms.h"
#include "refbooks/forms/goodsedit.h"
#include "shell/forms/hint.h"
#include "shell/forms/main.h"
#include "shell/users.h"

void LocateId(TListQuery& q, const QString& id) {
  q.First();
  const int row = q.RowOf(QStringLiteral("id"), id);
  if (row >= 0) q.MoveTo(row);
}

bool OpenList(TListQuery& q, const QString& locateId, bool always) {
  bool opened = false;
  if (!q.Active()) {
    q.Open();
    opened = true;
  }
  if ((opened || always) && !locateId.isEmpty()) LocateId(q, locateId);
  return !q.IsEmpty();
}

void OpenOrgList(TListQuery& q, const QString& orgId) {
  if (q.Active()) return;
  q.SetParam(QStringLiteral("org"), orgId.isEmpty() ? QVariant() : QVariant(orgId));
  q.Open();
}

// ---------------------------------------------------------------------------

TPageRekvizity::TPageRekvizity(TMainForm* main) : TMainPage(main, QStringLiteral("tpRekvizity")) {}

void TPageRekvizity::Refresh() {
  const QString org = Main()->Org.ID;
  TListQuery& podr = dm->ListQuery(QStringLiteral("sqPodr"));
  TListQuery& lic = dm->ListQuery(QStringLiteral("sqLic"));
  OpenOrgList(podr, org);
  OpenOrgList(lic, org);
  const bool right = HasRight(RightOrg);
  EnableWidgets(Main(), {"btnAddPodr", "btnAddLic"}, !org.isEmpty() && right);
  EnableWidgets(Main(), {"btnEditPodr", "btnDeletePodr", "btnMovePodr"}, !podr.IsEmpty() && right);
  EnableWidgets(Main(), {"btnEditLic", "btnDeleteLic"}, !lic.IsEmpty() && right);
}

void TPageRekvizity::btnSaveOrgClick() {}

// ---------------------------------------------------------------------------

TPageRefList::TPageRefList(TMainForm* main, const QString& name, const QString& listName, QStringList buttons)
    : TMainPage(main, name), listName_(listName), buttons_(std::move(buttons)) {}

void TPageRefList::Refresh() {
  const bool rows = OpenList(dm->ListQuery(listName_), LocateId, false);
  for (const QString& b : buttons_)
    if (auto* w = Main()->findChild<QWidget*>(b)) w->setEnabled(rows);
}

TPagePostav::TPagePostav(TMainForm* main)
    : TPageRefList(main, QStringLiteral("tpPostav"), QStringLiteral("sqPostav"),
                   {"btnEditPostav", "btnDeletePostav", "btnFindPostav", "btnMergePostav"}) {}

TPageProizv::TPageProizv(TMainForm* main)
    : TPageRefList(main, QStringLiteral("tpProizv"), QStringLiteral("sqProizv"),
                   {"btnEditProizv", "btnDeleteProizv", "btnFindProizv", "btnMergeProizv"}) {}

TPageDocs::TPageDocs(TMainForm* main) : TMainPage(main, QStringLiteral("tpDocs")) {
  auto* l = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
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
  Model = new TQueryModel(dm->ListQuery(QStringLiteral("sqDoc")), this);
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
  const int widths[] = {120, -1, 60, 94, 94, 94, 146};
  for (int c = 0; c < 7; ++c)
    if (widths[c] > 0) DBGridDoc->setColumnWidth(c, widths[c]);
  connect(DBGridDoc, &QTableView::doubleClicked, this, &TPageDocs::btnEditDocClick);
  connect(DBGridDoc->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { DocColsMoved = true; });
  connect(DBGridDoc->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { DocColsSized = true; });
  l->addWidget(DBGridDoc, 1);
}

void TPageDocs::OpenDocList() {
  TListQuery& q = dm->ListQuery(QStringLiteral("sqDoc"));
  OpenDocJournal(q, DocKind, Main()->Org.ID, Filter);
  EnableWidgets(this, {"btnEditDoc", "btnDeleteDoc", "btnCopyDoc"}, !q.IsEmpty());
  if (!DocLocateId.isEmpty()) {
    const int r = Model->RowOfId(DocLocateId);
    if (r >= 0) Model->SetCurrentRow(r);
    DocLocateId.clear();
  }
  ShowDocJournalState();
}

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
TFormDocEdit* Editor(TMainForm* main, const QString& id, bool copy) {
  TFormDocEdit* e = FormDocEdit();
  e->DocId = id;
  e->CopyDoc = copy;
  e->Org = main->Org;
  return e;
}
}  // namespace

void TPageDocs::btnAddDocClick() {
  int tip = DocKind == 1 ? DocPurchase : DocKind == 2 ? DocSale : ChooseDocTip(DocKind == 3);
  if (tip < 0) return;
  TFormDocEdit* e = Editor(Main(), QString(), false);
  e->Tip = tip;
  ExecRefDialog(*e);
  DocLocateId = e->DocId;
  OpenDocList();
}

void TPageDocs::btnEditDocClick() {
  TListQuery& q = dm->ListQuery(QStringLiteral("sqDoc"));
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  const QString id = Model->CurrentId();
  if (ExecRefDialog(*Editor(Main(), id, false)) == QDialog::Accepted) {
    DocLocateId = id;
    OpenDocList();
  } else if (!q.Active()) {
    OpenDocList();
  }
}

void TPageDocs::btnCopyDocClick() {
  if (!AskYesNo(QStringLiteral("Создать копию документа?"))) return;
  TListQuery& q = dm->ListQuery(QStringLiteral("sqDoc"));
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  TFormDocEdit* e = Editor(Main(), Model->CurrentId(), true);
  ExecRefDialog(*e);
  DocLocateId = e->DocId;
  OpenDocList();
}

void TPageDocs::btnDeleteDocClick() {
  if (!AskYesNo(QStringLiteral("Удалить документ?"))) return;
  TListQuery& q = dm->ListQuery(QStringLiteral("sqDoc"));
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  DeleteDocument(Model->CurrentId());
  Main()->RefreshPage(QString());
}

void TPageDocs::btnFilterClick() {
  if (FilterDialog) FilterDialog(*this);
  OpenDocList();
}

void TPageDocs::btnSearchClick() {
  if (SearchDocs) SearchDocs(dm->ListQuery(QStringLiteral("sqDoc")));
}

void TPageDocs::btnExcelDocClick() { ExportDBGridToSheet(DBGridDoc, QStringLiteral("Список документов"), false); }

// ---------------------------------------------------------------------------

TPageGoods::TPageGoods(TMainForm* main) : TMainPage(main, QStringLiteral("tpGoods")) {
  // The goods card, reached from the goods page until the page has its own list.
  auto* row = new QHBoxLayout(this);
  for (const bool add : {true, false}) {
    auto* b = new QPushButton(add ? QStringLiteral("Добавить товар") : QStringLiteral("Изменить товар"), this);
    b->setObjectName(add ? QStringLiteral("btnGoodsCardAdd") : QStringLiteral("btnGoodsCardEdit"));
    connect(b, &QPushButton::clicked, this, [this, add] {
      QString id = add ? QString() : GoodsLocateId;
      if (!add && id.isEmpty()) return;
      if (EditGoodsCard(id, CurrentGroupId)) GoodsLocateId = id;
    });
    row->addWidget(b, 0, Qt::AlignTop);
  }
  row->addStretch(1);
}

void TPageGoods::Refresh() {
  // Unlike the other lists, the goods list returns to its remembered row on
  // every refresh.
  EnableWidgets(Main(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods", "btnMergeGoods"},
                OpenList(dm->ListQuery(QStringLiteral("sqGoods")), GoodsLocateId, true));
  ShowHintPage(19, false);
}
