#include <cstdlib>

#include "test_driver.h"

// Dies while the library loads, before any of its objects is asked for.
namespace {
struct TDiesOnLoad {
  TDiesOnLoad() { std::abort(); }
} diesOnLoad;
}  // namespace

class TCrashDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "crash_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "crash_driver.moc"
