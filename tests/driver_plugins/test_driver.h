/*
 * CreateObject ignores the requested name and returns a new object, or null with an error text
 * when TEST_DRIVER_CANNOT_MAKE is nonzero. The object refuses a call by returning false and
 * filling error, while the method Throw lets an exception out instead. A source that wants
 * creation to fail must define the macro before including this header.
 */
#pragma once
// A driver plugin for the plugin-loading tests: one object kind that answers
// a property read and a few methods, built three times with other metadata.
#include <QObject>
#include <stdexcept>

#include "platform/driver_plugin.h"

class TTestDriverObject : public IDriverPluginObject {
 public:
  bool GetProperty(const QString& name, QVariant& value, QString& error) override {
    if (name.compare(QLatin1String("ResultCode"), Qt::CaseInsensitive) != 0) {
      error = QStringLiteral("нет свойства ") + name;
      return false;
    }
    value = 0;
    return true;
  }
  bool SetProperty(const QString&, const QVariant&, QString&) override { return true; }
  bool Invoke(const QString& method, const QVariantList& args, QVariant& result, QString& error) override {
    if (method == QLatin1String("Throw")) throw std::runtime_error("thrown");
    if (method == QLatin1String("Fail")) {
      error = QStringLiteral("устройство не отвечает");
      return false;
    }
    // Other method names succeed and echo the call: Print with two arguments gives "Print(2)".
    result = QStringLiteral("%1(%2)").arg(method).arg(args.size());
    return true;
  }
};

#ifndef TEST_DRIVER_CANNOT_MAKE
#define TEST_DRIVER_CANNOT_MAKE 0
#endif

class TTestDriverPluginBase : public IDriverPlugin {
 public:
  IDriverPluginObject* CreateObject(const QString&, QString& error) override {
    if (TEST_DRIVER_CANNOT_MAKE) {
      error = QStringLiteral("устройство не подключено");
      return nullptr;
    }
    return new TTestDriverObject;
  }
};
