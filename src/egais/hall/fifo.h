#pragma once
// The form-2 ids of a return from the trading hall, first in, first out:
// the hall is taken to have sold its oldest stock first, so what it holds
// came with the newest accepted transfers to the hall, less what went back
// from them since.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Treg2fifo {
 public:
  Treg2fifo(const QString& orgId, const QString& podrId);

  // Demand for a product; one open demand record per product, first in its list.
  void AddDemand(const QString& alccode, double quantity);
  // Assigns the demand to the lots of the transfer history, newest first,
  // until none is left. A stored quantity that is no number raises.
  void Build();

  // The records of a product after Build: record 0 is what became of the
  // open demand (an empty id for an uncovered rest), then the lots split off
  // on the way. 0, or empty texts, out of range.
  int LotCount(const QString& alccode) const;
  QString LotF2(const QString& alccode, int n) const;
  QString LotQuantity(const QString& alccode, int n) const;

  double DemandTotal() const { return demand_; }

 private:
  struct TLot {
    QString F2;
    double Quantity = 0;
    bool Returned = false;
  };
  void TakeTransfer(QList<TLot>& lots, const QString& f2, double q);
  static void TakeReturn(QList<TLot>& lots, const QString& f2, double q);
  const TLot* Lot(const QString& alccode, int n) const;

  QHash<QString, QList<TLot>> lots_;
  QString org_, podr_;
  double demand_ = 0;
};

// The lines of a return (rows of the transfer form's grid: 0 number,
// 1 name, 2 kind, 3 capacity, 4 quantity, 5 form-2 id, 6 alccode): lines of
// one product merged, "0" lines dropped, then one line per lot with its
// form-2 id. A quantity that is no number stops it with a message and
// leaves the rows as they were (False).
bool FillF2ByFifo(const QString& orgId, const QString& podrId, QList<QStringList>& rows);
