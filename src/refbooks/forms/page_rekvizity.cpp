/*
 * Shows the current organisation's details as an editable form above two grids, its subdivisions
 * and its alcohol licences. The context's OrgChanged signal fills the form through ShowOrg, while
 * Refresh opens the two lists for the organisation and switches the buttons by user right and by
 * rows. Typing raises RekvChanged, which a successful save or a new fill lowers; filling_ keeps
 * fills from counting as typing. Changes to the grids' records go through card, delete and move
 * calls and then through RowsChangedLater, which has to run before a new row can be selected by
 * its id.
 */
#include "refbooks/forms/page_rekvizity.h"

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

// The order matters: Edits() returns usable pointers only once the fields exist, and the grids are
// made before the models that are bound to them.
TPageRekvizity::TPageRekvizity(TPageContext& context) : TMainPage(context, QStringLiteral("tpRekvizity")) {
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
    // The layout has five columns: caption, field, a 12-pixel gap, caption, field. A col of 0
    // means the left pair and 2 the right one, so КПП with row 1, col 2, span 1 gets its caption
    // in column 3 and its field in column 4. Адрес with span 3 has its field cover columns 1 to 4.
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
    // textChanged also fires for setText, unlike textEdited, so an address put in by its editor
    // counts as an edit and fills must be masked with filling_.
    connect(e, &QLineEdit::textChanged, this, &TPageRekvizity::RekvChange);
    e->installEventFilter(this);
  }
  connect(btnSaveOrg, &QPushButton::clicked, this, &TPageRekvizity::btnSaveOrgClick);
  connect(btnInfo, &QToolButton::clicked, this, [] { ShellOpen(OrgSitePageUrl()); });
  // A new organisation shows its details; unsaved edits of the previous one go.
  connect(&context, &TPageContext::OrgChanged, this, [this] {
    // A fresh object for each change, so values of the previous organisation cannot stay in it,
    // whatever the ignored read result is.
    TOrgDetails details;
    (void)ReadOrgDetails(Context().Org().ID, details);
    ShowOrg(details);
  });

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
  // The stretch comes last to push the buttons to the top. The column must be finished here,
  // because the next MakeGridBox call overwrites the pointer.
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
  // Widths go by column position and must keep the order of the SetColumns calls: 90 for kpp, 232
  // for name, 233 for address. They are set after binding, as a header ignores sections it does
  // not have yet.
  for (const auto& [grid, widths] : {std::pair{DBGridPodr, QList<int>{90, 232, 233}},
                                     std::pair{DBGridLic, QList<int>{177, 100, 100, 178}}})
    for (int i = 0; i < widths.size(); ++i) grid->setColumnWidth(i, widths[i]);
  FitGridColumns(DBGridPodr, modelPodr->ColumnOf(QStringLiteral("name")));
  FitGridColumns(DBGridLic, modelLic->ColumnOf(QStringLiteral("vidano")));
  DBGridPodr->installEventFilter(this);
  DBGridLic->installEventFilter(this);
  connect(DBGridPodr, &QTableView::doubleClicked, this, &TPageRekvizity::DBGridPodrDblClick);
  connect(DBGridLic, &QTableView::doubleClicked, this, &TPageRekvizity::DBGridLicDblClick);
}

// The fields that get the change signal and the key filter. A new field belongs here and also in
// ShowOrg and Details.
QList<QLineEdit*> TPageRekvizity::Edits() const {
  return {edOrg, edINN, edKPP, edPhone, edEmail, edAddress, edRuk, edBuh, edFSRAR_ID};
}

void TPageRekvizity::Refresh() {
  const QString org = Context().Org().ID;
  TListQuery& podr = dm->ListQuery(ListName::sqPodr);
  TListQuery& lic = dm->ListQuery(ListName::sqLic);
  OpenOrgList(podr, org);
  OpenOrgList(lic, org);
  const bool right = HasRight(RightOrg);
  // Adding needs an organisation and the right; the buttons that act on a row need a row and the
  // right. The form's fields are left alone, so a refresh does not lose typed text.
  EnableWidgets(window(), {"btnAddPodr", "btnAddLic"}, !org.isEmpty() && right);
  EnableWidgets(window(), {"btnEditPodr", "btnDeletePodr", "btnMovePodr"}, !podr.IsEmpty() && right);
  EnableWidgets(window(), {"btnEditLic", "btnDeleteLic"}, !lic.IsEmpty() && right);
}

void TPageRekvizity::ShowOrg(const TOrgDetails& d) {
  filling_ = true;
  const QList<std::pair<QLineEdit*, QString>> values = {
      {edOrg, d.Name},   {edINN, d.Inn}, {edKPP, d.Kpp}, {edFSRAR_ID, d.FsrarId}, {edPhone, d.Phone},
      {edEmail, d.Email}, {edAddress, d.Address}, {edRuk, d.Ruk}, {edBuh, d.Buh}};
  for (const auto& [e, v] : values) {
    e->setText(v);
    // setText leaves the cursor at the end, which would scroll a long value past its beginning.
    e->setCursorPosition(0);
  }
  filling_ = false;
  RekvChanged = false;
}

// The initialisers go by position, with the address last, unlike on the form. All are strings, so
// a swapped pair would still compile and put values in the wrong fields. Trimming affects only the
// result: " 77 " becomes "77" while the field keeps its spaces.
TOrgDetails TPageRekvizity::Details() const {
  return TOrgDetails{edOrg->text().trimmed(),  edINN->text().trimmed(),   edKPP->text().trimmed(),
                     edFSRAR_ID->text().trimmed(), edPhone->text().trimmed(), edEmail->text().trimmed(),
                     edRuk->text().trimmed(),  edBuh->text().trimmed(),   edAddress->text().trimmed()};
}

void TPageRekvizity::RekvChange() {
  if (!filling_) RekvChanged = true;
}

void TPageRekvizity::btnSaveOrgClick() {
  const QString id = Context().Org().ID;
  // A failed write leaves the text and RekvChanged as they are, so the user can correct and save
  // again. The flag is lowered before SelectOrg, so whatever reacts to the selection finds no
  // unsaved edits.
  if (!WriteOrgDetails(id, Details())) return;
  RekvChanged = false;
  Context().SelectOrg(id);
}

// AddressText carries the address both ways; after a cancel the field is not touched. The form
// comes from FormAddrEdit and is not deleted here.
void TPageRekvizity::edAddressButtonClick() {
  TFormAddrEdit* form = FormAddrEdit();
  form->AddressText = edAddress->text();
  if (ExecDialog(*form) == QDialog::Accepted) edAddress->setText(form->AddressText);
}

bool TPageRekvizity::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in a grid opens its current row like a double click.
    if (watched == DBGridPodr || watched == DBGridLic) {
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
      int vk = VK_RETURN;
      GridEnterOpensRow(watched, vk);
      // GridEnterOpensRow takes vk by reference; a zero in it afterwards means that the key was
      // used up and must not reach the grid.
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
    // The typed character itself is dropped and the editor opens with the field's present text.
    // Ctrl+C, Ctrl+V and Backspace are not text keys here and are passed on.
    if (watched == edAddress && textKey) {
      edAddressButtonClick();
      return true;
    }
  }
  return TMainPage::eventFilter(watched, event);
}

// Runs at once, in spite of its name. The model is re-read first, so callers can find a new row by
// id on return; the context's subdivisions are reloaded before its Refresh, so a refresh works
// with the new ones. Licences skip that reload.
void TPageRekvizity::RowsChangedLater(bool podr) {
  (podr ? modelPodr : modelLic)->Refresh();
  if (podr) Context().ReloadPodrs();
  Context().Refresh(QString());
}

void TPageRekvizity::btnAddPodrClick() {
  if (Context().Org().ID.isEmpty()) return;
  // An empty id asks for a new card; an empty answer means there is nothing to show, so nothing is
  // reloaded.
  const QString id = EditPodrCard(Context().Org(), QString());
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
  const QString id = EditPodrCard(Context().Org(), current);
  if (id.isEmpty()) return;
  RowsChangedLater(true);
  // The id is looked up anew, as the row may have moved in the re-read list.
  DBGridPodr->setCurrentIndex(modelPodr->index(modelPodr->RowOfId(id), 0));
}

void TPageRekvizity::DBGridPodrDblClick() {
  // A double click gets past the disabled button, so the right is tested again.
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
  if (id.isEmpty()) return;
  if (MergePodr(Context().PodrList(), id)) RowsChangedLater(true);
}

void TPageRekvizity::btnAddLicClick() {
  if (Context().Org().ID.isEmpty()) return;
  const QString id = EditLicCard(Context().Org(), QString());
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
  const QString id = EditLicCard(Context().Org(), current);
  if (id.isEmpty()) return;
  RowsChangedLater(false);
  DBGridLic->setCurrentIndex(modelLic->index(modelLic->RowOfId(id), 0));
}

void TPageRekvizity::DBGridLicDblClick() {
  if (HasRight(RightOrg)) btnEditLicClick();
}

void TPageRekvizity::btnDeleteLicClick() {
  // The question comes first, so with no row selected the message appears only after a Yes.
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
  // What is left for the two grid boxes: a page 700 high with no margins, a form of 220 and a
  // spacing of 6 leaves 700 - 220 - 12 = 468. A page too low for the form would give a negative
  // height, hence the qMax below.
  const int left = height() - m.top() - m.bottom() - gbOrg->sizeHint().height() - 2 * spacing;
  const auto [podr, lic] = SplitPodrLicHeight(qMax(0, left));
  GroupBox3->setFixedHeight(podr);
  gbLic->setFixedHeight(lic);
}

void TPageRekvizity::resizeEvent(QResizeEvent* event) {
  TMainPage::resizeEvent(event);
  tpRekvizityResize();
}
