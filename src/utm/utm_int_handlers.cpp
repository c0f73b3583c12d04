// The handlers of the incoming documents not built yet (the waybills and
// their registrations are in utm_int_waybills.cpp). Until a handler stores its
// documents, it notes what it was given and reports failure, so that the
// exchange leaves the document in the module for a later version to load.
#include "utm/utm_int.h"

bool TUTM::Unhandled(const char* handler, const TNode& tree, const QByteArray& stream, const QString& url) {
  UnhandledDocuments.append({QString::fromLatin1(handler), tree.ClassName(), url, stream});
  return false;
}

bool TUTM::ProcessWayBillAct(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessWayBillAct", tree, stream, url);
}

bool TUTM::ProcessRequestRepealWB(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessRequestRepealWB", tree, stream, url);
}

bool TUTM::ProcessTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessTicket", tree, stream, url);
}

bool TUTM::ProcessConfirmTicket(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessConfirmTicket", tree, stream, url);
}
