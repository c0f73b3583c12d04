#pragma once
// Files that another program drops into an exchange folder. A file is taken
// only once it has settled: a regular file whose size and time have not
// changed for a second (Linux has no share modes to tell a file still being
// written). Moving a file that cannot be processed aside into "bad".
#include <QDateTime>
#include <QString>
#include <functional>

// The clock the settling is measured by; tests replace it.
extern std::function<QDateTime()> SettledFileClock;

// True when path is a regular file last changed at least a second ago.
bool IsFileSettled(const QString& path);

// Moves the file into the subfolder "bad" of its folder (made on need; a
// name already there gets a number). The new path, or empty when the move
// failed, with why naming what stood in the way. A "bad" that is a link or
// no folder is refused: the folder is shared, and a planted link would have
// the file moved out of it.
QString MoveToBadFolder(const QString& path, QString& why);
