#include "test_driver.h"

// Built for an earlier version of the interface.
class TOldDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "ru.zorny.DriverPlugin/0" FILE "old_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "old_driver.moc"
