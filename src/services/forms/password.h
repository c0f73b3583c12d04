/*
 * Declares a login dialog that exposes its user box, password edit, keypad and error panel as
 * public members. Accepting and rejecting both pass through done, which can refuse and leave the
 * window open.
 */
#pragma once
// TFormPassword: the login window "Доступ к программе".
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QFrame;

class TFormPassword : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPassword(QWidget* parent = nullptr);

  QComboBox* cbUsers;
  QLineEdit* edPassword;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QFrame* PanelPrice;
  QFrame* Panel1;
  QLabel* Label3;

  void ShowError(const QString& text);
  void HideError();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeypadClick(const QString& caption);
};

