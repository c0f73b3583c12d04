#pragma once
// TFormCticket_egais: the supplier's answer to our discrepancy act
// (ConfirmTicket), read-only.
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TNode;

class TFormCticket_egais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCticket_egais(QWidget* parent = nullptr);
  ~TFormCticket_egais() override;

  QString Id;  // utm_doc id; set before FormShow

  // As the ticket view: False, after telling and reporting, when loading failed.
  bool FormShow();

  QLabel* stHeader;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  QPlainTextEdit* Memo1;
  QPushButton* btnClose;

  void done(int r) override;

 private:
  void Load();
  std::unique_ptr<TNode> doc_;
  bool wasShown_ = false;
};

// Opens the stored answer id (a utm_doc id) modally.
void OpenConfirmTicket(QWidget* parent, const QString& id);
