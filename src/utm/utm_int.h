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
