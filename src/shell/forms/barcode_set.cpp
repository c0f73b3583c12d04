/*
 * Runs the scanner set-up dialog on raw key presses. An application-wide event filter takes the
 * keys meant for the dialog or its controls and hands them to Learner; Timer1 then polls Learner
 * until the scan has ended, and the result fills the edits. With AutoSave the values are stored at
 * once, otherwise the save button does it. One dialog object is kept and reused, so FormShow
 * starts each showing afresh.
 */
#include "shell/forms/barcode_set.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/forms/scanner_hook.h"
#include "services/scanner.h"

namespace {
// The values come from the settings, a scan or the arrow buttons, never from typing, as the event
// filter takes the keys away from the edits.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}
}  // namespace

TFormBarCodeSet::TFormBarCodeSet(QWidget* parent) : QDialog(parent) {
  setObjectName("FormBarCodeSet");
  setWindowTitle(QStringLiteral("Настройка сканера"));
  Label4 = new QLabel(QStringLiteral("Сканируйте 13-значный штрихкод"), this);
  Label4->setObjectName("Label4");
  Label4->setAlignment(Qt::AlignCenter);
  Edit1 = ReadOnlyEdit(this, "Edit1");
  Edit2 = ReadOnlyEdit(this, "Edit2");
  Edit3 = ReadOnlyEdit(this, "Edit3");
  Edit4 = ReadOnlyEdit(this, "Edit4");
  UpDown1 = new QWidget(this);
  UpDown1->setObjectName("UpDown1");
  auto* up = new QToolButton(UpDown1);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(UpDown1);
  down->setArrowType(Qt::DownArrow);
  auto* upDown = new QVBoxLayout(UpDown1);
  upDown->setContentsMargins(0, 0, 0, 0);
  upDown->setSpacing(0);
  upDown->addWidget(up);
  upDown->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this] { StepInterval(1); });
  connect(down, &QToolButton::clicked, this, [this] { StepInterval(-1); });
  Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton(QStringLiteral("Отменить"), this);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton(QStringLiteral("Не работает"), this);
  Button3->setObjectName("Button3");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Timer1 = new QTimer(this);
  // Polling every 100 ms notices the 500 ms of silence after the last key about 600 ms after it at
  // the latest. The timer stays stopped until a scan's first key.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TFormBarCodeSet::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TFormBarCodeSet::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, &TFormBarCodeSet::Button3Click);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Интервал"), this), 0, 0);
  auto* interval = new QHBoxLayout;
  interval->addWidget(Edit1);
  interval->addWidget(UpDown1);
  grid->addLayout(interval, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Суффикс"), this), 1, 0);
  grid->addWidget(Edit2, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Префикс"), this), 2, 0);
  grid->addWidget(Edit3, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Штрихкод"), this), 3, 0);
  grid->addWidget(Edit4, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button3);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label4);
  auto* middle = new QHBoxLayout;
  middle->addWidget(Image1);
  middle->addLayout(grid, 1);
  layout->addLayout(middle);
  layout->addLayout(buttons);
  // Every key of the dialog is a key of the test scan: it is looked at
  // before the control that has the focus.
  qApp->installEventFilter(this);
}

TFormBarCodeSet::~TFormBarCodeSet() {
  // qApp is null once the application object is gone, and then there is no filter to remove.
  if (qApp) qApp->removeEventFilter(this);
}

void TFormBarCodeSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormBarCodeSet::FormShow() {
  Button3->setVisible(ShowKeyboardMode);
  Button3->setText(KeyboardModeButtonCaption(ShowKeyboardMode));
  // A scan left unfinished at the last closing is dropped together with its timer, so that its
  // keys do not mix with the next one's.
  Learner.Reset();
  Timer1->stop();
  Edit1->setText(TSettings::GetValue(kSettingBarcodeInterval));
  Edit2->setText(TSettings::GetValue(kSettingBarcodeSuffix));
  Edit3->setText(TSettings::GetValue(kSettingBarcodePrefix));
  Edit4->clear();
}

bool TFormBarCodeSet::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application. Objects that are not widgets pass, which
  // also makes the cast below valid.
  if (event->type() != QEvent::KeyPress || !isVisible() || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // isAncestorOf holds only within one window, so keys for a message box above the dialog still
  // reach that box.
  if (widget != this && !isAncestorOf(widget)) return false;
  int key = VirtualKeyOf(*static_cast<QKeyEvent*>(event));
  // A key without a virtual code is swallowed but not learned: it neither starts a scan nor
  // prolongs one.
  if (key == 0) return true;
  FormKeyDown(key);
  // Swallowing the key also keeps a scanner's closing Enter from pressing a button of the dialog.
  return true;
}

void TFormBarCodeSet::FormKeyDown(int& key) {
  // Esc closes the dialog and can therefore never become part of a learned prefix or suffix.
  if (key == VK_ESCAPE) {
    key = 0;
    reject();
    return;
  }
  // Only the first key starts the timer. Later keys just move the time of the last key, which
  // TimerTick compares with the present.
  if (Learner.KeyDown(key, GetTickCount())) Timer1->start();
  key = 0;
}

void TFormBarCodeSet::Timer1Timer() {
  QString interval, prefix, suffix, digits;
  auto result = Learner.TimerTick(GetTickCount(), interval, prefix, suffix, digits);
  if (result == TScannerLearner::Waiting) return;
  // The learner has been reset by now and would answer Waiting from here on, so nothing else would
  // stop the timer.
  Timer1->stop();
  if (result == TScannerLearner::NotThirteenDigits) {
    ShowMsg(QStringLiteral("Необходимо сканировать 13-значный штрихкод!"));
    return;
  }
  Edit4->setText(digits);
  Edit2->setText(suffix);
  Edit3->setText(prefix);
  Edit1->setText(interval);
  if (AutoSave) {
    // The order is interval, prefix, suffix, so Edit3 goes before Edit2. All three are strings: a
    // swap would compile and store them the wrong way round.
    SaveScannerSettings(Edit1->text(), Edit3->text(), Edit2->text());
    accept();
  } else {
    ShowMsg(QStringLiteral("Параметры сканера успешно определены!"));
  }
}

void TFormBarCodeSet::Button1Click() {
  // When the user chooses to stay in keyboard mode, the dialog remains open with its values.
  if (SaveScannerSetup(ShowKeyboardMode, Edit1->text(), Edit3->text(), Edit2->text())) accept();
}

// The mode is written at once, but the values in the edits are not saved, although the dialog ends
// as accepted.
void TFormBarCodeSet::Button3Click() {
  ToggleKeyboardMode();
  accept();
}

void TFormBarCodeSet::StepInterval(int delta) {
  bool ok = false;
  int value = Edit1->text().toInt(&ok);
  // Text that is no number counts as 10, so a step up gives 11 and a step down stays at 10. A
  // learned 350 becomes 200 at the first step either way. The new value is only shown; saving is
  // up to Button1.
  if (!ok) value = 10;
  Edit1->setText(QString::number(qBound(10, value + delta, 200)));
}

TFormBarCodeSet* FormBarCodeSet() {
  // The dialog has no parent. QPointer turns null if it is destroyed, and the next call then makes
  // a new one.
  static QPointer<TFormBarCodeSet> form;
  if (!form) form = new TFormBarCodeSet();
  return form;
}

bool ShowScannerSetup(bool autoSave, bool showKeyboardMode) {
  TFormBarCodeSet* form = FormBarCodeSet();
  // Both flags must be set before the dialog is shown, because FormShow reads ShowKeyboardMode;
  // they also replace what the previous call left in the reused object.
  form->AutoSave = autoSave;
  form->ShowKeyboardMode = showKeyboardMode;
  if (QScreen* screen = form->screen())
    form->move(screen->availableGeometry().center() - form->rect().center());
  return ExecDialog(*form) == QDialog::Accepted;
}
