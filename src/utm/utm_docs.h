#pragma once
// The EGAIS document families. Each family is one unit of src/utm/docs/: its
// node schemas, the opt/out types it loads with their handlers, the captions
// of its list entries, its codes and status machine. A unit hands out one
// descriptor; UtmDocFamilies() lists them all (utm_docs.cpp), so a new family
// is one new unit and one line there.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <climits>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class TNode;
class TQuery;
class TUTM;
class Tdm;

// Stores one received document, as TUTM::TDocumentHandler does.
using TUtmDocHandler = bool (*)(TUTM& utm, TNode& tree, const QByteArray& stream, const QString& url);

// A handler that is a method of TUTM (the design's name stays its entry):
// UtmMethod<&TUTM::ProcessTicket>.
template <auto Method>
bool UtmMethod(TUTM& utm, TNode& tree, const QByteArray& stream, const QString& url) {
  return (utm.*Method)(tree, stream, url);
}

// One type of opt/out that the exchange loads.
struct TUtmIncomingDoc {
  const char* Type;       // the URL part, lower case
  const char* NodeClass;  // what the document is checked against
  TUtmDocHandler Handler;
};

// The caption of a list entry whose URL (lower case) contains Key.
struct TUtmCaption {
  const char* Key;
  const char* Caption;
};

// A query we post to opt/in/<Type>, and the module's type of its answer in
// opt/out (none for a query answered at once or by a document of its own).
struct TUtmQueryKind {
  const char* Type;
  const char* ReplyType;
};

// A party of a document we post: the node class the document is read with,
// the element that holds the party's organisation, the words that tell the
// user which party that is and which field of the document's form opens its
// card, and whether it is our own organisation (whose data new documents take
// from the organisation's details).
struct TUtmParty {
  const char* DocType;    // as posted: opt/in/<DocType>
  const char* NodeClass;  // "TN_TTN_V4"
  const char* Path;       // from the root: "Document/WayBill_v4/Header/Shipper"
  const char* Party;      // "отправителя"
  const char* Field;      // "Отправитель:"
  bool Ours;
};

// The utm_doc kind of the register's ticket about a document we sent of
// type DocType (lower case).
struct TUtmTicketKind {
  const char* DocType;
  int Vid;
};

struct TUtmDocFamily {
  const char* Name;
  // Registers the family's node schemas; safe to call more than once.
  void (*RegisterNodes)() = nullptr;
  // Registers the family's list queries and their variants with the
  // database module; once, at start-up.
  void (*RegisterLists)() = nullptr;
  // In processing order.
  std::vector<TUtmIncomingDoc> Incoming;
  // Captions of received documents; the first key found wins.
  std::vector<TUtmCaption> Captions;
  // Captions of queries and their replies, looked up before Captions; the
  // first key found wins.
  std::vector<TUtmCaption> QueryCaptions;
  // The queries the family posts, with their replies: what
  // TUTM::DeleteQueryDocuments clears from opt/in and opt/out.
  std::vector<TUtmQueryKind> Queries;
  // What TUTM::GetTicketVid gives for the family's documents.
  std::vector<TUtmTicketKind> TicketKinds;
  // The parties of the family's documents: checked before they are posted
  // (PartyProblems).
  std::vector<TUtmParty> Parties;
};

// Every family, in the order the exchange loads them (whatever refers to a
// waybill comes after the waybills) and their lists register.
const std::vector<const TUtmDocFamily*>& UtmDocFamilies();

// Every family's node schemas.
void RegisterUtmDocNodes();
// Every family's list queries.
void RegisterUtmDocLists();

// A field of a participant that the register's schema refuses as it stands.
struct TPartyFault {
  QString Caption;    // "код региона"
  QString CardField;  // "Регион": the organisation card's field for it; empty when the card has none
  QString Value;      // as it stands
  QString Need;       // what the schema asks ("две цифры"); empty: the field is missing
};
// The faults of an organisation element written in the form kind: "UL" and
// "FL" with the register's rules for a Russian company and sole trader,
// every kind with what its node schema requires and the short name's length.
QList<TPartyFault> PartyFaults(const TNode& org, const QString& kind);
// Of faults: the captions of the missing fields ("код региона, адрес"), the
// wrong values with what they need ("КПП «12» (нужно: девять цифр)"), the
// card fields to fill ("«Регион», «КПП»"); empty when there are none.
QString PartyMissingText(const QList<TPartyFault>& faults);
QString PartyWrongText(const QList<TPartyFault>& faults);
QString PartyCardFieldsText(const QList<TPartyFault>& faults);

// What a document of docType (as posted, in any letter case) holds of its
// parties that the register's schema refuses (PartyFaults), as lines for the
// message log that say what is missing or wrong and where to fill it in;
// empty when all is well or the document carries no party we check.
QStringList PartyProblems(const QString& docType, const QByteArray& document);

// Runs write as one unit of work, committed (released into an outer one);
// a failure is logged as failure followed by the error text, reported, and
// gives False with nothing of write kept.
bool RecordUtmDoc(const QString& failure, const std::function<void()>& write);

// ---- Helpers of the families' lists

// The names of the families' list queries, declared once: a lookup by a
// mistyped name fails to compile instead of at run time.
namespace ListName {
inline constexpr char sqUtm_ttn[] = "sqUtm_ttn";
inline constexpr char sqUtm_ttn_r[] = "sqUtm_ttn_r";
inline constexpr char sqUTMqueries[] = "sqUTMqueries";
inline constexpr char sqUtm_cheque[] = "sqUtm_cheque";
inline constexpr char sqUtm_tts[] = "sqUtm_tts";
inline constexpr char sqUtm_mu[] = "sqUtm_mu";
}  // namespace ListName

// The one variant of a list of an EGAIS table: head, then the organisation
// and subdivision, newest first.
QList<QStringList> UtmListVariants(const QString& head, const QString& table);
// Adds a list query whose calculated fields calc gives.
using TUtmCalcFields = QString (*)(const TQuery& q, int row, const QString& field);
void AddUtmListQuery(Tdm& db, const char* name, const char* dataSource, const QStringList& calcFields,
                     TUtmCalcFields calc);

// ---- Status machines as tables

// In state From, event Event leads to state To. From kAnyStatus matches every
// state; To kRefusedStatus refuses the event. Rows are searched in order.
inline constexpr int kAnyStatus = INT_MIN;
inline constexpr int kRefusedStatus = INT_MIN + 1;
struct TStatusTransition {
  int From;
  int Event;
  int To;
};
using TStatusTable = std::span<const TStatusTransition>;

// The state that event leads to from state; nothing when the table refuses
// the event there or has no row for it.
std::optional<int> NextStatus(TStatusTable table, int state, int event);
// The same for a table whose states and events are the codes of one enum.
template <typename TStatus>
std::optional<TStatus> NextStatusOf(TStatusTable table, TStatus state, TStatus event) {
  const std::optional<int> next = NextStatus(table, state, event);
  return next ? std::optional<TStatus>(TStatus(*next)) : std::nullopt;
}
