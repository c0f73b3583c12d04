#pragma once
// A driver object for tests: it records every call in order and answers from
// what the test scripted. Copies share one state, so a test keeps its fake,
// registers it under a program identifier, lets the driver create and own its
// copy, and then reads the calls and the properties afterwards.
//
//   TFakeDriverObject drv;
//   drv.RegisterAs("Addin.DrvFR");
//   drv.OnInvoke("Connect", [](TFakeDriverObject& d, const QVariantList&) {
//     d.SetValue("ResultCode", 0);
//     return QVariant(0);
//   });
//   ... the driver runs ...
//   EXPECT_EQ(drv.Log(), (QStringList{"set Password=30", "Connect()", "get ResultCode"}));
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include "platform/driver_object.h"

class TFakeDriverObject : public TDriverObject {
 public:
  enum TCallKind { ckGet, ckSet, ckInvoke };
  struct TCall {
    TCallKind kind;
    QString name;       // as the caller spelt it
    QVariantList args;  // the value set, or the method's arguments
  };
  using THandler = std::function<QVariant(TFakeDriverObject&, const QVariantList&)>;

  TFakeDriverObject();

  QVariant GetProperty(const QString& name) override;
  void SetProperty(const QString& name, const QVariant& value) override;
  QVariant Invoke(const QString& method, const QVariantList& args = {}) override;

  // Script. Properties start unset (reading one gives an invalid QVariant).
  void SetValue(const QString& name, const QVariant& value);  // not recorded
  QVariant Value(const QString& name) const;
  // Runs on every call of the method; its result is the call's result.
  void OnInvoke(const QString& method, THandler handler);
  // Answers a read of a property that holds no value (an invalid answer
  // leaves it unset); a valid answer is kept as the property's value.
  void SetFallback(std::function<QVariant(const QString& name)> fallback);
  // The result of a method without a handler (0: success for both makers).
  void SetDefaultResult(const QVariant& value);
  // Only these members exist; any other raises, as a driver of another
  // version would. An empty list (the default) accepts every name.
  void SetMembers(const QStringList& names);
  // The member raises EDriverObjectError with the message.
  void FailOn(const QString& name, const QString& message);

  // What happened, in order.
  QList<TCall> Calls() const;
  // One line a call: "get Name", "set Name=value", "Name(arg, arg)".
  QStringList Log() const;
  void ClearCalls();
  // How many objects the factory made.
  int Created() const;

  // Registers a factory under progId that returns copies of this fake.
  void RegisterAs(const QString& progId);

 private:
  struct TState {
    QList<TCall> calls;
    QHash<QString, QVariant> values;
    QHash<QString, THandler> handlers;
    QHash<QString, QString> failures;
    QSet<QString> members;
    std::function<QVariant(const QString&)> fallback;
    QVariant defaultResult = 0;
    int created = 0;
  };
  void Check(const QString& name) const;
  std::shared_ptr<TState> d_;
};
