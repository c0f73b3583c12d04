#pragma once
// TMainForm: the accounting main window. A header with the current
// organisation and six buttons, a side menu in two alternative columns (texts
// or icons) and a notebook of pages. Each page is its own class in its
// subsystem's forms/ folder; the subsystems register their pages and menu
// rows (services/forms/main_page.h), and the pages see the window only
// through its page context.
#include <QMainWindow>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>

#include "cashdesk/forms/markirovka_info_main.h"
#include "core/datamodule_records.h"
#include "core/settings.h"
#include "services/program_settings.h"
#include "services/current_org.h"
#include "services/forms/main_page.h"

class QFrame;
class QIcon;
class QLabel;
class QStackedWidget;
class QToolButton;
class TMainPage;
class TPodrList;
class TScanner;
class TUTM;
class TMenuLabel;

// The main window's settings.
inline constexpr TSettingKey kSettingMainMenu{"MainForm", "", "MENU"};  // "SHORT": icon column
inline constexpr TSettingKey kSettingMainOrg{"MainForm", "", "ORG"};    // the last organisation
inline constexpr TSettingKey kSettingPartnerSite{"SYSTEM", "", "PARTNER_SITE_INFO"};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- frame ---
  QFrame* HeadPanel;
  QToolButton* btnMessages;
  QLabel* lbOrg;
  QToolButton* btnHelp;
  QToolButton* btnSettings;
  QToolButton* btnRMK;
  QToolButton* btnHistory;
  QFrame* MenuPanel;
  QFrame* TextPanel;
  QFrame* IconPanel;
  QFrame* MainPanel;
  QStackedWidget* Notebook;

  // --- state shared with the pages ---
  TOrg Org;
  // The current organisation and its subdivisions.
  std::unique_ptr<TPodrList> PodrList;
  std::unique_ptr<TScanner> Scanner;
  QString HelpUrl;
  bool JustShown = false;
  int IconPanelWidth = 0;
  int TextPanelWidth = 0;
  std::unique_ptr<TUTM> UTM;

  // What the pages see of the window.
  TPageContext& Context() const { return *context_; }

  // Page names in notebook order.
  static const QStringList& PageNames();
  // The page of that name (nullptr when there is none) and the page of a class.
  TMainPage* Page(const QString& name) const;
  template <class T>
  T* Page() const {
    for (TMainPage* p : pages_)
      if (auto* t = qobject_cast<T*>(p)) return t;
    return nullptr;
  }

  void RefreshPage(const QString& pageName);
  void PageBeforeShow(int newIndex);
  // Selects a notebook page, running its before-show handler when it changes.
  void SetPageIndex(int index);
  QString CurrentPageName() const;

  void MenuLabelClick(QObject* sender);
  void btnExpandMenu1Click(QObject* sender);
  void btnMenuCloseClick();
  void btnMenuOpenClick();
  void MenuLabelMouseEnter(QObject* sender);
  void MenuLabelMouseLeave(QObject* sender);
  void btnMessagesClick();
  // The messages button after a check of the vendor's messages (TSiteMessagesState).
  void SetMessagesButton(int state);
  void btnSettingsClick();
  void btnHelpClick();
  void SetExportCaptions();
  void InitSiteLinks();
  // Enter in a list grid opens the current row like a double click.
  void DBGridPodrKeyDown(QObject* sender, int& key);
  void AppException(QObject* sender, const std::exception& e);

  // Hides pages and buttons the current user has no right to.
  void ApplyRights();
  void FormShow();
  // The close question; false keeps the program open.
  bool FormCloseQuery();
  // Stores the window's layout and choices.
  void FormClose();

  // Makes organisation id current for the whole program: its details on
  // page 0, the program-wide values, the organisation's lists closed and
  // reopened, the subdivision boxes refilled, the report grids emptied. An
  // unknown id keeps the previous organisation; the rest still runs.
  void SelectOrg(const QString& id);
  // Reloads PodrList for Org and refills the subdivision boxes of the pages.
  void Init_cbPodr();
  void ResetJournalGrid();
  void ResetVedomostGrid();
  void ResetSalesGrid();
  // The header's organisation actions.
  void btnRMKClick();
  void btnHistoryClick();
  void btnInfoClick();

  // The pages' handlers under the design's names.
  void btnSaveOrgClick();
  void btnLoadDeclClick();
  void Button1Click();
  void SetEgaisPodr(const QString& podrId);
  void ReadUtm(bool keepPodr);
  // Whether the organisation details were edited and not written.
  bool RekvChanged() const;

  // Whether the scanner of the goods page listens now.
  bool ScannerEnabled() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void BuildHead();
  // A picture of the program's resources as an icon; empty when missing.
  static QIcon ResourceIcon(const QString& name);
  void BuildMenu();
  void BuildPages();
  void SetButtonGlyphs();
  void HighlightMenu();
  QToolButton* MakeExpandButton(QWidget* parent, const QString& name);
  void SetGroupPicture(QToolButton* button, bool expanded);
  bool shown_ = false;
  // The program is ending without the close question (no organisation at
  // the first showing).
  bool ending_ = false;
  QList<TMainPage*> pages_;
  QList<TMenuRow> menu_;
  std::unique_ptr<TPageContext> context_;
};

extern TMainForm* MainForm;
// Set when the main window's first showing has finished.
extern bool MainFormReady;
