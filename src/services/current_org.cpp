/*
 * Holds the program-wide current organisation: a null id and empty name until set.
 */
#include "services/current_org.h"

QUuid CurrentOrgUuid;
QString CurrentOrgName;
