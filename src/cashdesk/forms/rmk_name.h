#pragma once
// TFormRMKname: the cashier confirms, rejects or corrects a product name
// found online for a barcode unknown to the goods book. It is driven by the
// workplace's configurable keys, so it works without a mouse.
#include <QDialog>

class QAbstractButton;
class QPlainTextEdit;
class QWidget;
class TKeySetting;

class TFormRMKname : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRMKname(QWidget* parent = nullptr);

  QPlainTextEdit* Memo;
  QWidget* Panel1;
  QAbstractButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
  // Set by the caller before showing; Name also carries the result back.
  const TKeySetting* KeySetting = nullptr;
  QString Name;

  void FormShow();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  // True when the key was consumed.
  bool FormKeyDown(int key, int shift);
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // "key text~~label" kept as the button's Caption and shown on two lines.
  void SetCaption(QAbstractButton* button, int entry, const QString& label);
};

// The form of the run, made on first use.
TFormRMKname* FormRMKname();
// The name after the cashier confirmed or corrected it, empty when rejected;
// code is not used by the dialog. True when a name came back.
bool ConfirmProductName(const QString& code, const QString& name, const TKeySetting& keys, QString& result);
