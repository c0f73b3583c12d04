/*
 * Turns a string list into compact JSON text: a and b give ["a","b"], and an empty list gives [].
 */
#include "core/sql_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QString JsonTextArray(const QStringList& items) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}
