/*
 * Shows an organisation node, or a list of Client nodes with a card for the selected one, and in
 * edit mode writes the card back into the node. A caller sets Node and the mode on the shared form
 * and runs it; showing it fills the fields through FormShow, and closing it goes through done,
 * which may save, ask or refuse. The node is borrowed, so it has to outlive the dialog. Two
 * functions at the end fetch a counterparty reply from the transport module and present it in this
 * card in view mode.
 */
#include "egais/views/forms/utm_orginfo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/views/egais_cards.h"
#include "egais/egais_refs.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

// Gives an empty list both for a null node and for one without Client children; FormShow relies on
// this to tell a single organisation from a list. The pointers are borrowed from the tree and die
// with it.
QList<TNode*> Clients(TNode* node) {
  QList<TNode*> list;
  if (!node) return list;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, QStringLiteral("Client"))) list << c.get();
  return list;
}

// May give null when the client has no organisation node, so callers have to allow for that.
TNode* ClientOrg(TNode* client) { return GetOrgNode(client ? client->FindNode(QStringLiteral("OrgInfoV2")) : nullptr); }

}  // namespace

TFormOrgInfo* FormOrgInfo() {
  // One parentless instance is shared by all callers, so whatever they set on it stays until
  // changed; only EditMode is reset at closing. RegionFlag in particular has to be set by each
  // caller that depends on it.
  static QPointer<TFormOrgInfo> form;
  if (!form) form = new TFormOrgInfo();
  return form;
}

TFormOrgInfo::TFormOrgInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormOrgInfo"));
  setWindowTitle(QStringLiteral("Информация об организации"));
  resize(640, 420);
  auto* l = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [this, form](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(label, e);
    // textChanged also fires for setText, not just for typing, which is why filling_ exists.
    connect(e, &QLineEdit::textChanged, this, &TFormOrgInfo::Edit1Change);
    return e;
  };
  Edit1 = edit("Edit1", QStringLiteral("Наименование"));
  Edit2 = edit("Edit2", QStringLiteral("Полное наименование"));
  Edit3 = edit("Edit3", QStringLiteral("FSRAR_ID"));
  Edit4 = edit("Edit4", QStringLiteral("ИНН"));
  Edit5 = edit("Edit5", QStringLiteral("КПП"));
  Edit6 = edit("Edit6", QStringLiteral("Регион"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setMaximumHeight(80);
  form->addRow(QStringLiteral("Адрес"), Memo1);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TFormOrgInfo::Edit1Change);
  l->addLayout(form);

  PodrPanel = new QWidget(this);
  PodrPanel->setObjectName(QStringLiteral("PodrPanel"));
  auto* pl = new QVBoxLayout(PodrPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  Label6 = new QLabel(QStringLiteral("Подразделения"), PodrPanel);
  Label6->setObjectName(QStringLiteral("Label6"));
  pl->addWidget(Label6);
  PodrGrid = new QTableWidget(0, 2, PodrPanel);
  PodrGrid->setObjectName(QStringLiteral("PodrGrid"));
  PodrGrid->setHorizontalHeaderLabels({QStringLiteral("fsrar_id"), QStringLiteral("КПП ")});
  PodrGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PodrGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  PodrGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  PodrGrid->verticalHeader()->hide();
  PodrGrid->horizontalHeader()->setStretchLastSection(true);
  PodrGrid->setColumnWidth(0, 160);
  pl->addWidget(PodrGrid);
  l->addWidget(PodrPanel, 1);
  l->addStretch(0);  // takes the height the hidden list leaves (FormShow)
  // Follows the current cell, so keyboard moves refill the card as well as clicks. It also fires
  // while FormShow rebuilds the grid.
  connect(PodrGrid, &QTableWidget::currentCellChanged, this, [this] { PodrGridClick(); });

  auto* buttons = new QHBoxLayout;
  btnFill = MakeNamedButton(this, "btnFill", QStringLiteral("Заполнить"));
  btnSelect = MakeNamedButton(this, "btnSelect", QStringLiteral("Выбрать"));
  btnRegister = MakeNamedButton(this, "btnRegister", QStringLiteral("Register"));
  btnRegister->hide();
  ButtonOk = MakeNamedButton(this, "ButtonOk", QStringLiteral("ОК"));
  ButtonClose = MakeNamedButton(this, "ButtonClose", QStringLiteral("Закрыть"));
  // Buttons in a QDialog are auto-default unless told otherwise, so Enter in a field would press
  // one of them, for instance start a lookup.
  for (QPushButton* b : {btnFill, btnSelect, btnRegister, ButtonOk, ButtonClose}) b->setAutoDefault(false);
  buttons->addWidget(btnFill);
  buttons->addWidget(btnSelect);
  buttons->addWidget(btnRegister);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonClose);
  l->addLayout(buttons);
  connect(btnFill, &QPushButton::clicked, this, &TFormOrgInfo::btnFillClick);
  connect(btnSelect, &QPushButton::clicked, this, &TFormOrgInfo::btnSelectClick);
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormOrgInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored.
  // Refilling on those would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TFormOrgInfo::ShowOrg(const TNode* org) {
  // Cleared at the end rather than restored, so a call from within FormShow also ends FormShow's
  // own filling_ period. FormShow therefore calls it last and resets Modified afterwards.
  filling_ = true;
  const TOrgCardValues v = ReadOrgCard(org);
  Edit1->setText(v.ShortName);
  Edit2->setText(v.FullName);
  Edit3->setText(v.FsrarId);
  Edit4->setText(v.Inn);
  Edit5->setText(v.Kpp);
  Edit6->setText(v.Region);
  Memo1->setPlainText(v.Address);
  filling_ = false;
}

void TFormOrgInfo::FormShow() {
  const QList<TNode*> clients = Clients(Node);
  // One Client child is enough for the list layout; OpenClientReply passes the organisation itself
  // when there is just one.
  const bool several = !clients.isEmpty();
  PodrPanel->setVisible(several);
  // Index 2 is the spacer, after the form layout (0) and PodrPanel (1). With the list hidden the
  // spacer takes the spare height. Adding a layout item above it means changing this index.
  static_cast<QVBoxLayout*>(layout())->setStretch(2, several ? 0 : 1);
  filling_ = true;
  // Empties the grid before the branches because Edit1Change reads its row count: rows left from
  // an earlier list would stop edits to a single organisation from being noticed.
  PodrGrid->setRowCount(0);
  if (!Node) {
    ClearInputs(this);
  } else if (!several) {
    ShowOrg(Node);
  } else {
    PodrGrid->setRowCount(clients.size());
    for (int r = 0; r < clients.size(); ++r) {
      // A client without an organisation still gets a row, with blank cells, so that row numbers
      // keep matching the Clients order PodrGridClick uses.
      const TNode* org = ClientOrg(clients[r]);
      PodrGrid->setItem(r, 0, new QTableWidgetItem(org ? org->GetValue(QStringLiteral("ClientRegId")) : QString()));
      PodrGrid->setItem(r, 1, new QTableWidgetItem(org ? org->GetValue(QStringLiteral("KPP")) : QString()));
    }
    Label6->setText(QStringLiteral("Подразделения (") + QString::number(clients.size()) + QStringLiteral(")"));
    PodrGrid->setCurrentCell(0, 0);
    ShowOrg(ClientOrg(clients[0]));
  }
  filling_ = false;
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->setReadOnly(!EditMode);
  Memo1->setReadOnly(!EditMode);
  ButtonOk->setVisible(EditMode);
  btnFill->setVisible(EditMode);
  btnSelect->setVisible(EditMode);
  // Comes last, so nothing done while filling counts as a change by the user.
  Modified = false;
}

void TFormOrgInfo::keyPressEvent(QKeyEvent* event) {
  // In edit mode Escape must not drop the edits unasked.
  if (EditMode && event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void TFormOrgInfo::Edit1Change() {
  // While the list has rows, text changes are not counted, since selecting another row replaces
  // the card's contents.
  if (!filling_ && PodrGrid->rowCount() == 0) Modified = true;
}

void TFormOrgInfo::PodrGridClick() {
  const int row = PodrGrid->currentRow();
  // The list is collected afresh from Node and indexed by grid row, so the Client children must
  // keep their order while the card is open. The range check covers row -1, which the grid reports
  // when it has no current cell.
  const QList<TNode*> clients = Clients(Node);
  if (row >= 0 && row < clients.size()) ShowOrg(ClientOrg(clients[row]));
}

bool TFormOrgInfo::Save() {
  // Filled by position: the order has to match the members of TOrgCardValues, the same order in
  // which ShowOrg reads them.
  const TOrgCardValues v{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(),
                         Edit5->text(), Edit6->text(), Memo1->toPlainText()};
  const QString error = CheckOrgCard(v);
  // The check comes before any write, so a refused card leaves the node as it was, and the false
  // result keeps the window open.
  if (!error.isEmpty()) {
    ShowMsg(error);
    return false;
  }
  if (Node) SaveOrgCard(*Node, v, RegionFlag);
  Modified = false;
  // The card keeps what was typed; the document's checks refuse it later.
  if (const QString warning = OrgCardWarning(v, RegionFlag); !warning.isEmpty()) ShowMsg(warning);
  return true;
}

bool TFormOrgInfo::FormCloseQuery() {
  // OK saves even when nothing was changed, so the checks run on each acceptance. Any other way of
  // closing asks only if there are unsaved changes.
  if (result() == Accepted) return Save();
  if (Modified) return ConfirmSaveChanges([this] { return Save(); }, QStringLiteral("Сохранить изменения?"));
  return true;
}

void TFormOrgInfo::done(int r) {
  // FormCloseQuery reads result(), so it has to be set first. Returning without QDialog::done
  // keeps the dialog running, and EditMode is reset only once closing is certain.
  setResult(r);
  if (!FormCloseQuery()) return;
  EditMode = false;
  QDialog::done(r);
}

void TFormOrgInfo::btnFillClick() {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TEgaisOrgInfo org;
  // FSRAR_ID takes precedence; INN and KPP are used only when it is empty. The fields are set
  // outside filling_, so a successful lookup counts as an edit and is asked about on cancel.
  if (!Edit3->text().isEmpty()) {
    if (!FindOrgByFsrarId(Edit3->text(), org, true)) {
      ShowMsg(QStringLiteral("Не удалось получить данные!"));
      return;
    }
    Edit1->setText(org.Name);
    Edit2->setText(org.FullName);
    Edit4->setText(org.Inn);
    Edit5->setText(org.Kpp);
    // The region is taken from the first two characters of the KPP: "770501001" gives "77".
    Edit6->setText(org.Kpp.left(2));
    Memo1->setPlainText(org.Address);
  } else if (!Edit4->text().isEmpty()) {
    // A ten-digit INN belongs to a legal entity, whose branches share it and differ by KPP, so the
    // KPP is required. An INN of another length goes on to the lookup without one.
    if (Edit4->text().length() == 10 && Edit5->text().isEmpty()) {
      ShowMsg(QStringLiteral("Для заполнения укажите КПП организации!"));
      Edit5->setFocus();
      return;
    }
    if (!FindFsrarIdByInnKpp(Edit4->text(), Edit5->text(), org)) {
      ShowMsg(QStringLiteral("Не удалось получить данные!"));
      return;
    }
    Edit1->setText(org.Name);
    Edit2->setText(org.FullName);
    Edit3->setText(org.FsrarId);
    Edit6->setText(Edit5->text().left(2));
    Memo1->setPlainText(org.Address);
  } else {
    ShowMsg(QStringLiteral("Для заполнения укажите FSRAR_ID или ИНН с КПП!"));
  }
}

void TFormOrgInfo::btnSelectClick() {
  TKontr chosen;
  // Calling an empty std::function throws, so the first test makes the button do nothing until a
  // chooser is installed.
  if (!ChoosePostav || !ChoosePostav(chosen)) return;
  Edit1->setText(chosen.NAME);
  Edit2->setText(chosen.FULL_NAME);
  Edit3->setText(chosen.FSRAR_ID);
  Edit4->setText(chosen.INN);
  Edit5->setText(chosen.KPP);
  Edit6->setText(chosen.KPP.left(2));
}

void OpenClientReply(TUTM& utm, const QString& url) {
  std::unique_ptr<TNode> tree;
  if (!utm.GetNode(url, TNodeClass("TN_client_v2"), tree)) {
    ShowMessages(QString());
    return;
  }
  // A missing path gives null, which Clients turns into an empty list, so it ends in the same
  // message as a reply without clients.
  TNode* clients = tree->FindNode(QStringLiteral("Document/ReplyClient_v2/Clients"));
  const QList<TNode*> list = Clients(clients);
  if (list.isEmpty()) {
    ShowMsg(QStringLiteral("В базе данных ЕГАИС нет информации о таком контрагенте!"));
    return;
  }
  TFormOrgInfo* card = FormOrgInfo();
  // For one client the card gets the organisation and shows no list; for several it gets their
  // parent node and lists them.
  card->Node = list.size() == 1 ? ClientOrg(list[0]) : clients;
  card->EditMode = false;
  ExecDialog(*card);
  // The tree is local and dies on return while the shared card lives on, so the borrowed pointer
  // has to be dropped.
  card->Node = nullptr;
}

void OpenLastClientReply(TUTM& utm) {
  QStringList urls;
  if (!utm.GetDocUrls(QStringLiteral("replyclient_v2"), urls)) {
    ShowMessages(QString());
    return;
  }
  if (urls.isEmpty()) {
    ShowMsg(QStringLiteral("В базе данных ЕГАИС нет информации о таком контрагенте!"));
    return;
  }
  // Takes the last address, so "newest" depends on GetDocUrls listing replies in order of arrival.
  OpenClientReply(utm, urls.last());
}
