#pragma once
// Recording registers for the device kinds in the workplace tests, with the
// driver objects the Shtrih-M and ATOL checks look for.
#include <QHash>
#include <functional>

#include "fiscal/fr_int.h"
#include "platform/fake_driver_object.h"
#include "support/fake_fr.h"

namespace {

// Makers of recording registers for the device kinds, with the driver
// objects the Shtrih-M and ATOL checks look for. Each made register is
// scripted by script and kept in made.
struct FakeDrivers {
  TFakeDriverObject shtrih, atol;
  std::function<void(TFakeFR&)> script = [](TFakeFR&) {};
  QList<TFakeFR*> made;
  explicit FakeDrivers(bool withDriverObjects = true) {
    if (withDriverObjects) {
      shtrih.RegisterAs("Addin.DrvFR");
      atol.RegisterAs("AddIn.Fptr10");
    }
    for (const QString& kind : {kShtrihFrName, kVikiFrName, kAtolFrName, kWinPrinterFrKind}) {
      previous.insert(kind, GetFRMaker(kind));
      SetFRMaker(kind, [this](const QString& name) {
        auto fr = std::make_unique<TFakeFR>(name);
        script(*fr);
        made << fr.get();
        return fr;
      });
    }
  }
  ~FakeDrivers() {
    ClearFRList();
    RegisterDriverObject("Addin.DrvFR", nullptr);
    RegisterDriverObject("AddIn.Fptr10", nullptr);
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) SetFRMaker(it.key(), it.value());
  }
  QHash<QString, TFRMaker> previous;  // the makers replaced, put back at the end
};

}  // namespace
