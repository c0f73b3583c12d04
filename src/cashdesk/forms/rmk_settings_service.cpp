// The settings window's tabs that work on data outside its own settings:
// the cashiers, the storno list, the marking documents (UPD), the partners'
// support program, the web control panel and the acquiring check.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "cashdesk/cpanel.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/forms/upd_form.h"
#include "cashdesk/lists.h"
#include "cashdesk/unzip_field.h"
#include "cashdesk/upd_xml.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "fiscal/fr_int.h"
#include "platform/driver_object.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/useredit.h"
#include "services/forms/xmlviewer.h"
#include "services/input_value.h"
#include "services/lists.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "services/users.h"
#include "utm/utm_int.h"

namespace {

// A read-only table in which whole rows are selected, one at a time. The last column fills the
// spare width until BindServiceLists chooses another one.
QTableView* ListView(QWidget* parent, const char* name) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  return view;
}

// Opens a list when it is closed, else reads it again (a commit elsewhere
// may have changed its rows); whether it has rows.
bool OpenList(TQueryModel* model) {
  if (!model->Query().Active())
    model->Open();
  else
    model->Refresh();
  return model->rowCount() > 0;
}

// Keeps the storno panel over the whole of its tab.
class TCoverFilter : public QObject {
 public:
  // The cover is the filter's parent, so the filter is deleted together with the panel it resizes,
  // and Qt then drops it from the page.
  TCoverFilter(QWidget* page, QWidget* cover) : QObject(cover), cover_(cover) { page->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The cover is a child of the page, so the page's own rect() serves as its geometry. The cast
    // holds because the filter is installed on the page alone.
    if (event->type() == QEvent::Resize) cover_->setGeometry(static_cast<QWidget*>(watched)->rect());
    // False lets the page go on to handle the event itself.
    return false;
  }

 private:
  QWidget* cover_;
};

}  // namespace

// Builds the widgets and connects them, once for the window. PageControl, tsHidden, tsPartners and
// the boxes and edits used below must exist by then. The tables stay without models until
// ServiceTabsShow calls BindServiceLists.
void TFormRMK_settings::BuildServiceTabs() {
  // Кассиры
  tsUsers = new QWidget;
  tsUsers->setObjectName(QStringLiteral("tsUsers"));
  {
    auto* root = new QHBoxLayout(tsUsers);
    dbgUsers = ListView(tsUsers, "dbgUsers");
    root->addWidget(dbgUsers, 1);
    auto* buttons = new QVBoxLayout;
    btnCreate = MakeNamedButton(tsUsers, "btnCreate", QStringLiteral("Создать"));
    btnEdit = MakeNamedButton(tsUsers, "btnEdit", QStringLiteral("Изменить"));
    btnDelete = MakeNamedButton(tsUsers, "btnDelete", QStringLiteral("Удалить"));
    // Without this, Enter pressed elsewhere in a dialog could press one of these buttons.
    for (QPushButton* b : {btnCreate, btnEdit, btnDelete}) {
      b->setAutoDefault(false);
      buttons->addWidget(b);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(btnCreate, &QPushButton::clicked, this, &TFormRMK_settings::btnCreateClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFormRMK_settings::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormRMK_settings::btnDeleteClick);
    // A double click takes the same path as the button, so both work on the model's current row.
    connect(dbgUsers, &QTableView::doubleClicked, this, &TFormRMK_settings::btnEditClick);
  }

  // Маркировка
  tsMarkirovka = new QWidget;
  tsMarkirovka->setObjectName(QStringLiteral("tsMarkirovka"));
  {
    auto* root = new QVBoxLayout(tsMarkirovka);
    dbgUpd = ListView(tsMarkirovka, "dbgUpd");
    root->addWidget(dbgUpd, 1);
    auto* buttons = new QHBoxLayout;
    Button12 = MakeNamedButton(tsMarkirovka, "Button12", QStringLiteral("Загрузить из каталога"));
    btnOpen = MakeNamedButton(tsMarkirovka, "btnOpen", QStringLiteral("Открыть"));
    btnXML = MakeNamedButton(tsMarkirovka, "btnXML", QStringLiteral("XML"));
    btnDeleteUpd = MakeNamedButton(tsMarkirovka, "btnDeleteUpd", QStringLiteral("Удалить"));
    for (QPushButton* b : {Button12, btnOpen, btnXML, btnDeleteUpd}) {
      b->setAutoDefault(false);
      buttons->addWidget(b);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(Button12, &QPushButton::clicked, this, &TFormRMK_settings::Button12Click);
    connect(btnOpen, &QPushButton::clicked, this, &TFormRMK_settings::btnOpenClick);
    connect(btnXML, &QPushButton::clicked, this, &TFormRMK_settings::btnXMLClick);
    connect(btnDeleteUpd, &QPushButton::clicked, this, &TFormRMK_settings::btnDeleteUpdClick);
    connect(dbgUpd, &QTableView::doubleClicked, this, &TFormRMK_settings::btnOpenClick);
  }
  // In the order of the window: the marking documents after the hidden tab,
  // the cashiers before the partners.
  PageControl->insertTab(PageControl->indexOf(tsHidden) + 1, tsMarkirovka, QStringLiteral("Маркировка"));
  // The index is asked for after the first insertion, which may have moved the partners' tab. With
  // the hidden tab at 2 and the partners at 5, the marking tab goes to 3, the partners move to 6,
  // and the cashiers are put at 6, just before them.
  PageControl->insertTab(PageControl->indexOf(tsPartners), tsUsers, QStringLiteral("Кассиры"));
  ShowPage(tsMarkirovka, false);

  // The storno list: a button beside its box and a panel over the hidden tab.
  {
    btnStorno = MakeNamedButton(tsHidden, "btnStorno", QStringLiteral("Посмотреть"));
    btnStorno->setAutoDefault(false);
    // With a layout of another kind the button stays a child of the tab but gets no place in its
    // layout.
    if (auto* layout = qobject_cast<QBoxLayout*>(tsHidden->layout())) {
      auto* row = new QHBoxLayout;
      row->addSpacing(20);
      row->addWidget(btnStorno);
      row->addStretch(1);
      // The row goes right below the box: a box at position 4 puts it at 5. If the box is not
      // found, indexOf gives -1 and the row lands at the top.
      layout->insertLayout(layout->indexOf(static_cast<QWidget*>(cbRegStorno)) + 1, row);
    }
    // The panel is a child of the tab but is not in its layout, so its size comes only from
    // TCoverFilter and btnStornoClick.
    pnStorno = new QWidget(tsHidden);
    pnStorno->setObjectName(QStringLiteral("pnStorno"));
    // A child widget does not paint its background by default, and the controls under the panel
    // would show through.
    pnStorno->setAutoFillBackground(true);
    // The pointer need not be kept: the panel owns the filter.
    new TCoverFilter(tsHidden, pnStorno);
    auto* root = new QVBoxLayout(pnStorno);
    DBGrid1 = ListView(pnStorno, "DBGrid1");
    root->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    Button10 = MakeNamedButton(pnStorno, "Button10", TSettings::GetSpreadsheetCaption());
    Button9 = MakeNamedButton(pnStorno, "Button9", QStringLiteral("К режимам"));
    buttons->addWidget(Button10);
    buttons->addStretch(1);
    buttons->addWidget(Button9);
    for (QPushButton* b : {Button9, Button10}) b->setAutoDefault(false);
    root->addLayout(buttons);
    // Hidden explicitly, or the panel would appear together with its tab.
    pnStorno->hide();
    connect(btnStorno, &QPushButton::clicked, this, &TFormRMK_settings::btnStornoClick);
    connect(Button9, &QPushButton::clicked, this, &TFormRMK_settings::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TFormRMK_settings::Button10Click);
    // Loading the values enables the controls (ServiceTabsShow); only the
    // user's clearing of the first box clears the second.
    connect(cbRegStorno, &QCheckBox::clicked, this, &TFormRMK_settings::cbStornoChange);
    // toggled also fires when the code changes the box, so the address field follows it after
    // loading and after cbStornoChange.
    connect(cbStornoMail, &QCheckBox::toggled, this, &TFormRMK_settings::StornoControlsEnable);
  }

  // Партнеры: the pickers of the support program, and the control panel.
  {
    // Null when the tab's layout is not a form layout; the group box is then created but not added
    // to any row.
    auto* form = qobject_cast<QFormLayout*>(tsPartners->layout());
    QAction* pickClient = edRemoteClient->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                    QLineEdit::TrailingPosition);
    QAction* pickIcon =
        edRemoteIcon->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(pickClient, &QAction::triggered, this, &TFormRMK_settings::edRemoteClientButtonClick);
    connect(pickIcon, &QAction::triggered, this, &TFormRMK_settings::edRemoteIconButtonClick);
    auto* panel = new QGroupBox(QStringLiteral("Панель управления"), tsPartners);
    panel->setObjectName(QStringLiteral("gbCPanel"));
    auto* pl = new QGridLayout(panel);
    edCPcode = new QLineEdit(panel);
    edCPcode->setObjectName(QStringLiteral("edCPcode"));
    btn_CPjoin = MakeNamedButton(panel, "btn_CPjoin", QStringLiteral("Присоединить"));
    btn_CPbreak = MakeNamedButton(panel, "btn_CPbreak", QStringLiteral("Отсоединить"));
    lbCPjoined = new QLabel(QStringLiteral("Программа присоединена к панели управления!"), panel);
    lbCPjoined->setObjectName(QStringLiteral("lbCPjoined"));
    for (QPushButton* b : {btn_CPjoin, btn_CPbreak}) b->setAutoDefault(false);
    pl->addWidget(new QLabel(QStringLiteral("Код панели управления:"), panel), 0, 0);
    pl->addWidget(edCPcode, 0, 1);
    pl->addWidget(btn_CPjoin, 0, 2);
    pl->addWidget(lbCPjoined, 1, 0, 1, 2);
    pl->addWidget(btn_CPbreak, 1, 2);
    pl->setColumnStretch(1, 1);
    if (form) form->addRow(panel);
    connect(btn_CPjoin, &QPushButton::clicked, this, &TFormRMK_settings::btn_CPjoinClick);
    connect(btn_CPbreak, &QPushButton::clicked, this, &TFormRMK_settings::btn_CPbreakClick);
  }
  // clicked and not toggled: loading the settings must not probe the driver, and the handler
  // clears the box itself without being called again.
  connect(sbEcvSB, &QCheckBox::clicked, this, &TFormRMK_settings::sbEcvSBChange);
}

void TFormRMK_settings::BindServiceLists() {
  // A module at the address of a closed one is told apart by its file.
  if (listsDb_ == dm && listsDbPath_ == dm->DatabasePath()) return;
  listsDb_ = dm;
  listsDbPath_ = dm->DatabasePath();
  // The old models are left alone: their queries went with the old module,
  // which their destructors would touch. Only a test changes the module.
  auto bind = [this](QTableView* view, const char* list, const QStringList& fields, const QStringList& titles,
                     int stretch) {
    // The form owns the model, while the query comes from the data module, so the model is of use
    // only as long as that module lives.
    auto* model = new TQueryModel(dm->ListQuery(QString::fromLatin1(list)), this);
    model->SetColumns(fields, titles);
    // The view needs its model before the resize mode is set, since a header section must exist to
    // be given one.
    BindQueryView(view, model);
    // A negative stretch leaves the spare width to the last column; otherwise the column with that
    // index takes it, and the last one must give up the stretch set in ListView.
    view->horizontalHeader()->setStretchLastSection(stretch < 0);
    if (stretch >= 0) view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return model;
  };
  // The cashiers have a single column, so -1 lets it fill the table. In the storno list column 1,
  // the goods, is stretched, and in the marking list column 0, the supplier.
  UsersModel = bind(dbgUsers, ListName::sqUsers, {QStringLiteral("name")}, {QStringLiteral("Имя")}, -1);
  StornoModel = bind(DBGrid1, ListName::sqStorno,
                     {QStringLiteral("st_date"), QStringLiteral("goods"), QStringLiteral("amount"),
                      QStringLiteral("price"), QStringLiteral("sum")},
                     {QStringLiteral("Дата"), QStringLiteral("Товар"), QStringLiteral("Количество"),
                      QStringLiteral("Цена"), QStringLiteral("Сумма")},
                     1);
  UpdModel = bind(dbgUpd, ListName::sqUpd, {QStringLiteral("sender"), QStringLiteral("st_date"), QStringLiteral("num")},
                  {QStringLiteral("Поставщик"), QStringLiteral("Дата"), QStringLiteral("Номер")}, 0);
}

void TFormRMK_settings::ServiceTabsShow() {
  // Must come first: the handlers of the lists use the models made here.
  BindServiceLists();
  ShowPage(tsMarkirovka, false);
  // A panel left open the last time would otherwise still cover the modes.
  pnStorno->hide();
  const bool joined = TCPanel::IsJoined();
  // Only the label and the break button depend on the joined state; the code field and the join
  // button stay in sight either way.
  btn_CPbreak->setVisible(joined);
  lbCPjoined->setVisible(joined);
  // The stored code replaces whatever was typed here and not joined.
  edCPcode->setText(TSettings::GetValue(kSettingCPanelCword));
  // Called directly because cbRegStorno is connected by clicked, which loading the values does not
  // send.
  StornoControlsEnable();
}

// ---------------------------------------------------------------------------
// Кассиры

void TFormRMK_settings::tsUsersShow() {
  // The list is read anew on each call, and the buttons follow the result: an empty list leaves
  // only btnCreate usable.
  const bool rows = OpenList(UsersModel);
  btnDelete->setEnabled(rows);
  btnEdit->setEnabled(rows);
}

void TFormRMK_settings::btnCreateClick() {
  CreateProgramUser(this);
  // Read again whatever the outcome, so the rows and the state of the buttons match the database.
  // Editing and deleting do the same.
  tsUsersShow();
}

void TFormRMK_settings::btnEditClick() {
  EditListedUser(this, UsersModel);
  tsUsersShow();
}

void TFormRMK_settings::btnDeleteClick() {
  DeleteListedUser(UsersModel);
  tsUsersShow();
}

// ---------------------------------------------------------------------------
// Storno list

void TFormRMK_settings::cbStornoChange() {
  // Clearing the second box sends toggled and so already updates the controls, but only if it was
  // checked. The call below covers the case where it was not.
  if (!cbRegStorno->isChecked()) cbStornoMail->setChecked(false);
  StornoControlsEnable();
}

void TFormRMK_settings::StornoControlsEnable() {
  const bool on = cbRegStorno->isChecked();
  btnStorno->setEnabled(on);
  cbStornoMail->setEnabled(on);
  // The address depends on the second box, which is why cbStornoChange clears that box before the
  // controls are updated.
  edStornoMail->setEnabled(cbStornoMail->isChecked());
}

void TFormRMK_settings::btnStornoClick() {
  OpenList(StornoModel);
  // The filter acts only on a resize of the tab, so the size is also taken here, before the panel
  // is shown.
  pnStorno->setGeometry(tsHidden->rect());
  pnStorno->show();
  // Puts the panel above the other children of the tab, which it must cover.
  pnStorno->raise();
}

// The query stays open, so the next btnStornoClick refreshes it instead of opening it.
void TFormRMK_settings::Button9Click() { pnStorno->hide(); }

void TFormRMK_settings::Button10Click() {
  ExportDBGridToSheet(DBGrid1, QStringLiteral("Список операций сторно, сделанных пользователями без прав на отмену чека"),
                      false);
}

// ---------------------------------------------------------------------------
// Маркировка

void TFormRMK_settings::tsMarkirovkaShow() {
  const bool rows = OpenList(UpdModel);
  // Button12 is left out, since loading is the way to fill an empty list.
  for (QPushButton* b : {btnDeleteUpd, btnOpen, btnXML}) b->setEnabled(rows);
}

void TFormRMK_settings::Button12Click() {
  const QString folder = SelectFolderName(QStringLiteral("Выберите каталог"));
  // No folder chosen: the list and the earlier messages stay as they were.
  if (folder.isEmpty()) return;
  // Cleared before the import, so that the report at the end does not carry messages from earlier
  // work.
  ClearMessages();
  int loaded = 0;
  {
    // The inner block ends the cursor's life before the report is shown, and also if the import
    // throws.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    loaded = TUPD::ImportFolder(folder);
  }
  ShowMessages(QStringLiteral("Загрузка УПД завершена! Загружено документов: ") + QString::number(loaded));
  tsMarkirovkaShow();
}

void TFormRMK_settings::btnDeleteUpdClick() {
  qint64 id = 0;
  // The row count is tested first, so an empty list is never asked for its current id. The id must
  // also parse as a number, because the query formats it with %d.
  if (UpdModel->rowCount() == 0 || !TryStrToInt64(UpdModel->CurrentId(), id)) {
    ShowMsg(QStringLiteral("Не выбран документ!"));
    return;
  }
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM upd WHERE id=%d"), {id}, true);
  // Takes the deleted document out of the table and disables the buttons if it was the last one.
  tsMarkirovkaShow();
}

void TFormRMK_settings::btnOpenClick() {
  if (UpdModel->rowCount() == 0) return;
  // TFormUPD::FormShow throws when the document is no longer in the database. The exception has to
  // end here, because Qt does not support exceptions passing from a slot into its event loop.
  try {
    TFormUPD::ShowUpd(UpdModel->CurrentId());
  } catch (const std::exception& e) {
    ShowErrorMsg(ExceptionMessage(e));
  }
}

void TFormRMK_settings::btnXMLClick() {
  qint64 id = 0;
  if (UpdModel->rowCount() == 0 || !TryStrToInt64(UpdModel->CurrentId(), id)) return;
  // The document is read by id from the table itself, because the list shows only the supplier,
  // date and number.
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM upd WHERE id=%d"), {id});
  QByteArray xml;
  // The row may have been deleted since the list was read, and its data may fail to unpack; in
  // both cases no viewer opens.
  if (q->IsEmpty() || !UnzipFieldToStream(q->FieldByName(QStringLiteral("data")), xml)) return;
  // QBuffer works on the array itself and does not own it, so xml is declared first and outlives
  // the stream.
  QBuffer stream(&xml);
  stream.open(QIODevice::ReadOnly);
  // One arg call with both values fills both places in a single pass, so a document number that
  // itself contains "%2" is left as it is.
  ShowXmlStream(stream, QStringLiteral("УПД № %1 от %2")
                            .arg(q->FieldByName(QStringLiteral("num")).AsString(),
                                 UnixToDateText(q->FieldByName(QStringLiteral("date")).AsLargeInt())));
}

// ---------------------------------------------------------------------------
// Партнеры

void TFormRMK_settings::edRemoteClientButtonClick() {
  // Programs here have no .exe: any file will do.
  const QString file = OpenFileName(QStringLiteral("Программа поддержки"), QStringLiteral("Все файлы (*)"));
  // An empty name means nothing was chosen, and the old path stays. The icon picker follows the
  // same rule.
  if (!file.isEmpty()) edRemoteClient->setText(file);
}

void TFormRMK_settings::edRemoteIconButtonClick() {
  const QString file = OpenFileName(QStringLiteral("Иконка программы"),
                                    QStringLiteral("Изображения (*.png *.ico *.bmp *.jpg *.jpeg *.svg)"));
  if (!file.isEmpty()) edRemoteIcon->setText(file);
}

void TFormRMK_settings::btn_CPjoinClick() {
  const QString code = edCPcode->text();
  if (code.size() < 19) {
    ShowMsg(QStringLiteral("Необходимо ввести 15-цифровой код панели управления!"));
    return;
  }
  // Both devices are optional: without a register the name stays empty and the model 0, and
  // without Utm the id is an empty string.
  QString frInfo;
  int frId = 0;
  if (CurrentFR) {
    frInfo = CurrentFR->GetDeviceName();
    frId = CurrentFR->GetModel();
  }
  const QString fsrarId = Utm ? Utm->GetFsrarId() : QString();
  // On failure the window keeps its state, and the typed code stays in the field for another try.
  if (!JoinControlPanel(code, fsrarId, frInfo, frId)) return;
  // Brings the window to the state ServiceTabsShow would give it for a joined installation,
  // without waiting for the next opening.
  btn_CPbreak->show();
  lbCPjoined->show();
}

void TFormRMK_settings::btn_CPbreakClick() {
  LeaveControlPanel();
  edCPcode->clear();
  btn_CPbreak->hide();
  lbCPjoined->hide();
}

// ---------------------------------------------------------------------------
// Acquiring

void TFormRMK_settings::sbEcvSBChange() {
  // The driver is probed only when the box is being turned on; turning it off returns at once.
  if (!sbEcvSB->isChecked() || CanCreateDriverObject(QStringLiteral("SBRFSRV.Server"))) return;
  ShowMsg(QStringLiteral("Не удалось создать объект SBRFSRV.Server. Не установлены драйвера эквайринговой системы от "
                         "Сбербанка!"));
  // setChecked does not send clicked, so this does not run the handler a second time.
  sbEcvSB->setChecked(false);
}
