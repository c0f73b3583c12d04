// Write-off acts: of the trading hall (utm_tts, kind ttsWriteOff) and of
// register 1 (utm_mu, kind muWriteOff).
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "utm/docs/transfers.h"
#include "utm/nodes_utm.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"

namespace {

// Describes the trees of three write-off acts: TN_AWR for the shop act of register 2, TN_AWRv2 and
// TN_AWRv3 for formats 2 and 3 of the register 1 act. The types refer to each other by the strings
// given here, so renaming an entry means changing every Child or ChildOpt that names it.
void RegisterUtmWriteOffDocNodes() {
  using namespace nodeschema;
  // TN_OWNER and TN_PRODUCT_V2 are used below but not declared in this list, so this registration
  // depends on schemas declared elsewhere.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_writeoffs", {
      // Write-off act of register 2.
      {"TN_AWR", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWR.Document")}},
      {"TN_AWR.Document", {Child("ns:ActWriteOffShop_v2", "TN_AWR.AWR")}},
      {"TN_AWR.AWR",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWR.Header"), Child("awr:Content", "TN_AWR.Content")}},
      {"TN_AWR.Header", {Elem("awr:ActDate"), Elem("awr:ActNumber"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWR.Content", {Child("awr:Position", "TN_AWR.Position")}},
      {"TN_AWR.Position",
       {Elem("awr:Identity"), ChildOpt("awr:Product", "TN_PRODUCT_V2"), ElemOpt("Alccode"), Elem("awr:Quantity"),
        ElemOpt("awr:SumSale"), ChildOpt("awr:MarkCodeInfo", "TN_AWR.MI")}},
      {"TN_AWR.MI", {Elem("MarkCode")}},

      // Write-off acts of register 1; format 3 carries marks, optional there.
      {"TN_AWRv2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWRv2.Document")}},
      {"TN_AWRv2.Document", {Child("ns:ActWriteOff_v2", "TN_AWRv2.AWRV2")}},
      {"TN_AWRv2.AWRV2",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWRv2.Header"), Child("awr:Content", "TN_AWRv2.Content")}},
      {"TN_AWRv2.Header",
       {Elem("awr:ActNumber"), Elem("awr:ActDate"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWRv2.Content", {Child("awr:Position", "TN_AWRv2.Position")}},
      {"TN_AWRv2.Position",
       {Elem("awr:Identity"), Elem("awr:Quantity"), Child("awr:InformF1F2", "TN_AWRv2.InformF1F2")}},
      {"TN_AWRv2.InformF1F2", {Child("awr:InformF2", "TN_AWRv2.InformF2")}},
      {"TN_AWRv2.InformF2", {Elem("pref:F2RegId")}},

      {"TN_AWRv3", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWRv3.Document")}},
      {"TN_AWRv3.Document", {Child("ns:ActWriteOff_v3", "TN_AWRv3.AWRV3")}},
      {"TN_AWRv3.AWRV3",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWRv3.Header"), Child("awr:Content", "TN_AWRv3.Content")}},
      {"TN_AWRv3.Header",
       {Elem("awr:ActNumber"), Elem("awr:ActDate"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWRv3.Content", {Child("awr:Position", "TN_AWRv3.Position")}},
      {"TN_AWRv3.Position",
       {Elem("awr:Identity"), Elem("awr:Quantity"), ElemOpt("awr:SumSale"),
        Child("awr:InformF1F2", "TN_AWRv3.InformF1F2"), ChildOpt("awr:MarkCodeInfo", "TN_AWRv3.MI")}},
      {"TN_AWRv3.InformF1F2", {Child("awr:InformF2", "TN_AWRv3.InformF2")}},
      {"TN_AWRv3.InformF2", {Elem("pref:F2RegId")}},
      {"TN_AWRv3.MI", {ChildOpt("ce:amc", "TN_AWRv3.AMC"), ChildOpt("ce:ms", "TN_AWRv3.AMC")}},
      {"TN_AWRv3.AMC", {}},
  });
}

}  // namespace

// The family is a function-local static: built on the first call, once even with several threads,
// and the same object for every caller. TicketKinds pairs a document's name in lower case with the
// kind of its ticket, so the shop act and the register 1 act get different kinds.
const TUtmDocFamily& WriteOffDocs() {
  static const TUtmDocFamily family{
      .Name = "write-offs",
      .RegisterNodes = RegisterUtmWriteOffDocNodes,
      .TicketKinds = {{"actwriteoffshop_v2", vidShopWriteOffTicket}, {"actwriteoff_v3", vidWriteOffTicket}},
  };
  return family;
}

// Builds the act's XML from the grid, one awr:Position per row, and passes the bytes to SaveTTS.
// The act's kind decides which optional parts a position gets: a sale can carry a sum and a mark,
// while the two kinds in marked go to WriteMarkList without a test of the mark.
bool TUTM::SaveActWriteOffShop(QString& id, const QString& number, const QString& kind, const QString& note,
                               const QDateTime& date, const TUtmGridRows& grid, bool regrading) {
  QString identity;
  // The identity is needed before any XML is written, because the act's header carries it; a
  // failure here ends the save with nothing built or stored.
  if (!TtsIdentity(id, identity)) return false;
  // Grid columns count from 0. A regrading grid has its quantity in column 3 instead of 4, while
  // product, mark and sum stay in 5, 6 and 7. QStringList::value gives an empty string for a
  // column the row lacks, so a short row doesn't fail here.
  const int quantityCol = regrading ? 3 : 4, productCol = 5, markCol = 6, sumCol = 7;
  const bool sale = kind == QStringLiteral("Реализация");
  const bool marked = kind == QStringLiteral("Проверки") || kind == QStringLiteral("Арест");
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenTtsAct(*this, xml, kTtsWriteOffAct, identity, number, date, kind, QString(), QString(), note);
  for (const QStringList& row : grid) {
    xml.OpenNode(QStringLiteral("awr:Position"));
    xml.WriteNode(QStringLiteral("awr:Identity"), row.value(0));
    WriteTtsProduct(xml, QStringLiteral("awr:Product"), row.value(productCol));
    xml.WriteNode(QStringLiteral("awr:Quantity"), FormatUtmNumber(row.value(quantityCol), 4));
    // Only a sale writes the sum, and only when the cell is filled; the schema has awr:SumSale as
    // optional, so the element may be absent.
    if (sale && !row.value(sumCol).isEmpty())
      xml.WriteNode(QStringLiteral("awr:SumSale"), FormatUtmNumber(row.value(sumCol), 2));
    // An empty mark writes no list: the register's schema refuses one.
    if (marked || (sale && !row.value(markCol).isEmpty()))
      WriteMarkList(xml, QStringLiteral("awr:MarkCodeInfo"), QStringLiteral("MarkCode"), {row.value(markCol)});
    xml.Close(QStringLiteral("awr:Position"));
  }
  // This element was opened by OpenTtsAct, not here. It has to be closed after the last position
  // and before xml.Bytes() is read.
  xml.Close(QStringLiteral("ns:Documents"));
  // The same identity, number and date go into the XML and to SaveTTS, so the stored act and its
  // document agree.
  return SaveTTS(id, ttsWriteOff, QString(), xml.Bytes(), date, number, identity);
}

// Uses the same kTtsWriteOffAct as saving does, so both describe one kind of act; a change to that
// constant affects both paths.
bool TUTM::RebuildActWriteOffShop(const QString& id) {
  return RebuildTtsAct(*this, id, kTtsWriteOffAct, QString(), QString());
}
