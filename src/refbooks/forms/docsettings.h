#pragma once
// TFormDocSettings: "Настройки заполнения документа", the filling settings
// of one document.
#include <QDialog>

#include "refbooks/doc_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class TFormDocSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDocSettings(QWidget* parent = nullptr);
  // The document, whether it corrects rests, and the record to edit.
  void SetUp(const QString& docId, bool correction, const TDocSettings& s);
  // The record as edited.
  TDocSettings Settings() const;

  QCheckBox* cbFlag[5];  // the fifth shown inverted: "Заполнять товарами с нулевыми остатками"
  QLineEdit* edVid;
  QLineEdit* edName;
  QComboBox* cbGroup;
  QGroupBox* rgAmount;  // "Колонки Количество"
  QRadioButton* rbAmount[3];

 private:
  QString docId_;
};
