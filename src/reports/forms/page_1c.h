#pragma once
// tp1C: the exchange with cash registers, 1C and other programs.
#include <QList>
#include <memory>

#include "services/forms/main_page.h"

class QCheckBox;
class QDateEdit;
class QRadioButton;
class TNamedStringList;

// tp1C: the exchange with cash registers and other programs; it refreshes
// through its own before-show handler.
class TPage1C : public TMainPage {
  Q_OBJECT
 public:
  explicit TPage1C(TPageContext& context);
  ~TPage1C() override;
  bool RefreshOnShow() const override { return false; }
  void LoadLayout() override;
  // Goods chosen for the exchange (id, goods_id, group_id, name).
  std::unique_ptr<TNamedStringList> ExchangeGoods;
  // The import of documents and goods: its mode and switches.
  QRadioButton *rbAllDoc, *rbChangeDoc, *rbDontChangeDoc, *rbAllDocErase;
  QDateEdit *DateEdit9, *DateEdit10;
  // cbSeekBarCode ... cbChangeVolume, in the order of their stored switches.
  QList<QCheckBox*> ImportSwitches;
  // Checks the mode's button: 0 rbAllDoc .. 3 rbAllDocErase; any other
  // value checks none.
  void SetImportDocMode(int mode);
  void rbAllDocEraseChange();
};
