/*
 * Runs the login: Login fills the user box from the users table, shows the dialog and, once it is
 * accepted, stores CurrentUserId for the next start. The dialog checks the credentials itself in
 * done, so it closes as accepted only after TryLogin has returned no error. Errors appear in a
 * panel that adds its height to the fixed window, and a key in the password edit, the keypad or a
 * changed user text removes it again.
 */
#include "services/forms/password.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/users.h"


namespace {
constexpr int kBaseWidth = 300;
constexpr int kBaseHeight = 290;
constexpr int kErrorHeight = 50;
}  // namespace

TFormPassword::TFormPassword(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPassword"));
  setWindowTitle(QStringLiteral("Доступ к программе"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 12, 12, 12);
  root->setSpacing(8);

  auto* fields = new QGridLayout;
  auto* lbUser = new QLabel(QStringLiteral("Пользователь"), this);
  cbUsers = new QComboBox(this);
  cbUsers->setObjectName(QStringLiteral("cbUsers"));
  cbUsers->setEditable(true);
  // Text typed into the editable box must not become a new entry when Enter is pressed.
  cbUsers->setInsertPolicy(QComboBox::NoInsert);
  auto* lbPass = new QLabel(QStringLiteral("Пароль"), this);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  fields->addWidget(lbUser, 0, 0);
  fields->addWidget(cbUsers, 0, 1);
  fields->addWidget(lbPass, 1, 0);
  fields->addWidget(edPassword, 1, 1);
  fields->setColumnStretch(1, 1);
  root->addLayout(fields);

  // The on-screen keypad, for touch screens of the shop.
  PanelPrice = new QFrame(this);
  PanelPrice->setObjectName(QStringLiteral("PanelPrice"));
  auto* pad = new QGridLayout(PanelPrice);
  pad->setContentsMargins(0, 0, 0, 0);
  pad->setSpacing(4);
  const QString digits = QStringLiteral("1234567890");
  for (int i = 0; i < 10; ++i) {
    auto* b = new QPushButton(QString(digits[i]), PanelPrice);
    b->setObjectName(QStringLiteral("Button%1").arg(20 + i));
    b->setMinimumHeight(34);
    // The keys take no focus, so tapping one leaves it in the field that had it.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, b] { KeypadClick(b->text()); });
    // Digits 1 to 9 fill three rows of three: i = 4, the "5", goes to row 1, column 1. The "0"
    // sits in the middle of the fourth row, between "C" and "<-".
    if (i < 9)
      pad->addWidget(b, i / 3, i % 3);
    else
      pad->addWidget(b, 3, 1);
  }
  auto* back = new QPushButton(QStringLiteral("<-"), PanelPrice);
  back->setObjectName(QStringLiteral("Button33"));
  auto* clear = new QPushButton(QStringLiteral("C"), PanelPrice);
  clear->setObjectName(QStringLiteral("Button34"));
  for (auto* b : {back, clear}) {
    b->setMinimumHeight(34);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, b] { KeypadClick(b->text()); });
  }
  pad->addWidget(clear, 3, 0);
  pad->addWidget(back, 3, 2);
  root->addWidget(PanelPrice);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #ffe0e0; border: 1px solid #d08080; }"));
  auto* errLayout = new QHBoxLayout(Panel1);
  Label3 = new QLabel(Panel1);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
  Label3->setAlignment(Qt::AlignCenter);
  errLayout->addWidget(Label3);
  Panel1->setFixedHeight(kErrorHeight);
  Panel1->hide();
  root->addWidget(Panel1);

  root->addStretch(1);
  root->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
  btnOk->setDefault(true);

  connect(cbUsers, &QComboBox::currentTextChanged, this, [this] { HideError(); });
  edPassword->installEventFilter(this);
  cbUsers->installEventFilter(this);
  // In an editable combo box the inner line edit receives the typed keys, so it needs the filter
  // too.
  if (cbUsers->lineEdit()) cbUsers->lineEdit()->installEventFilter(this);

  setFixedSize(kBaseWidth, kBaseHeight);
}

void TFormPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!cbUsers->currentText().isEmpty()) edPassword->setFocus();
}

bool TFormPassword::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is only observed here: it still reaches the edit, so typing and Enter work as usual.
    if (watched == edPassword) {
      HideError();
    } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in the user box goes on to the password instead of closing.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormPassword::ShowError(const QString& text) {
  QApplication::beep();
  Label3->setText(text);
  // The window grows only when the panel goes from hidden to shown. Two errors in a row therefore
  // give 290 + 50 = 340 once, and HideError mirrors the test to get back to 290.
  if (Panel1->isHidden()) {
    Panel1->show();
    setFixedHeight(height() + kErrorHeight);
  }
}

void TFormPassword::HideError() {
  if (!Panel1->isHidden()) {
    Panel1->hide();
    setFixedHeight(height() - kErrorHeight);
  }
}

void TFormPassword::KeypadClick(const QString& caption) {
  // Setting the text from code sends no key event, so the event filter would not remove the error
  // here.
  HideError();
  QString text = edPassword->text();
  if (caption == QLatin1String("<-"))
    text.chop(1);
  else if (caption == QLatin1String("C"))
    text.clear();
  else
    text += caption;
  edPassword->setText(text);
  edPassword->setCursorPosition(text.size());
}

// Accepting and rejecting both end here, and returning without calling QDialog::done keeps the
// window open. A failed login shows the error and empties the password only when TryLogin sets
// wrongPassword; leaving without login needs a confirmation.
void TFormPassword::done(int r) {
  if (r == QDialog::Accepted) {
    bool wrongPassword = false;
    const QString error = TryLogin(cbUsers->currentText(), edPassword->text(), &wrongPassword);
    if (!error.isEmpty()) {
      ShowError(error);
      if (wrongPassword) {
        edPassword->clear();
        edPassword->setFocus();
      }
      return;
    }
  } else if (!AskYesNo(QStringLiteral("Завершить работу программы?"))) {
    return;
  }
  QDialog::done(r);
}

bool Login() {
  // With an empty users table there is nobody to choose: the dialog is skipped and LoadCurrentUser
  // gets an empty id.
  if (dm->GetFirstValue("SELECT COUNT(*) FROM users", "0").toInt() == 0) {
    LoadCurrentUser(QString());
    return true;
  }
  TFormPassword form;
  const QString lastUser = TSettings::GetValue(kSettingLastUser);
  auto q = dm->OpenSQL("SELECT id, name FROM users ORDER BY id");
  int selected = -1;
  for (q->First(); !q->Eof(); q->Next()) {
    // The count before addItem is the index the new entry will get: with two names already in the
    // box, a match is at index 2.
    if (q->Field(0).AsString() == lastUser) selected = form.cbUsers->count();
    form.cbUsers->addItem(q->Field(1).AsString());
  }
  // Adding the first item to an empty box makes it current, so the selection is set after the
  // loop; -1 leaves no user chosen.
  form.cbUsers->setCurrentIndex(selected);
  if (selected < 0) form.cbUsers->setEditText(QString());
  form.HideError();
  if (DialogExec(form) != QDialog::Accepted) return false;
  TSettings::SetValue(kSettingLastUser, CurrentUserId);
  return true;
}
