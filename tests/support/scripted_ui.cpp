/*
 * Plays the user for model code under test: construction installs the object as the current
 * interface and destruction puts the former one back, so nested instances must end in reverse
 * order. Boxes and value requests each consume the next prepared answer from their own list, and
 * what was shown is recorded together with the answer given.
 */
#include "support/scripted_ui.h"

TScriptedUI::TScriptedUI() { previous_ = SetUserInterface(this); }

TScriptedUI::~TScriptedUI() { SetUserInterface(previous_); }

QStringList TScriptedUI::Texts() const {
  QStringList out;
  for (const auto& b : boxes) out << b.text;
  return out;
}

QString TScriptedUI::LastText() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

void TScriptedUI::Clear() {
  boxes.clear();
  asked.clear();
  logs.clear();
  answers.clear();
  values.clear();
}

int TScriptedUI::MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                            const QStringList& buttons) {
  if (whileOpen) whileOpen();
  // The answer is taken only after whileOpen has run, so the hook can still add to answers, and a
  // box it opens itself is answered and recorded first.
  int answer = answers.isEmpty() ? defaultAnswer : answers.takeFirst();
  boxes.append({kind, caption, text, buttons, answer});
  return answer;
}

bool TScriptedUI::AskValue(const TValueRequest& request, QVariant& value) {
  // value carries the proposal in and the answer out, so the proposal is copied before it can be
  // overwritten; a cancelled request leaves value as it came.
  QVariant initial = value;
  QVariant answer = values.isEmpty() ? QVariant() : values.takeFirst();
  bool accepted = answer.isValid();
  if (accepted) value = answer;
  asked.append({request, initial, accepted});
  return accepted;
}

void TScriptedUI::ShowMessageLog(const QString& header, const QStringList& lines) {
  logs.append({header, lines});
}
