/*
 * A scriptable driver object that answers from tables and records what was asked of it. Each
 * property access or method call is first logged, then passed through Check, and only then
 * answered from the stored values, a handler or a default. All of it sits in one state behind a
 * shared pointer, so copies of an object see the same values, script and log. Names are
 * lower-cased as keys, while the log keeps the caller's spelling.
 */
#include "platform/fake_driver_object.h"

namespace {

QString Key(const QString& name) { return name.toLower(); }

QString ValueText(const QVariant& value) {
  // Keeps a missing value apart from an empty string in the log.
  if (!value.isValid()) return QStringLiteral("<none>");
  return value.toString();
}

}  // namespace

TFakeDriverObject::TFakeDriverObject() : d_(std::make_shared<TState>()) {}

// A scripted failure comes before the membership test. An empty failure message counts as no
// failure, and an empty member set lets every name through.
void TFakeDriverObject::Check(const QString& name) const {
  const QString failure = d_->failures.value(Key(name));
  if (!failure.isEmpty()) throw EDriverObjectError(failure);
  if (!d_->members.isEmpty() && !d_->members.contains(Key(name)))
    throw EDriverObjectError(QStringLiteral("Неизвестное имя: %1").arg(name));
}

QVariant TFakeDriverObject::GetProperty(const QString& name) {
  // Logged before Check, so a call that throws still shows in the log.
  d_->calls << TCall{ckGet, name, {}};
  Check(name);
  const auto it = d_->values.constFind(Key(name));
  if (it != d_->values.cend() || !d_->fallback) return it == d_->values.cend() ? QVariant() : *it;
  const QVariant value = d_->fallback(name);
  // A valid fallback answer is stored, so later reads of the name do not ask again; an invalid one
  // is not kept.
  if (value.isValid()) d_->values.insert(Key(name), value);
  return value;
}

void TFakeDriverObject::SetProperty(const QString& name, const QVariant& value) {
  d_->calls << TCall{ckSet, name, {value}};
  Check(name);
  d_->values.insert(Key(name), value);
}

QVariant TFakeDriverObject::Invoke(const QString& method, const QVariantList& args) {
  d_->calls << TCall{ckInvoke, method, args};
  Check(method);
  // The handler is a copy, so it may replace its own entry through OnInvoke while it runs.
  const THandler handler = d_->handlers.value(Key(method));
  return handler ? handler(*this, args) : d_->defaultResult;
}

// Sets up a value without a log entry and without Check, unlike SetProperty.
void TFakeDriverObject::SetValue(const QString& name, const QVariant& value) { d_->values.insert(Key(name), value); }

QVariant TFakeDriverObject::Value(const QString& name) const { return d_->values.value(Key(name)); }

void TFakeDriverObject::OnInvoke(const QString& method, THandler handler) {
  d_->handlers.insert(Key(method), std::move(handler));
}

void TFakeDriverObject::SetFallback(std::function<QVariant(const QString& name)> fallback) {
  d_->fallback = std::move(fallback);
}

void TFakeDriverObject::SetDefaultResult(const QVariant& value) { d_->defaultResult = value; }

void TFakeDriverObject::SetMembers(const QStringList& names) {
  d_->members.clear();
  for (const QString& name : names) d_->members.insert(Key(name));
}

void TFakeDriverObject::FailOn(const QString& name, const QString& message) {
  d_->failures.insert(Key(name), message);
}

QList<TFakeDriverObject::TCall> TFakeDriverObject::Calls() const { return d_->calls; }

QStringList TFakeDriverObject::Log() const {
  QStringList lines;
  for (const TCall& call : d_->calls) {
    switch (call.kind) {
      case ckGet:
        lines << QStringLiteral("get ") + call.name;
        break;
      case ckSet:
        lines << QStringLiteral("set %1=%2").arg(call.name, ValueText(call.args.value(0)));
        break;
      case ckInvoke: {
        QStringList args;
        for (const QVariant& arg : call.args) args << ValueText(arg);
        lines << QStringLiteral("%1(%2)").arg(call.name, args.join(QStringLiteral(", ")));
        break;
      }
    }
  }
  return lines;
}

void TFakeDriverObject::ClearCalls() { d_->calls.clear(); }

int TFakeDriverObject::Created() const { return d_->created; }

void TFakeDriverObject::RegisterAs(const QString& progId) {
  // The factory holds its own copy, so the state lives on after this object is gone. Every object
  // it makes shares that state, which lets the test script them and read their calls from here.
  TFakeDriverObject copy = *this;
  RegisterDriverObject(progId, [copy]() {
    ++copy.d_->created;
    return std::make_unique<TFakeDriverObject>(copy);
  });
}
