/*
 * Builds a small settings dialog that holds nothing but a close button.
 */
#include "egais/forms/cheque_settings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TFormChequeSettings::TFormChequeSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormChequeSettings"));
  setWindowTitle(QStringLiteral("Настройка квитанции"));
  auto* root = new QVBoxLayout(this);
  auto* buttons = new QDialogButtonBox(this);
  auto* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("btnClose"));
  // RejectRole makes the button box emit rejected, so the button ends the dialog with
  // QDialog::Rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addStretch(1);
  root->addWidget(buttons);
  resize(360, 200);
}
