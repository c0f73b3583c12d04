#pragma once
// The incoming-waybill and trading-hall tabs of the EGAIS page without a
// window: the EGAIS documents of a row, which actions fit a waybill, the
// pictures of the rows, the once-per-database mark-id repair, and sending a
// trading-hall document with its product checks and the repair of acts
// stored in the older layout.
#include <QList>
#include <QString>
#include <functional>

class TUTM;

// One row of a page's document grid.
struct TEgaisDocRow {
  qint64 Date = 0;
  QString Num;
  int Vid = 0;
  int Status = 0;
  QString Id;
  QString New;
};
// A waybill's EGAIS documents, the return waybills made from it (kind 99)
// and its transfers to the hall (kind 101), oldest first. podr empty: the
// organisation itself.
QList<TEgaisDocRow> TtnDocRows(const QString& org, const QString& podr, const QString& ttnId);
// The tickets of a trading-hall document, oldest first.
QList<TEgaisDocRow> TtsDocRows(const QString& org, const QString& podr, const QString& ttsId);

// What the incoming tab offers for a waybill.
struct TTtnActions {
  bool Repeal = false, Repeal1 = false;
  bool AcceptVisible = true, AcceptEnabled = false, RejectEnabled = false;
  bool CreateActVisible = true, CreateActEnabled = false;
  bool SendActVisible = false, SendActEnabled = false;
  bool Open = false;   // open, XML, purchase
  bool Based = false;  // return to the supplier, transfer to the hall
  bool Delete = false;
  QString SaveCaption;
};
// status, whether the row is a placeholder (inout 0) and saved, and the
// documents of the waybill as TtnDocRows gives them.
TTtnActions TtnActions(int status, bool placeholder, bool saved, const QList<TEgaisDocRow>& docs);

// The outgoing tab's documents of one of our waybills, in this order: its
// EGAIS documents, the returns from the hall made for it (kind 102) and the
// incoming waybill it returns, when it returns one (kind 100).
QList<TEgaisDocRow> TtnRDocRows(const QString& org, const QString& ttnId, const QString& baseTtnId);

// What the outgoing tab offers for one of our waybills.
struct TTtnRActions {
  bool Repeal = false;
  bool Open = false;    // open, XML, the return document
  bool Answer = false;  // confirm or refuse the buyer's act or repeal
  bool Send = false;
  bool FromHall = false;
  QString SaveCaption;
};
// status, whether the row is a placeholder (inout 3) and saved, and the
// documents of the waybill as TtnRDocRows gives them.
TTtnRActions TtnRActions(int status, bool placeholder, bool saved, const QList<TEgaisDocRow>& docs);

// What a confirmation answers: the buyer's discrepancy act, or their repeal
// request. By status (14 act, 18 repeal), else the first such document.
enum class TTtnRAnswer { None, Act, Repeal };
TTtnRAnswer TtnRAnswerKind(int status, const QList<TEgaisDocRow>& docs);

// The question to ask before a return waybill is sent when its goods may
// still be in the trading hall: none made a return from the hall for it yet,
// or that return is not accepted. Empty when the waybill returns no incoming
// waybill or the hall's return is accepted.
QString TtnRHallQuestion(const QString& ttnId, const QString& baseTtnId);

// The pictures of the lists' rows; empty for none.
QString TtnStatusPicture(int status);
QString TtnRStatusPicture(int status);
QString TtnMarksPicture(int mstatus);
QString TtsStatusPicture(int status);

// Recomputes the stored marks' ids once per database (setting
// EGAIS//FIXMARKAREGISTER); the start-up runs it after the upgrade.
void RehashMarkIdsOnce();

// A charge-on or write-off act stored in the older layout, where a position
// holds the whole product: each "acs:Product" (kind 2) or "awr:Product"
// (kind 3) becomes an "Alccode" with its AlcCode. The act is stored only
// when every block gave an alccode and the result reads back as a valid
// act; otherwise it stays as it was and the reason goes to the message log.
// True when the act was stored.
bool RepairTtsProducts(TUTM& utm, const QString& ttsId);

// The trading-hall senders of the transport client; tests replace them.
struct TTtsSenders {
  std::function<bool(TUTM&, const QString& ttsId, const QString& writeOffRegId)> RebuildChargeOn;
  std::function<bool(TUTM&, const QString& ttsId)> RebuildWriteOff;
  std::function<bool(TUTM&, const QString& ttsId)> SendStored;
};
TTtsSenders& TtsSenders();

// Charge-ons and write-offs: the kinds whose products are checked.
bool IsTtsAct(int vid);

// Sends a trading-hall document (kinds 2 and 3 after their product checks
// and rebuild); the message log is shown with the outcome. Raises Exception
// when there is no such document. True when the stored act was repaired
// instead (the user repeats the operation).
bool SendTtsDocument(TUTM& utm, const QString& org, const QString& podr, const QString& ttsId, int vid);

// Opening an act: the missing product cards are asked of the replies and
// the act rebuilt from the cards. False when the act was repaired instead.
bool PrepareTtsActForOpening(TUTM& utm, const QString& ttsId, int vid);
// The other act of a re-grading pair (same PS number and date), or empty.
QString RegradingPair(const QString& org, const QString& podr, const QString& ttsId);

// Deletes a trading-hall (utm_tts) or marking (utm_mu) document with its
// tickets in one transaction; on a refusal nothing goes and the text says
// why. Empty when both went.
QString DeleteDocumentWithTickets(const char* table, const char* ticketColumn, const QString& id);

// ---- The mark accounting tab.
// The EGAIS documents of a marking document, oldest first.
QList<TEgaisDocRow> MuDocRows(const QString& org, const QString& podr, const QString& muId);
// What the tab offers for a marking document of the kind and status.
struct TMuActions {
  bool Send = false;    // not for inventories nor accepted documents
  bool Save = false;    // the primary document of an accepted write-off
  bool Repeal = false;  // an accepted write-off, or one whose repeal was refused
  QString SaveCaption;
};
TMuActions MuActions(int vid, int status, bool saved);
// The picture of a marking document's status; inventories have none.
QString MuStatusPicture(int vid, int status);
// Documents marked unread without an unread ticket lose the mark, once per
// database (setting SYSTEM/EGAIS/FIXMU). True when it ran now.
bool ClearMuNewDocsOnce();
