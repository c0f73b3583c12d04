/*
 * Exposes the shared test plugin base unchanged, with object creation left working.
 */
#include "test_driver.h"

class TGoodDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "good_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "good_driver.moc"
