#pragma once
// TScanner: a keyboard-wedge scanner bound to one form. It watches the key
// presses of the form, collects a fast burst of keys and hands it to the
// form's callback as one scan (the collecting is TScanKeys, services/scanner.h);
// keys typed by hand reach the focused control after the pause, in order.
#include <QList>
#include <QObject>
#include <QPointer>

#include "services/scanner.h"

class QTimer;
class QWidget;

class TScanner : public QObject, public TScanKeys {
  Q_OBJECT
 public:
  TScanner(QWidget* form, TScanEvent onScan, TKeyDownEvent savedKeyDown = {});
  ~TScanner() override;

  QWidget* Form() const { return form_; }
  QTimer* Timer() const { return timer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool SendHeldKey(bool withScanKeys) override;
  void SetTimerRunning(bool running) override;

 private:
  QWidget* form_;
  QPointer<QObject> formAlive_;  // null once the form is gone
  QTimer* timer_;
  // The last key-down seen, to tell a key that travels up to the parents from a new one.
  const QEvent* seenEvent_ = nullptr;
  QPointer<QWidget> seenReceiver_;  // null once that widget is gone
  // The held keys, oldest first, with what is needed to send them on.
  struct TKey {
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    quint32 scanCode = 0, nativeKey = 0, nativeModifiers = 0;
    bool autoRepeat = false;
    bool scanKey = false;  // a key of the burst, not one only waiting behind it
  };
  QList<TKey> keys_;
  // The held key being sent on, and whether it reached the filter yet.
  const QEvent* sentEvent_ = nullptr;
  bool sentSeen_ = false;
};
