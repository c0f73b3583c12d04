#include "test_driver.h"

// Names no object it makes.
class TNoIdDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "noid_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "noid_driver.moc"
