/*
 * Asks for a quantity and a price in one dialog that is built on first use and reused. Ask loads
 * both edits, runs the dialog and writes the texts back only on Accepted. In between, done holds
 * the dialog open while CheckQuantityPrice reports a bad field, so the caller's strings stay
 * untouched until both pass.
 */
#include "services/forms/podbor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "services/forms/input_value.h"
#include "services/input_value.h"

TFormPodbor::TFormPodbor(QWidget* parent) : QDialog(parent) {
  setObjectName("FormPodbor");
  setWindowTitle(QStringLiteral("Ввод количества и цены"));
  Label1 = new QLabel(QStringLiteral("Количество"), this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setAlignment(Qt::AlignRight);
  Label2 = new QLabel(QStringLiteral("Цена"), this);
  Label2->setObjectName("Label2");
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setAlignment(Qt::AlignRight);
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName("btnOk");
  // Enter belongs to the edits (next field, then OK), not to a default button.
  btnOk->setAutoDefault(false);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  // Depends on the tab order set below, which makes Edit2 the next field after Edit1.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  connect(Edit2, &QLineEdit::returnPressed, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(Edit1, 0, 1);
  layout->addWidget(Label2, 1, 0);
  layout->addWidget(Edit2, 1, 1);
  layout->addWidget(btnOk, 2, 1, Qt::AlignRight);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, btnOk);
  // Its size before the first showing, so that it is centred by that size.
  adjustSize();
}

bool TFormPodbor::Ask(QString& quantity, QString& price) {
  Edit1->setText(quantity);
  Edit2->setText(price);
  // Repeated on each call, because the reused dialog may open over a different window than last
  // time.
  CentreOverActiveWindow(this);
  if (ExecDialog(*this) != QDialog::Accepted) return false;
  quantity = Edit1->text();
  price = Edit2->text();
  return true;
}

void TFormPodbor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Without this a reused dialog could open with the focus where the last use left it.
  Edit1->setFocus();
}

void TFormPodbor::done(int result) {
  if (result == QDialog::Accepted) {
    int bad = CheckQuantityPrice(Edit1->text(), Edit2->text());
    // 0 means both texts are accepted, 1 points at the quantity and any other result at the price.
    if (bad != 0) {
      ShowMsg(QStringLiteral("Некорректное значение"));
      (bad == 1 ? Edit1 : Edit2)->setFocus();
      return;
    }
  }
  QDialog::done(result);
}

TFormPodbor* FormPodbor() {
  // QPointer turns null if the dialog is destroyed, so the next call builds a new one.
  static QPointer<TFormPodbor> form;
  if (!form) form = new TFormPodbor();
  return form;
}
