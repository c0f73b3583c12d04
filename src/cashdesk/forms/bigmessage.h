#pragma once
// TFormBigMessage: the message and question window of the large cash layout,
// with buttons big enough for a touch screen.
#include <QDialog>

#include "core/misc.h"

class QLabel;
class QPushButton;

class TFormBigMessage : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBigMessage(QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* ButtonYes;
  QPushButton* ButtonNo;
  QPushButton* ButtonOk;
  QString Text;
  bool Question = false;

 protected:
  void showEvent(QShowEvent* event) override;
};

TFormBigMessage* FormBigMessage();

void ShowBigMessage(const QString& text);
// True only for the answer Да.
bool AskBig(const QString& text);
template <typename... A> void ShowBigMessageFmt(const QString& tmpl, const A&... a) {
  ShowBigMessage(Format(tmpl, {QVariant::fromValue(a)...}));
}
template <typename... A> bool AskBigFmt(const QString& tmpl, const A&... a) {
  return AskBig(Format(tmpl, {QVariant::fromValue(a)...}));
}
