#include "core/myxmlwrite.h"

#include <QIODevice>
#include <QSaveFile>

#include "core/address.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "core/xml_cp1251.h"

TXMLWrite::TXMLWrite(const QString& encoding) : encoding_(encoding) {
  AddLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"") + encoding + QStringLiteral("\"?>"));
}

QString TXMLWrite::Indent() const {
  const int depth = stack_.Count() - 1;
  return depth > 0 ? QString(depth * 2, QLatin1Char(' ')) : QString();
}

void TXMLWrite::AddLine(const QString& line) {
  // The test for "utf" is case-sensitive on purpose: stored files were
  // written that way.
  lines_.append(encoding_.contains(QStringLiteral("utf")) ? line.toUtf8() : EncodeCp1251(line));
}

QString TXMLWrite::Attributes(const QStringList& attrNames, const QStringList& attrValues) {
  QString out;
  for (qsizetype i = 0; i < attrNames.size(); ++i)
    out += QLatin1Char(' ') + attrNames[i] + QStringLiteral("=\"") +
           EscapeXmlAttr(i < attrValues.size() ? attrValues[i] : QString()) + QLatin1Char('"');
  return out;
}

void TXMLWrite::OpenNode(const QString& name) {
  stack_.Add(name);
  AddLine(Indent() + QLatin1Char('<') + name + QLatin1Char('>'));
}

void TXMLWrite::OpenNodeWithAttrs(const QString& name, const QStringList& attrNames,
                                  const QStringList& attrValues) {
  stack_.Add(name);
  AddLine(Indent() + QLatin1Char('<') + name + Attributes(attrNames, attrValues) + QLatin1Char('>'));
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
  AddLine(Indent() + QLatin1Char('<') + EscapeXml(name) + Attributes(attrNames, attrValues) +
          QStringLiteral("/>"));
}

void TXMLWrite::WriteRaw(const QString& text) { AddLine(text); }

void TXMLWrite::Close(const QString& name) {
  if (stack_.Count() == 0) throw Exception(QStringLiteral("TXMLWrite.Close: Нет открытого узла"));
  // A name that is not open closes everything, then the list's index error.
  while (!name.isEmpty() && stack_.Get(stack_.Count() - 1) != name) Close();
  AddLine(Indent() + QStringLiteral("</") + stack_.At(stack_.Count() - 1) + QLatin1Char('>'));
  stack_.Delete(stack_.Count() - 1);
}

void TXMLWrite::WriteAddress(const QString& addressText, const QString& elementName) {
  OpenNode(elementName);
  WriteNode(QStringLiteral("КодСтраны"), QStringLiteral("643"));
  const TAddress address(addressText);
  for (const QString& part : TAddress::PartNames()) WriteNode(part, address.GetPart(part));
  Close(elementName);
}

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

QByteArray TXMLWrite::Bytes() const {
  QByteArray out;
  for (const QByteArray& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool TXMLWrite::SaveToFile(const QString& fileName) {
  CloseAll();
  // Written under a temporary name and renamed, so a reader never sees half a file.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowMsg(QStringLiteral("Невозможно создать файл с именем ") + fileName);
    return false;
  }
  const QByteArray bytes = Bytes();
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(QStringLiteral("Ошибка записи файла ") + fileName + QStringLiteral(": ") +
                    file.errorString());
  return true;
}

void TXMLWrite::SaveToStream(QIODevice& stream) {
  CloseAll();
  const QByteArray bytes = Bytes();
  if (stream.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Ошибка записи XML: ") + stream.errorString());
}
