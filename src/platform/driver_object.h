#pragma once
// A register maker's driver object reached late-bound: properties read and
// written and methods called by name at run time, values as QVariant. On
// Windows the makers ship these as automation servers; here a driver object
// is whatever a factory registered under the maker's program identifier
// returns, so a real driver plugs in behind the same calls and tests plug in
// a recording fake.
//
// Like an automation call, a member the object does not have, or a failure of
// the object itself, raises EDriverObjectError: the caller's result codes are
// for the device's answers, not for a missing or broken driver.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

#include "core/errors.h"

class EDriverObjectError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EDriverObjectError"); }
};

class TDriverObject {
 public:
  virtual ~TDriverObject() = default;
  // Member names are matched without regard to case, as automation does.
  virtual QVariant GetProperty(const QString& name) = 0;
  virtual void SetProperty(const QString& name, const QVariant& value) = 0;
  virtual QVariant Invoke(const QString& method, const QVariantList& args = {}) = 0;
};

using TDriverObjectFactory = std::function<std::unique_ptr<TDriverObject>()>;

// Makes progId creatable (an empty factory removes it). Program identifiers
// are matched without regard to case.
void RegisterDriverObject(const QString& progId, TDriverObjectFactory factory);
// A new object of progId; raises EDriverObjectError when none is registered
// (the maker's software is not installed).
std::unique_ptr<TDriverObject> CreateDriverObject(const QString& progId);
// Whether an object of progId can be made (the maker's software is installed).
bool CanCreateDriverObject(const QString& progId);
