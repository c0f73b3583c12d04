#pragma once
// TFormXSDCheck: checks any XML file against any XSD schema the user picks.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormXSDCheck : public QDialog {
  Q_OBJECT
 public:
  explicit TFormXSDCheck(QWidget* parent = nullptr);

  QLineEdit* edFileXML;
  QLineEdit* edFileXSD;
  QPushButton* btnCheck;
  QPushButton* Button2;

  void edFileXMLButtonClick();
  void edFileXSDButtonClick();
  void btnCheckClick();
};
