#pragma once
// TReturnWayBill: our own waybill (a return of goods to their supplier or a
// shipment) without a window: the document as a tree of the waybill schema,
// read from its stored row, made from the incoming waybill it returns or
// new; its lines' marks; the register-1 rests it is filled from and the
// lines those give. The window (forms/ttn_return_egais) derives from it and
// keeps the lines in its grid.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/containers.h"

// A line's sum as the form shows it: two decimals, loaded or edited.
QString ReturnLineSumText(double sum);

class TNode;
class TUTM;

// What the window shows of a document read or made by LoadDocument.
struct TReturnWayBillHead {
  QString Caption;  // the window's title
  QString Num;      // empty for a new document
  QDate Date;
  int Kind = 0;     // 0 a return, 1 a shipment
  bool ReadOnly = false;
  QString Shipper, Buyer, Transport;
  QList<QStringList> Lines;  // cells by column
  double Total = 0;          // the sum of the lines that have one
};

class TReturnWayBill {
 public:
  TReturnWayBill() = default;
  virtual ~TReturnWayBill() = default;
  TReturnWayBill(const TReturnWayBill&) = delete;
  TReturnWayBill& operator=(const TReturnWayBill&) = delete;

  // A line's cells, in the grid's column order.
  enum { colNo, colPic, colName, colVolume, colQuantity, colPrice, colSum, colF1, colF2, colAlccode, colKey,
         colCount };

  // ---- Set by the opener: the stored waybill (empty for a new one; after
  // OK the stored row's id) and the incoming waybill it returns.
  TUTM* Utm = nullptr;
  QString Id;
  QString SourceId;

  int DocVersion = 4;
  std::unique_ptr<TNode> DocTree;
  TNode* WayBillNode = nullptr;
  std::unique_ptr<TNode> RestsReply;
  TMarksList Marks;

  // Reads the stored waybill Id, or makes a new return of SourceId (the
  // supplier becomes the consignee, the transport block is new), or a new
  // waybill of the format the user chooses; the lines' marks go into Marks.
  // Raises for a missing row or a source of a format we cannot return.
  TReturnWayBillHead LoadDocument();
  // Forgets the document, the rests reply and the source.
  void ForgetDocument();

  // A position for the line key with the product of alccode (from the rests
  // reply, else the stored cards) added to the document; a copy of the
  // product in product when asked. False, nothing added, when the product is
  // unknown.
  bool AddXmlPosition(const QString& key, const QString& alccode, std::unique_ptr<TNode>* product = nullptr);
  // The product of the document's position with that Identity, or null.
  TNode* PositionProduct(const QString& key) const;

 protected:
  TNode* Header() const;
  // The organisation node of a party ("Shipper", "Consignee").
  TNode* OrgOf(const char* party) const;
  void ReadConsignee(QString& fsrarId, QString& name) const;
  // The register-1 rests reply, asked of the module on first need.
  bool EnsureRests();
  QString NewKey() const;
  // A line per lot of the rests reply (only those from fsrarId when given),
  // each with its position in the document and the marks the module still
  // holds for its registration; what is amiss goes to the messages.
  QList<QStringList> LinesOfAllRests(const QString& fsrarId);
  // The form-1 and form-2 registrations a mark came with, empty when unknown.
  static void RegistrationsOfMark(const QString& mark, QString& f1, QString& f2);
  // The text of what keeps the parties from being saved, empty when none.
  QString PartiesError() const;
  // Stores the document unsent with the lines rows; Id becomes the stored row's.
  bool StoreDocument(const QList<QStringList>& rows, int kind, const QDate& date, const QString& num);

 private:
  const TNode* indexedReply_ = nullptr;
  QHash<QString, const TNode*> restsProducts_;
};
