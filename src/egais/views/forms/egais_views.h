#pragma once
// The parts the read-only windows of stored EGAIS documents share: the
// header line, labelled read-only fields, the message memo, the close row,
// and loading that tells and reports a failure instead of raising.
#include <QString>
#include <functional>

class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

QLabel* MakeViewHeader(QDialog* form);
// A read-only field in the next row of grid, its label beside it (handed
// back in label when asked for).
QLineEdit* AddViewField(QDialog* form, QGridLayout* grid, const char* name, const QString& caption,
                        QLabel** label = nullptr);
QPlainTextEdit* AddViewMemo(QDialog* form, QVBoxLayout* root, const QString& caption);
// "Закрыть" at the bottom right, closing with Cancel.
QPushButton* AddViewCloseRow(QDialog* form, QVBoxLayout* root);
// Runs load; on an error runs release, shows the message and sends an
// error report, and returns False.
bool LoadView(QDialog* form, const std::function<void()>& load, const std::function<void()>& release);
