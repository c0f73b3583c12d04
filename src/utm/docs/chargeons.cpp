// Charge-on acts of the trading hall (utm_tts, kind ttsChargeOn).
#include "core/datamodule.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "utm/docs/transfers.h"
#include "utm/nodes_utm.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// Builds and stores the shop charge-on act and declares the schema for its XML.
// SaveActChargeOnShop turns grid rows into positions and hands the finished bytes to SaveTTS.
// SaveRegrading runs it together with SaveActWriteOffShop inside one unit of work, and
// RebuildActChargeOnShop works on an act already stored, by its id. ChargeOnDocs bundles the
// schema registration and the ticket kind for whoever collects the document families.
void RegisterUtmChargeOnDocNodes() {
  using namespace nodeschema;
  // TN_OWNER and TN_PRODUCT_V2 are referred to below but not defined in this group, so the shared
  // schemas are registered first.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_chargeons", {
      // Charge-on act of register 2: a position names its product in full
      // or by a bare Alccode, both optional.
      {"TN_ACS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACS.Document")}},
      {"TN_ACS.Document", {Child("ns:ActChargeOnShop_v2", "TN_ACS.ACS")}},
      {"TN_ACS.ACS",
       {Elem("ainp:Identity"), Child("ainp:Header", "TN_ACS.Header"), Child("ainp:Content", "TN_ACS.Content")}},
      {"TN_ACS.Header",
       {Elem("ainp:ActDate"), Elem("ainp:Number"), Elem("ainp:TypeChargeOn"), ElemOpt("ainp:ActWriteOff"),
        Elem("ainp:Note")}},
      {"TN_ACS.Content", {Child("ainp:Position", "TN_ACS.Position")}},
      {"TN_ACS.Position",
       {Elem("ainp:Identity"), ChildOpt("ainp:Product", "TN_PRODUCT_V2"), ElemOpt("Alccode"),
        Elem("ainp:Quantity")}},
  });
}

}  // namespace

const TUtmDocFamily& ChargeOnDocs() {
  // Built once, on the first call; callers get a reference to the same object. The ticket key is
  // the act's element name ActChargeOnShop_v2 in lower case.
  static const TUtmDocFamily family{
      .Name = "charge-ons",
      .RegisterNodes = RegisterUtmChargeOnDocNodes,
      .TicketKinds = {{"actchargeonshop_v2", vidChargeOnTicket}},
  };
  return family;
}

bool TUTM::SaveActChargeOnShop(QString& id, const QString& number, const QString& kind, const QString& note,
                               const QString& writeOffRegId, const QDateTime& date, const TUtmGridRows& grid,
                               bool regrading) {
  QString identity;
  if (!TtsIdentity(id, identity)) return false;
  // The re-grading grid has one column fewer before the quantity: quantity and product sit in 3
  // and 4 there, in 4 and 5 otherwise. A change to either grid's columns must be matched here.
  const int productCol = regrading ? 4 : 5, quantityCol = regrading ? 3 : 4;
  // Only a re-grading names the write-off it pairs with.
  const QString link = kind == QStringLiteral("Пересортица") ? writeOffRegId : QString();
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenTtsAct(*this, xml, kTtsChargeOnAct, identity, number, date, kind, QStringLiteral("ActWriteOff"), link, note);
  for (const QStringList& row : grid) {
    xml.OpenNode(QStringLiteral("ainp:Position"));
    // QStringList::value gives an empty string for a missing column, so a short row yields empty
    // elements instead of an out-of-range access.
    xml.WriteNode(QStringLiteral("ainp:Identity"), row.value(0));
    WriteTtsProduct(xml, QStringLiteral("ainp:Product"), row.value(productCol));
    xml.WriteNode(QStringLiteral("ainp:Quantity"), FormatUtmNumber(row.value(quantityCol), 4));
    xml.Close(QStringLiteral("ainp:Position"));
  }
  xml.Close(QStringLiteral("ns:Documents"));
  return SaveTTS(id, ttsChargeOn, QString(), xml.Bytes(), date, number, identity);
}

bool TUTM::RebuildActChargeOnShop(const QString& id, const QString& writeOffRegId) {
  return RebuildTtsAct(*this, id, kTtsChargeOnAct, QStringLiteral("ActWriteOff"), writeOffRegId);
}

bool TUTM::SaveRegrading(const QString& chargeOnId, const QString& writeOffId, const QString& number,
                         const QString& note, const QDateTime& date, const TUtmGridRows& grid) {
  // The prefix is added just once: "12" becomes "PS12", while "PS12" stays as it is when the act
  // is saved again.
  const QString num = number.startsWith(QLatin1String("PS")) ? number : QStringLiteral("PS") + number;
  const QString kind = QStringLiteral("Пересортица");
  QString chargeOn = chargeOnId, writeOff = writeOffId;
  // Both acts or neither: a charge-on kept alone would be stored again,
  // unpaired, by the next save, as the caller never learns its id.
  TUnitOfWork work;
  // The write-off id is passed empty, so the pair is stored without a link; RebuildActChargeOnShop
  // takes that id separately. Leaving before Commit, here or on the next line, keeps neither act.
  if (!SaveActChargeOnShop(chargeOn, num, kind, note, QString(), date, grid, true)) return false;
  if (!SaveActWriteOffShop(writeOff, num, kind, note, date, grid, true)) return false;
  work.Commit();
  return true;
}
