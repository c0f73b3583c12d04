#pragma once
// CP866, the DOS code page of Cyrillic texts that fiscal registers print.
// Our own table, so the result is the same on every system.
#include <QByteArray>
#include <QString>

QString DecodeCp866(const QByteArray& bytes);
// Characters that CP866 lacks become "?".
QByteArray EncodeCp866(const QString& text);
