#pragma once
// The one door through which model code talks to the user. The program
// installs the Qt implementation (core/forms/ui_qt), tests install a scripted
// one (tests/support/scripted_ui) that records what was shown and answers from
// a list. Model code never opens a window itself.
#include <QString>
#include <QStringList>
#include <QVariant>

enum class TMsgKind { Plain, Error, Confirmation, Information, Warning };

// A request for one value from the user (text, number, date, choice...).
// Kind names the dialog ("InputText", "InputFloat", "ChooseFromList", ...);
// Params carries what that dialog needs (caption, prompt, items, limits).
struct TValueRequest {
  QString Kind;
  QString Caption;
  QString Prompt;
  QVariantMap Params;
};

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;

  // Shows a modal message box with the buttons left to right. Returns the
  // 1-based number of the pressed button, 0 when the box was closed otherwise.
  virtual int MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                         const QStringList& buttons) = 0;

  // Asks for one value. Value holds the initial value on entry and the
  // entered one on exit. False when the user cancelled.
  virtual bool AskValue(const TValueRequest& request, QVariant& value) = 0;

  // Shows the message log (lines collected by a long operation) under a
  // header, modally. By default it goes to AskValue as the request
  // "ShowMessages" with the lines in Params["Lines"].
  virtual void ShowMessageLog(const QString& header, const QStringList& lines) {
    QVariant none;
    AskValue(TValueRequest{QStringLiteral("ShowMessages"), QStringLiteral("Сообщения "), header,
                           QVariantMap{{QStringLiteral("Lines"), lines}}},
             none);
  }
};

// The installed implementation. Never null: before anything is installed a
// silent one answers every box as closed and every value as cancelled.
TUserInterface& UI();
// Installs ui (not owned) and returns the previous one; nullptr restores the silent one.
TUserInterface* SetUserInterface(TUserInterface* ui);
