/*
 * Shows HTML pages in one modal window, built at first use and kept for later pages. ShowHintPage
 * asks the Hints() store whether the page is due, notes it there as shown, fills the window and
 * runs it. Button1 adds the page's id to the switched-off list of the same store.
 */
#include "services/forms/hint.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "services/hint.h"

TFormHint::TFormHint(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHint");
  setWindowTitle(QStringLiteral("Информация"));
  HtmlPanel1 = new QTextBrowser(this);
  HtmlPanel1->setObjectName("HtmlPanel1");
  // The browser must not follow a link itself, which would replace the page; anchorClicked passes
  // it to ShellOpen.
  HtmlPanel1->setOpenLinks(false);
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(12);
  HtmlPanel1->document()->setDefaultFont(font);
  HtmlPanel1->document()->setDefaultStyleSheet("a { color: blue; }");
  connect(HtmlPanel1, &QTextBrowser::anchorClicked, this,
          [](const QUrl& url) { ShellOpen(url.toString()); });
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Button1 = new QPushButton(QStringLiteral("Больше не показывать"), Panel1);
  Button1->setObjectName("Button1");
  // As an auto-default button it would take Enter while focused, and switch the page off.
  Button1->setAutoDefault(false);
  Button2 = new QPushButton(QStringLiteral("Закрыть"), Panel1);
  Button2->setObjectName("Button2");
  Button2->setDefault(true);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addWidget(Button1);
  buttons->addStretch();
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(HtmlPanel1, 1);
  layout->addWidget(Panel1);
  connect(Button1, &QPushButton::clicked, this, &TFormHint::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  resize(565, 300);

  Hints().Load();
  // The switched-off pages are written back once, when the program ends.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [] { Hints().Save(); });
}

void TFormHint::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  HtmlPanel1->setVisible(true);
  Button2->setFocus();
}

void TFormHint::Button1Click() {
  // HintId is the page ShowHintPage set before running the window; the list changes only in memory
  // here.
  Hints().SwitchedOffHints.append(HintId);
  accept();
}

TFormHint* FormHint() {
  static QPointer<TFormHint> form;
  if (!form) form = new TFormHint();
  return form;
}

void ShowHintPage(int id, bool force) {
  // Fetched before MustShow is asked: on the first call the form's constructor loads the store
  // that MustShow reads.
  TFormHint* form = FormHint();
  if (!Hints().MustShow(id, force)) return;
  form->HintId = id;
  // Counted as shown when it runs, whoever runs it (the seam in tests).
  Hints().ShownHints.append(id);
  form->HtmlPanel1->setHtml(HintPage(id));
  form->Button1->setVisible(!force);
  if (QScreen* screen = form->screen())
    form->move(screen->availableGeometry().center() - form->rect().center());
  ExecDialog(*form);
}
