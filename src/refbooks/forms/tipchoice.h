#pragma once
// TFormTipChoice: the kind of a new primary document or the type of a
// fiscal register, chosen by clicking a large icon.
#include <QDialog>

class QListWidget;

class TFormTipChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTipChoice(QWidget* parent = nullptr);

  QListWidget* ListView1;
  int Mode = -1;          // 0 document kinds, 1 register types; -1 before the first question
  int OnlyOther = -1;     // the document list shown: 1 reduced, 0 all, -1 none yet
  int ChosenValue = -1;

  // Switches to the question and the list asked for, filling the items when they differ.
  void SetMode(int mode, bool onlyOther = false);
  void ListView1Click();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;
};

TFormTipChoice* FormTipChoice();
// The kind of a new document (TDocKind), -1 when cancelled. onlyOther
// offers the kinds other than purchases and sales.
int ChooseDocTip(bool onlyOther);
// The type of a fiscal register: 0 "Демо", 1 "Штрих-М", 2 "Viki Print", 3 "Атол"; -1 when cancelled.
int ChooseFRType();
