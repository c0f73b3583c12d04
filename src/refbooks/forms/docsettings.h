#pragma once
// TFormDocSettings: "Настройки заполнения документа", the filling settings
// of one document.
#include <QDialog>

#include "refbooks/doc_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormDocSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDocSettings(QWidget* parent = nullptr);
  // The document, whether it corrects rests (only then the zero rests and the
  // quantity columns are editable), and the record to edit; then FormShow.
  void SetUp(const QString& docId, bool correction, const TDocSettings& s);
  // The record as saved by "ОК" (or "Да" to the close question).
  TDocSettings Settings() const { return Settings_; }

  void FormShow();
  // Writes the controls into the record; False, with the focus on the
  // control at fault, on the first refusal.
  bool SaveSettingsRecord();
  void edGroupButtonClick();
  bool IsModified() const { return Modified; }

  QCheckBox *chbVid, *cbGroup, *cbName;
  QComboBox* cbVid;
  QLineEdit *edGroup, *edName;
  QCheckBox *cbAllGoods, *cbAlco, *cbPivo, *cbNotAlco, *cbEmpty;
  QGroupBox* rgAmount;  // "Колонки Количество"
  QRadioButton* rbAmount[3];
  QPushButton *btnOk, *btnCancel;

  void done(int r) override;

 private:
  void Changed();
  void ApplyEnabling();

  QString DocKey;
  TDocSettings Settings_;
  bool RestOptions = false;
  QString ChosenGroupId;
  bool Modified = false;
  bool loading_ = false;
  QButtonGroup* amountGroup_;
};
