#pragma once
// TFormFix_egais: the fixation of excise marks on form-2 lots (Kind 0) or
// its release (Kind 2). Each form-2 id of the list holds the marks scanned
// for it; the act is stored, and the opener sends it when the send flag is
// set.
#include <QDialog>
#include <QHash>
#include <QString>
#include <memory>

#include "egais/hall/forms/trade_hall_forms.h"
#include "utm/utm_int.h"

class QDateEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class TScanner;

class TFormFix_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormFix_egais(QWidget* parent = nullptr);
  ~TFormFix_egais() override;

  // ---- Set by the opener.
  TUTM* Utm = nullptr;
  QString Id;    // utm_mu id, empty for a new act; after OK the stored row's
  int Kind = 0;  // a new act's; a stored act's from its row

  QLineEdit *edNum, *edNote;
  QDateEdit* edDate;
  QListWidget* SprList;
  QTableWidget* Grid;
  QPushButton *btn_edit, *btn_new, *btn_delete, *btnSend, *btnOk, *Button4, *btnBC_input, *btnBC_set;

  void FormShow() override;
  void btnAddF2Click();
  void btn_editClick();
  void btnDelF2Click();
  void AddScannedMark(const QString& text);
  // The marks of the selected id into the table, mark selected when given.
  void ShowMarks(const QString& selectMark = QString());
  bool CheckDocument();
  bool SaveDocument();
  bool Save() override { return SaveDocument(); }
  // The act as the list holds it.
  TFixBarCodeItems Items() const;

 protected:
  void FormClose() override;

 private:
  QListWidgetItem* AppendF2(const QString& f2, const QStringList& marks);
  QListWidgetItem* FindF2(const QString& f2) const;
  void ClearList();

  std::unique_ptr<TScanner> scanner_;
  QHash<QString, QListWidgetItem*> marksOf_;  // each mark of the act and its id's item
};

TFormFix_egais* FormFix_egais();
// Opens a fixation act (id empty: a new one of kind 0 or 2) over the client;
// True when it closed with OK, with the stored id and the send flag.
bool OpenFixAct(TUTM* utm, QString& id, int kind, bool& send);
