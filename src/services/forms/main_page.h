#pragma once
// TMainPage: one page of the main window's notebook. Each page is a class of
// its subsystem's forms/ folder that holds its own state. A page knows the
// program through TPageContext only, never the main window; each subsystem
// registers its pages and menu rows at start-up (RegisterMainPage,
// RegisterMenuRow) and the main window builds itself from the registry.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "core/datamodule_queries.h"

class TPodrList;
class TUTM;
struct TOrg;

// What a page may ask of the program around it.
class TPageContext : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The current organisation and its subdivisions.
  virtual const TOrg& Org() const = 0;
  virtual TPodrList& PodrList() = 0;
  // The transport client of the current organisation.
  virtual TUTM& Utm() = 0;
  // Brings the page of that name up to date (empty: the page shown).
  virtual void Refresh(const QString& pageName = QString()) = 0;
  // Makes organisation id current (again, after its details were written).
  virtual void SelectOrg(const QString& id) = 0;
  // Reloads the subdivisions and refills the pages' subdivision boxes.
  virtual void ReloadPodrs() = 0;
  // Switches the scanner's listening on or off.
  virtual void EnableScanner(bool on) = 0;
  // The current organisation's FSRAR id was written to the database: the
  // organisation record and its details take it without a change to save.
  virtual void OrgFsrarIdStored(const QString& fsrarId) = 0;

 Q_SIGNALS:
  // A new organisation has been made current (or the current one re-read).
  void OrgChanged();
};

class TMainPage : public QWidget {
  Q_OBJECT
 public:
  TMainPage(TPageContext& context, const QString& name) : QWidget(nullptr), context_(context) {
    setObjectName(name);
  }

  TPageContext& Context() const { return context_; }
  // Brings the page up to date: opens its lists, enables its buttons.
  virtual void Refresh() {}
  // False for a page that refreshes through its own before-show handler.
  virtual bool RefreshOnShow() const { return true; }
  // Whether the scanner listens while the page is shown, and a scan.
  virtual bool UsesScanner() const { return false; }
  virtual void Scanned(const QString&) {}
  // Drops what was built for the previous organisation.
  virtual void Reset() {}
  // Edits not yet written (the organisation's details) and writing them.
  virtual bool HasUnsavedEdits() const { return false; }
  virtual void SaveEdits() {}
  // The variant a menu row shows the page in (the documents' kind group);
  // -1: the page has none.
  virtual int MenuVariant() const { return -1; }
  virtual void SetMenuVariant(int) {}
  // The page's part of the main window's stored layout.
  virtual void LoadLayout() {}
  virtual void SaveLayout() {}

 private:
  TPageContext& context_;
};

// --- the registry of pages and menu rows ---

// A notebook page: its name, its place in the notebook (ascending) and how
// it is built.
struct TMainPageRow {
  QString name;
  int position = 0;
  std::function<TMainPage*(TPageContext&)> make;
};

// The menu's groups, top to bottom.
enum TMenuGroupId { GroupOrg, GroupDecl, GroupRefs, GroupDocs, GroupReports, GroupEgais };

// A menu entry: its page, its label, text-column button and icon-column
// button, caption, picture and group. Within a group the icon column follows
// position, the text column textRow. An entry with an action runs it instead
// of showing its page; the action returns true to show the page afterwards.
struct TMenuRow {
  int position = 0;
  const char* page;
  const char* label;
  const char* textButton;
  const char* iconButton;
  const char* caption;
  const char* picture;
  TMenuGroupId group;
  const char* rowPanel;  // the entry's row in the text column (nullptr: unnamed)
  int textRow;
  std::function<bool(TPageContext&, QWidget* window)> action = {};
  int variant = -1;  // the page's menu variant (TMainPage::SetMenuVariant)
};

// A row of the same name (page, or label) replaces the one registered before.
void RegisterMainPage(TMainPageRow row);
void RegisterMenuRow(TMenuRow row);
// In notebook order and in position order.
QList<TMainPageRow> MainPageRows();
QList<TMenuRow> MenuRows();

// Helpers of the pages.
// Enables or disables the widgets of those names under root (missing ones
// are skipped).
void EnableWidgets(QWidget* root, std::initializer_list<const char*> names, bool on);
// Opens the list when it is closed, returning to the remembered row then (or
// on every call with always); true when the list has rows.
bool OpenList(TListQuery& q, const QString& locateId, bool always);
// Moves to the first row whose id equals id; a missing row leaves the cursor
// on the first row.
void LocateId(TListQuery& q, const QString& id);
// The organisation's lists take the current organisation when they open.
void OpenOrgList(TListQuery& q, const QString& orgId);
