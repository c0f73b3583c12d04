/*
 * Offers two ways to begin, loading a prepared declaration or typing the data in, and reports the
 * pick to the caller. Each button stores its number in Choice and accepts the dialog; the window
 * does none of the work itself. Closing it otherwise rejects it and leaves Choice as it was.
 */
#include "shell/forms/start_zorny.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TStartForm::TStartForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StartForm"));
  setWindowTitle(QStringLiteral("Первый запуск программы"));
  StaticText1 = new QLabel(
      QStringLiteral("Лучший способ начать работу с программой - загрузить ранее подготовленную декларацию.\n"
                     "Также можно занести данные организации вручную.\n"
                     "Выберите подходящий вариант и нажмите одну из кнопок ниже"),
      this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setWordWrap(true);
  btnLoadDecl = new QPushButton(QStringLiteral("Загрузить декларацию"), this);
  btnLoadDecl->setObjectName(QStringLiteral("btnLoadDecl"));
  Button1 = new QPushButton(QStringLiteral("Занести данные вручную"), this);
  Button1->setObjectName(QStringLiteral("Button1"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnLoadDecl);
  buttons->addWidget(Button1);
  buttons->addStretch();
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(20, 20, 20, 16);
  box->setSpacing(16);
  box->addWidget(StaticText1);
  box->addLayout(buttons);
  resize(620, 160);

  connect(btnLoadDecl, &QPushButton::clicked, this, &TStartForm::btnLoadDeclClick);
  connect(Button1, &QPushButton::clicked, this, &TStartForm::Button1Click);
}

void TStartForm::btnLoadDeclClick() {
  // Set before accept(), which ends the dialog. As 0 is also the initial value, Choice alone does
  // not show that a button was pressed; the Accepted result does.
  Choice = 0;
  accept();
}

void TStartForm::Button1Click() {
  Choice = 1;
  accept();
}
