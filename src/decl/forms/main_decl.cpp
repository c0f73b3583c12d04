/*
 * Runs the declarations page: a list with its commands, and a print panel that takes the list's
 * place while a report is prepared. Commands read the selected row through Field, and most end in
 * RefreshList, which closes the shared list query so that Refresh opens it again and finds the row
 * in DeclLocateId. The print panel hands its filters to PrintDecl, which fills KGrid on request.
 * NotBuilt and settingUp_ decide when a changed filter marks the report as out of date.
 */
#include "decl/forms/main_decl.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/ref_codes.h"
#include "decl/decl.h"
#include "decl/decl_11_12.h"
#include "decl/decl_7_8.h"
#include "decl/decl_read.h"
#include "decl/decl_write.h"
#include "decl/decl_write_old.h"
#include "decl/forms/checkinfo.h"
#include "decl/forms/decl_11_12_form.h"
#include "decl/forms/decl_7_8_form.h"
#include "decl/forms/import_da.h"
#include "decl/forms/makedecl.h"
#include "decl/forms/print_decl.h"
#include "decl/lists.h"
#include "refbooks/forms/postavchoice.h"
#include "refbooks/forms/proizvchoice.h"
#include "reports/forms/report_grid.h"
#include "services/forms/hint.h"
#include "services/forms/xmlviewer.h"
#include "services/mouse_cursor.h"
#include "services/input_value.h"

namespace {

const QString kNoDecl = QStringLiteral("Не выбрана декларация");
const QString kXmlFilter = QStringLiteral("XML files (*.xml)");

QPushButton* AddButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text,
                       const QString& hint = QString()) {
  QPushButton* b = MakeNamedButton(parent, name, text);
  if (!hint.isEmpty()) b->setToolTip(hint);
  row->addWidget(b);
  return b;
}

// Makes a field with a button inside it. The button's action is the first in the field's
// actions(), which is how the page constructor finds it to connect the chooser.
QLineEdit* EditWithButton(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->addAction(QIcon(), QLineEdit::TrailingPosition)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Btn"));
  return e;
}

}  // namespace

TPageDecls::TPageDecls(TPageContext& context) : TMainPage(context, QStringLiteral("tpDecls")) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);

  Panel4 = new QWidget(this);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* buttons = new QHBoxLayout(Panel4);
  // Ten buttons in one row within a 1280-pixel screen beside the menu.
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(3);
  // Each row ties a button to the member function it calls, so a new command needs only a row here
  // and its method.
  const struct {
    const char* name;
    const char* text;
    const char* hint;
    void (TPageDecls::*click)();
  } commands[] = {
      {"btnAddDEcl11", "Добавить ", "", &TPageDecls::btnAddDEcl11Click},
      {"btnDeleteDecl", "Удалить", "", &TPageDecls::btnDeleteDeclClick},
      {"btnEditDecl", "Изменить", "", &TPageDecls::btnEditDeclClick},
      {"btnImportDecl", "Импорт", "", &TPageDecls::btnImportDeclClick},
      {"btnExportDecl", "Выгрузить", "", &TPageDecls::btnExportDeclClick},
      {"btnLoadDecl", "Загрузить", "Загрузка xml-файла декларации", &TPageDecls::btnLoadDeclClick},
      {"btnMakeDecl", "Сформировать", "Сформировать на основе первичных документов", &TPageDecls::btnMakeDeclClick},
      {"btnPrintDecl", "Печать", "", &TPageDecls::btnPrintDeclClick},
      {"btnMakeDecl1", "Корректировать остатки",
       "Откорректировать конечные остатки декларации на основании остатков в программе",
       &TPageDecls::btnMakeDecl1Click},
      {"btnAddXml", "Добавить из декларации", "Добавить из декларации по обособленному подразделению",
       &TPageDecls::btnAddXmlClick}};
  for (const auto& c : commands)
    connect(AddButton(Panel4, buttons, c.name, QString::fromUtf8(c.text), QString::fromUtf8(c.hint)),
            &QPushButton::clicked, this, c.click);
  buttons->addStretch();
  lay->addWidget(Panel4);

  Panel5 = new QWidget(this);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  auto* listLay = new QVBoxLayout(Panel5);
  listLay->setContentsMargins(0, 0, 0, 0);
  DBGridDecl = new QTableView(Panel5);
  DBGridDecl->setObjectName(QStringLiteral("DBGridDecl"));
  // The model sits on the shared list query. Refresh opens that query, so the page needs no data
  // of its own here.
  Model = new TQueryModel(dm->ListQuery(ListName::sqDecl), this);
  Model->SetColumns({"id", "tip", "kvartal", "year", "korr"}, {"Номер", "Тип", "Квартал", "Год", "Корректировка"});
  BindQueryView(DBGridDecl, Model);
  DBGridDecl->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGridDecl->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGridDecl->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridDecl->verticalHeader()->hide();
  DBGridDecl->horizontalHeader()->setStretchLastSection(true);
  // Widths for the first four columns; the fifth stretches to fill the rest.
  const int widths[] = {70, 50, 90, 80};
  for (int c = 0; c < 4; ++c) DBGridDecl->setColumnWidth(c, widths[c]);
  connect(DBGridDecl, &QTableView::doubleClicked, this, &TPageDecls::btnEditDeclClick);
  listLay->addWidget(DBGridDecl);
  lay->addWidget(Panel5, 1);

  // The print panel, in place of the list while it is open.
  PanelPrint = new QWidget(this);
  PanelPrint->setObjectName(QStringLiteral("PanelPrint"));
  auto* pl = new QVBoxLayout(PanelPrint);
  StaticText9 = new QLabel(PanelPrint);
  StaticText9->setObjectName(QStringLiteral("StaticText9"));
  QFont bold = StaticText9->font();
  bold.setBold(true);
  StaticText9->setFont(bold);
  pl->addWidget(StaticText9);
  auto* row1 = new QHBoxLayout;
  cbVariant = new QComboBox(PanelPrint);
  cbVariant->setObjectName(QStringLiteral("cbVariant"));
  cbVariant->addItems({QStringLiteral("Остатки и обороты в разрезе подразделений подробно (лист 1)"),
                       QStringLiteral("Остатки и обороты в целом по организации подробно (лист 1)"),
                       QStringLiteral("Остатки и обороты в разрезе подразделений кратко (лист 1)"),
                       QStringLiteral("Остатки и обороты в целом по организации кратко (лист 1)"),
                       QStringLiteral("Поступления в разрезе подразделений и видов продукции (лист 2)"),
                       QStringLiteral("Поступления в целом по организации в разрезе видов продукции (лист 2)"),
                       QStringLiteral("Поступления в разрезе документов (лист 2)")});
  cbVariant->setCurrentIndex(0);
  row1->addWidget(cbVariant, 1);
  QPushButton* back = AddButton(PanelPrint, row1, "Button1", QStringLiteral("К списку деклараций"));
  pl->addLayout(row1);

  // Lays out one filter row and stores its check box in the member passed by reference. The box
  // must exist before connect, because the slot keeps a copy of its pointer and hands it to
  // rbVidfChange as the sender.
  auto filterRow = [&](QWidget* holder, QCheckBox*& box, const char* boxName, const QString& text) {
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    box = new QCheckBox(text, holder);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setMinimumWidth(170);
    h->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, b = box] { rbVidfChange(b); });
    return h;
  };
  auto* vidRow = new QWidget(PanelPrint);
  QHBoxLayout* h = filterRow(vidRow, rbVidf, "rbVidf", QStringLiteral("По виду продукции:"));
  cbVid = new QComboBox(vidRow);
  cbVid->setObjectName(QStringLiteral("cbVid"));
  h->addWidget(cbVid, 1);
  pl->addWidget(vidRow);
  auto* proizvRow = new QWidget(PanelPrint);
  h = filterRow(proizvRow, rbProizvf, "rbProizvf", QStringLiteral("По производителю:"));
  edProizv = EditWithButton(proizvRow, "edProizv");
  edProizv->setReadOnly(true);
  h->addWidget(edProizv, 1);
  pl->addWidget(proizvRow);
  Panel43 = new QWidget(PanelPrint);
  Panel43->setObjectName(QStringLiteral("Panel43"));
  h = filterRow(Panel43, rbPodrf, "rbPodrf", QStringLiteral("По подразделению:"));
  cbPodr = new QComboBox(Panel43);
  cbPodr->setObjectName(QStringLiteral("cbPodr"));
  h->addWidget(cbPodr, 1);
  pl->addWidget(Panel43);
  Panel44 = new QWidget(PanelPrint);
  Panel44->setObjectName(QStringLiteral("Panel44"));
  h = filterRow(Panel44, rbPostavf, "rbPostavf", QStringLiteral("По поставщику:"));
  edPostav = EditWithButton(Panel44, "edPostav");
  edPostav->setReadOnly(true);
  h->addWidget(edPostav, 1);
  pl->addWidget(Panel44);
  // Icons are set by object name, so both fields must already be made and named.
  SetButtonGlyphs(this, {{"edProizv", "edit_btn"}, {"edPostav", "edit_btn"}});
  connect(edProizv->actions().value(0), &QAction::triggered, this, &TPageDecls::edProizvButtonClick);
  connect(edPostav->actions().value(0), &QAction::triggered, this, &TPageDecls::edPostavButtonClick);
  // A change in any of these controls goes through cbVariantChange, which warns that a report
  // already made no longer matches the filters.
  connect(edProizv, &QLineEdit::textChanged, this, &TPageDecls::cbVariantChange);
  connect(edPostav, &QLineEdit::textChanged, this, &TPageDecls::cbVariantChange);
  connect(cbVariant, &QComboBox::currentIndexChanged, this, &TPageDecls::cbVariantChange);
  connect(cbVid, &QComboBox::currentIndexChanged, this, &TPageDecls::cbVariantChange);
  connect(cbPodr, &QComboBox::currentIndexChanged, this, &TPageDecls::cbVariantChange);

  auto* row2 = new QHBoxLayout;
  connect(AddButton(PanelPrint, row2, "btnMake", QStringLiteral("Сформировать")), &QPushButton::clicked, this,
          &TPageDecls::btnMakeClick);
  connect(AddButton(PanelPrint, row2, "btnPreview", QStringLiteral("Просмотр")), &QPushButton::clicked, this,
          &TPageDecls::btnPreviewClick);
  connect(AddButton(PanelPrint, row2, "btnPrint", QStringLiteral("Печать")), &QPushButton::clicked, this,
          &TPageDecls::btnPrintClick);
  connect(AddButton(PanelPrint, row2, "btnExcel4", QStringLiteral("В Excel")), &QPushButton::clicked, this,
          &TPageDecls::btnExcel4Click);
  connect(AddButton(PanelPrint, row2, "btnSearch4", QStringLiteral("Найти")), &QPushButton::clicked, this,
          &TPageDecls::btnSearch4Click);
  lbWarning = new QLabel(QStringLiteral("Отчет не обновлен. Нажмите Сформировать"), PanelPrint);
  lbWarning->setObjectName(QStringLiteral("lbWarning"));
  lbWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
  lbWarning->hide();
  row2->addWidget(lbWarning);
  row2->addStretch();
  pl->addLayout(row2);
  KGrid = new TReportGrid(PanelPrint, "KGrid", 1, 0);
  pl->addWidget(KGrid, 1);
  // PrintDecl works on the page's own check boxes, combos and grid, so these must exist first. The
  // subdivision list is passed as a function and is asked of Context() at each use, not fixed at
  // construction.
  PrintDecl = std::make_unique<TPrintDecl>(rbVidf, rbProizvf, rbPodrf, rbPostavf, cbVid, cbPodr,
                                           [this]() -> TPodrList& { return Context().PodrList(); }, KGrid);
  connect(back, &QPushButton::clicked, this, &TPageDecls::Button1Click);
  PanelPrint->hide();
  lay->addWidget(PanelPrint, 1);
}

// Defined here, where TPrintDecl is a complete type, as the unique_ptr holding it needs for
// deletion.
TPageDecls::~TPageDecls() = default;

// True only when the list query is open and stands on a row. Commands test it before they use the
// row's id.
bool TPageDecls::Selected() const {
  const TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  return decl.Active() && !decl.Eof();
}

// Gives a column of the current row as text, or an empty string without a row; toInt() on that
// empty string gives 0.
QString TPageDecls::Field(const char* name) const {
  if (!Selected()) return QString();
  const TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  return decl.FieldValue(decl.RecNo(), QString::fromLatin1(name)).toString();
}

void TPageDecls::RefreshList() {
  // Refresh opens the query only when it is inactive, so without this close the list would keep
  // its old rows.
  dm->ListQuery(ListName::sqDecl).Close();
  Context().Refresh();
}

namespace {

// Opens the editor of the form; the declaration it holds afterwards becomes
// the page's current row.
QString EditDecl(TPageDecls& page, int form, const QString& declId) {
  // Forms 7 and 8 have an editor of their own.
  std::unique_ptr<TFormDecl> editor;
  // The base pointer lets the rest of the function handle both editors alike.
  if (form == 7 || form == 8)
    editor = std::make_unique<TFormDecl44>(&page);
  else
    editor = std::make_unique<TFormDecl>(&page);
  // Set for both editors before they are shown: TFormDecl44 starts as form 7, so form 8 depends on
  // this line.
  editor->FormNo = form;
  editor->DeclId = declId;
  editor->OrgId = page.Context().Org().ID;
  ExecDialog(*editor);
  return editor->DeclId;
}

}  // namespace

void TPageDecls::btnAddDEcl11Click() {
  const QString form =
      ChooseFromArray({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("11"), QStringLiteral("12")},
                      QStringLiteral("Выберите тип декларации"), QStringLiteral("7"));
  // Both "-" and an empty answer mean that no type was chosen. The empty id passed to EditDecl
  // stands for a new declaration.
  if (form != QLatin1String("-") && !form.isEmpty()) DeclLocateId = EditDecl(*this, form.toInt(), QString());
  RefreshList();
}

void TPageDecls::btnDeleteDeclClick() {
  // The row is tested first, so the question does not appear when nothing is selected.
  if (Selected() && AskYesNo(QStringLiteral("Удалить декларацию без возможности восстановления?")))
    DeleteDecl(Field("id"));
  RefreshList();
}

// Opens types 7, 8, 11 and 12 in an editor. Types 2 to 4 are only shown, as XML written into
// memory; other types do nothing but refresh the list.
void TPageDecls::btnEditDeclClick() {
  if (!Selected()) {
    ShowMsg(kNoDecl);
    return;
  }
  const QString id = Field("id");
  const int tip = Field("tip").toInt();
  if (tip == 7 || tip == 8 || tip == 11 || tip == 12) {
    DeclLocateId = EditDecl(*this, tip, id);
  } else if (tip >= 2 && tip <= 4) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    bool written = false;
    // With an empty folder name and a stream given, the XML goes into the buffer for viewing.
    if (tip == 2) written = Write_decl_2(id, QString(), &stream);
    if (tip == 3) written = Write_decl_3(id, QString(), &stream);
    if (tip == 4) written = Write_decl_4(id, QString(), &stream);
    if (written) {
      // Writing leaves the buffer's position at its end, so it goes back to the start before the
      // viewer reads it.
      stream.seek(0);
      ShowXmlStream(stream, QStringLiteral("Декларация № %1").arg(tip));
    }
  }
  RefreshList();
}

void TPageDecls::btnImportDeclClick() {
  if (!Selected()) {
    ShowMsg(kNoDecl);
    return;
  }
  const QString id = Field("id");
  // The flag is read from the table before the dialog is made. TFormImportDA::FormShow tests it
  // again when the dialog appears.
  if (dm->GetFirstValueFmt(QStringLiteral("SELECT readonly FROM decl WHERE id=%s"), {id}, QString()) ==
      QLatin1String("1")) {
    ShowMsg(QStringLiteral("Декларация закрыта для изменений. \r\n"
                           "Для импорта данных откройте декларацию и снимите признак Только для чтения!"));
  } else {
    TFormImportDA import(this);
    import.DeclId = id;
    import.Org = Context().Org();
    ExecDialog(import);
  }
  RefreshList();
}

void TPageDecls::btnExportDeclClick() {
  if (!Selected()) {
    ShowMsg(kNoDecl);
    return;
  }
  const QString id = Field("id");
  const int tip = Field("tip").toInt();
  // Form 7 cannot be exported without a licence. The join counts only decl_licence rows whose
  // licence exists in lic, and a missing result counts as "0".
  if (tip == 7 && dm->GetFirstValueFmt(QStringLiteral("SELECT count(*) FROM lic INNER JOIN decl_lic ON "
                                                      "decl_lic.lic=lic.id WHERE decl_lic.decl=%s"),
                                       {id}, QStringLiteral("0")) == QLatin1String("0")) {
    ShowMsg(QStringLiteral("Не выбрана ни одна лицензия! Добавьте в декларацию данные о лицензии организации и "
                           "повторите выгрузку"));
    return;
  }
  const QString folder = SelectFolderName(QStringLiteral("Выберите папку"));
  if (folder.isEmpty()) return;
  // The period is the year times ten plus the quarter, so plain comparison keeps time order:
  // 20152, the second quarter of 2015, gets 4.30, and 20153 gets 4.31. Only forms 11 and 12 are
  // passed this version.
  const QString version = Field("period").toInt() < 20153 ? QStringLiteral("4.30") : QStringLiteral("4.31");
  bool written = false;
  switch (tip) {
    case 11: written = Write_decl_11(id, folder, version); break;
    case 12: written = Write_decl_12(id, folder, version); break;
    case 7: written = Write_decl_7(id, folder); break;
    case 8: written = Write_decl_8(id, folder); break;
    case 2: written = Write_decl_2(id, folder); break;
    case 3: written = Write_decl_3(id, folder); break;
    case 4: written = Write_decl_4(id, folder); break;
    default: break;
  }
  // A type outside the switch leaves written false, so it ends in the failure message.
  ShowMsg(written ? QStringLiteral("Декларация успешно записана") : QStringLiteral("Не удалось записать декларацию!"));
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  // This command does not call RefreshList, so if the query is closed after the writing it is
  // opened again here for the current organisation.
  if (!decl.Active()) OpenOrgList(decl, Context().Org().ID);
}

void TPageDecls::btnMakeDecl1Click() {
  ShowHintPage(21, false);
  if (!Selected()) return;
  const QString id = Field("id");
  // Remembered before the adjustment, so that the refresh afterwards comes back to this
  // declaration.
  DeclLocateId = id;
  // A declaration marked read-only is turned away before the question is asked and before anything
  // is adjusted.
  if (dm->GetFirstValueFmt(QStringLiteral("SELECT readonly FROM decl WHERE id=%s"), {id}, QString()) ==
      QLatin1String("1")) {
    ShowMsg(QStringLiteral("Декларация закрыта от изменений! Для корректировки уберите флажок Только для чтения в "
                           "форме декларации"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Корректировать декларацию так, чтобы конечные остатки совпадали с остатками программы?")))
    return;
  // Forms 2 to 4 are files read in: there is nothing of them to adjust.
  TAdjustResult result = TAdjustResult::Refused;
  switch (Field("tip").toInt()) {
    case 11: result = AdjustDecl11ToRests(id); break;
    case 12: result = AdjustDecl12ToRests(id); break;
    case 7: result = AdjustDecl7ToRests(id); break;
    case 8: result = AdjustDecl8ToRests(id); break;
    default: break;
  }
  // Refused is also the starting value, so a type without an adjustment ends with no message of
  // success.
  if (result != TAdjustResult::Refused) ShowMsg(QStringLiteral("Декларация откорректирована!"));
  RefreshList();
}

// Opens the list for the current organisation if it is closed and goes to the row in DeclLocateId.
// An open query is left on its present row. The buttons that work on a declaration are then
// enabled only if the list has rows.
void TPageDecls::Refresh() {
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  if (!decl.Active()) {
    OpenOrgList(decl, Context().Org().ID);
    if (!DeclLocateId.isEmpty()) LocateId(decl, DeclLocateId);
  }
  EnableWidgets(this,
                {"btnEditDecl", "btnDeleteDecl", "btnImportDecl", "btnExportDecl", "btnMakeDecl1", "btnPrintDecl",
                 "btnAddXml"},
                !decl.IsEmpty());
}

void TPageDecls::btnLoadDeclClick() {
  const QString path = OpenFileName(QStringLiteral("Загрузить декларацию"), kXmlFilter);
  if (path.isEmpty()) return;
  const QString orgId = LoadDeclFile(path);
  // Closed before either branch, so the new declaration appears whether the organisation changes
  // or stays.
  dm->ListQuery(ListName::sqDecl).Close();
  // A file of another organisation switches the program to that organisation; an empty id means
  // there is nothing to switch to, and the list is only refreshed.
  if (!orgId.isEmpty() && orgId != Context().Org().ID)
    Context().SelectOrg(orgId);
  else
    Context().Refresh();
}

void TPageDecls::btnMakeDeclClick() {
  TFormMakeDecl* make = FormMakeDecl();
  make->Org = Context().Org();
  ExecDialog(*make);
  // An empty DeclId means no declaration came out of the dialog, so the earlier row stays the one
  // to return to.
  if (!make->DeclId.isEmpty()) DeclLocateId = make->DeclId;
  RefreshList();
}

// Adds a branch's file to the selected declaration after three conditions: CanAddDeclBranch
// agrees, a subdivision is chosen ("-" means none) and a file is picked. Failing one of them
// leaves the page without a refresh.
void TPageDecls::btnAddXmlClick() {
  const QString declId = Field("id");
  if (!CanAddDeclBranch(declId)) return;
  const QString podrId = ChoosePodr(Context().PodrList());
  if (podrId == QLatin1String("-")) return;
  const QString path = OpenFileName(QStringLiteral("Добавить из декларации"), kXmlFilter);
  if (path.isEmpty()) return;
  AddDeclBranchFile(declId, podrId, path);
  DeclLocateId = declId;
  RefreshList();
}

// ---- the print panel

void TPageDecls::btnPrintDeclClick() {
  // Prepares the print panel for the selected declaration: refills the lists, resets the filters,
  // gives PrintDecl the form and id, then swaps the panels. The report itself is made later, by
  // btnMakeClick.
  if (!Selected()) return;
  const int tip = Field("tip").toInt();
  if (tip < 7) {
    ShowMsg(QStringLiteral("Печать этого вида декларации не предусмотрена!"));
    return;
  }
  DeclLocateId = Field("id");
  // While this is true, cbVariantChange and rbVidfChange return at once, so filling the lists does
  // not set off warnings or choosers. Both are called by hand when it is false again.
  settingUp_ = true;
  cbVid->clear();
  for (const TAlco_code& kind : AlcoCodes) {
    // Forms 11 and 7 share one set of product kinds. Form 12 has its own test, and the last branch
    // serves form 8, the type left in the list that can be printed.
    const bool belongs = tip == 11 || tip == 7   ? IsForm11KindCode(kind.code)
                         : tip == 12             ? IsForm12KindCode(kind.code, false)
                                                 : IsForm12OnlyKindCode(kind.code);
    if (belongs) cbVid->addItem(kind.code + QStringLiteral(", ") + kind.name);
  }
  cbPodr->clear();
  QStringList podrs;
  Context().PodrList().FillItems(podrs, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  cbPodr->addItems(podrs);
  // No report exists for this declaration yet, so changes of the filters do not raise the warning
  // until btnMakeClick has run.
  NotBuilt = true;
  lbWarning->hide();
  for (QCheckBox* box : {rbVidf, rbProizvf, rbPodrf, rbPostavf}) SetCheckedSilently(box, false);
  edPostav->clear();
  // Index -1 leaves both lists without a choice; rbVidfChange picks the first item when the filter
  // is switched on.
  cbVid->setCurrentIndex(-1);
  cbPodr->setCurrentIndex(-1);
  // A new declaration: the grid empty, the supplier filter cleared (the
  // producer's stays, as its field does).
  PrintDecl->SetForm(tip);
  PrintDecl->SetDecl(DeclLocateId);
  PrintDecl->SupplierId.clear();
  settingUp_ = false;
  cbVariantChange();
  // With no sender this only enables or disables the filter fields to match the cleared boxes, and
  // no chooser opens.
  rbVidfChange(nullptr);
  const int korr = Field("korr").toInt();
  // A correction number of 0 stands for the primary declaration; any other number is printed in
  // the title. The same title later heads the preview, the printout and the sheet.
  const QString title = korr == 0 ? QStringLiteral("Печать %1 декларации за %2 %3а. Первичная")
                                        .arg(tip)
                                        .arg(Field("kvartal"), Field("year"))
                                  : QStringLiteral("Печать %1 декларации за %2 %3а. Корректировка %4")
                                        .arg(tip)
                                        .arg(Field("kvartal"), Field("year"))
                                        .arg(korr);
  StaticText9->setText(title);
  Panel4->hide();
  Panel5->hide();
  PanelPrint->show();
}

// Only the panels change places. The report and the filters stay until btnPrintDeclClick prepares
// the panel again.
void TPageDecls::Button1Click() {
  PanelPrint->hide();
  Panel4->show();
  Panel5->show();
}

// Handles a change of the report variant or of a filter value: shows the warning if a report has
// been made, and shows only the filters that fit the variant.
void TPageDecls::cbVariantChange() {
  if (settingUp_) return;
  if (!NotBuilt) lbWarning->show();
  const int v = cbVariant->currentIndex();
  // Variant 4 offers both the subdivision and the supplier filter, 5 only the supplier, 0 and 2
  // only the subdivision, and 1 and 3 neither.
  Panel43->setVisible(v == 0 || v == 2 || v == 4 || v == 6);
  Panel44->setVisible(v >= 4 && v <= 6);
}

// Matches each filter field to its check box and helps to fill the one just switched on. The
// sender is the box that changed, or null when the panel is being prepared.
void TPageDecls::rbVidfChange(QCheckBox* sender) {
  if (settingUp_) return;
  cbPodr->setEnabled(rbPodrf->isChecked());
  cbVid->setEnabled(rbVidf->isChecked());
  edProizv->setEnabled(rbProizvf->isChecked());
  edPostav->setEnabled(rbPostavf->isChecked());
  if ((sender == rbPodrf || sender == rbVidf) && sender->isChecked()) {
    QComboBox* box = sender == rbPodrf ? cbPodr : cbVid;
    // Choosing the first item keeps a filter from being switched on without a value, unless the
    // list is empty.
    if (box->currentIndex() < 0 && box->count() > 0) box->setCurrentIndex(0);
  }
  // The chooser opens only while the field is empty. Cancelling it unchecks the box, which calls
  // this method again, but with the box off it does not open a second time.
  if (sender == rbProizvf && sender->isChecked() && edProizv->text().isEmpty()) edProizvButtonClick();
  if (sender == rbPostavf && sender->isChecked() && edPostav->text().isEmpty()) edPostavButtonClick();
  if (!NotBuilt) lbWarning->show();
}

void TPageDecls::edProizvButtonClick() {
  TFormProizvChoice choice(this);
  const bool chosen = ExecDialog(choice) == QDialog::Accepted && !choice.Kontr.ID.isEmpty();
  // A cancelled choice drops the earlier producer as well: the id, the text and the check mark go
  // together, so a filter does not stay on without a producer.
  PrintDecl->ProducerId = chosen ? choice.Kontr.ID : QString();
  if (chosen) {
    // The new text sets off cbVariantChange, which marks a report already made as out of date.
    edProizv->setText(KontrToText(choice.Kontr));
    return;
  }
  edProizv->clear();
  rbProizvf->setChecked(false);
}

// Follows the producer's chooser, but sets SupplierId. That id is also cleared whenever
// btnPrintDeclClick prepares the panel, while ProducerId is kept.
void TPageDecls::edPostavButtonClick() {
  TFormPostavChoice choice(this);
  const bool chosen = ExecDialog(choice) == QDialog::Accepted && !choice.Kontr.ID.isEmpty();
  PrintDecl->SupplierId = chosen ? choice.Kontr.ID : QString();
  if (chosen) {
    edPostav->setText(KontrToText(choice.Kontr));
    return;
  }
  edPostav->clear();
  // Unchecking runs rbVidfChange, which disables the supplier field again.
  rbPostavf->setChecked(false);
}

void TPageDecls::btnMakeClick() {
  IAutoCursor busy;
  // The hourglass is tied to busy, which lives to the end of the method and so covers the whole of
  // Make.
  CreateAutoCursor(crHourGlass, busy);
  lbWarning->hide();
  PrintDecl->Make(cbVariant->currentIndex());
  // From here on a change of variant or filter shows the warning, because there is now a report
  // that it can make out of date.
  NotBuilt = false;
}

// Preview and print use the report as last made and do not rebuild it, so filters changed since
// then have no effect until btnMakeClick runs.
void TPageDecls::btnPreviewClick() { PrintDecl->Preview(StaticText9->text()); }

void TPageDecls::btnPrintClick() { PrintDecl->Print(StaticText9->text()); }

void TPageDecls::btnExcel4Click() {
  // The sheet's heading joins the organisation, the panel title and the variant selected now, each
  // separated by a full stop.
  ExportKGridToSheet(KGrid, Context().Org().NAME + QStringLiteral(". ") + StaticText9->text() + QStringLiteral(". ") +
                                cbVariant->currentText(),
                     false);
}

void TPageDecls::btnSearch4Click() { FindInKGrid(KGrid); }

// Registers the two pages by name, each with a function that creates it for a given context, and
// then their menu rows. The page names must match those in the rows, which refer to the pages by
// the same text.
void RegisterDeclPages() {
  RegisterMainPage({QStringLiteral("tpDecls"), 1, [](TPageContext& c) { return new TPageDecls(c); }});
  RegisterMainPage({QStringLiteral("tpCheck"), 2, [](TPageContext& c) { return new TPageCheck(c); }});
  // This row has a handler of its own, which runs the XML check as a dialog over the window; the
  // declarations row below is registered without one.
  RegisterMenuRow({2, "tpCheck", "Label_check", "btn_check_2", "btn_check_1", "Проверка формата XML", "check",
                   GroupDecl, "Panel_check", 0, [](TPageContext&, QWidget* window) {
                     TFormCheckInfo check(window);
                     ExecDialog(check);
                     return false;
                   }});
  RegisterMenuRow({3, "tpDecls", "Label_decl", "btn_decl_2", "btn_decl_1", "Работа с декларациями", "decl", GroupDecl,
                   "Panel75", 1});
}
