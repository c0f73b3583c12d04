#pragma once
// TFormSiteMessages: the vendor's messages of one organisation, newest first,
// the selected one shown as HTML. The messages opened during a showing are
// marked read when the window closes.
#include <QDialog>
#include <QList>

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"

class QPushButton;
class QTableView;
class QTextBrowser;
class QUrl;
class TQueryModel;

class TFormSiteMessages : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSiteMessages(QWidget* parent = nullptr);
  ~TFormSiteMessages() override;

  QTableView* StringGrid1;
  QTextBrowser* HtmlPanel1;
  QPushButton* Button1;

  TOrg Org;               // set by the caller before each showing
  QList<qint64> ReadIds;  // messages opened during this showing

  void FormShow();
  // The current row changed: it counts as opened, and its body is shown.
  void StringGrid1SelectCell();
  void HtmlPanel1HotClick(const QUrl& url);
  void FormClose();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TListQuery& sqMessages;
  TQueryModel* model_;
};
