#include "refbooks/forms/proizvchoice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/forms/query_model.h"
#include "core/misc.h"
#include "shell/input_value.h"

namespace {

bool AddProizvByName(TKontr& kontr) {
  const QString name = InputText(QStringLiteral("Наименование производителя"), QString()).trimmed();
  if (name.isEmpty()) return false;
  QString id;
  dm->ExecSQLFmt("INSERT INTO proizv (name, full_name, inostr, importer) VALUES (\"%s\", \"%s\", 0, 0)",
                 {name, name}, true, &id);
  kontr = TKontr();
  kontr.ID = id;
  kontr.NAME = kontr.FULL_NAME = name;
  return true;
}

}  // namespace

std::function<bool(TKontr& kontr)> NewProizvCard = AddProizvByName;

TFormProizvChoice::TFormProizvChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProizvChoice"));
  setWindowTitle(QStringLiteral("Выбор производителя"));
  sqProizv = std::make_unique<TListQuery>(*dm, QStringLiteral("sqProizv"), QStringLiteral("dsProizv"), QString());
  Tdm::SetSqlVariantMacros(*sqProizv, QStringLiteral("--main--"), {QStringLiteral("order")},
                           {SqlArg::Trusted(QStringLiteral("name, kpp"))});

  auto* root = new QVBoxLayout(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->installEventFilter(this);
  Model = new TQueryModel(*sqProizv, this);
  Model->SetColumns({QStringLiteral("Name"), QStringLiteral("INN"), QStringLiteral("KPP")},
                    {QStringLiteral("Наименование"), QStringLiteral("ИНН"), QStringLiteral("КПП")});
  BindQueryView(DBGrid1, Model);
  DBGrid1->setColumnWidth(0, 380);
  DBGrid1->setColumnWidth(1, 120);
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });
  root->addWidget(DBGrid1);

  auto* row = new QHBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
  btnChoose->setObjectName(QStringLiteral("btnChoose"));
  btnChoose->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnAdd, &QPushButton::clicked, this, &TFormProizvChoice::btnAddClick);
  connect(btnChoose, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(btnAdd);
  row->addStretch(1);
  row->addWidget(btnChoose);
  row->addWidget(btnCancel);
  root->addLayout(row);
  resize(700, 450);
}

TFormProizvChoice::~TFormProizvChoice() {
  // The model listens to the query: it goes first.
  delete Model;
}

void TFormProizvChoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormProizvChoice::FormShow() {
  if (!sqProizv->Active()) sqProizv->Open();
  else sqProizv->Reopen();
  const int row = Kontr.ID.isEmpty() ? -1 : Model->RowOfId(Kontr.ID);
  if (row >= 0) DBGrid1->setCurrentIndex(Model->index(row, 0));
  else if (Model->rowCount() > 0) DBGrid1->setCurrentIndex(Model->index(0, 0));
  DBGrid1->setFocus();
}

void TFormProizvChoice::btnAddClick() {
  TKontr added;
  if (!NewProizvCard || !NewProizvCard(added)) return;
  Kontr = added;
  FormShow();
}

void TFormProizvChoice::done(int r) {
  if (r == QDialog::Accepted) {
    if (!sqProizv->Active() || sqProizv->IsEmpty() || Model->CurrentRow() < 0) {
      ShowMsg(QStringLiteral("Не выбран производитель!"));
      return;
    }
    dm->ReadKontr(*sqProizv, Kontr);
  }
  QDialog::done(r);
}

bool TFormProizvChoice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      done(QDialog::Accepted);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
