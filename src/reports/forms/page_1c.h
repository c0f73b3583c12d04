#pragma once
// tp1C: the exchange with cash registers, 1C and other programs: one tab
// each for the load from an exchange file and the unload into one; further
// tabs join through AddTab.
#include <QHash>
#include <QList>
#include <functional>
#include <memory>

#include "services/forms/main_page.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;
class TNamedStringList;

// The help panels of the page's tabs: links open outside the program.
QTextBrowser* MakeHtmlPanel(QWidget* parent, const char* name, const QString& html);

class TPage1C : public TMainPage {
  Q_OBJECT
 public:
  explicit TPage1C(TPageContext& context);
  ~TPage1C() override;
  // The page's refresh when it is shown: the shown tab's show handler.
  void Refresh() override { tp1CBeforeShow(); }
  void LoadLayout() override;
  void tp1CBeforeShow();

  // The tabs. onShow runs whenever the tab becomes the shown one and when
  // the page is shown with it.
  QTabWidget* pc1C;
  void AddTab(QWidget* tab, const QString& caption, std::function<void()> onShow = {});

  // Goods chosen for the exchange (id, goods_id, group_id, name).
  std::unique_ptr<TNamedStringList> ExchangeGoods;

  // --- "Загрузка из файла"
  QWidget* tsImport1C;
  QLineEdit* edFile1C;
  QToolButton* edFile1CButton;
  QComboBox* cbPodr4;
  QRadioButton *rbAllDoc, *rbChangeDoc, *rbDontChangeDoc, *rbAllDocErase;
  QDateEdit *DateEdit9, *DateEdit10;
  // cbSeekBarCode ... cbChangeVolume, in the order of their stored switches.
  QList<QCheckBox*> ImportSwitches;
  QCheckBox* cbSeekAlcCode;  // shown only: the load always searches by AlcCode first
  QPushButton* btnImport1C;
  QTextBrowser* HtmlPanelImport;
  // The messages panel: hidden while it holds no line.
  QFrame* Panel39;
  QPlainTextEdit* InfoMemo;
  QToolButton *btn_import_OK, *btn_import_print;

  // Checks the mode's button: 0 rbAllDoc .. 3 rbAllDocErase; any other
  // value checks none.
  void SetImportDocMode(int mode);
  int ImportDocMode() const;  // -1: none checked
  void rbAllDocEraseChange();
  void edFile1CButtonClick();
  void btnImport1CClick();
  void SaveImportSettings();
  void ClearImportInfo();
  void AddImportInfo(const QString& line);
  void btn_import_printClick();

  // --- "Выгрузка в файл"
  QWidget* tsExport1C;
  QDateEdit *DateEdit7, *DateEdit8;
  QComboBox* cbPodr7;
  QLineEdit* edFile1CExp;
  QToolButton* edFile1CExpButton;
  QGroupBox* cgExportDocs;
  QList<QCheckBox*> ExportDocs;  // the items of cgExportDocs in order
  QPushButton* btnExportC1;
  QTextBrowser* HtmlPanelExport;
  void edFile1CExpButtonClick();
  void btnExportC1Click();

 private:
  void BuildImportTab();
  void BuildExportTab();
  QVBoxLayout* importLayout_ = nullptr;
  QHash<QWidget*, std::function<void()>> onShow_;
};
