#pragma once
// The schema upgrade chain: brings a database written by an older version of
// the program, one version step at a time, to the layout of this one.
//
// Every step is atomic: it either reaches its next version with all its
// changes committed, or leaves the file as it found it. A failed step stops
// the chain; the versions reached before stay, and the next start resumes
// from there.
#include <QByteArrayView>
#include <QString>
#include <functional>

// What the chain needs from subsystems above core; the program installs them
// at start-up (InstallModelHooks in shell/startup). A step that needs one that is not
// installed fails.
struct TUpgradeServices {
  // Rebuilds the rests ledger (the checkpoints of rest corrections and the
  // current rests) inside the running transaction, without committing.
  std::function<void()> RebuildAllRests;
  // The id of an excise mark's text given as its UTF-8 bytes (0 for an
  // empty text).
  std::function<qint64(QByteArrayView)> MarkIdValue;
};
void SetUpgradeServices(TUpgradeServices services);

// While it lives, SQL on dm's connection can call upgrade_mark_id(text): the
// installed mark id of the text (raises when none is installed).
class TSqlMarkIdFunction {
 public:
  TSqlMarkIdFunction();
  ~TSqlMarkIdFunction();
  TSqlMarkIdFunction(const TSqlMarkIdFunction&) = delete;
  TSqlMarkIdFunction& operator=(const TSqlMarkIdFunction&) = delete;
};

// True when the database is current (or new) afterwards, False when a step
// failed. The failure itself is neither shown nor reported: the caller's
// message is the only one.
bool UpgradeDatabase();
