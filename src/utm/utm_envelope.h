#pragma once
// The envelope of every EGAIS document we send: ns:Documents with the
// namespace declarations of the document type, ns:Owner/ns:FSRAR_ID, and
// ns:Document holding the one document element.
#include <QString>
#include <QStringList>

class TXMLWrite;

// The regulator's namespace base: every EGAIS namespace is this followed by
// "/" and the namespace's name.
inline constexpr char kEgaisNamespaceBase[] = "http://fsrar.ru/WEGAIS";

// kEgaisNamespaceBase + "/" + name, as EgaisNamespace("TTNSingle_v4").
QString EgaisNamespace(const QString& name);

// The attributes of ns:Documents for a document type (the document
// element's name without "ns:", as "WayBill_v4"), in the order they are
// written. False for a type we never send.
bool UtmEnvelopeAttributes(const QString& docType, QStringList& names, QStringList& values);

// Writes the envelope up to its document: ns:Documents with the attributes
// of docType, ns:Owner with ns:FSRAR_ID, and opens ns:Document, inside which
// the caller writes the document element "ns:" + docType (empty or with its
// content); saving the writer closes what is open. Raises Exception for a
// type we never send.
void OpenUtmEnvelope(TXMLWrite& xml, const QString& docType, const QString& fsrarId);

// A list of marks inside a document (wa:MarkInfo, awr:MarkCodeInfo), each
// mark as one markName element. The regulator refuses an empty list and an
// empty mark: empty marks are skipped, and without marks nothing is written.
void WriteMarkList(TXMLWrite& xml, const QString& listName, const QString& markName, const QStringList& marks);
