// The handlers of the incoming documents. Until a handler stores its
// documents, it notes what it was given and reports failure, so that the
// exchange leaves the document in the module for a later version to load.
#include "utm/utm_int.h"

bool TUTM::Unhandled(const char* handler, const TNode& tree, const QByteArray& stream, const QString& url) {
  UnhandledDocuments.append({QString::fromLatin1(handler), tree.ClassName(), url, stream});
  return false;
}

bool TUTM::ProcessWayBill(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessWayBill", tree, stream, url);
}

bool TUTM::ProcessWayBillV2(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessWayBillV2", tree, stream, url);
}

bool TUTM::ProcessWayBillV3(TNode& tree, const QByteArray& stream, const QString& url) {
  return Unhandled("ProcessWayBillV3", tree, stream, url);
}

bool TUTM::ProcessFormBReg(TNode& tree, const QByteArray& stream, const QString& url, int /*version*/) {
  return Unhandled("ProcessFormBReg", tree, stream, url);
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
