#pragma once
// TFormAct_egais: the discrepancy act on a received waybill: per position the
// quantity of the waybill and the quantity really received and, for
// waybills of format 3 and 4, the marks that did not come. Saving stores the
// act unsent (TUTM::SaveDifferenceAct); the EGAIS page sends it later.
#include <memory>

#include "core/containers.h"
#include "egais/hall/forms/trade_hall_forms.h"

class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class TNode;
class TUTM;

// On the EGAIS document forms' skeleton: its rows, its close and save
// handling and the kept geometry; the lines are the act's own.
class TFormAct_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  TFormAct_egais(TUTM& utm, QWidget* parent = nullptr);
  ~TFormAct_egais() override;

  enum { colNo, colPic, colName, colCapacity, colQuantity, colReal, colF2, colHasMarks, colCount };

  // Set by the opener: the utm_doc id of a stored act, or empty with TtnId
  // the utm_ttn id of the waybill a new act is made for.
  QString ActId;
  QString TtnId;

  // Reads the act or the waybill and fills the form; raises when a row it
  // needs is missing.
  void FormShow() override;
  // The value a cell of the received quantity keeps after the user typed
  // value into row (from 1): value itself, repaired, or the old one.
  QString gridValidateEntry(int row, const QString& value);
  // Any other typed cell (the registration number) changes the act.
  void MarkChanged() { changed_ = true; }
  bool CheckAct();
  bool SaveAct();
  bool Save() override { return SaveAct(); }
  void gridClick();
  // The registration column at most 180 pixels wide; the name takes the rest.
  void gridResize();

  int Version() const { return version_; }
  const TMarksList& MissingMarks() const { return missingMarks_; }

  QLineEdit *edShipper, *Edit1, *Edit2;
  QTableWidget *grid, *MarksGrid;
  QSplitter* Splitter;
  QPushButton *btnOk, *btnClose;

 public:
  // "ОК" on a read-only act keeps it open; otherwise the skeleton's close.
  void done(int r) override;

 protected:
  // The opener fills the act before showing it (a missing row stops the
  // opening there): the showing itself fills nothing.
  void showEvent(QShowEvent* e) override;
  void FormClose() override;
  bool HasChanges() const override { return changed_; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString Cell(int row, int col) const;  // row from 1
  void SetCell(int row, int col, const QString& text);

  TUTM& utm_;
  int version_ = 1;
  std::unique_ptr<TNode> doc_;
  TNode* wayBill_ = nullptr;
  TMarksList missingMarks_;
  bool changed_ = false;
};

// Opens the stored discrepancy act actId (a utm_doc id) modally; True when
// it was saved.
bool OpenDifferenceAct(QWidget* parent, TUTM& utm, const QString& actId);
// A new discrepancy act on the received waybill ttnId, after the user agreed
// to make one; refused for a waybill of the first format. True when saved.
bool CreateDifferenceAct(QWidget* parent, TUTM& utm, const QString& ttnId);
