#include "core/forms/sound_qt.h"

#include <QApplication>

void TQtSound::Exclamation() { QApplication::beep(); }

// Without a multimedia module the bell stands in for the wave sound.
void TQtSound::PlayWave(const QByteArray&) { QApplication::beep(); }
