#pragma once
// The main window's primary documents page.
#include <QString>

#include <functional>

#include "core/datamodule_queries.h"
#include "refbooks/doc_journal.h"
#include "services/forms/main_page.h"

class QLabel;
class QTableView;
class TQueryModel;

// tpDocs: the primary documents of one kind group, over the journal sqDoc.
class TPageDocs : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDocs(TPageContext& context);
  void Refresh() override { OpenDocList(); }
  // The menu's rows show one kind group each.
  int MenuVariant() const override { return DocKind; }
  void SetMenuVariant(int kind) override { DocKind = kind; }
  void LoadLayout() override;
  void SaveLayout() override;
  // 0 all, 1 purchases, 2 sales, 3 other.
  int DocKind = 0;
  QString DocLocateId;
  bool DocColsSized = false, DocColsMoved = false;
  TDocJournalFilter Filter;  // as the filter dialog leaves it
  class TFormFilterParams* FilterParams = nullptr;

  QLabel* lbJournal;
  QTableView* DBGridDoc;
  TQueryModel* Model;

  void OpenDocList();
  void ShowDocJournalState();
  void btnAddDocClick();
  void btnEditDocClick();
  void btnCopyDocClick();
  void btnDeleteDocClick();
  void btnFilterClick();
  void btnSearchClick();
  void btnExcelDocClick();

  // The journal search, installed by its module; a filter dialog installed
  // here replaces the page's own (tests).
  static inline std::function<void(TPageDocs& page)> FilterDialog;
  static inline std::function<void(TListQuery& journal)> SearchDocs;
};
