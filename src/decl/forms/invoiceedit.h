#pragma once
// TFormInvoiceEdit: the number, date and supplier of one supplier invoice
// of a declaration's section 2 (and, for forms with returns, the return flag).
#include <QDialog>

#include "core/datamodule_records.h"
#include "decl/decl.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormInvoiceEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInvoiceEdit(QWidget* parent = nullptr);

  QLineEdit* edNum;
  QDateEdit* DateEdit1;
  QLineEdit* edPostav;
  QToolButton* btnPostav;
  QCheckBox* cbVozvrat;
  QPushButton* btnOk1;
  QPushButton* btnCancel;

  // Set by the caller; an empty Invoice.Ttn after the dialogue means Отмена.
  TKontr Postav;
  TInvoice Invoice;
  int Period = 0;
  bool ShowVozvrat = false;

  void FormShow();
  void edPostavButtonClick();
  void btnOk1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
