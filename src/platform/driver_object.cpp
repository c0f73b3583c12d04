/*
 * Keeps one process-wide table of factories under lower-cased identifiers, which registering fills
 * and creating looks up.
 */
#include "platform/driver_object.h"

#include <QHash>

namespace {

QHash<QString, TDriverObjectFactory>& Factories() {
  // Built on first use, so registering works even during static initialisation.
  static QHash<QString, TDriverObjectFactory> factories;
  return factories;
}

}  // namespace

void RegisterDriverObject(const QString& progId, TDriverObjectFactory factory) {
  if (factory)
    Factories().insert(progId.toLower(), std::move(factory));
  else
    Factories().remove(progId.toLower());
}

std::unique_ptr<TDriverObject> CreateDriverObject(const QString& progId) {
  const TDriverObjectFactory factory = Factories().value(progId.toLower());
  std::unique_ptr<TDriverObject> object = factory ? factory() : nullptr;
  // Reached both when no factory is registered and when the factory gave null.
  if (!object) throw EDriverObjectError(QStringLiteral("Недопустимая строка с указанием класса: %1").arg(progId));
  return object;
}

bool CanCreateDriverObject(const QString& progId) { return Factories().contains(progId.toLower()); }
