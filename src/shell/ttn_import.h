#pragma once
// Loading a folder of saved EGAIS waybill files into the database as if the
// transport module had delivered them.
#include <QString>
#include <QStringList>

class TUTM;

// The "*.xml" files of folder (directories of that name left out), in the
// order the file system gives them.
QStringList ListWayBillFiles(const QString& folder);

// Stores every waybill file of folder through the client's waybill handlers,
// each file in a unit of work of its own, for the organisation or subdivision
// whose FSRAR id is the waybill's consignee. The client's organisation and
// subdivision are restored afterwards. Every failure is a line of the message
// log; the result counts the waybills now in the database (already present
// ones included).
int ImportWayBillFiles(TUTM& utm, const QStringList& files);
