#pragma once
// TScanner: a keyboard-wedge scanner bound to one form. It watches the key
// presses of the form, collects a fast burst of keys and hands it to the
// form's callback as one scan (the collecting is TScanKeys, services/scanner.h);
// keys typed by hand reach the focused control after the pause.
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
  void ResendLastKey() override;
  void SetTimerRunning(bool running) override;

 private:
  QWidget* form_;
  QPointer<QObject> formAlive_;  // null once the form is gone
  QTimer* timer_;
  // The last key-down seen, to tell a key that travels up to the parents from a new one.
  const QEvent* seenEvent_ = nullptr;
  QPointer<QWidget> seenReceiver_;  // null once that widget is gone
  // What is needed to send the last captured key again.
  int lastQtKey_ = 0;
  Qt::KeyboardModifiers lastModifiers_;
  QString lastText_;
  quint32 lastScanCode_ = 0, lastNativeKey_ = 0, lastNativeModifiers_ = 0;
};
