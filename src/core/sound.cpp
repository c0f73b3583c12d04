/*
 * Forwards sound requests to the installed output, with a silent object as the fallback so that
 * current is never null. An installed output is not owned and must be replaced before it is
 * destroyed.
 */
#include "core/sound.h"

#include "core/misc.h"

namespace {

class TSilentSound : public TSoundOutput {
 public:
  void Exclamation() override {}
  void PlayWave(const QByteArray&) override {}
};

TSilentSound silent;
TSoundOutput* current = &silent;

}  // namespace

TSoundOutput* SetSoundOutput(TSoundOutput* output) {
  // The silent object is reported as nullptr, so handing the result back to SetSoundOutput
  // restores it.
  TSoundOutput* prev = current == &silent ? nullptr : current;
  current = output ? output : &silent;
  return prev;
}

void PlayExclamation() { current->Exclamation(); }

void PlayBeepResource() {
  // Read once and kept for the run.
  static const QByteArray beep = LoadResource(QStringLiteral("BEEP"));
  if (!beep.isEmpty()) current->PlayWave(beep);
}
