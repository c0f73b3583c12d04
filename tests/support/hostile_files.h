#pragma once
// Files an import must refuse without reading: a FIFO (opening it would
// block), a link to /dev/zero (reading it never ends) and a sparse file one
// byte over the import's cap. Each comes with the message that refuses it.
#include <QList>
#include <QString>

struct THostileFile {
  const char* what;
  QString path;
  QString message;
};

// Made in folder under names ending in suffix (".xml", ".csv").
QList<THostileFile> MakeHostileImportFiles(const QString& folder, const QString& suffix, qint64 maxBytes);
