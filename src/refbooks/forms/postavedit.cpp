/*
 * Edits one supplier and its licences in a modal dialog. Card holds the last loaded or written
 * state while the controls hold the pending one, and CardFromControls and ControlsFromCard carry
 * values between the two. Showing the window loads the supplier named by Card.Kontr.ID, opens its
 * licences and clears Modified. Licences hang on a saved supplier's id, so adding one to a new
 * supplier saves the supplier first. OK saves in done(), and cancelling a modified card asks.
 */
#include "refbooks/forms/postavedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/datamodule_queries.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/kontredit_common.h"
#include "refbooks/forms/licpostavedit.h"
#include "refbooks/lists.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/mouse_cursor.h"

TFormPostavEdit::TFormPostavEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPostavEdit"));
  auto edit = [this](const char* name, bool marksModified) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    // textEdited, and likewise clicked and activated below, report only what the user does.
    // Filling the controls from a card therefore does not set Modified.
    if (marksModified) connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    return e;
  };
  edName = edit("edName", true);
  edFullName = edit("edFullName", true);
  edINN = edit("edINN", true);
  edINN->setMaxLength(20);
  edKPP = edit("edKPP", true);
  edKPP->setMaxLength(9);
  edFSRAR_ID = edit("edFSRAR_ID", false);  // not a change that asks to be saved
  cbInostr = new QCheckBox(QStringLiteral("Иностранный"), this);
  cbInostr->setObjectName(QStringLiteral("cbInostr"));
  connect(cbInostr, &QCheckBox::clicked, this, [this] { Modified = true; });
  cbVid = new QComboBox(this);
  cbVid->setObjectName(QStringLiteral("cbVid"));
  // The position in this list is the value kept in Vid, so the order of the names matters.
  cbVid->addItems(PostavVidNames());
  cbVid->installEventFilter(this);
  connect(cbVid, &QComboBox::activated, this, [this] { Modified = true; });
  // Offers the short name as the official one, but only while that is empty, so an entered
  // official name is not overwritten.
  connect(edName, &QLineEdit::editingFinished, this, [this] {
    if (edFullName->text().isEmpty()) edFullName->setText(edName->text());
  });
  Button1 = new QPushButton(QStringLiteral("Заполнить из реестра лицензий"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  // Push buttons in a dialog are auto-default, so without this Enter could press this button
  // instead of OK.
  Button1->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &TFormPostavEdit::Button1Click);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Наименование"), edName);
  form->addRow(QStringLiteral("Официальное наименование"), edFullName);
  form->addRow(QStringLiteral("ИНН"), edINN);
  form->addRow(QStringLiteral("КПП"), edKPP);
  form->addRow(QStringLiteral("FSRAR_ID"), edFSRAR_ID);
  form->addRow(QStringLiteral("Вид "), cbVid);
  form->addRow(cbInostr, Button1);

  gbLic = new QGroupBox(QStringLiteral("Лицензии"), this);
  gbLic->setObjectName(QStringLiteral("gbLic"));
  auto* lic = new QVBoxLayout(gbLic);
  DBGrid3 = new QTableView(gbLic);
  DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
  DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid3->verticalHeader()->hide();
  // The query belongs to the data module and is not opened here; RefreshLicences does that once
  // the supplier is known.
  LicModel = new TQueryModel(dm->ListQuery(ListName::sqPostavLic), this);
  LicModel->SetColumns({"ser", "begin_p", "end_p", "vidano"}, {"номер", "дата выдачи", "дата окончания", "выдана"});
  BindQueryView(DBGrid3, LicModel);
  FitGridColumns(DBGrid3, LicModel->ColumnOf(QStringLiteral("vidano")));
  connect(DBGrid3, &QTableView::doubleClicked, this, &TFormPostavEdit::btnEditLicClick);
  lic->addWidget(DBGrid3);
  auto* licButtons = new QHBoxLayout;
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  btnAddLic = button("btnAddLic", QStringLiteral("Добавить"));
  btnEditLic = button("btnEditLic", QStringLiteral("Изменить"));
  btnDeleteLic = button("btnDeleteLic", QStringLiteral("Удалить"));
  connect(btnAddLic, &QPushButton::clicked, this, &TFormPostavEdit::btnAddLicClick);
  connect(btnEditLic, &QPushButton::clicked, this, &TFormPostavEdit::btnEditLicClick);
  connect(btnDeleteLic, &QPushButton::clicked, this, &TFormPostavEdit::btnDeleteLicClick);
  for (QPushButton* b : {btnAddLic, btnEditLic, btnDeleteLic}) licButtons->addWidget(b);
  licButtons->addStretch(1);
  lic->addLayout(licButtons);

  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addWidget(gbLic);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setText(QStringLiteral("ОК"));
  resize(600, 350);
}

// The model is also a child of the dialog. Deleting it here takes it off the parent's list, so
// QObject does not delete it a second time.
TFormPostavEdit::~TFormPostavEdit() { delete LicModel; }

void TFormPostavEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the window again after it was minimised must not reload the card over unsaved input.
  if (event->spontaneous()) return;
  FormShow();
  // The zero timer lets the show event finish before the hint appears. Passing this as context
  // drops the call if the dialog is destroyed first.
  QTimer::singleShot(0, this, [] { ShowHintPage(5, false); });
}

// Starts from a copy of Card so that values without a control, such as the id, are carried along.
TPostavCard TFormPostavEdit::CardFromControls() const {
  TPostavCard c = Card;
  c.Kontr.NAME = edName->text();
  c.Kontr.FULL_NAME = edFullName->text();
  c.Kontr.INN = edINN->text();
  c.Kontr.KPP = edKPP->text();
  c.Kontr.FSRAR_ID = edFSRAR_ID->text();
  c.Kontr.INOSTR = cbInostr->isChecked();
  c.Vid = cbVid->currentIndex();
  return c;
}

void TFormPostavEdit::ControlsFromCard(const TPostavCard& c) {
  edName->setText(c.Kontr.NAME);
  edFullName->setText(c.Kontr.FULL_NAME);
  edINN->setText(c.Kontr.INN);
  edKPP->setText(c.Kontr.KPP);
  edFSRAR_ID->setText(c.Kontr.FSRAR_ID);
  cbInostr->setChecked(c.Kontr.INOSTR);
  // A kind outside the list leaves the box without a selection: with three names, 0 to 2 select
  // one, while 3 or -1 gives -1. CardFromControls then reads -1 back.
  cbVid->setCurrentIndex(c.Vid >= 0 && c.Vid < cbVid->count() ? c.Vid : -1);
}

// Only the id set by the caller survives; the rest of Card is reset before reading, so a new
// supplier starts blank.
void TFormPostavEdit::FormShow() {
  const QString id = Card.Kontr.ID;
  Card = TPostavCard();
  Card.Kontr.ID = id;
  if (!id.isEmpty()) {
    setWindowTitle(QStringLiteral("Редактирование поставщика"));
    ReadPostav(id, Card);
  } else {
    setWindowTitle(QStringLiteral("Добавление поставщика"));
  }
  ControlsFromCard(Card);
  // Reads Card.Kontr.ID, so it has to come after the id has been put back.
  RefreshLicences();
  Modified = false;
  edINN->setFocus();
}

// Reopens the licence list for the supplier in Card. It is called after each step here that may
// change the licences or the supplier's id, and also sets the buttons to match.
void TFormPostavEdit::RefreshLicences() {
  TListQuery& q = dm->ListQuery(ListName::sqPostavLic);
  q.Close();
  // A new supplier binds null, because converting its empty id would give 0, a real number.
  q.SetParam(QStringLiteral("postav"), Card.Kontr.ID.isEmpty() ? QVariant() : QVariant(Card.Kontr.ID.toLongLong()));
  q.Open();
  const bool rows = !q.IsEmpty();
  btnEditLic->setEnabled(rows);
  btnDeleteLic->setEnabled(rows);
}

// Works on a copy, so a refused save leaves Card as it was, and the reported field gets the focus.
// On success Card takes the copy, including the id a new supplier received.
bool TFormPostavEdit::SavePostav() {
  TPostavCard c = CardFromControls();
  QString field;
  // The :: reaches the free function hidden by this method's name.
  if (!::SavePostav(c, &field)) {
    FocusNamed(this, field);
    return false;
  }
  Card = c;
  Modified = false;
  return true;
}

// Fills the card from the licence register, starting from what is typed now rather than from the
// last saved state.
void TFormPostavEdit::Button1Click() {
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TPostavCard c = CardFromControls();
  const QString before = c.Kontr.ID;
  const bool refresh = FillPostavFromRegister(c);
  // The edits take what the register gave, also when a later save failed.
  ControlsFromCard(c);
  // A different id means that the supplier was written during the filling, as when a new one gets
  // its first id. Card then has to follow, or the next save would start from the old id.
  if (c.Kontr.ID != before) {
    Card = c;
    Modified = false;
  }
  if (refresh) RefreshLicences();
}

// A licence needs the id of its supplier. If the user declines to save or the save fails, no
// licence card opens.
void TFormPostavEdit::btnAddLicClick() {
  if (Card.Kontr.ID.isEmpty()) {
    if (!AskYesNo(QStringLiteral("Для продолжения нужно записать поставщика")) || !SavePostav()) return;
    // The list was opened with a null supplier, so it is reopened with the id just received.
    RefreshLicences();
  }
  TFormLicPostavEdit card(this);
  card.PostavId = Card.Kontr.ID;
  ExecDialog(card);
  RefreshLicences();
}

void TFormPostavEdit::btnEditLicClick() {
  // The disabled button does not cover this case alone, because a double click in the grid calls
  // the same handler.
  if (dm->ListQuery(ListName::sqPostavLic).IsEmpty() || LicModel->CurrentRow() < 0) {
    ShowMsg(QStringLiteral("Не выбрана лицензия"));
    return;
  }
  TFormLicPostavEdit card(this);
  card.LicId = LicModel->CurrentId();
  ExecDialog(card);
  RefreshLicences();
}

void TFormPostavEdit::btnDeleteLicClick() {
  if (!AskYesNo(QStringLiteral("Удалить лицензию?"))) return;
  // Without a current row there is no id to delete by, so the handler stops with a message.
  if (dm->ListQuery(ListName::sqPostavLic).IsEmpty() || LicModel->CurrentRow() < 0) {
    ShowMsg(QStringLiteral("Не выбрана лицензия"));
    return;
  }
  DeletePostavLic(LicModel->CurrentId());
  RefreshLicences();
}

// Both OK and the question on cancelling save through SavePostav. When either step returns false,
// the base version is not reached and the window stays open.
void TFormPostavEdit::done(int r) {
  if (r == QDialog::Accepted) {
    if (!SavePostav()) return;
  } else if (Modified) {
    if (!ConfirmSaveChanges([this] { return SavePostav(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  QDialog::done(r);
}

bool TFormPostavEdit::eventFilter(QObject* watched, QEvent* event) {
  // Returning true stops the event here, so an Enter used to move the focus does not also press
  // the default button.
  if (MoveFocusOnEnter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

// The dialog result is ignored, since the supplier may have been saved before cancelling. For an
// existing supplier, cancelling returns the id passed in.
QString EditPostavCard(const QString& id) {
  TFormPostavEdit card;
  card.Card.Kontr.ID = id;
  ExecDialog(card);
  return card.Card.Kontr.ID;
}
