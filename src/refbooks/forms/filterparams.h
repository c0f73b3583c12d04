#pragma once
// TFormFilterParams: the documents journal filter. It keeps the choices for
// one organisation, remembers them between runs and hands them to the
// journal as a TDocJournalFilter; it builds no SQL itself.
#include <QDialog>

#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "refbooks/doc_journal.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;

class TFormFilterParams : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFilterParams(QWidget* parent = nullptr);
  ~TFormFilterParams() override;

  QCheckBox* cbFilterPeriod;
  QDateEdit* DateEdit1;
  QDateEdit* DateEdit2;
  QCheckBox* cbFilterPodr;
  QComboBox* cbPodr;
  QCheckBox* cbFilterGoods;
  QLineEdit* edGoods;
  QCheckBox* cbFilterGroup;
  QLineEdit* edGroup;
  QCheckBox* cbFilterPostav;
  QLineEdit* edPostav;
  QCheckBox* cbFilterTip;
  QComboBox* cbTip;
  QPushButton* btnFilter;
  QPushButton* btnFilter1;

  TOrg FilterOrg;
  TPodrList FilterPodrList;
  bool FilterOn = false;
  int JournalKind = 0;  // 0 all, 1 purchases, 2 sales, 3 other
  QString FilterPodrId, FilterGoodsId, FilterGroupId, FilterPostavId;
  int FilterTip = 0;
  bool WasShown = false;

  void SetOrg(const TOrg& org);
  // The choices as the journal reads them.
  TDocJournalFilter Filter() const;
  void FormShow();
  void UpdateControls();
  void btnFilterClick();
  void btnFilter1Click();
  void ChooseGoods();
  void ChooseGroup();
  void ChoosePostav();
  // Writes the choices to the settings (done at destruction when shown).
  void SaveChoices();

  // The kind codes of cbTip's entries, in order.
  static const QList<int>& TipKinds();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* rowPostav_;
  QWidget* rowTip_;
};
