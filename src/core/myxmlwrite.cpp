/*
 * Builds an XML document as one growing byte buffer, encoding each line the moment it is added.
 * Opening calls push a name onto a stack, Close writes the end tag and pops it, and the depth of
 * that stack sets the indent of element lines. The writers for addresses and personal names go
 * through the same calls. Saving first closes whatever is still open, so the content has to be
 * complete by then.
 */
#include "core/myxmlwrite.h"

#include <QIODevice>

#include "core/address.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "core/safe_file.h"
#include "core/xml_cp1251.h"

TXMLWrite::TXMLWrite(const QString& encoding) : encoding_(encoding), utf8_(encoding.contains(QStringLiteral("utf"))) {
  AddLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"") + encoding + QStringLiteral("\"?>"));
}

// Depth is the number of open elements less one: three open names give 4 blanks. A leaf is not
// pushed, so it stands level with its parent's tag.
QString TXMLWrite::Indent() const {
  static const QString spaces(64, QLatin1Char(' '));
  const int depth = stack_.Count() - 1;
  if (depth <= 0) return QString();
  return depth * 2 <= spaces.size() ? spaces.left(depth * 2) : QString(depth * 2, QLatin1Char(' '));
}

void TXMLWrite::AddLine(const QString& line) {
  // The test for "utf" is case-sensitive on purpose: stored files were
  // written that way.
  bytes_.append(utf8_ ? line.toUtf8() : EncodeCp1251(line));
  // Taken before the CR LF goes in, so that Lines can cut the line without its ending.
  lineEnds_.append(bytes_.size());
  bytes_.append("\r\n", 2);
}

QString TXMLWrite::Attributes(const QStringList& attrNames, const QStringList& attrValues) {
  // Appended piece by piece: a declaration file writes hundreds of
  // thousands of these.
  qsizetype size = 0;
  // The 4 stands for the blank, the equals sign and two quotes. Escaping can lengthen a value
  // beyond this estimate; the string then simply grows. Names and values pair by position, and a
  // name without a value gets an empty one.
  for (qsizetype i = 0; i < attrNames.size(); ++i)
    size += attrNames[i].size() + (i < attrValues.size() ? attrValues[i].size() : 0) + 4;
  QString out;
  out.reserve(size);
  for (qsizetype i = 0; i < attrNames.size(); ++i) {
    out.append(QLatin1Char(' '));
    out.append(attrNames[i]);
    out.append(QLatin1String("=\""));
    if (i < attrValues.size()) out.append(EscapeXmlAttr(attrValues[i]));
    out.append(QLatin1Char('"'));
  }
  return out;
}

void TXMLWrite::OpenNode(const QString& name) {
  // Pushed before the line is built, because Indent counts the new element too.
  stack_.Add(name);
  AddLine(Indent() + QLatin1Char('<') + name + QLatin1Char('>'));
}

void TXMLWrite::OpenNodeWithAttrs(const QString& name, const QStringList& attrNames,
                                  const QStringList& attrValues) {
  stack_.Add(name);
  const QString attrs = Attributes(attrNames, attrValues);
  QString line = Indent();
  line.reserve(line.size() + name.size() + attrs.size() + 2);
  line.append(QLatin1Char('<'));
  line.append(name);
  line.append(attrs);
  line.append(QLatin1Char('>'));
  AddLine(line);
}

void TXMLWrite::WriteNode(const QString& name, const QString& value) {
  if (value.isEmpty())
    AddLine(Indent() + QLatin1Char('<') + name + QStringLiteral("/>"));
  else
    AddLine(Indent() + QLatin1Char('<') + name + QLatin1Char('>') + EscapeXml(value) + QStringLiteral("</") +
            name + QLatin1Char('>'));
}

void TXMLWrite::WriteEmptyNode(const QString& name, const QStringList& attrNames,
                               const QStringList& attrValues) {
  const QString attrs = Attributes(attrNames, attrValues);
  QString line = Indent();
  line.reserve(line.size() + name.size() + attrs.size() + 3);
  line.append(QLatin1Char('<'));
  line.append(EscapeXml(name));
  line.append(attrs);
  line.append(QLatin1String("/>"));
  AddLine(line);
}

void TXMLWrite::WriteRaw(const QString& text) { AddLine(text); }

// With a, b and c open, Close("a") writes the end tags of c, b and a in turn. Where a name is open
// twice, the inner one is closed.
void TXMLWrite::Close(const QString& name) {
  if (stack_.Count() == 0) throw Exception(QStringLiteral("TXMLWrite.Close: Нет открытого узла"));
  // A name that is not open closes everything, then the list's index error.
  while (!name.isEmpty() && stack_.Get(stack_.Count() - 1) != name) Close();
  // The name must still be on the stack here: it supplies the tag, and its depth gives the end tag
  // the indent of the start tag.
  AddLine(Indent() + QStringLiteral("</") + stack_.At(stack_.Count() - 1) + QLatin1Char('>'));
  stack_.Delete(stack_.Count() - 1);
}

void TXMLWrite::WriteAddress(const QString& addressText, const QString& elementName) {
  OpenNode(elementName);
  WriteNode(QStringLiteral("КодСтраны"), QStringLiteral("643"));
  const TAddress address(addressText);
  // A part that is empty still gives an empty element, so each address has the same elements in
  // the same order.
  for (const QString& part : TAddress::PartNames()) WriteNode(part, address.GetPart(part));
  Close(elementName);
}

// Splits at the first two blanks only: "A B C D" gives "A", "B" and "C D". All three elements are
// written, empty where the name is shorter.
void TXMLWrite::WriteFio(const QString& fullName) {
  QString surname = fullName, firstName, patronymic;
  const qsizetype b1 = fullName.indexOf(QLatin1Char(' '));
  if (b1 >= 0) {
    surname = fullName.left(b1);
    const QString rest = fullName.mid(b1 + 1);
    const qsizetype b2 = rest.indexOf(QLatin1Char(' '));
    if (b2 >= 0) {
      firstName = rest.left(b2);
      patronymic = rest.mid(b2 + 1);
    } else {
      firstName = rest;
    }
  }
  WriteNode(QStringLiteral("Фамилия"), surname);
  WriteNode(QStringLiteral("Имя"), firstName);
  WriteNode(QStringLiteral("Отчество"), patronymic);
}

void TXMLWrite::CloseAll() {
  while (stack_.Count() > 0) Close();
}

QByteArray TXMLWrite::Bytes() const { return bytes_; }

QList<QByteArray> TXMLWrite::Lines() const {
  QList<QByteArray> out;
  qsizetype start = 0;
  for (qsizetype end : lineEnds_) {
    out.append(bytes_.mid(start, end - start));
    // Steps over the CR LF. Lines "ab" and "c" have ends 2 and 5, so the second starts at 4.
    start = end + 2;
  }
  return out;
}

bool TXMLWrite::SaveToFile(const QString& fileName, const TSafeFile::TBeforeRename& beforeRename) {
  // Has to come before the buffer is read, since the missing end tags are appended to it.
  CloseAll();
  return SaveFileSafely(fileName, bytes_, beforeRename);
}

void TXMLWrite::SaveToStream(QIODevice& stream) {
  CloseAll();
  const QByteArray bytes = Bytes();
  // A partial write counts as a failure, just like an error result.
  if (stream.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Ошибка записи XML: ") + stream.errorString());
}
