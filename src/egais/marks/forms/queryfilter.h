#pragma once
// TFormQueryFilter: "Проверка марок на остатках ЕГАИС". Collects scanned
// marks, asks EGAIS which of them are on the balance and shows the stored
// answer; a stored answer opens read-only by its query id.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class TScanner;
class TUTM;

class TFormQueryFilter : public QDialog {
  Q_OBJECT
 public:
  explicit TFormQueryFilter(TUTM& utm, QWidget* parent = nullptr);
  ~TFormQueryFilter() override;

  // utm_queries.id of the result shown; empty while collecting.
  QString Id;

  void FormShow();
  void ShowResult();
  void AddScannedMark(const QString& text);
  void btnSendClick();
  void btnBC_inputClick();
  void done(int r) override;

  QTableWidget* Grid;
  QPushButton *ButtonClose, *btnSend, *btnBC_input, *btnBC_set;
  QLabel* Label1;

 private:
  TUTM& utm_;
  std::unique_ptr<TScanner> scanner_;
  bool shown_ = false;
};

// A new query (empty id) or the stored result of a query, modally.
void ShowQueryFilter(TUTM& utm, QWidget* parent, const QString& id);
