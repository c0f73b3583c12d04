#include "decl/forms/main_decl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/ui_qt.h"
#include "core/dbase.h"
#include "decl/decl_read.h"
#include "decl/forms/checkinfo.h"
#include "decl/forms/decl_11_12_form.h"
#include "decl/forms/decl_7_8_form.h"
#include "decl/forms/makedecl.h"
#include "decl/lists.h"
#include "services/input_value.h"

TPageDecls::TPageDecls(TPageContext& context) : TMainPage(context, QStringLiteral("tpDecls")) {
  // The commands of the page that stand so far; the list comes with the page.
  auto* buttons = new QHBoxLayout;
  const struct {
    const char* name;
    const char* text;
    void (TPageDecls::*click)();
  } commands[] = {{"btnAddDecl", "Добавить ", &TPageDecls::btnAddDeclClick},
                  {"btnEditDecl", "Изменить", &TPageDecls::btnEditDeclClick},
                  {"btnLoadDecl", "Загрузить", &TPageDecls::btnLoadDeclClick},
                  {"btnMakeDecl", "Сформировать", &TPageDecls::btnMakeDeclClick},
                  {"btnAddXml", "Добавить из декларации", &TPageDecls::btnAddXmlClick}};
  for (const auto& c : commands) {
    auto* b = new QPushButton(QString::fromUtf8(c.text), this);
    b->setObjectName(QString::fromLatin1(c.name));
    connect(b, &QPushButton::clicked, this, c.click);
    buttons->addWidget(b);
  }
  findChild<QPushButton*>(QStringLiteral("btnMakeDecl"))
      ->setToolTip(QStringLiteral("Сформировать на основе первичных документов"));
  buttons->addStretch();
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(buttons);
  lay->addStretch();
}

namespace {
// Opens the editor; the declaration it saved becomes the page's current row.
// Forms 7 and 8 have an editor of their own.
void EditDecl(TPageDecls& page, int form, const QString& declId) {
  std::unique_ptr<TFormDecl> editor;
  if (form == 7 || form == 8)
    editor = std::make_unique<TFormDecl44>(&page);
  else
    editor = std::make_unique<TFormDecl>(&page);
  editor->FormNo = form;
  editor->DeclId = declId;
  editor->OrgId = page.Context().Org().ID;
  ExecDialog(*editor);
  page.DeclLocateId = editor->DeclId;
  dm->ListQuery(ListName::sqDecl).Close();
  page.Context().Refresh();
}
}  // namespace

void TPageDecls::btnAddDeclClick() {
  const QString form = ChooseFromList({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("11"), QStringLiteral("12")},
                                      QStringLiteral("Форма декларации"), QStringLiteral("11"));
  if (form == QLatin1String("-") || form.isEmpty()) return;
  EditDecl(*this, form.toInt(), QString());
}

void TPageDecls::btnEditDeclClick() {
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  if (!decl.Active() || decl.Eof()) return;
  const QString tip = decl.FieldByName(QStringLiteral("tip")).AsString();
  if (!QStringList{"7", "8", "11", "12"}.contains(tip)) return;
  EditDecl(*this, tip.toInt(), decl.FieldByName(QStringLiteral("id")).AsString());
}

void TPageDecls::Refresh() {
  Button1Click();
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  if (!decl.Active()) {
    OpenOrgList(decl, Context().Org().ID);
    if (!DeclLocateId.isEmpty()) LocateId(decl, DeclLocateId);
  }
  EnableWidgets(window(),
                {"btnEditDecl", "btnDeleteDecl", "btnImportDecl", "btnExportDecl", "btnMakeDecl1", "btnPrintDecl",
                 "btnAddXml"},
                !decl.IsEmpty());
}

namespace {
const QString kXmlFilter = QStringLiteral("XML files (*.xml)");
}

void TPageDecls::btnLoadDeclClick() {
  const QString path = OpenFileName(QStringLiteral("Загрузить декларацию"), kXmlFilter);
  if (path.isEmpty()) return;
  const QString orgId = LoadDeclFile(path);
  dm->ListQuery(ListName::sqDecl).Close();
  if (!orgId.isEmpty() && orgId != Context().Org().ID)
    Context().SelectOrg(orgId);
  else
    Context().Refresh();
}

void TPageDecls::btnMakeDeclClick() {
  TFormMakeDecl* make = FormMakeDecl();
  make->Org = Context().Org();
  ExecDialog(*make);
  if (!make->DeclId.isEmpty()) DeclLocateId = make->DeclId;
  dm->ListQuery(ListName::sqDecl).Close();
  Context().Refresh();
}

void TPageDecls::btnAddXmlClick() {
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  const QString declId = decl.Active() && !decl.Eof() ? decl.FieldByName(QStringLiteral("id")).AsString() : QString();
  if (!CanAddDeclBranch(declId)) return;
  const QString podrId = ChoosePodr(Context().PodrList());
  if (podrId == QLatin1String("-")) return;
  const QString path = OpenFileName(QStringLiteral("Добавить из декларации"), kXmlFilter);
  if (path.isEmpty()) return;
  AddDeclBranchFile(declId, podrId, path);
  DeclLocateId = declId;
  decl.Close();
  Context().Refresh();
}

void RegisterDeclPages() {
  RegisterMainPage({QStringLiteral("tpDecls"), 1, [](TPageContext& c) { return new TPageDecls(c); }});
  RegisterMainPage({QStringLiteral("tpCheck"), 2, [](TPageContext& c) { return new TPageCheck(c); }});
  RegisterMenuRow({2, "tpCheck", "Label_check", "btn_check_2", "btn_check_1", "Проверка формата XML", "check",
                   GroupDecl, "Panel_check", 0, [](TPageContext&, QWidget* window) {
                     TFormCheckInfo check(window);
                     ExecDialog(check);
                     return false;
                   }});
  RegisterMenuRow({3, "tpDecls", "Label_decl", "btn_decl_2", "btn_decl_1", "Работа с декларациями", "decl", GroupDecl,
                   "Panel75", 1});
}
