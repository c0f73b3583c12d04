// The part of TScanner that binds it to a form's widgets: the key filter and
// the key sent again after hand typing.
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

int TScanner::ResendKeys() {
  const QList<TKey> keys = std::exchange(keys_, {});
  if (!formAlive_) return 0;
  QWidget* target = QApplication::focusWidget();
  if (!target || (target != form_ && !form_->isAncestorOf(target))) target = form_;
  for (const TKey& k : keys)
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.qtKey, k.modifiers, k.scanCode,
                                                      k.nativeKey, k.nativeModifiers, k.text));
  return int(keys.size());
}

void TScanner::ForgetKeys() { keys_.clear(); }

bool TScanner::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !formAlive_) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget != form_ && !form_->isAncestorOf(widget)) return false;
  // A key the focused control left unhandled travels on to its parents as
  // the same event; it was judged once already. Key events are often built
  // at the same address one after another, so a key that arrives at the
  // focused control is always a new one.
  if (event == seenEvent_ && seenReceiver_ && seenReceiver_ != widget &&
      widget != QApplication::focusWidget() && widget->isAncestorOf(seenReceiver_))
    return false;
  seenEvent_ = event;
  seenReceiver_ = widget;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  int key = VirtualKeyOf(*keyEvent);
  if (key == 0) return false;  // no key of the keyboard we know: not the scanner's
  KeyDown(watched, key, keyEvent->modifiers());
  if (captured_)
    keys_.append({keyEvent->key(), keyEvent->modifiers(), keyEvent->text(), keyEvent->nativeScanCode(),
                  keyEvent->nativeVirtualKey(), keyEvent->nativeModifiers()});
  return key == 0;
}
