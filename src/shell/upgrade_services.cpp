/*
 * Hands the upgrade code its callbacks, so core needs no include of refbooks or egais.
 */
#include "shell/upgrade_services.h"

#include "core/db_upgrade.h"
#include "egais/marks.h"
#include "refbooks/rests.h"

void InstallUpgradeServices() { SetUpgradeServices({RebuildAllRests, GetMarkId}); }
