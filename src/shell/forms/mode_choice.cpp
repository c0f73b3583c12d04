/*
 * Shows a small fixed dialog that offers two working modes, each as a picture button with a bold
 * label beside it. A click on either one stores the mode through TProgramRun and closes the
 * dialog. Labels have no click signal, so an event filter passes their mouse releases to the
 * button handlers. Closing, with or without a choice, emits Closed, so a caller can use show()
 * with its own event loop.
 */
#include "shell/forms/mode_choice.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/misc.h"
#include "core/settings.h"
#include "services/program_run.h"

namespace {

QPushButton* PictureButton(QWidget* parent, const QString& name, const QString& image) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  QPixmap pm;
  pm.loadFromData(LoadResource(image));
  b->setIcon(QIcon(pm));
  b->setIconSize(QSize(64, 64));
  b->setFixedSize(88, 88);
  return b;
}

QLabel* BoldLabel(QWidget* parent, const QString& name, const QString& text, int pointSize) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSize(pointSize);
  l->setFont(f);
  return l;
}

}  // namespace

TFormModeChoice::TFormModeChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormModeChoice"));
  setWindowTitle(QStringLiteral("Выбор режима работы"));
  // Qt sets this attribute by default only for widgets of type Qt::Window, so a dialog has to ask
  // for it.
  setAttribute(Qt::WA_QuitOnClose, true);

  StaticText1 = BoldLabel(this, QStringLiteral("StaticText1"),
                          QStringLiteral("Выберите предпочтительный\nрежим работы"), 12);
  StaticText1->setAlignment(Qt::AlignCenter);
  btnRMK = PictureButton(this, QStringLiteral("btnRMK"), QStringLiteral("viki"));
  btnEGAIS = PictureButton(this, QStringLiteral("btnEGAIS"), QStringLiteral("egais64"));
  Label1 = BoldLabel(this, QStringLiteral("Label1"), QStringLiteral("РАБОТА С\nОНЛАЙН-КАССОЙ"), 11);
  Label2 = BoldLabel(this, QStringLiteral("Label2"), QStringLiteral("РАБОТА С ЕГАИС\nИ ДЕКЛАРАЦИЯМИ"), 11);
  Label1->installEventFilter(this);
  Label2->installEventFilter(this);
  Label1->setCursor(Qt::PointingHandCursor);
  Label2->setCursor(Qt::PointingHandCursor);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  grid->addWidget(btnRMK, 0, 0);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(btnEGAIS, 1, 0);
  grid->addWidget(Label2, 1, 1);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(24, 20, 24, 24);
  box->setSpacing(20);
  box->addWidget(StaticText1);
  box->addLayout(grid);
  // Taken after the layout is filled, as the hint comes from it. Each side is widened on its own:
  // a hint of 340 by 300 gives 360 by 300.
  setFixedSize(sizeHint().expandedTo(QSize(360, 280)));

  connect(btnRMK, &QPushButton::clicked, this, &TFormModeChoice::btnRMKClick);
  connect(btnEGAIS, &QPushButton::clicked, this, &TFormModeChoice::btnEGAISClick);
}

void TFormModeChoice::btnRMKClick() {
  // The mode is stored before close(), because a receiver of Closed may go on to read it.
  TProgramRun::SetModeRmk();
  close();
}

void TFormModeChoice::btnEGAISClick() {
  TProgramRun::SetModeEgais();
  close();
}

bool TFormModeChoice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Label1) btnRMKClick();
    if (watched == Label2) btnEGAISClick();
  }
  return QDialog::eventFilter(watched, event);
}

void TFormModeChoice::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  Q_EMIT Closed();
}

// Esc reaches done() without closeEvent, so Closed is emitted here too. The close event of a
// visible dialog also calls reject(), so one closing can emit the signal twice.
void TFormModeChoice::done(int r) {
  QDialog::done(r);
  Q_EMIT Closed();
}
