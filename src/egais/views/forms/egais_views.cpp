/*
 * Supplies the building blocks of the read-only document windows and one guarded way to fill them.
 * A window makes its header, fields, memo and close row with the builders, which parent the
 * widgets to the form, then passes its filling code to LoadView. No error derived from
 * std::exception leaves LoadView: it becomes a message, a report and a False result.
 */
#include "egais/views/forms/egais_views.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "services/errorreport.h"

QLabel* MakeViewHeader(QDialog* form) {
  auto* header = new QLabel(form);
  header->setObjectName(QStringLiteral("stHeader"));
  header->setWordWrap(true);
  header->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return header;
}

QLineEdit* AddViewField(QDialog* form, QGridLayout* grid, const char* name, const QString& caption, QLabel** label) {
  // An empty QGridLayout already counts one row, so the first field lands in row 1 and the next in
  // row 2.
  const int row = grid->rowCount();
  auto* l = new QLabel(caption, form);
  auto* edit = new QLineEdit(form);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  grid->addWidget(l, row, 0);
  grid->addWidget(edit, row, 1);
  grid->setColumnStretch(1, 1);
  if (label) *label = l;
  return edit;
}

QPlainTextEdit* AddViewMemo(QDialog* form, QVBoxLayout* root, const QString& caption) {
  root->addWidget(new QLabel(caption, form));
  auto* memo = new QPlainTextEdit(form);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setReadOnly(true);
  root->addWidget(memo, 1);
  return memo;
}

QPushButton* AddViewCloseRow(QDialog* form, QVBoxLayout* root) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QPushButton* close = MakeNamedButton(form, "btnClose", QStringLiteral("Закрыть"));
  QObject::connect(close, &QPushButton::clicked, form, &QDialog::reject);
  row->addWidget(close);
  root->addLayout(row);
  return close;
}

bool LoadView(QDialog* form, const std::function<void()>& load, const std::function<void()>& release) {
  try {
    load();
    return true;
  } catch (const std::exception& e) {
    // Release comes first, so the form holds no half-loaded data when it closes. A form not yet
    // shown has nothing to reject, and its caller learns of the failure from False.
    release();
    if (form->isVisible()) form->reject();
    ShowMsg(ExceptionMessage(e));
    SendErrorReport(e, form->objectName() + QStringLiteral(".FormShow"));
    return false;
  }
}
