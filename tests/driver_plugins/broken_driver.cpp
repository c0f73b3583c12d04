// Defined before the include, this switch makes the shared CreateObject return null with an error
// text.
#define TEST_DRIVER_CANNOT_MAKE 1
#include "test_driver.h"

// Its objects cannot be made.
class TBrokenDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "broken_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "broken_driver.moc"
