#pragma once
// TFormUpdateInfo: the release notes, after an update and as the version
// history.
#include <QDialog>
#include <functional>

class QTextBrowser;
class QFrame;
class QPushButton;
class QUrl;

class TFormUpdateInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormUpdateInfo(QWidget* parent = nullptr);

  QTextBrowser* HtmlPanel1;
  QFrame* Panel1;
  QPushButton* Button1;

  // True once the update news has been shown in this run.
  static inline bool NewsShown = false;

  void HtmlPanel1HotClick(const QUrl& url);
};

// The notes newer than the replaced build, once a run, after an update.
void ShowUpdateNews(QWidget* parent = nullptr);
// Every note, newest first.
void ShowVersionHistory(QWidget* parent = nullptr);
