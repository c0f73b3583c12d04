#pragma once
// TFormRestsInfo: the register-1 rests reply, viewed (mode 0) or picked from
// into a document (modes 1 outgoing or return waybill, 2 transfer to the
// trading hall, 3 write-off, 4 write-off of the kind "sale"). After OK the
// caller reads the pick grid's rows.
#include <array>

#include "core/settings.h"
#include "egais/views/forms/rests_base.h"

class QCheckBox;
class QGroupBox;

inline constexpr TSettingKey kSettingRestInfoSortColumn{"RESTINFO", "SORT", "COLUMN"};
inline constexpr TSettingKey kSettingRestInfoSortOrder{"RESTINFO", "SORT", "ORDER"};
inline constexpr TSettingKey kSettingMuUseUtm{"EGAIS", "MU", "USE_UTM"};
// RESTINFO/VISIBILITY/<item>: "1"/"0", the ticked items of the column group.
extern const char kRestInfoVisibility[];

class TFormRestsInfo : public TFormRestsBase {
  Q_OBJECT
 public:
  explicit TFormRestsInfo(QWidget* parent = nullptr);

  // The pick grid's columns, as the calling documents read them.
  enum { pcName, pcKind, pcVolume, pcF1, pcF2, pcQuantity, pcPrice, pcAlccode, pcMark, pcCount };

  // Return to a supplier: only that supplier's batches (and those of no
  // known supplier). Cleared at every closing.
  QString SupplierId, SupplierName;

  QGroupBox* CheckGroup1;
  std::array<QCheckBox*, 6> CheckItems{};
  QCheckBox* cbUseUTM;
  QLabel* stWarning;
  bool AlcoPresent = false;
  bool OnlyBeer = false;
  bool AskRestBCode = true;

  void FormShow();
  void FormClose() override;
  void CheckGroup1ItemClick(int item);
  void FillGrid() override;
  void GoodsGridDblClick() override;
  void GoodsGridMouseUp(int row, int col) override;
  void PickMarks(const QString& f2);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  int BarcodeColumn() const override;
  int PickQuantityColumn() const override { return pcQuantity; }
  bool OtherRegister() const override { return true; }
  QList<int> ExportNumberColumns() const override;
  bool RestRowPicked(int row) const override;
  bool PickRowCurrent(int row) const override;
  QString CellPicture(int row, int col) const override;

 private:
  void ShowItemColumns(int item);
  bool shown_ = false;
};

TFormRestsInfo* FormRestsInfo();
