#include <chrono>
#include <thread>

#include "test_driver.h"

// Never finishes loading: waits for a device that never answers.
namespace {
struct TWaitsForever {
  TWaitsForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
} waitsForever;
}  // namespace

class TLoopDriverPlugin : public QObject, public TTestDriverPluginBase {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZORNY_DRIVER_PLUGIN_IID FILE "loop_driver.json")
  Q_INTERFACES(IDriverPlugin)
};

#include "loop_driver.moc"
