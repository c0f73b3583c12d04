#pragma once
// Lists handed to SQL as one bound JSON parameter that the statement reads
// with json_each: a list of any length without splicing values into the SQL.
#include <QString>
#include <QStringList>

QString JsonTextArray(const QStringList& items);
