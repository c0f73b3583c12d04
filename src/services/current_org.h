#pragma once
// The current organisation of the whole program; the main window sets it
// when an organisation is selected, model code reads it.
#include <QString>
#include <QUuid>

extern QUuid CurrentOrgUuid;
extern QString CurrentOrgName;
