#pragma once
// Pretty-printing XML for the XML viewer.
#include <QByteArray>
#include <QString>

// The document laid out by the DOM writer (declaration, one element per
// line, nested elements indented), as text. False when data is no
// well-formed XML. No network, no external entities, no DTD loading.
bool FormatXmlText(const QByteArray& data, QString& text);
