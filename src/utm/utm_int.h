#pragma once
// TUTM: the program's one client of the transport module. Only what the main
// window already calls is here; the client itself comes with its subsystem.
#include <QString>

#include "core/datamodule_records.h"

class TUTM {
 public:
  TUTM() = default;
  // Host, port and timeout from the settings for that FSRAR id.
  void LoadSettings(const QString& fsrarId);
  // Mark queries sent to the register and still waiting for their answers.
  bool HasPendingQueries() const;

  QString FsrarId;  // cached; emptied to be read again from the module
  TOrg Org;
  QString OrgId;
  QString PodrId;
};

// The version of an EGAIS document from its type name, URL or XML text:
// 4 for "_v4", 3 for "_v3", 2 for "_v2", else 1.
int GetDocVersion(const QString& text);

// Recomputes the id of every mark text of new_marks and moves each changed
// id through every mark table in one pass; the only operation that changes
// mark ids in place. Runs in the caller's transaction as one unit of work.
void RehashMarkIds();
