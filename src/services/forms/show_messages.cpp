/*
 * Shows a list of messages in one reusable modal window, from which the text can be printed or
 * saved. ShowMessagesWindow puts the header and lines into the shared form, and the show event
 * then copies them into the widgets. Printing and saving take the text from the memo, which can be
 * edited, so the user's changes are included.
 */
#include "services/forms/show_messages.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "services/show_messages.h"

TFormMessages::TFormMessages(QWidget* parent) : QDialog(parent) {
  setObjectName("FormMessages");
  setWindowTitle(QStringLiteral("Сообщения "));
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  StaticText1 = new QLabel(Panel1);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setAlignment(Qt::AlignCenter);
  StaticText1->setWordWrap(true);
  auto* top = new QHBoxLayout(Panel1);
  top->addWidget(StaticText1);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Panel2 = new QFrame(this);
  Panel2->setObjectName("Panel2");
  Button1 = new QPushButton(QStringLiteral("Закрыть"), Panel2);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton(QStringLiteral("Печать"), Panel2);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton(QStringLiteral("Сохранить"), Panel2);
  Button3->setObjectName("Button3");
  auto* bottom = new QHBoxLayout(Panel2);
  bottom->addWidget(Button3);
  bottom->addWidget(Button2);
  bottom->addStretch();
  bottom->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Panel2);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &TFormMessages::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFormMessages::Button3Click);
  resize(900, 500);
}

void TFormMessages::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The widgets are filled here only, so HeaderText and Lines must be set before showing; a change
  // made while the window is open waits for the next show event.
  FormShow();
}

void TFormMessages::FormShow() {
  Panel1->setVisible(!HeaderText.isEmpty());
  StaticText1->setText(HeaderText);
  Memo1->setPlainText(Lines.join(u'\n'));
}

void TFormMessages::Button2Click() { PrintStrings(Memo1->toPlainText().split(u'\n')); }

void TFormMessages::Button3Click() {
  QFileDialog dialog(this, QStringLiteral("Сохранить файл как"), QString(), "TXT (*.txt)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets one: "log" is saved as "log.txt".
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveLinesToFile(dialog.selectedFiles().first(), Memo1->toPlainText().split(u'\n'));
}

TFormMessages* FormMessages() {
  // The QPointer turns null if the form is ever deleted, and the next call then builds a new one
  // instead of returning a dangling pointer.
  static QPointer<TFormMessages> form;
  if (!form) form = new TFormMessages();
  return form;
}

void ShowMessagesWindow(const QString& header, const QStringList& lines) {
  TFormMessages* form = FormMessages();
  form->HeaderText = header;
  form->Lines = lines;
  // A window that is already visible gets no new show event, so without hiding it first the old
  // lines would stay.
  if (form->isVisible()) form->hide();
  // Subtracting the form's own centre gives its top left corner. A 900x500 form on a free area of
  // 1920x1040 at the origin goes to (959 - 449, 519 - 249) = (510, 270).
  if (QScreen* screen = form->screen())
    form->move(screen->availableGeometry().center() - form->rect().center());
  ExecDialog(*form);
}
