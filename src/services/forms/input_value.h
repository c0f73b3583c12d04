#pragma once
// The value dialog TFormInputValue and the Qt side of the value requests:
// AskValueQt shows the dialog a request names (see services/input_value.h).
#include <QDialog>
#include <QVariant>

#include "core/ui.h"

class QLabel;
class QLineEdit;
class QDateEdit;
class QComboBox;
class QPushButton;
class TScanner;

class TFormInputValue : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInputValue(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QDateEdit* DateTimePicker1;
  QComboBox* ComboBox1;
  QPushButton* btnOk;

  TScanner* Scanner = nullptr;
  bool UseScanner = false;
  QString PromptText;
  QString ValueText;

  // Configures the dialog for a request, shows it modally and reads the value back.
  bool Ask(const TValueRequest& request, QVariant& value);
  void ScanDone(const QString& code);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  void FormClose();
};

// The dialog of the program, created on first use and reused.
TFormInputValue* FormInputValue();

// Shows the dialog for request.Kind: the value dialogs, "InputQuantityPrice"
// and "ShowMessages". False when cancelled.
bool AskValueQt(const TValueRequest& request, QVariant& value);

// Centres a dialog over the window that is active when it opens.
void CentreOverActiveWindow(QWidget* dialog);
