/*
 * Turns release notes into an HTML page and shows it in a dialog whose links are opened through
 * ShellOpen. Both entry points gather build numbers, ask for their text and stop when it is empty;
 * otherwise ShowNotes makes the form on the stack, fills it and runs it. The static NewsShown flag
 * limits the update news to one showing, while the history ignores it.
 */
#include "services/forms/update_info.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "services/program_run.h"
#include "services/update.h"

TFormUpdateInfo::TFormUpdateInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormUpdateInfo"));
  HtmlPanel1 = new QTextBrowser(this);
  HtmlPanel1->setObjectName(QStringLiteral("HtmlPanel1"));
  // Stops the browser from loading a clicked link into itself; anchorClicked is still emitted and
  // HtmlPanel1HotClick takes over from there.
  HtmlPanel1->setOpenLinks(false);
  QFont font = HtmlPanel1->document()->defaultFont();
  font.setPointSize(12);
  HtmlPanel1->document()->setDefaultFont(font);
  connect(HtmlPanel1, &QTextBrowser::anchorClicked, this, &TFormUpdateInfo::HtmlPanel1HotClick);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Button1 = new QPushButton(QStringLiteral("Закрыть"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(HtmlPanel1, 1);
  layout->addWidget(Panel1);
  // Esc closes the dialog too (reject).
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 400);
}

void TFormUpdateInfo::HtmlPanel1HotClick(const QUrl& url) { ShellOpen(url.toString()); }

namespace {

void ShowNotes(QWidget* parent, const QString& caption, const QString& text) {
  TFormUpdateInfo form(parent);
  form.setWindowTitle(caption);
  form.HtmlPanel1->setHtml(ReleaseNotesPage(text));
  // Centres on the usable screen area with the size set in the constructor: for 1920x1080 at the
  // origin, (959, 539) minus (449, 199) puts the corner at (510, 340).
  if (QScreen* screen = form.screen()) form.move(screen->availableGeometry().center() - form.rect().center());
  ExecDialog(form);
}

}  // namespace

void ShowUpdateNews(QWidget* parent) {
  if (TFormUpdateInfo::NewsShown) return;
  const QString text = ReleaseNotesText(UpdateNewsBuilds(ProgramArguments()));
  if (text.isEmpty()) return;
  ShowNotes(parent, QStringLiteral("Описание изменений в новой версии"), text);
  // Set only after the notes were shown, so a call that found no text leaves a later one free to
  // try again.
  TFormUpdateInfo::NewsShown = true;
}

void ShowVersionHistory(QWidget* parent) {
  QList<int> builds = ReleaseNoteBuilds();
  std::reverse(builds.begin(), builds.end());
  const QString text = ReleaseNotesText(builds);
  if (text.isEmpty()) return;
  ShowNotes(parent, QStringLiteral("История версий"), text);
}
