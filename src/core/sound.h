#pragma once
// The two sounds of the cash workplace go through one small interface: the
// program installs one that really sounds, tests install a recorder.
#include <QByteArray>

class TSoundOutput {
 public:
  virtual ~TSoundOutput() = default;
  virtual void Exclamation() = 0;
  // Plays a wave sound from memory, without waiting for it to end.
  virtual void PlayWave(const QByteArray& wave) = 0;
};

// Installs output (not owned); nullptr installs the silent one. Returns the previous one.
TSoundOutput* SetSoundOutput(TSoundOutput* output);

// The system exclamation sound, asynchronously.
void PlayExclamation();
// The embedded "BEEP" sound, asynchronously; nothing when it is missing.
void PlayBeepResource();
