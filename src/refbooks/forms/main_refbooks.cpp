#include "refbooks/forms/main_refbooks.h"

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

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/query_model.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/settings.h"
#include "refbooks/doc_save.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/filterparams.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/tipchoice.h"
#include "refbooks/lists.h"
#include "reports/forms/sheet_export_forms.h"
#include "refbooks/forms/goodsedit.h"
#include "refbooks/forms/licedit.h"
#include "refbooks/forms/merge.h"
#include "refbooks/forms/podredit.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/ref_delete.h"
#include "refbooks/forms/goods_groups.h"
#include "refbooks/goods_groups.h"
#include "refbooks/goods_page.h"
#include "refbooks/goodschoice.h"
#include "shell/forms/scanner_hook.h"
#include "shell/main_settings.h"
#include "refbooks/search.h"
#include "shell/forms/ui_utils.h"
#include "shell/forms/hint.h"
#include "shell/forms/addredit.h"
#include "shell/forms/main.h"
#include "shell/org_page.h"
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

namespace {

QPushButton* AddButton(QWidget* parent, QVBoxLayout* column, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  column->addWidget(b);
  return b;
}

// A box with a grid on the left and its buttons in a column on the right.
QTableView* MakeGridBox(QGroupBox* box, const char* gridName, QVBoxLayout*& buttons) {
  auto* l = new QHBoxLayout(box);
  auto* grid = new QTableView(box);
  grid->setObjectName(QString::fromLatin1(gridName));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::EditKeyPressed);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->horizontalHeader()->setStretchLastSection(true);
  l->addWidget(grid, 1);
  buttons = new QVBoxLayout;
  l->addLayout(buttons);
  return grid;
}

}  // namespace

TPageRekvizity::TPageRekvizity(TMainForm* main) : TMainPage(main, QStringLiteral("tpRekvizity")) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);

  gbOrg = new QGroupBox(QStringLiteral("Данные организации"), this);
  gbOrg->setObjectName(QStringLiteral("gbOrg"));
  auto* form = new QGridLayout(gbOrg);
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(gbOrg);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  edOrg = edit("edOrg");
  edINN = edit("edINN");
  edKPP = edit("edKPP");
  edPhone = edit("edPhone");
  edEmail = edit("edEmail");
  edAddress = edit("edAddress");
  edRuk = edit("edRuk");
  edBuh = edit("edBuh");
  edFSRAR_ID = edit("edFSRAR_ID");
  edINN->setMaxLength(12);
  edKPP->setMaxLength(9);
  edFSRAR_ID->setMaxLength(20);
  // Two columns of captions and fields; the long ones span both.
  const struct {
    const char* caption;
    QLineEdit* edit;
    int row, col, span;
  } fields[] = {
      {"Наименование", edOrg, 0, 0, 3}, {"ИНН", edINN, 1, 0, 1},          {"КПП", edKPP, 1, 2, 1},
      {"Телефон", edPhone, 2, 0, 1},    {"e-mail", edEmail, 2, 2, 1},     {"Адрес", edAddress, 3, 0, 3},
      {"Руководитель", edRuk, 4, 0, 1}, {"Гл.бухгалтер", edBuh, 4, 2, 1}, {"FSRAR_ID", edFSRAR_ID, 5, 0, 1},
  };
  for (const auto& f : fields) {
    auto* label = new QLabel(QString::fromUtf8(f.caption), gbOrg);
    label->setBuddy(f.edit);
    form->addWidget(label, f.row, f.col == 0 ? 0 : 3);
    form->addWidget(f.edit, f.row, f.col == 0 ? 1 : 4, 1, f.span == 3 ? 4 : 1);
  }
  form->setColumnStretch(1, 1);
  form->setColumnStretch(4, 1);
  form->setColumnMinimumWidth(2, 12);
  QAction* addressButton = edAddress->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                                QLineEdit::TrailingPosition);
  connect(addressButton, &QAction::triggered, this, &TPageRekvizity::edAddressButtonClick);
  btnInfo = new QToolButton(gbOrg);
  btnInfo->setObjectName(QStringLiteral("btnInfo"));
  btnInfo->setAutoRaise(true);
  btnInfo->setIconSize(QSize(24, 24));
  btnInfo->setToolTip(QStringLiteral("Страница организации на сайте"));
  btnSaveOrg = new QPushButton(QStringLiteral("Записать"), gbOrg);
  btnSaveOrg->setObjectName(QStringLiteral("btnSaveOrg"));
  auto* actions = new QHBoxLayout;
  actions->addWidget(btnInfo);
  actions->addStretch(1);
  actions->addWidget(btnSaveOrg);
  form->addLayout(actions, 5, 3, 1, 2);
  page->addWidget(gbOrg);
  for (QLineEdit* e : Edits()) {
    connect(e, &QLineEdit::textChanged, this, &TPageRekvizity::RekvChange);
    e->installEventFilter(this);
  }
  connect(btnSaveOrg, &QPushButton::clicked, this, &TPageRekvizity::btnSaveOrgClick);
  connect(btnInfo, &QToolButton::clicked, Main(), &TMainForm::btnInfoClick);

  QVBoxLayout* buttons = nullptr;
  GroupBox3 = new QGroupBox(QStringLiteral("Подразделения"), this);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  DBGridPodr = MakeGridBox(GroupBox3, "DBGridPodr", buttons);
  connect(AddButton(GroupBox3, buttons, "btnAddPodr", QStringLiteral("Добавить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnAddPodrClick);
  connect(AddButton(GroupBox3, buttons, "btnDeletePodr", QStringLiteral("Удалить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnDeletePodrClick);
  connect(AddButton(GroupBox3, buttons, "btnEditPodr", QStringLiteral("Изменить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnEditPodrClick);
  connect(AddButton(GroupBox3, buttons, "btnMovePodr", QStringLiteral("Перенести")), &QPushButton::clicked, this,
          &TPageRekvizity::btnMovePodrClick);
  buttons->addStretch(1);
  page->addWidget(GroupBox3);

  gbLic = new QGroupBox(QStringLiteral("Лицензии на розничную торговлю алкоголем"), this);
  gbLic->setObjectName(QStringLiteral("gbLic"));
  DBGridLic = MakeGridBox(gbLic, "DBGridLic", buttons);
  connect(AddButton(gbLic, buttons, "btnAddLic", QStringLiteral("Добавить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnAddLicClick);
  connect(AddButton(gbLic, buttons, "btnEditLic", QStringLiteral("Изменить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnEditLicClick);
  connect(AddButton(gbLic, buttons, "btnDeleteLic", QStringLiteral("Удалить")), &QPushButton::clicked, this,
          &TPageRekvizity::btnDeleteLicClick);
  buttons->addStretch(1);
  page->addWidget(gbLic);
  page->addStretch(1);

  modelPodr = new TQueryModel(dm->ListQuery(ListName::sqPodr), this);
  modelPodr->SetColumns({"kpp", "name", "address"}, {"КПП", "Наименование", "Адрес"});
  BindQueryView(DBGridPodr, modelPodr);
  modelLic = new TQueryModel(dm->ListQuery(ListName::sqLic), this);
  modelLic->SetColumns({"ser", "begin_p", "end_p", "vidano"}, {"номер", "дата выдачи", "дата окончания", "выдана"});
  BindQueryView(DBGridLic, modelLic);
  for (const auto& [grid, widths] : {std::pair{DBGridPodr, QList<int>{90, 232, 233}},
                                     std::pair{DBGridLic, QList<int>{177, 100, 100, 178}}})
    for (int i = 0; i < widths.size(); ++i) grid->setColumnWidth(i, widths[i]);
  // The widths are set again whenever a list reopens with its columns.
  connect(modelPodr, &QAbstractItemModel::modelReset, this, [this] {
    const QList<int> w{90, 232, 233};
    for (int i = 0; i < w.size(); ++i) DBGridPodr->setColumnWidth(i, w[i]);
  });
  connect(modelLic, &QAbstractItemModel::modelReset, this, [this] {
    const QList<int> w{177, 100, 100, 178};
    for (int i = 0; i < w.size(); ++i) DBGridLic->setColumnWidth(i, w[i]);
  });
  DBGridPodr->installEventFilter(this);
  DBGridLic->installEventFilter(this);
  connect(DBGridPodr, &QTableView::doubleClicked, this, &TPageRekvizity::DBGridPodrDblClick);
  connect(DBGridLic, &QTableView::doubleClicked, this, &TPageRekvizity::DBGridLicDblClick);
}

QList<QLineEdit*> TPageRekvizity::Edits() const {
  return {edOrg, edINN, edKPP, edPhone, edEmail, edAddress, edRuk, edBuh, edFSRAR_ID};
}

void TPageRekvizity::Refresh() {
  const QString org = Main()->Org.ID;
  TListQuery& podr = dm->ListQuery(ListName::sqPodr);
  TListQuery& lic = dm->ListQuery(ListName::sqLic);
  OpenOrgList(podr, org);
  OpenOrgList(lic, org);
  const bool right = HasRight(RightOrg);
  EnableWidgets(Main(), {"btnAddPodr", "btnAddLic"}, !org.isEmpty() && right);
  EnableWidgets(Main(), {"btnEditPodr", "btnDeletePodr", "btnMovePodr"}, !podr.IsEmpty() && right);
  EnableWidgets(Main(), {"btnEditLic", "btnDeleteLic"}, !lic.IsEmpty() && right);
}

void TPageRekvizity::ShowOrg(const TOrgDetails& d) {
  filling_ = true;
  const QList<std::pair<QLineEdit*, QString>> values = {
      {edOrg, d.Name},   {edINN, d.Inn}, {edKPP, d.Kpp}, {edFSRAR_ID, d.FsrarId}, {edPhone, d.Phone},
      {edEmail, d.Email}, {edAddress, d.Address}, {edRuk, d.Ruk}, {edBuh, d.Buh}};
  for (const auto& [e, v] : values) {
    e->setText(v);
    e->setCursorPosition(0);
  }
  filling_ = false;
  RekvChanged = false;
}

TOrgDetails TPageRekvizity::Details() const {
  return TOrgDetails{edOrg->text().trimmed(),  edINN->text().trimmed(),   edKPP->text().trimmed(),
                     edFSRAR_ID->text().trimmed(), edPhone->text().trimmed(), edEmail->text().trimmed(),
                     edRuk->text().trimmed(),  edBuh->text().trimmed(),   edAddress->text().trimmed()};
}

void TPageRekvizity::RekvChange() {
  if (!filling_) RekvChanged = true;
}

void TPageRekvizity::btnSaveOrgClick() {
  const QString id = Main()->Org.ID;
  if (!WriteOrgDetails(id, Details())) return;
  RekvChanged = false;
  Main()->SelectOrg(id);
}

void TPageRekvizity::edAddressButtonClick() {
  TFormAddrEdit* form = FormAddrEdit();
  form->AddressText = edAddress->text();
  if (form->exec() == QDialog::Accepted) edAddress->setText(form->AddressText);
}

bool TPageRekvizity::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in a grid opens its current row like a double click.
    if (watched == DBGridPodr || watched == DBGridLic) {
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
      int vk = VK_RETURN;
      Main()->DBGridPodrKeyDown(watched, vk);
      return vk == 0;
    }
    // Enter moves on to the next field (edKeyPress).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
    // The address is typed in the address editor: a text key opens it and
    // does not reach the field.
    const bool textKey = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (watched == edAddress && textKey) {
      edAddressButtonClick();
      return true;
    }
  }
  return TMainPage::eventFilter(watched, event);
}

void TPageRekvizity::RowsChangedLater(bool podr) {
  (podr ? modelPodr : modelLic)->Refresh();
  if (podr) Main()->Init_cbPodr();
  Main()->RefreshPage(QString());
}

void TPageRekvizity::btnAddPodrClick() {
  if (Main()->Org.ID.isEmpty()) return;
  const QString id = EditPodrCard(Main()->Org, QString());
  if (id.isEmpty()) return;
  RowsChangedLater(true);
  DBGridPodr->setCurrentIndex(modelPodr->index(modelPodr->RowOfId(id), 0));
}

void TPageRekvizity::btnEditPodrClick() {
  const QString current = modelPodr->CurrentId();
  if (dm->ListQuery(ListName::sqPodr).IsEmpty() || current.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрано подразделение"));
    return;
  }
  const QString id = EditPodrCard(Main()->Org, current);
  if (id.isEmpty()) return;
  RowsChangedLater(true);
  DBGridPodr->setCurrentIndex(modelPodr->index(modelPodr->RowOfId(id), 0));
}

void TPageRekvizity::DBGridPodrDblClick() {
  if (HasRight(RightOrg)) btnEditPodrClick();
}

void TPageRekvizity::btnDeletePodrClick() {
  const QString id = modelPodr->CurrentId();
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрано подразделение"));
    return;
  }
  (void)DeletePodr(id);
  RowsChangedLater(true);
}

void TPageRekvizity::btnMovePodrClick() {
  const QString id = modelPodr->CurrentId();
  if (id.isEmpty() || !Main()->PodrList) return;
  if (MergePodr(*Main()->PodrList, id)) RowsChangedLater(true);
}

void TPageRekvizity::btnAddLicClick() {
  if (Main()->Org.ID.isEmpty()) return;
  const QString id = EditLicCard(Main()->Org, QString());
  if (id.isEmpty()) return;
  RowsChangedLater(false);
  DBGridLic->setCurrentIndex(modelLic->index(modelLic->RowOfId(id), 0));
}

void TPageRekvizity::btnEditLicClick() {
  const QString current = modelLic->CurrentId();
  if (dm->ListQuery(ListName::sqLic).IsEmpty() || current.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана лицензия"));
    return;
  }
  const QString id = EditLicCard(Main()->Org, current);
  if (id.isEmpty()) return;
  RowsChangedLater(false);
  DBGridLic->setCurrentIndex(modelLic->index(modelLic->RowOfId(id), 0));
}

void TPageRekvizity::DBGridLicDblClick() {
  if (HasRight(RightOrg)) btnEditLicClick();
}

void TPageRekvizity::btnDeleteLicClick() {
  if (!AskYesNo(QStringLiteral("Удалить лицензию?"))) return;
  const QString id = modelLic->CurrentId();
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана лицензия"));
    return;
  }
  (void)DeleteLic(id);
  RowsChangedLater(false);
}

void TPageRekvizity::tpRekvizityResize() {
  const QMargins m = layout()->contentsMargins();
  const int spacing = layout()->spacing();
  const int left = height() - m.top() - m.bottom() - gbOrg->sizeHint().height() - 2 * spacing;
  const auto [podr, lic] = SplitPodrLicHeight(qMax(0, left));
  GroupBox3->setFixedHeight(podr);
  gbLic->setFixedHeight(lic);
}

void TPageRekvizity::resizeEvent(QResizeEvent* event) {
  TMainPage::resizeEvent(event);
  tpRekvizityResize();
}

// ---------------------------------------------------------------------------

TPageRefList::TPageRefList(TMainForm* main, const QString& kind)
    : TMainPage(main, "tp" + kind),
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
  Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setColumnWidth(0, 120);
  Grid->setColumnWidth(1, 100);
  Grid->installEventFilter(this);
  connect(Grid, &QTableView::doubleClicked, this, &TPageRefList::btnEditClick);
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPageRefList::GridTitleClick);
  l->addWidget(Grid, 1);
}

void TPageRefList::Refresh() {
  const bool rows = OpenList(List, LocateId, false);
  for (const QString& b : buttons_)
    for (QWidget* w : Main()->findChildren<QWidget*>(b)) w->setEnabled(rows);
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
    ExecRefDialog(card);
    id = card.Card.Kontr.ID;
  } else {
    TFormProizvEdit card(this);
    ExecRefDialog(card);
    id = card.Kontr.ID;
  }
  if (id.isEmpty()) return;
  LocateId = id;
  List.Close();
  Main()->RefreshPage(objectName());
}

void TPageRefList::btnEditClick() {
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0) {
    ShowMsg(postav_ ? QStringLiteral("Не выбран поставщик") : QStringLiteral("Не выбран производитель"));
    return;
  }
  LocateId = Model->CurrentId();
  bool ok;
  if (postav_) {
    TFormPostavEdit card(this);
    card.Card.Kontr.ID = LocateId;
    ok = ExecRefDialog(card) == QDialog::Accepted;
  } else {
    TFormProizvEdit card(this);
    card.Kontr.ID = LocateId;
    ok = ExecRefDialog(card) == QDialog::Accepted;
  }
  // Producers are re-read only after OK.
  if (ok || postav_) {
    List.Close();
    Main()->RefreshPage(objectName());
  }
}

void TPageRefList::btnDeleteClick() {
  if (!AskYesNo(postav_ ? QStringLiteral("Удалить поставщика?") : QStringLiteral("Удалить производителя?"))) return;
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0) {
    ShowMsg(postav_ ? QStringLiteral("Не выбран поставщик") : QStringLiteral("Не выбран производитель"));
    return;
  }
  const QString id = Model->CurrentId();
  if (postav_ ? DeletePostav(id) : DeleteProizv(id)) {
    if (LocateId == id) LocateId.clear();
  } else {
    LocateId = id;
  }
  List.Close();
  Main()->RefreshPage(objectName());
}

void TPageRefList::btnFindClick() {
  postav_ ? SearchPostav(List, QString()) : SearchProizv(List, QString());
  if (Model->CurrentRow() >= 0) Grid->setCurrentIndex(Model->index(Model->CurrentRow(), 0));
}

void TPageRefList::btnMergeClick() {
  if (!List.Active() || List.IsEmpty() || Model->CurrentRow() < 0 || !Merge) return;
  if (Merge(kind_, Model->CurrentId())) {
    List.Close();
    Main()->RefreshPage(objectName());
  }
}

void TPageRefList::btnExcelClick() {
  ExportDBGridToSheet(Grid, postav_ ? QStringLiteral("Список поставщиков") : QStringLiteral("Список производителей"),
                      false);
}

void TPageRefList::GridTitleClick(int column) {
  const QString field = Model->Columns().value(column).toLower();
  if (field.isEmpty()) return;
  // Ties go by id so that the searches walk the list in its order.
  Tdm::SetMacros(List, {QStringLiteral("order")}, {SqlArg::Trusted(SortOrderWithId(field))});
  List.Open();
  MarkDBGridSortColumn(Grid, field);
}

// ---------------------------------------------------------------------------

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
  const int widths[] = {120, -1, 60, 94, 94, 94, 146};
  for (int c = 0; c < 7; ++c)
    if (widths[c] > 0) DBGridDoc->setColumnWidth(c, widths[c]);
  connect(DBGridDoc, &QTableView::doubleClicked, this, &TPageDocs::btnEditDocClick);
  connect(DBGridDoc->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { DocColsMoved = true; });
  connect(DBGridDoc->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { DocColsSized = true; });
  l->addWidget(DBGridDoc, 1);
  // One filter dialog for the run; it brings the stored choices.
  FilterParams = new TFormFilterParams(this);
  Filter = FilterParams->Filter();
}

void TPageDocs::OpenDocList() {
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  // Stored choices of another organisation keep all but the subdivision.
  if (FilterParams && !Main()->Org.ID.isEmpty() && FilterParams->FilterOrg.ID != Main()->Org.ID) {
    FilterParams->SetOrg(Main()->Org);
    Filter = FilterParams->Filter();
  }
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
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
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
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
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
  TListQuery& q = dm->ListQuery(ListName::sqDoc);
  if (!q.Active() || q.IsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  DeleteDocument(Model->CurrentId());
  Main()->RefreshPage(QString());
}

void TPageDocs::btnFilterClick() {
  if (FilterDialog) {
    FilterDialog(*this);
    return;
  }
  FilterParams->JournalKind = DocKind;
  FilterParams->SetOrg(Main()->Org);
  FilterParams->exec();
  Filter = FilterParams->Filter();
  OpenDocList();
  OpenDocList();
}

void TPageDocs::btnSearchClick() {
  if (SearchDocs) SearchDocs(dm->ListQuery(ListName::sqDoc));
}

void TPageDocs::btnExcelDocClick() { ExportDBGridToSheet(DBGridDoc, QStringLiteral("Список документов"), false); }

// ---------------------------------------------------------------------------

namespace {

// The goods grid's cells: prices to the right, the rows of the scanned
// barcode on a light background unless selected.
class TGoodsGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGoodsGridDelegate(TPageGoods* page) : QStyledItemDelegate(page), page_(page) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (page_->Model->Columns().value(index.column()) == QLatin1String("price"))
      option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (!(option->state & QStyle::State_Selected) && page_->IsScannedRow(index.row()))
      option->backgroundBrush = QColor(255, 248, 227);
  }

 private:
  TPageGoods* page_;
};

}  // namespace

TPageGoods::TPageGoods(TMainForm* main) : TMainPage(main, QStringLiteral("tpGoods")) {
  auto* page = new QHBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter28"));
  Splitter->setChildrenCollapsible(false);
  page->addWidget(Splitter);

  // The group tree with its buttons.
  Panel28 = new QWidget(Splitter);
  Panel28->setObjectName(QStringLiteral("Panel28"));
  auto* left = new QVBoxLayout(Panel28);
  left->setContentsMargins(0, 0, 0, 0);
  tvGoodsGroups = new QTreeWidget(Panel28);
  tvGoodsGroups->setObjectName(QStringLiteral("tvGoodsGroups"));
  tvGoodsGroups->setHeaderHidden(true);
  tvGoodsGroups->setColumnCount(1);
  tvGoodsGroups->viewport()->setAcceptDrops(true);
  tvGoodsGroups->viewport()->installEventFilter(this);
  left->addWidget(tvGoodsGroups, 1);
  auto* groupButtons = new QGridLayout;
  auto groupButton = [&](const char* name, const QString& text, void (TPageGoods::*handler)(), int row, int col,
                         int span) {
    auto* b = new QPushButton(text, Panel28);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    groupButtons->addWidget(b, row, col, 1, span);
    return b;
  };
  groupButton("btn_newgroup", QStringLiteral("Добавить группу"), &TPageGoods::btnAddGoodsGroupClick, 0, 0, 2);
  groupButton("btn_editgroup", QStringLiteral("Изменить группу"), &TPageGoods::btnEditGoodsGroupClick, 1, 0, 2);
  groupButton("btn_deletegroup", QStringLiteral("Удалить группу"), &TPageGoods::btnDeleteGoodsGroupClick, 2, 0, 2);
  groupButton("btnMakeGroups", QStringLiteral("Создать"), &TPageGoods::btnMakeGroupsClick, 3, 0, 1)
      ->setToolTip(QStringLiteral("Сгруппировать товары по кодам алкогольной продукции"));
  groupButton("btnMakeGroups1", QStringLiteral("Ценники"), &TPageGoods::btnMakeGroups1Click, 3, 1, 1);
  left->addLayout(groupButtons);
  connect(tvGoodsGroups, &QTreeWidget::currentItemChanged, this, [this] { tvGoodsGroupsChange(); });
  connect(tvGoodsGroups, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditGoodsGroupClick(); });

  auto* right = new QWidget(Splitter);
  auto* l = new QVBoxLayout(right);
  l->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout();
  auto add = [&](const char* name, const QString& text, void (TPageGoods::*handler)()) {
    auto* b = new QPushButton(text, right);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    row->addWidget(b);
    return b;
  };
  add("btnAddGoods", QStringLiteral("Добавить"), &TPageGoods::btnAddGoodsClick);
  add("btnEditGoods", QStringLiteral("Изменить"), &TPageGoods::btnEditGoodsClick);
  add("btnDeleteGoods", QStringLiteral("Удалить"), &TPageGoods::btnDeleteGoodsClick);
  add("btnFindGoods", QStringLiteral("Найти"), &TPageGoods::btnFindGoodsClick);
  add("btnMergeGoods", QStringLiteral("Убрать дубль"), &TPageGoods::btnMergeGoodsClick);
  add("btnExcelGoods", TSettings::GetSpreadsheetCaption(), &TPageGoods::btnExcelGoodsClick);
  row->addStretch(1);
  btnShowGoods = add("btnShowGoods", QStringLiteral("Все"), &TPageGoods::btnShowGoodsClick);
  btnShowGoods->hide();
  l->addLayout(row);
  DBGridGoods = new QTableView(right);
  DBGridGoods->setObjectName(QStringLiteral("DBGridGoods"));
  dm->ListQuery(ListName::sqGoods).DisplayFormats.insert(QStringLiteral("volume"), QStringLiteral("0.###"));
  Model = new TQueryModel(dm->ListQuery(ListName::sqGoods), this);
  Model->SetColumns({"code", "barcode", "vid", "name", "volume", "price", "proizv_name"},
                    {"Код", "Штрихкод", "Вид", "Наименование", "Объем", "Цена", "Производитель"});
  BindQueryView(DBGridGoods, Model);
  DBGridGoods->setItemDelegate(new TGoodsGridDelegate(this));
  DBGridGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridGoods->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridGoods->verticalHeader()->hide();
  DBGridGoods->setWordWrap(false);
  DBGridGoods->verticalHeader()->setDefaultSectionSize(DBGridGoods->fontMetrics().height() + 6);
  DBGridGoods->horizontalHeader()->setSectionsMovable(true);
  DBGridGoods->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {70, 110, 45, 300, 60, 70};
  for (int c = 0; c < 6; ++c) DBGridGoods->setColumnWidth(c, widths[c]);
  DBGridGoods->installEventFilter(this);
  DBGridGoods->viewport()->installEventFilter(this);
  connect(DBGridGoods, &QTableView::doubleClicked, this, &TPageGoods::btnEditGoodsClick);
  connect(DBGridGoods->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPageGoods::DBGridGoodsTitleClick);
  l->addWidget(DBGridGoods, 1);

  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({TSettings::GetValue(kSettingGroupTreeWidth, QStringLiteral("216")).toInt(), 800});
}

bool TPageGoods::eventFilter(QObject* watched, QEvent* event) {
  // Events come while the page is still being built.
  if (!DBGridGoods || !tvGoodsGroups) return TMainPage::eventFilter(watched, event);
  if (watched == DBGridGoods && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnEditGoodsClick();
      return true;
    }
  }
  // A goods row is dragged from a data cell of the grid...
  if (watched == DBGridGoods->viewport()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        pressed_ = mouse->button() == Qt::LeftButton && DBGridGoods->indexAt(mouse->position().toPoint()).isValid();
        pressPos_ = mouse->position().toPoint();
        break;
      case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
      case QEvent::MouseMove:
        if (pressed_ && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
          pressed_ = false;
          if (!HasRow()) break;
          auto* drag = new QDrag(DBGridGoods);
          auto* data = new QMimeData;
          data->setData(QString::fromLatin1(GoodsMimeType), Model->CurrentId().toUtf8());
          drag->setMimeData(data);
          drag->exec(Qt::MoveAction);
          return true;
        }
        break;
      default:
        break;
    }
  }
  // ...onto a node of the tree.
  if (watched == tvGoodsGroups->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasFormat(QString::fromLatin1(GoodsMimeType)) &&
            (event->type() == QEvent::DragEnter ||
             tvGoodsGroupsDragOver(tvGoodsGroups->itemAt(drag->position().toPoint()))))
          drag->acceptProposedAction();
        else
          drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* node = tvGoodsGroups->itemAt(drop->position().toPoint());
        if (!drop->mimeData()->hasFormat(QString::fromLatin1(GoodsMimeType)) || !tvGoodsGroupsDragOver(node)) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The question is asked once the drag has ended; the node is found
        // again then, as the tree may have been reloaded meanwhile.
        const QString id = GroupNodeId(node);
        QTimer::singleShot(0, this, [this, id] {
          if (QTreeWidgetItem* target = FindGroupNode(tvGoodsGroups, id)) tvGoodsGroupsDragDrop(target);
        });
        return true;
      }
      default:
        break;
    }
  }
  return TMainPage::eventFilter(watched, event);
}

bool TPageGoods::HasRow() const {
  const TListQuery& q = dm->ListQuery(ListName::sqGoods);
  return q.Active() && !q.IsEmpty() && Model->CurrentRow() >= 0;
}

void TPageGoods::ScannerOff() {
  if (Main()->Scanner) Main()->Scanner->SetEnabled(false);
}

void TPageGoods::btnAddGoodsClick() {
  ScannerOff();
  QString id;
  if (EditGoodsCard(id, GroupNodeId(tvGoodsGroups->currentItem()))) {
    GoodsLocateId = id;
    CurrentGroupId = FormGoodsEdit()->GroupId;
  }
  dm->ListQuery(ListName::sqGoods).Close();
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnEditGoodsClick() {
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  QString id = GoodsLocateId = Model->CurrentId();
  ScannerOff();
  if (EditGoodsCard(id)) {
    GoodsLocateId = id;
    // The tree follows the goods into the group it was moved to.
    if (FormGoodsEdit()->GroupChanged && !CurrentGroupId.isEmpty()) CurrentGroupId = FormGoodsEdit()->GroupId;
  }
  dm->ListQuery(ListName::sqGoods).Close();
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnDeleteGoodsClick() {
  if (!AskYesNo(QStringLiteral("Удалить товар?"))) return;
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Не выбран товар"));
    return;
  }
  const QString id = Model->CurrentId();
  if (DeleteGoods(id) && GoodsLocateId == id) GoodsLocateId.clear();
  dm->ListQuery(ListName::sqGoods).Close();
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnFindGoodsClick() {
  SearchGoods(dm->ListQuery(ListName::sqGoods), QString());
  if (Model->CurrentRow() >= 0) DBGridGoods->setCurrentIndex(Model->index(Model->CurrentRow(), 0));
}

void TPageGoods::btnMergeGoodsClick() {
  if (!HasRow() || !TPageRefList::Merge) return;
  if (TPageRefList::Merge(QStringLiteral("Goods"), Model->CurrentId())) {
    dm->ListQuery(ListName::sqGoods).Close();
    Main()->RefreshPage(objectName());
  }
}

void TPageGoods::btnExcelGoodsClick() {
  ExportDBGridToSheet(DBGridGoods, QStringLiteral("Список товаров"), false);
}

void TPageGoods::DBGridGoodsTitleClick(int column) {
  const QString field = Model->Columns().value(column).toLower();
  if (field.isEmpty()) return;
  // The goods chooser follows the page's order.
  for (const char* name : {ListName::sqGoods, ListName::sqGoods1})
    Tdm::SetMacros(dm->ListQuery(QString::fromLatin1(name)), {QStringLiteral("order")},
                   {SqlArg::Trusted(SortOrderWithId(field, QStringLiteral("goods.id")))});
  dm->ListQuery(ListName::sqGoods).Open();
  MarkDBGridSortColumn(DBGridGoods, field);
}

void TPageGoods::Refresh() {
  // While the list shows a scanned barcode's goods, tree and filter stay.
  if (btnShowGoods->isHidden()) {
    if (TSettings::GetValue(kSettingGoodsGridVariant, QStringLiteral("0")) == QLatin1String("2")) {
      if (!Panel28->isHidden()) {
        Panel28->hide();
        {
          const QSignalBlocker block(tvGoodsGroups);
          tvGoodsGroups->setCurrentItem(nullptr);
        }
        tvGoodsGroupsChange();
      }
    } else {
      Panel28->show();
      if (GoodsGroupsChanged(GroupsLoadTime)) {
        const QSignalBlocker block(tvGoodsGroups);
        FillGroupTree(tvGoodsGroups, GroupsLoadTime, QStringLiteral("Все товары"));
      }
      SelectGroup(CurrentGroupId);
    }
  }
  // Unlike the other lists, the goods list returns to its remembered row on
  // every refresh.
  EnableWidgets(Main(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods", "btnMergeGoods"},
                OpenList(dm->ListQuery(ListName::sqGoods), GoodsLocateId, true));
  EnableWidgets(Main(), {"btnMakeGroups1"}, bool(ShowTags));
  ShowHintPage(19, false);
}

void TPageGoods::SelectGroup(const QString& id) {
  {
    const QSignalBlocker block(tvGoodsGroups);
    SelectGroupNode(tvGoodsGroups, id);
  }
  tvGoodsGroupsChange();
}

void TPageGoods::tvGoodsGroupsChange() {
  CurrentGroupId = GroupNodeId(tvGoodsGroups->currentItem());
  TListQuery& q = dm->ListQuery(ListName::sqGoods);
  TGoodsChoiceFilter filter;
  filter.GroupId = CurrentGroupId;
  ApplyGoodsChoiceFilter(q, filter);
  EnableWidgets(Main(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods"}, OpenList(q, GoodsLocateId, true));
}

void TPageGoods::btnShowGoodsClick() {
  btnShowGoods->hide();
  Panel28->show();
  // Clearing the selection shows all goods.
  {
    const QSignalBlocker block(tvGoodsGroups);
    tvGoodsGroups->setCurrentItem(nullptr);
  }
  tvGoodsGroupsChange();
}

bool TPageGoods::IsScannedRow(int row) const {
  if (ScannedBarcode.isEmpty() || row < 0) return false;
  const TListQuery& q = dm->ListQuery(ListName::sqGoods);
  return q.Active() && row < q.RecordCount() && q.DisplayText(row, QStringLiteral("barcode")) == ScannedBarcode;
}

void TPageGoods::OnGoodsScan(const QString& code) {
  if (code.isEmpty()) return;
  ScannedBarcode.clear();
  const TGoodsScanResult found = FindScannedGoods(code);
  DBGridGoods->viewport()->update();
  if (found.Kind == TGoodsScanResult::NotFound) {
    ShowMsg(found.Message);
    return;
  }
  TListQuery& q = dm->ListQuery(ListName::sqGoods);
  if (found.Kind == TGoodsScanResult::Several) {
    TGoodsChoiceFilter filter;
    filter.BarcodeFilter = found.Code;
    ApplyGoodsChoiceFilter(q, filter);
    q.Open();
    ScannedBarcode = found.Code;
    Panel28->hide();
    btnShowGoods->show();
    EnableWidgets(Main(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods"}, !q.IsEmpty());
    ShowMsg(found.Message);
    return;
  }
  if (found.Kind != TGoodsScanResult::One) return;
  if (!btnShowGoods->isHidden()) btnShowGoodsClick();
  GoodsLocateId = found.Id;
  ScannerOff();
  QString id = found.Id;
  EditGoodsCard(id);
  if (!CurrentGroupId.isEmpty()) CurrentGroupId = FormGoodsEdit()->GroupId;
  q.Close();
  Main()->RefreshPage(objectName());
}

bool TPageGoods::tvGoodsGroupsDragOver(const QTreeWidgetItem* node) const { return !GroupNodeId(node).isEmpty(); }

void TPageGoods::tvGoodsGroupsDragDrop(QTreeWidgetItem* node) {
  if (!tvGoodsGroupsDragOver(node) || !HasRow()) return;
  GoodsLocateId = Model->CurrentId();
  if (!DropGoodsOnGroup(GoodsLocateId, GroupNodeId(node), node->text(0))) return;
  CurrentGroupId = GroupNodeId(node);
  dm->ListQuery(ListName::sqGoods).Close();
  Main()->RefreshPage(objectName());
}

namespace {
// The selected node's group: empty for none, the root and "Вне групп".
QString SelectedGroup(QTreeWidget* tree) {
  const QString id = GroupNodeId(tree->currentItem());
  return id == NoGroupMarker ? QString() : id;
}
}  // namespace

void TPageGoods::btnAddGoodsGroupClick() {
  TFormGoodsGroupEdit editor(this);
  editor.ParentId = SelectedGroup(tvGoodsGroups);
  if (!editor.ParentId.isEmpty()) editor.ParentName = tvGoodsGroups->currentItem()->text(0);
  ExecRefDialog(editor);
  CurrentGroupId = editor.GroupId;
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnEditGoodsGroupClick() {
  const QString id = SelectedGroup(tvGoodsGroups);
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  TFormGoodsGroupEdit editor(this);
  editor.GroupId = id;
  ExecRefDialog(editor);
  CurrentGroupId = editor.GroupId;
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnDeleteGoodsGroupClick() {
  const QString id = SelectedGroup(tvGoodsGroups);
  if (id.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана группа!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Удалить группу?"))) return;
  if (DeleteGoodsGroup(id)) CurrentGroupId.clear();
  Main()->RefreshPage(objectName());
}

void TPageGoods::btnMakeGroupsClick() {
  if (!AskYesNo(QStringLiteral(
          "Сгруппировать группы товаров по кодам алкогольной продукции? (существующие группы будут удалены!)")))
    return;
  if (!MakeGroupsByVid()) return;
  CurrentGroupId.clear();
  dm->ListQuery(ListName::sqGoods).Close();
  Main()->RefreshPage(objectName());
  ShowMsg(QStringLiteral("Обработка закончена!"));
}

void TPageGoods::btnMakeGroups1Click() {
  if (ShowTags) ShowTags();
}
