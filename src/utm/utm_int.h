#pragma once
// TUTM: the program's one client of the EGAIS transport module, a local
// service spoken to over plain HTTP. Every request blocks the caller until the
// module answers or Timeout runs out. Failures never raise: operations return
// false (or nothing) and leave their words in the message log, except
// DeleteDocument and LoadSettings, which show a message box at once.
#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/datamodule_records.h"
#include "core/http.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/program_settings.h"
#include "utm/egais_cheque_line.h"
#include "utm/utm_codes.h"

class QTimer;
class TMarksList;
class TNamedStringList;

// One line of a discrepancy act as its form holds it.
struct TDiffActLine {
  QString Identity;      // the waybill position's Identity
  QString RealQuantity;  // what really came, as typed
  QString F2RegId;       // the position's form-2 registration number
};

// "1" once the register has been told that we read waybills of format 4.
inline constexpr TSettingKey kSettingUtmV4{"SYSTEM", "UTM", "V4"};
// "1": documents stay in the transport module after they were loaded.
inline constexpr TSettingKey kSettingDontCleanUtm{"SYSTEM", "", "DONT_CLEAN_UTM"};
// The number of the last mark-number query the module accepted.
inline constexpr TSettingKey kSettingQueryBarcodeNum{"SYSTEM", "QUERYBARCODE", "NUM"};

// The shop's details that the retail cheque carries (the receipt settings).

// Documents waiting in opt/out, by kind.
struct TIncomingCounts {
  qint32 WayBills = 0;
  qint32 Registrations = 0;
  qint32 Tickets = 0;
  qint32 Acts = 0;
  qint32 Repeals = 0;
};

// What a list lookup of a stored waybill gives.
struct TTNInfo {
  QString Sender;
  QString Num;
  QString DateText;
  bool Ours = false;
};

// The connection to the transport module (the settings form writes them).
inline constexpr TSettingKey kSettingUtmHost{"SYSTEM", "", "HOST"};
inline constexpr TSettingKey kSettingUtmPort{"SYSTEM", "", "PORT"};
inline constexpr TSettingKey kSettingUtmTimeout{"SYSTEM", "", "TIMEOUT"};  // seconds
inline constexpr TSettingKey kSettingManyUtm{"SYSTEM", "", "MANY_UTM"};    // "1": a module per FSRAR id
inline constexpr TSettingKey kSettingDontCreateEmptyTtn{"SYSTEM", "", "DONT_CREATE_EMPTY_TTN"};

// One query of the queue: sent when uuid (its replyId) is set; date is when
// it was queued or last sent.
struct TQueuedQuery {
  QString uuid, tip, param, fsrar_id;
  qint64 date = 0;
};

// One position of a fixation or release act: a form-2 id and its marks in
// the order they were added.
struct TFixBarCodeItem {
  QString F2RegId;
  QStringList Marks;
};
using TFixBarCodeItems = QList<TFixBarCodeItem>;

// The data rows of a document form's string grid, each row's cells from
// column 0 on, as the builders of the stored documents read them.
using TUtmGridRows = QList<QStringList>;

class TUTM {
 public:
  // Loads the query queue (with a database open) and starts its timer.
  TUTM();
  // Saves the query queue.
  ~TUTM();
  TUTM(const TUTM&) = delete;
  TUTM& operator=(const TUTM&) = delete;

  // ---- Configuration
  void SetHostPort(const QString& host, const QString& port);
  // Host, port, time-out and the empty-waybill flag from the settings; with
  // several modules (SYSTEM/MANY_UTM) the module of that FSRAR id.
  void LoadSettings(const QString& fsrarId);
  // "http://host:port" followed by the path ("/" added unless it starts one).
  QString GetURL(const QString& path) const;
  // The client every request to the module uses: no proxy, no redirects,
  // Timeout for connecting and for the answer.
  THttpClient NewHttpClient() const;

  // ---- Requests without schema
  // GET of the base address; silent.
  bool CheckConnection() const;
  // The body of a GET, or nothing (with the reason in the message log).
  std::optional<QByteArray> GetStream(const QString& url) const;
  // DELETE of one document of opt/in or opt/out; a failure is shown at once.
  bool DeleteDocument(const QString& url) const;

  // ---- Requests with schema check
  // GET into stream, parsed and checked as a tree of cls; on success node is
  // that tree and stream holds the raw answer.
  bool GetNodeStream(const QString& url, const TNodeClass& cls, QByteArray& stream,
                     std::unique_ptr<TNode>& node) const;
  bool GetNode(const QString& url, const TNodeClass& cls, std::unique_ptr<TNode>& node) const;
  // Posts the document as the one multipart part "xml_file" named fileName
  // and checks the module's receipt.
  bool PostXml(const QByteArray& stream, const QString& url, std::unique_ptr<TNode>& receipt,
               const QString& fileName) const;
  // PostXml, giving the receipt's url: the document's replyId.
  bool SendXml(const QByteArray& stream, const QString& url, QString& replyId,
               const QString& fileName) const;
  // The retail-cheque variant: an HTTP error status hands its body back in
  // errorBody without a message, for the cheque senders to show.
  bool PostCheque(const QByteArray& stream, const QString& url, const QString& fileName,
                  std::unique_ptr<TNode>& receipt, QString& errorBody) const;

  // ---- Home page
  // FSRAR id and certificate dates from the home page ("/home" when the root
  // page lacks the id); False when neither page could be read or holds it.
  bool ReadHomePage();
  // FsrarId, reading the home page first while it is empty.
  QString GetFsrarId();
  bool GetCertificates(QString& gostFrom, QString& gostTo, QString& rsaFrom, QString& rsaTo);

  // ---- Clock: the local wall clock, unless a test sets its own.
  std::function<QDateTime()> Clock;
  QDateTime Now() const;
  qint64 NowSecs() const;  // naive Unix seconds

  // ---- Query queue (utm_int_queue.cpp). A tick sends at most one query,
  // the mark and waybill re-requests no closer than 630 s apart, and stores
  // the replies that arrived. Only rows of the organisation whose module is
  // being spoken to are sent and matched.
  QList<TQueuedQuery> Queue;
  std::unique_ptr<QTimer> Timer;  // 60 s, runs QueueTimer
  qint64 LastRestBCodeSent = 0, LastResendDocSent = 0;
  static constexpr int kQueueInterval = 60000;       // ms
  static constexpr qint64 kQueueResendAfter = 10800;  // s without a reply
  static constexpr qint64 kQueueLoadResendAfter = 86400;  // s, across a restart
  static constexpr qint64 kQueueThrottle = 630;       // s between throttled sends
  void LoadQueue();
  // In one transaction: on a failure (raised) the saved queue stays as it was.
  void SaveQueue();
  // Queues a query unless the same one waits unsent; starts the timer.
  void EnqueueQuery(const QString& tip, const QString& param);
  void QueueTimer();
  void ProcessQueueReplies();
  // Queue rows of this module's organisation that await sending or a reply,
  // while the timer runs.
  bool HasPendingQueries();
  // Reply handlers (docs/replies.cpp): the reply's URL and its row's param.
  // True when the reply was read and stored; a reply leaves the module only
  // once what it carries is stored (an unreadable one is deleted at once).
  bool ProcessReplyRestBCode(const QString& url, const QString& param);
  bool ProcessReplyForm2(const QString& url, const QString& param);
  bool ProcessReplyHistForm2(const QString& url, const QString& param);
  bool ProcessReplyRests(const QString& url, const QString& param);
  // While one lives the client is inside an operation (an exchange, a tick):
  // a tick that fires then from a nested event loop does nothing.
  class TBusy {
   public:
    explicit TBusy(TUTM& utm) : utm_(utm) { ++utm_.busy_; }
    ~TBusy() { --utm_.busy_; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

   private:
    TUTM& utm_;
  };
  bool Busy() const { return busy_ > 0; }

  // ---- Queries (docs/queries.cpp). True when the module accepted the query;
  // replyId is the receipt's url. Failures are in the message log.
  bool SendQueryAPByInn(const QString& inn, QString& replyId);
  bool SendQueryAPByCode(const QString& alcCode, QString& replyId);
  bool SendQueryAP(const QString& alcCode, QString& replyId);
  bool SendQueryRests(QString& replyId);
  bool SendQueryRestsShop(QString& replyId);
  bool SendQueryFormF1(const QString& regId, QString& replyId);
  bool SendQueryFormF2(const QString& regId, QString& replyId);
  bool SendQueryForm2History(const QString& f2RegId, QString& replyId);
  bool SendQueryClients(const QString& name, const QString& value, QString& replyId);
  bool SendQueryWriteOffCheque(const QString& alcCode, QString& replyId, const QDate& date);
  bool SendQueryHistoryRestShop(const QString& alcCode, QString& replyId, const QDate& date);
  bool SendQueryRestBCode(const QString& f2RegId, QString& replyId);
  bool SendQueryNATTN(QString& replyId);
  // True when the module took it (any error status is a failure); silent.
  bool SendQueryResendDoc(const QString& wbRegId);
  // Printed mark numbers "TTT-RRRNNN...": each filed in unreadable_marks
  // first; the counter moves on only when the module took the query.
  bool SendQueryBarcode(const QStringList& marks, QString& replyId);
  bool SendQueryBarcodeMark(const QString& mark);
  // The module answers at once: reply is its ReplyFilter tree; on failure
  // errorText says why.
  bool SendQueryFilter(const QStringList& marks, QString& errorText, std::unique_ptr<TNode>& reply);
  // Removes from marks the first equal entry of each mark the answer names;
  // marks stay as they were when the query fails.
  bool FilterMarks(QStringList& marks);
  // The answer as a ready row of utm_queries (its id in id); the marks the
  // answer names are written with a leading "-".
  bool SaveQueryFilter(const QStringList& marks, QString& id);

  // ---- Products, marks and rests queries (utm_int_products.cpp; the
  // product answers in docs/replies.cpp, the rests queries in docs/queries.cpp)
  // The products under every child itemName of parent into utm_goods and
  // their form-2 ids into f2_alccodes, as one unit of work; a failure is
  // reported and leaves nothing.
  bool StoreProduct(TNode& parent, const QString& itemName, bool force);
  // The product answers waiting in opt/out (the newest for each alccode, or
  // every answer of the first format) into the goods directory with import;
  // True when an answer arrived (import: when goods came of it).
  bool ImportReplyAP(const QStringList* alccodes, bool import);
  // A product answer; its products of the second format go to StoreProduct.
  bool GetReplyAP(const QString& url, std::unique_ptr<TNode>& tree);
  // A printed mark number and the mark the register gave for it (empty: not
  // known yet). Database errors reach the caller.
  bool StoreUnreadableMark(const QString& number, const QString& mark);
  // Drops the unregistered marks of the organisation and subdivision that
  // accepted write-offs since the oldest of them have written off.
  void PurgeUnregMarks(const QString& orgId, const QString& podrId);
  // The rests queries of either register, recorded in utm_queries; replyId,
  // when given, receives the recorded query's id.
  bool QueryRestsReg1(QString* replyId = nullptr);
  bool QueryRestsReg2(QString* replyId = nullptr);
  // False with message when the mark was sold or written off before.
  bool CheckSoldMarks(const QString& mark, int lineNo, QString& message);

  // ---- Document lists of the module (utm_int_lists.cpp)
  // opt/out (documents for us) and opt/in (documents we sent) as TN_Reply.
  bool GetOutList(std::unique_ptr<TNode>& list) const;
  bool GetInList(std::unique_ptr<TNode>& list) const;
  // Deletions: every URL is tried; True only when both lists were read and
  // every deletion succeeded (a list that cannot be read fails the deletion,
  // since its documents are still there).
  bool DeleteAllDocuments() const;
  bool DeleteQueryDocuments() const;
  // Every document of either list whose replyId equals replyId exactly.
  bool DeleteByReplyId(const QString& replyId) const;
  // Russian captions of list entries for the EGAIS page; empty when unknown.
  static QString GetQueryCaption(const QString& url);
  static QString GetDocCaption(const QString& url);
  // The newest rests reply of register 1 (shop false) or 2 waiting in
  // opt/out, newest by the send time of its query: that time (0 when the
  // query is not recorded) with the reply in node, or -1 when there is none.
  qint64 FindLastRestsReply(std::unique_ptr<TNode>& node, bool shop) const;
  // Offer the newest rests reply of register 1 or 2 to the user, or a new
  // rests query: True with the reply in node when the user took it.
  bool AskRestsReg1(std::unique_ptr<TNode>& node);
  bool AskRestsReg2(std::unique_ptr<TNode>& node);
  // What an offer of the newest rests reply asks besides "Обнаружены остатки
  // регистра N по состоянию на " and the reply's date.
  struct TRestsOffer {
    QString Use;         // the end of that question: what taking the reply does
    QString NoRests;     // asked when there is no reply; Yes sends a query
    QString QueryAgain;  // asked when the reply is declined; empty: nothing
    bool FailureWithLog = false;  // a query not sent shows the message log under its text
  };
  // The one offer behind AskRestsReg1, AskRestsReg2 and the page's: True
  // with the reply in node when the user took it; otherwise node is empty.
  bool OfferLastRests(bool shop, std::unique_ptr<TNode>& node, const TRestsOffer& offer);

  // ---- Incoming exchange (utm_int_incoming.cpp; the types and their
  // handlers come from the document families of utm_docs.h)
  // A handler stores one document in the database: the checked tree, the raw
  // XML and the document's URL in lower case. True: stored, so the document
  // may leave the module. It runs in a unit of work of its own: when it
  // returns False or raises, nothing it wrote stays.
  using TDocumentHandler = std::function<bool(TNode& tree, const QByteArray& stream, const QString& url)>;
  // One type of opt/out that the exchange loads, in processing order.
  struct TIncomingType {
    QString Type;  // the URL part, lower case
    TNodeClass NodeClass;
    TDocumentHandler Handler;
  };
  // The loaded types in processing order, each with its handler (an
  // installed one from SetDocumentHandler, else this client's own).
  QList<TIncomingType> IncomingTypes();
  // Puts handler in place of the client's own for one type ("waybill_v3").
  void SetDocumentHandler(const QString& type, TDocumentHandler handler);

  void CountIncoming(TIncomingCounts& counts) const;
  // The URLs of one type waiting in opt/out, lower case, smallest id first.
  bool GetDocUrls(const QString& type, QStringList& urls) const;
  // Loads every waiting document of one type; False when the list cannot be
  // read or a handler did not store its document.
  bool ProcessDocs(bool deletion, const QString& type, const TDocumentHandler& handler,
                   const TNodeClass& nodeClass);
  // The whole exchange: every type in order, then the format announcement.
  // All its requests share one deadline, so a module that trickles its
  // answers ends the exchange with a message instead of holding each request
  // to its own. While it runs OnProgress gets a line saying what is being
  // read (also between the bytes of a slow answer), and an empty line at
  // its end.
  void ProcessIncoming(bool deletion);
  int ExchangeDeadline = kHttpReplyDeadline;  // ms
  std::function<void(const QString& line)> OnProgress;

  // ---- Received waybills (docs/waybills.cpp)
  // Tells the register that we read waybills of format 4.
  bool SendInfoVersionTTN();
  // A waybill of format 1, 2, or 3 and 4, each stored in one unit of work
  // (committed unless an outer unit of work holds it) as a row of utm_ttn
  // (inout 1, status 0) with its products (formats 3 and 4). True when the
  // waybill is in the database, stored now or already there; a failure is
  // logged and reported and leaves nothing.
  bool ProcessWayBill(TNode& tree, const QByteArray& stream, const QString& url);
  bool ProcessWayBillV2(TNode& tree, const QByteArray& stream, const QString& url);
  bool ProcessWayBillV3(TNode& tree, const QByteArray& stream, const QString& url);
  // A placeholder waybill (status 11) for documents that refer to one not
  // received; ttnId stays empty when one exists already, when placeholders
  // are switched off or on a failure. False only on a failure (logged).
  bool StoreEmptyWayBill(const QString& senderId, const QString& sender, QString& ttnId, bool ours,
                         const QString& identity, qint64 date, const QString& num);
  // A product card in utm_goods for an alccode that has none; a card there
  // already is left as it is. False on a failure, silently.
  bool StoreProductName(TNode& product);

  // ---- Registrations of a waybill's ids (docs/registrations.cpp)
  // The registration of a waybill's ids, version 1: form B, 2: form 2, as a
  // utm_doc row of kind 1 on its waybill (a placeholder for one not
  // received), with the waybill's marks and their form-2 ids (formats 3 and
  // 4), then the marks go to the vendor's mark service.
  bool ProcessFormBReg(TNode& tree, const QByteArray& stream, const QString& url, int version);
  // The form-2 (or form-B) ids of a registration under its waybill, once
  // per waybill; False when listed already or on a failure.
  bool StoreFormB(TNode& tree, const QString& ttnId);
  // Who sent the goods of a form-2 id and with which waybill, from the
  // stored registrations, else from the answers to queries.
  bool GetFormBSource(const QString& f2Id, QString& senderId, QString& description, QString& sender) const;
  // The same for many ids at once, by id; ids of unknown source are absent.
  struct TFormBSource {
    QString SenderId, Description, Sender;
  };
  QHash<QString, TFormBSource> GetFormBSources(const QStringList& f2Ids) const;

  // ---- Acts and repeals (docs/acts.cpp), tickets (docs/tickets.cpp)
  // The other side's acceptance act or repeal request of one of our
  // waybills, stored once on it; False (left in the module) when the waybill
  // is unknown, the act's verdict unreadable or the store failed.
  bool ProcessWayBillAct(TNode& tree, const QByteArray& stream, const QString& url);
  bool ProcessRequestRepealWB(TNode& tree, const QByteArray& stream, const QString& url);
  // A ticket or transport receipt, routed by the kind of the document it is
  // about. True unless storing it failed on the database (then it stays in
  // the module) or it is about no document we keep (queries, unknown types).
  bool ProcessTicket(TNode& tree, const QByteArray& stream, const QString& url);
  // The sub-handlers: False when the document was not found or the store
  // failed; storeFailed tells the two apart.
  bool ProcessTicketTTN(int kind, TNode& tree, const QByteArray& stream, const QString& url,
                        bool* storeFailed = nullptr);
  bool ProcessTicketTTS(int kind, TNode& tree, const QByteArray& stream, const QString& url,
                        bool* storeFailed = nullptr);
  bool ProcessTicketMU(int kind, TNode& tree, const QByteArray& stream, const QString& url,
                       bool* storeFailed = nullptr);
  // A supplier's confirmation of our discrepancy act. Without its waybill it
  // is stored on a placeholder and still reported False, so it stays in the
  // module; what it stored is kept (KeepWritesOnFailure).
  bool ProcessConfirmTicket(TNode& tree, const QByteArray& stream, const QString& url);
  // Set by a handler that returns False but whose writes must stay; the
  // exchange clears it before each document.
  bool KeepWritesOnFailure = false;

  // ---- Status machines: waybills (docs/waybills.cpp), trading-hall
  // documents (docs/transfers.cpp), marking documents (docs/marking.cpp).
  // An empty status changes nothing; the same status changes nothing, not
  // even the mark tables. False when writing the status failed (logged and
  // reported). The mark tables follow in units of work of their own: for a
  // waybill a failure there keeps the status and the result True; the
  // sold marks of an accepted register-2 or marking write-off raise.
  bool SetTTNStatus(const QString& ttnId, const QString& status);
  bool SetTTSStatus(const QString& ttsId, const QString& status);
  bool SetMUStatus(const QString& muId, const QString& status);

  // ---- Records of the documents we store and send. Each statement is
  // committed at once (inside an outer unit of work: released into it); a
  // failure is logged with the operation's words and reported, and gives
  // False with no status set. Dates are the caller's, as naive Unix seconds.
  // Our return waybill (docs/waybills.cpp): id empty inserts and gives the
  // new id back; a given id rewrites data, number and date only.
  bool SaveReturnWayBill(QString& id, const QString& sourceTtnId, const QByteArray& stream, const QDateTime& date,
                         const QString& tip, const QString& num, const QString& identity, const QString& sender,
                         const QString& senderId);
  bool MarkTTNSent(const QString& ttnId, const QString& replyId);
  // Our own waybills (docs/waybills.cpp): a return to a supplier (kind 0)
  // or a shipment. BuildWayBill: an empty one of version 4, 3 or else 2, with
  // our organisation as the shipper, for the form to fill. SaveWayBill: the
  // final document from that tree, the form's lines (columns 0 number, 4
  // quantity, 5 price, 7 form-1, 8 form-2, 10 the key of the line's template
  // position and of its marks) and marks, stored unsent; a line whose key
  // names no template position raises and stores nothing. SendStoredWayBill
  // posts the stored document unchanged; a missing row raises.
  bool BuildWayBill(std::unique_ptr<TNode>& tree, int version);
  bool SaveWayBill(QString& id, const QString& sourceTtnId, int version, const TMarksList& marks,
                   const TUtmGridRows& grid, int kind, const QDateTime& date, const QString& number, TNode& templ);
  bool SendStoredWayBill(const QString& id);
  // Trading-hall documents (docs/transfers.cpp).
  bool SaveTTS(QString& id, int vid, const QString& sourceTtnId, const QByteArray& stream, const QDateTime& date,
               const QString& num, const QString& identity);
  bool MarkTTSSent(const QString& ttsId, const QString& replyId);
  // Builders of the trading-hall documents from their forms' lines
  // (TUtmGridRows): a given id is rewritten keeping its identity, an empty
  // one inserts and gets the new id. A transfer's kind 0 is to the hall, any
  // other back; ttnId is the waybill a new transfer was made from. The acts
  // write quantities as typed; regrading: the re-grading form's layout.
  bool SaveTransfer(QString& id, int kind, const QString& number, const QDateTime& date, const QString& note,
                    const TUtmGridRows& grid, const QString& ttnId);
  bool SaveActWriteOffShop(QString& id, const QString& number, const QString& kind, const QString& note,
                           const QDateTime& date, const TUtmGridRows& grid, bool regrading);
  bool SaveActChargeOnShop(QString& id, const QString& number, const QString& kind, const QString& note,
                           const QString& writeOffRegId, const QDateTime& date, const TUtmGridRows& grid,
                           bool regrading);
  // Both acts of a re-grading ("PS" before the number) or neither.
  bool SaveRegrading(const QString& chargeOnId, const QString& writeOffId, const QString& number,
                     const QString& note, const QDateTime& date, const TUtmGridRows& grid);
  // A stored act with the product cards known now in place of bare
  // alccodes; False, leaving the row, while a card is still missing.
  bool RebuildActWriteOffShop(const QString& id);
  bool RebuildActChargeOnShop(const QString& id, const QString& writeOffRegId);
  // Posts a stored trading-hall document unchanged; a missing row raises.
  bool SendStoredTTS(const QString& id);
  // Marking documents (docs/marking.cpp); StoreMUAct: our repeal request
  // of a register-1 write-off.
  bool SaveMU(QString& id, int vid, const QByteArray& stream, const QDateTime& date, const QString& num,
              const QString& identity);
  bool MarkMUSent(const QString& muId, const QString& replyId);
  bool StoreMUAct(const QString& muId, const QByteArray& stream, const QString& replyId, const QDateTime& date);
  // Builders of the marking documents from their forms (docs/marking_acts.cpp):
  // a given id is rewritten keeping its identity, an empty one inserts and
  // gets the new id. The write-off's grid: identity column 0, quantity 5,
  // sum 6, form-2 id 7, the key of the row's marks in marks column 9. A
  // fixation's kind 0 builds ActFixBarCode, any other ActUnFixBarCode, and
  // is the stored vid.
  bool SaveActWriteOff(QString& id, const QString& number, const QString& kind, const QString& note,
                       const QDateTime& date, const TUtmGridRows& grid, const TMarksList& marks);
  bool SaveActFixBarCode(QString& id, const QString& number, int kind, const TFixBarCodeItems& lists,
                         const QDateTime& date, const QString& note);
  // Posts a stored marking document unchanged; a missing row raises.
  bool SendStoredMU(const QString& id);
  // Built, posted and, once posted, stored (docs/marking_acts.cpp). False,
  // with the reason in the message log, when the registration is missing or
  // the post failed; a store failing after a good post is logged only.
  bool SendRequestRepealWB(const QString& ttnId, const QString& number);
  bool SendRequestRepealAWO(const QString& muId, const QString& number);
  bool SendConfirmTicket(const QString& ttnId, bool accept);
  bool SendConfirmRepealWB(const QString& ttnId, bool accept);
  // Acts, answers and repeal requests on a waybill (docs/acts.cpp); the
  // waybill's status follows the stored row even when setting it fails.
  bool StoreAct(const QString& ttnId, int vid, const QString& replyId, const QByteArray& stream,
                const QDateTime& date);
  bool StoreRepealAnswer(const QString& ttnId, bool accept, const QString& replyId, const QByteArray& stream,
                         const QDateTime& date);
  // Stored before it is sent; actId given: only that row's data changes.
  bool StoreDifferenceAct(const QString& ttnId, const QByteArray& stream, int version, const QString& actId,
                          const QDateTime& date);
  bool MarkActSent(const QString& actId, const QString& replyId);
  // ---- Retail cheques (docs/cheques.cpp). Each registers the cheque with
  // the mark-duplicate service, posts it, confirms or cancels that
  // registration and stores the cheque; nothing is stored when the module
  // refused it (the reasons are in the message log). id is the stored row,
  // "-1" when storing failed (the result stays True then).
  // The EGAIS cheque form: the receipt is printed through PrintSlip; a
  // cheque without marks is stored only (url empty).
  bool SendChequeEgais(const QString& number, const QString& shift, bool isReturn,
                       const QList<TEgaisChequeLine>& lines, const QDateTime& chequeDate, QString& id);
  // The cash workplace: the receipt is handed to the caller to print.
  bool SendChequeRMK(const QString& kassa, const QString& number, const QString& shift,
                     const QList<TEgaisChequeLine>& lines, bool isReturn, QString& id,
                     std::unique_ptr<TNode>& receipt);
  // Files the marks of every ReplyBarcode waiting in opt/out under their
  // printed numbers; the answers stay in the module.
  void ProcessReplyBarcode();
  // Prints the receipt of a registered cheque (installed by the forms; the
  // receipt, INN, KPP, cheque and shift numbers); False when it was not
  // printed. Unset: nothing is printed.
  using TSlipPrinter = std::function<bool(const TNode& receipt, const QString& inn, const QString& kpp,
                                          const QString& number, const QString& shift)>;
  static TSlipPrinter PrintSlip;
  // A retail cheque sent (docs/cheques.cpp): id is the new row, "-1" when
  // storing failed.
  void StoreCheque(const QString& num, const QString& shift, QString& id, const QByteArray& stream,
                   const QDateTime& date, const QString& url);

  // ---- Our acts on a received waybill (docs/acts.cpp)
  // Acceptance or rejection (actNumber: the waybill's own number): built,
  // posted and, once posted, stored on the waybill; its version follows the
  // waybill's. False, with the reason in the message log, when the waybill
  // has no registration number or the post failed (nothing stored then).
  bool AcceptWayBill(const QString& ttnId, const QString& actNumber);
  bool RejectWayBill(const QString& ttnId, const QString& actNumber);
  bool SendWayBillAct(const QString& ttnId, const QString& actNumber, bool accept);
  // A discrepancy act of version 4, 3 or else 2, stored unsent (actId empty:
  // a new row). Line r (from 1) takes the marks that missingMarks holds
  // under the key "r" (versions 3 and 4). header: the waybill's Header.
  bool SaveDifferenceAct(const TNode& header, const QString& actId, const QString& ttnId, const QString& wbRegId,
                         const QList<TDiffActLine>& lines, const QString& note, int version,
                         const TMarksList* missingMarks);
  // Posts a stored discrepancy act unchanged and records the posting; raises
  // Exception when there is no such act.
  bool SendStoredAct(const QString& actId);

  // ---- Names of the utm_doc codes (utm_int_tables.cpp)
  static QString GetVidName(int vid);
  // The kind of a name, trailing blanks counting; "Акт расхождений" is 4;
  // -1 for any other text.
  static int GetVidByName(const QString& name);
  static QString GetStatusName(int status, int vid);

  // ---- Lookups of the stored documents, each in its family's unit
  // Waybills (docs/waybills.cpp). The other party's name from the stored
  // waybills or form-B rows; the id itself when neither knows it.
  QString GetSenderName(const QString& senderId) const;
  // info unchanged when there is no such waybill.
  void GetTTNInfo(const QString& ttnId, TTNInfo& info) const;
  QString GetTTNStatus(const QString& ttnId) const;
  // Registrations (docs/registrations.cpp), scoped to Org and PodrId: the row
  // id of the waybill's registration, and its registration number WBRegId.
  QString GetF2RegDocId(const QString& ttnId) const;
  QString GetWBRegId(const QString& ttnId) const;
  // Trading-hall documents (docs/transfers.cpp): the kind of a ticket or
  // receipt about one; pattern with %1 the number and %2 the date and time,
  // empty without a row.
  static QString GetTTSKindName(int kind);
  QString GetTTSInfo(const QString& pattern, const QString& ttsId) const;
  // Tickets (docs/tickets.cpp): the utm_doc kind of a ticket about a
  // document of type docType; the register's id of a shop write-off or a
  // marking write-off, from the newest ticket stored for it.
  static int GetTicketVid(const QString& docType);
  QString GetTTSTicketRegId(const QString& ttsId) const;
  QString GetMUTicketRegId(const QString& muId) const;

  // The marked positions of a waybill of format 3 or 4 (docs/waybills.h).
  struct TWayBillMarks;

  QString Host = QStringLiteral("localhost");
  QString Port = QStringLiteral("8080");
  int Timeout = 20000;  // ms
  QString FsrarId;      // cached; emptied to be read again from the module
  QString RsaFrom, RsaTo, GostFrom, GostTo;
  // The organisation and subdivision of every document built or stored;
  // with a subdivision current, Org carries its KPP and address.
  TOrg Org;
  QString PodrId;
  bool DontCreateEmptyTtn = false;

 private:
  // Deletes from opt/in each URL takeIn accepts, then from opt/out each one
  // takeOut accepts; True only when both lists were read and every deletion
  // succeeded.
  bool DeleteListed(const std::function<bool(const TNode& url)>& takeIn,
                    const std::function<bool(const TNode& url)>& takeOut) const;
  bool StoreWayBill(TNode& tree, const QByteArray& stream, const QString& url, int version);
  void StoreFormBMarks(TNode& notice, const QString& ttnId, int wbVersion, TNamedStringList& marks, bool listMarks);

  QHash<QString, TDocumentHandler> installedHandlers_;
  // The marks of the waybill stored last, read from the tree at hand: its
  // registration usually follows in the same exchange and then need not
  // parse the stored document again.
  std::shared_ptr<const TWayBillMarks> lastWayBillMarks_;
  int busy_ = 0;
  bool queueLoaded_ = false;
  // Set while an exchange runs.
  QDeadlineTimer exchange_{QDeadlineTimer::Forever};
  QString progressLine_;
  bool ExchangeExpired() const { return !exchange_.isForever() && exchange_.hasExpired(); }
  void ShowProgress(const QString& line);
  bool QueryRestsReg(bool shop, QString* replyId);
  // A multipart POST of one part "xml_file" with the client's time-out.
  THttpResponse PostPart(const QString& url, const QString& fileName, const QByteArray& stream) const;
  enum class TPostKind { Document, Cheque };
  bool Post(TPostKind kind, const QByteArray& stream, const QString& url, const QString& fileName,
            std::unique_ptr<TNode>& receipt, QString* errorBody) const;
};

// ---- Text helpers of the EGAIS documents

// The version of an EGAIS document from its type name, URL or XML text:
// 4 for "_v4", 3 for "_v3", 2 for "_v2", else 1.
int GetDocVersion(const QString& text);
// "YYYY-MM-DD..." as naive Unix seconds of that day at 00:00; 0 when the
// text holds no valid date there.
qint64 ParseUtmDate(const QString& text);
// The date-time's own fields, never converted to another zone.
QString FormatUtmDate(const QDateTime& date);      // YYYY-MM-DD
QString FormatUtmDateTime(const QDateTime& date);  // YYYY-MM-DDThh:mm:ss
QString FormatChequeDateTime(const QDateTime& date);  // DDMMYYhhmm
// A quantity or price for a document: no blanks, a point, exactly decimals
// fraction digits (cut, not rounded); zero with four decimals is "0.0".
QString FormatUtmNumber(const QString& text, int decimals);
// The text of the module's <error> element, or the whole body without one.
QString ExtractUtmError(const QString& body);

// What ProcessReplyRestBCode stores of a read ReplyRestBCode: the marks the
// register lists on the record into marks_f2 (and new_marks), the record's
// other marks lost, its listed sold, returned or lost marks back on the
// balance. One unit of work; a failure raises and leaves nothing.
void StoreRestBCodeReply(const TNode& tree);

// The tree of cls (names without their prefixes) built from the document
// element of bytes; none when the bytes are no well-formed document.
std::unique_ptr<TNode> BuildUtmTree(const TNodeClass& cls, const QByteArray& bytes);

// Latin capitals to small letters, nothing else: how the module's type
// names in URLs and documents are compared.
QString UtmLower(const QString& text);
// The url elements of a list of the module (TN_Reply), in document order.
QList<const TNode*> UtmListUrls(const TNode& list);

// The value of the run of decimal digits at the end of text; 0 when text
// ends in another character or is empty (or the digits overflow 64 bits).
qint64 TrailingNumber(const QString& text);

// Recomputes the id of every mark text of new_marks and moves each changed
// id through every mark table in one pass; a table that holds the new id
// already loses the old id's rows. The only operation that changes mark ids
// in place. Runs in the caller's transaction as one unit of work.
void RehashMarkIds();

// The goods-directory import of an EGAIS product that ImportReplyAP uses
// (installed at start-up by the subsystem that keeps the goods): the
// product node, its format (2 or 1), without messages (quiet), and whether
// an existing goods row is rewritten; the goods id, empty when none came of it.
using TEgaisProductImport = std::function<QString(TNode* product, bool format2, bool quiet, bool overwrite)>;
void SetEgaisProductImport(TEgaisProductImport import);
