#pragma once
// TFormTicket_egais: a ticket of the register, stored (Id) or handed over
// as a tree by the queries tab (Doc); read-only.
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TNode;

class TFormTicket_egais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTicket_egais(QWidget* parent = nullptr);
  ~TFormTicket_egais() override;

  QString Id;                 // utm_doc id, empty when Doc is handed over
  std::unique_ptr<TNode> Doc;  // the ticket; owned, released when the window closes

  // Fills the window. A row that is missing or a document that does not read
  // releases Doc, is shown to the user and reported: False, and the window
  // is not to be shown.
  bool FormShow();

  QLabel *stHeader, *Label7;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QPlainTextEdit* Memo1;
  QPushButton* btnClose;

  void done(int r) override;

 private:
  void Load();
  bool wasShown_ = false;
};

// Opens the stored ticket id (a utm_doc id) modally.
void OpenTicket(QWidget* parent, const QString& id);
// Shows a ticket tree fetched from the transport module; the window owns it.
void OpenTicketTree(QWidget* parent, std::unique_ptr<TNode> doc);
