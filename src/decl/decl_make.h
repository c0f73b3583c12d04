#pragma once
// The checks of a quarter's documents before a declaration is made from
// them. Each gives the lines to show, one per problem found, and finds
// nothing to report when its list is empty. A document belongs to the
// quarter as for the making: from its first day up to the next quarter's.
#include <QStringList>

// Purchases of alcohol without a supplier or an invoice number.
QStringList CheckMakePurchases(const QString& orgId, int period);
// Alcohol on any document whose goods have no producer or no volume.
QStringList CheckMakeGoods(const QString& orgId, int period);
// Suppliers of alcohol (foreign ones left out) with a wrong INN or KPP or no kind.
QStringList CheckMakeSuppliers(const QString& orgId, int period);
// Purchases of form-11 goods without a known supplier licence.
QStringList CheckMakeLicences(const QString& orgId, int period);
