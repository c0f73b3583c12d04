#pragma once
// TFormMakeDecl: a quarter's declaration of the organisation made from the
// primary documents, after the checks of those documents have passed.
#include <QDialog>

#include "core/datamodule_records.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLineEdit;
class QToolButton;

class TFormMakeDecl : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMakeDecl(QWidget* parent = nullptr);

  QLabel* stHeader;
  QComboBox* cbKvartal;
  QSpinBox* upYear;
  QLineEdit* edYear;  // the year's text inside upYear, changed by its arrows only
  QRadioButton* rbSales;
  QRadioButton* rbRests;
  QPushButton* Button1;  // forms 11 and 7
  QPushButton* Button2;  // forms 12 and 8
  QPushButton* Button3;
  QFrame* InfoPanel;
  QPlainTextEdit* Memo1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;

  // Set by the caller before showing.
  TOrg Org;
  // year × 10 + quarter; 0 until the first showing.
  int Period = 0;
  // The declaration the last press made; empty when it made none.
  QString DeclId;

  void FormShow();
  void edYearChange();
  void Button1Click();
  void Button2Click();
  void HideInfo();
  void AddInfo(const QString& text);
  void PrintInfo();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The checks of both buttons (licences only for form 11); True when all passed.
  bool RunChecks(bool licences);
  int FillingMode() const;
  void Made(const QString& id);
};

// The window of the program (created once, so that it keeps the last quarter chosen).
TFormMakeDecl* FormMakeDecl();
