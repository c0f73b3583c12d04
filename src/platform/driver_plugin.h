#pragma once
// The interface of a register maker's driver built as a plugin library: the
// program finds such libraries in its "drivers" folder at start-up. The
// plugin links none of the program, so the interface is this header alone, on
// Qt types. Its objects report errors as text and throw nothing across the
// library boundary; the program turns those texts into EDriverObjectError.
//
// A plugin declares, in its metadata, the program identifiers it makes:
//   {"progIds": ["Addin.DrvFR"]}
// and is built with
//   Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "driver.json")
//   Q_INTERFACES(IDriverPlugin)
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtPlugin>

// One driver object: properties and methods by name, as automation has them.
// Each call gives false and sets error when it fails.
class IDriverPluginObject {
 public:
  virtual ~IDriverPluginObject() = default;
  virtual bool GetProperty(const QString& name, QVariant& value, QString& error) = 0;
  virtual bool SetProperty(const QString& name, const QVariant& value, QString& error) = 0;
  virtual bool Invoke(const QString& method, const QVariantList& args, QVariant& result, QString& error) = 0;
};

class IDriverPlugin {
 public:
  virtual ~IDriverPlugin() = default;
  // A new object of one of the metadata's identifiers, owned by the caller;
  // null with error when it cannot be made.
  virtual IDriverPluginObject* CreateObject(const QString& progId, QString& error) = 0;
};

// The version is part of the name: a plugin of another version is refused.
#define ZORNY_DRIVER_PLUGIN_IID "ru.zorny.DriverPlugin/1"
Q_DECLARE_INTERFACE(IDriverPlugin, ZORNY_DRIVER_PLUGIN_IID)
