// The part of TScanner that binds it to a form's widgets: the key filter and
// the held keys sent on after hand typing.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "services/forms/scanner_hook.h"
#include "services/scanner.h"

TScanner::TScanner(QWidget* form, TScanEvent onScan, TKeyDownEvent savedKeyDown)
    : TScanKeys(std::move(onScan), std::move(savedKeyDown)), form_(form), formAlive_(form) {
  // Key presses reach the application's filters before the focused control,
  // which is how the scanner sees the form's keys first.
  qApp->installEventFilter(this);
  timer_ = new QTimer();
  timer_->setInterval(ScanTimerInterval);
  connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  timer_->start();
}

TScanner::~TScanner() {
  if (qApp) qApp->removeEventFilter(this);
  delete timer_;
}

void TScanner::SetTimerRunning(bool running) {
  if (running)
    timer_->start();
  else
    timer_->stop();
}

bool TScanner::SendHeldKey(bool withScanKeys) {
  if (keys_.isEmpty()) return false;
  const TKey k = keys_.takeFirst();
  if ((k.scanKey && !withScanKeys) || !formAlive_) return true;
  // To the control that has the focus now: a key before this one may have moved it.
  QWidget* target = QApplication::focusWidget();
  if (!target || (target != form_ && !form_->isAncestorOf(target))) target = form_;
  QKeyEvent press(QEvent::KeyPress, k.qtKey, k.modifiers, k.scanCode, k.nativeKey, k.nativeModifiers, k.text,
                  k.autoRepeat);
  sentEvent_ = &press;
  sentSeen_ = false;
  const std::shared_ptr<bool> alive = alive_;
  QApplication::sendEvent(target, &press);
  if (*alive) sentEvent_ = nullptr;
  return true;
}

bool TScanner::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !formAlive_) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget != form_ && !form_->isAncestorOf(widget)) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (event == sentEvent_) {
    // A held key on its way: the form's own handling sees it once, where it
    // first arrives, and the scanner does not judge it again.
    if (std::exchange(sentSeen_, true)) return false;
    int key = VirtualKeyOf(*keyEvent);
    if (SavedKeyDown) SavedKeyDown(watched, key, keyEvent->modifiers());
    return key == 0;
  }
  // A key the focused control left unhandled travels on to its parents as
  // the same event; it was judged once already. Key events are often built
  // at the same address one after another, so a key that arrives at the
  // focused control is always a new one.
  if (event == seenEvent_ && seenReceiver_ && seenReceiver_ != widget &&
      widget != QApplication::focusWidget() && widget->isAncestorOf(seenReceiver_))
    return false;
  seenEvent_ = event;
  seenReceiver_ = widget;
  int key = VirtualKeyOf(*keyEvent);
  if (key == 0) return false;  // no key of the keyboard we know: not the scanner's
  const std::shared_ptr<bool> alive = alive_;
  KeyDown(watched, key, keyEvent->modifiers(), keyEvent->isAutoRepeat());
  if (!*alive) return false;  // a held key sent on before this one closed the form
  if (held_ != THeld::No)
    keys_.append({keyEvent->key(), keyEvent->modifiers(), keyEvent->text(), keyEvent->nativeScanCode(),
                  keyEvent->nativeVirtualKey(), keyEvent->nativeModifiers(), keyEvent->isAutoRepeat(),
                  held_ == THeld::ScanKey});
  return key == 0;
}
