#pragma once
// TFormRestShop: the register-2 (trading hall) rests reply, viewed (mode 0),
// picked from by quantity (1), by one product closing at once (2, the
// caller reads the current row) or by mark for alcohol sold (3).
#include "core/settings.h"
#include "egais/views/forms/rests_base.h"

class QCheckBox;

inline constexpr TSettingKey kSettingRestShopSortColumn{"RESTSHOP", "SORT", "COLUMN"};
inline constexpr TSettingKey kSettingRestShopSortOrder{"RESTSHOP", "SORT", "ORDER"};
class TFormRestShop : public TFormRestsBase {
  Q_OBJECT
 public:
  explicit TFormRestShop(QWidget* parent = nullptr);
  ~TFormRestShop() override;

  enum { pcName, pcKind, pcVolume, pcOrg, pcQuantity, pcAlccode, pcMark, pcPrice, pcCount };

  // The organisation and subdivision whose program rests are shown beside.
  QString OrgId, PodrId;

  QCheckBox* cbSvodno;
  bool SalePrice = false;

  void FormShow();
  void FormClose() override;
  void FillGrid() override;
  void GoodsGridDblClick() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  int BarcodeColumn() const override;
  int PickQuantityColumn() const override { return pcQuantity; }
  bool OtherRegister() const override { return false; }
  QList<int> ExportNumberColumns() const override;
  bool RestRowPicked(int row) const override;
  bool PickRowCurrent(int row) const override;

 private:
  void Fill(bool keepSort);
  bool consolidated_ = false;
  bool shown_ = false;
};

TFormRestShop* FormRestShop();
