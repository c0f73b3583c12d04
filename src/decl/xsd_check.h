#pragma once
// Checks an XML file against an XSD schema of no target namespace, as the
// regulator's declaration schemas are.
#include <QString>

// The outcome shown to the user: "Ошибок не обнаружено!", or the first error
// as "Ошибка в строке <line> колонке <column>\r\n<reason>" (column 0 where
// the validator gives none). An XML file that is missing or not well-formed
// is such an error too. Raises Exception naming the path when the schema
// file is empty, missing or not a schema. Schema parts are read from local
// files only: an import over the network is not fetched.
QString CheckXmlAgainstXsd(const QString& xmlPath, const QString& xsdPath);
