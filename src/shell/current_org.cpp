/*
 * Defines the shared key and name of the selected organisation, both empty at start.
 */
#include "shell/current_org.h"

QUuid CurrentOrgUuid;
QString CurrentOrgName;
