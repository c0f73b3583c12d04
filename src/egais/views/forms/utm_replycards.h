#pragma once
// The small windows that show one EGAIS reply held as a node tree: a
// producer's product list, the certificates of forms 1, 2, A and B and the
// movements of a form-2 id. The caller hands over the node before showing
// and keeps owning the tree.
#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TNode;
class TUTM;

class TFormProductsInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProductsInfo(QWidget* parent = nullptr);
  TNode* Node = nullptr;  // rap:Products
  TUTM* Utm = nullptr;    // for the product card's imports
  void FormShow();
  void edProducerButtonClick();
  // The card of the row's product (its name button).
  void OpenRowProduct(int row);
  void btnExcelClick();
  QLineEdit* edProducer;
  QTableWidget* GoodsGrid;
  QPushButton *btnExcel, *Button4, *btnRegister;

 private:
  TNode* producer_ = nullptr;
};

// The four certificate cards: one layout, each with its own fields.
class TFormCertInfo : public QDialog {
  Q_OBJECT
 public:
  // The reply's value names, empty for a field the card lacks.
  struct TFields {
    QString RegId, TtnNumber, TtnDate, EgaisNumber, EgaisDate, ShippingDate, BottlingDate, Shipper, Consignee,
        Product, ProductName, Quantity;
    bool OrgThroughNames = false;  // organisations and product through GetOrgNode
    QString ShippingLabel;
  };
  TFormCertInfo(const QString& name, const QString& caption, const TFields& fields, QWidget* parent = nullptr);
  TNode* Node = nullptr;
  TUTM* Utm = nullptr;
  void FormShow();
  void edShipperButtonClick();
  void edBuyerButtonClick();
  void edGoodsButtonClick();
  // The field next to a label ("Рег. номер", "Поставщик", ...), or nullptr.
  QLineEdit* Field(const QString& label) const;

 private:
  TNode* Element(const QString& name) const;
  TFields fields_;
  QList<QPair<QString, QLineEdit*>> edits_;
};

class TForm1Info : public TFormCertInfo {
  Q_OBJECT
 public:
  explicit TForm1Info(QWidget* parent = nullptr);
};
class TForm2Info : public TFormCertInfo {
  Q_OBJECT
 public:
  explicit TForm2Info(QWidget* parent = nullptr);
};
class TFormAInfo : public TFormCertInfo {
  Q_OBJECT
 public:
  explicit TFormAInfo(QWidget* parent = nullptr);
};
class TFormBInfo : public TFormCertInfo {
  Q_OBJECT
 public:
  explicit TFormBInfo(QWidget* parent = nullptr);
};

class TFormBHistoryInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBHistoryInfo(QWidget* parent = nullptr);
  TNode* Node = nullptr;  // s:ReplyHistForm2
  void FormShow();
  QLineEdit *edNumber, *edDate;
  QTableWidget* grid;
};

// The movement's document type as the list names it; empty when unknown.
QString HistoryDocTypeName(const QString& docType);

// The cards made once and shown modally on a node the caller keeps.
void ShowProductsInfo(TUTM* utm, TNode* products);
void ShowForm1Info(TUTM* utm, TNode* reply);
void ShowForm2Info(TUTM* utm, TNode* reply);
void ShowFormAInfo(TUTM* utm, TNode* reply);
void ShowFormBInfo(TUTM* utm, TNode* reply);
void ShowFormBHistoryInfo(TNode* reply);
// The organisation and product cards in view mode on a node of a reply.
void ShowOrgCard(TNode* org);
// A button on a read-only party field: the card of the organisation that
// party() finds (GetOrgNode of it), in view mode.
void AddOrgCardButton(QLineEdit* edit, const std::function<TNode*()>& party);
void ShowProductCardOf(TUTM* utm, TNode* product);
