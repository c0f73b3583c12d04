#pragma once
// A user interface for tests: records every box and value request that model
// code shows, and answers from lists the test prepared.
//
//   TScriptedUI ui;              // installed for the lifetime of the object
//   ui.answers = {1};            // the next box: its first button ("Да")
//   ui.values = {QVariant(2.5)}; // the next value dialog answers 2.5
//   ...
//   EXPECT_EQ(ui.Texts(), QStringList{"Сохранить изменения?"});
#include <QList>
#include <functional>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "core/ui.h"

struct TShownBox {
  TMsgKind kind;
  QString caption;
  QString text;
  QStringList buttons;
  int answer;
};

struct TAskedValue {
  TValueRequest request;
  QVariant initial;
  bool accepted;
};

class TScriptedUI : public TUserInterface {
 public:
  TScriptedUI();
  ~TScriptedUI() override;

  // Answers for the next boxes, in order: the 1-based button number, 0 = closed.
  // When the list is empty a box is answered with defaultAnswer.
  QList<int> answers;
  int defaultAnswer = 0;
  // Answers for the next value requests: a valid QVariant is entered, an
  // invalid one (QVariant()) cancels. When the list is empty the request is cancelled.
  QList<QVariant> values;

  // Runs while each box is open, before it is answered (a timer that fires
  // meanwhile).
  std::function<void()> whileOpen;

  QList<TShownBox> boxes;
  QList<TAskedValue> asked;
  // Every message log shown: its header and lines.
  struct TShownLog {
    QString header;
    QStringList lines;
  };
  QList<TShownLog> logs;

  // The texts of every box shown so far.
  QStringList Texts() const;
  // The text of the last box, empty when none was shown.
  QString LastText() const;
  void Clear();

  int MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                 const QStringList& buttons) override;
  bool AskValue(const TValueRequest& request, QVariant& value) override;
  void ShowMessageLog(const QString& header, const QStringList& lines) override;

 private:
  TUserInterface* previous_;
};
