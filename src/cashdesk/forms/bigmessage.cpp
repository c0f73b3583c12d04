/*
 * One window, built once and reused, shows both plain messages and yes/no questions in large type.
 * ShowBigMessage and AskBig put Question and Text into that shared form before running it with
 * ExecDialog, and showEvent turns the two fields into the label's text and the set of visible
 * buttons. Each button closes the window with its own result code, from which AskBig reads the
 * answer.
 */
#include "cashdesk/forms/bigmessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"

TFormBigMessage::TFormBigMessage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormBigMessage"));
  setWindowTitle(ProductCaption);
  setFixedSize(700, 300);
  // Set on the dialog itself, the font is inherited by the label and the buttons created below.
  QFont f = font();
  f.setPixelSize(32);
  setFont(f);

  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("PanelMessage"));
  area->setAutoFillBackground(true);
  QPalette pal = area->palette();
  pal.setColor(QPalette::Window, Qt::white);
  area->setPalette(pal);
  Label1 = new QLabel(area);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(20, 20, 20, 20);
  areaLayout->addWidget(Label1);

  auto* strip = new QWidget(this);
  strip->setFixedHeight(75);
  auto make = [&](const char* name, const QString& caption, int result) {
    auto* b = new QPushButton(caption, strip);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(119, 60);
    // The code is captured by value, because the parameter is gone by the time the button is
    // clicked.
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
  };
  ButtonYes = make("ButtonYes", QStringLiteral("Да"), QMessageBox::Yes);
  ButtonNo = make("ButtonNo", QStringLiteral("Нет"), QMessageBox::No);
  ButtonOk = make("ButtonOk", QStringLiteral("ОК"), QDialog::Accepted);
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->addWidget(ButtonYes);
  stripLayout->addStretch();
  stripLayout->addWidget(ButtonNo);
  stripLayout->addWidget(ButtonOk);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(area, 1);
  layout->addWidget(strip);
}

// Text and Question are read only here, so a caller must set them before the window is shown; a
// later change waits for the next showing.
void TFormBigMessage::showEvent(QShowEvent* event) {
  Label1->setText(Text);
  ButtonOk->setVisible(!Question);
  ButtonYes->setVisible(Question);
  ButtonNo->setVisible(Question);
  (Question ? ButtonYes : ButtonOk)->setDefault(true);
  QDialog::showEvent(event);
}

TFormBigMessage* FormBigMessage() {
  static TFormBigMessage* form = new TFormBigMessage();
  return form;
}

void ShowBigMessage(const QString& text) {
  TFormBigMessage* form = FormBigMessage();
  form->Question = false;
  form->Text = text;
  ExecDialog(*form);
}

bool AskBig(const QString& text) {
  TFormBigMessage* form = FormBigMessage();
  form->Question = true;
  form->Text = text;
  // Esc rejects the dialog with 0, which differs from QMessageBox::Yes and so counts as a refusal.
  return ExecDialog(*form) == QMessageBox::Yes;
}
