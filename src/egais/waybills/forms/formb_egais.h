#pragma once
// TFormFB_egais: a stored registration of a waybill's positions (form 2 or
// form B), read-only.
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TNode;

class TFormFB_egais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFB_egais(QWidget* parent = nullptr);
  ~TFormFB_egais() override;

  enum { colNo, colF2, colBottling, colCount };

  QString Id;  // utm_doc id; set before FormShow
  // Reads the registration and fills the window; raises when a row it needs
  // is missing or the document does not read.
  void FormShow();
  bool Form2() const { return form2_; }

  QLabel* stHeader;
  QLineEdit *edShipper, *edBuyer, *Edit2;
  QTableWidget* grid;
  QPushButton* btnClose;

  void done(int r) override;

 private:
  std::unique_ptr<TNode> doc_;
  bool form2_ = false;
  bool wasShown_ = false;
};

// Opens the registration id (a utm_doc id) modally in the one window of the run.
void OpenForm2Reg(QWidget* parent, const QString& id);
