#pragma once
// The program's sounds: the desktop's bell.
#include "core/sound.h"

class TQtSound : public TSoundOutput {
 public:
  void Exclamation() override;
  void PlayWave(const QByteArray& wave) override;
};
