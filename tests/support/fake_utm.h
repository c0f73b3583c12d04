#pragma once
// A stand-in for the EGAIS transport module on 127.0.0.1, for tests and for
// running the program without a real module (tests/fake_utm: `fake_utm
// --port 8080 DIR`). It serves the home page with the FSRAR id and the
// certificate dates, the opt/out and opt/in lists and their documents,
// DELETE of listed documents, POST /opt/in/<Type> with a receipt (the posted
// document then stands in opt/in under the receipt's url as replyId),
// POST /opt/in/QueryFilter with its ReplyFilter answer and POST /xml (the
// retail cheque) with a receipt. Every request is recorded.
//
//   TFakeUtm fake;
//   TUTM utm;
//   utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
//   fake.AddOutDocument("Ticket", ticketXml, replyId);
//   fake.Answer("/opt/in/QueryAP_v2", {.Status = 400, .Body = "<A><error>Нет</error></A>"});
//   fake.Answer("/", {.DelayMs = 3000});
//   ... utm.SendXml(...) ...
//   EXPECT_EQ(fake.LastRequest().FileName, "QueryAP_v2.xml");
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One request as the fake saw it.
struct TFakeUtmRequest {
  QString Method;       // GET, POST, DELETE
  QString Path;         // without the query
  int PartCount = 0;    // multipart parts
  QString PartName;     // multipart: the part "xml_file", else the first one
  QString FileName;     // of that part
  QString ContentType;  // of that part; of the request when it is not multipart
  QByteArray Body;      // that part's content; the request body when not multipart
  int Status = 0;       // what the fake answered
  QString ReplyId;      // the url of the receipt answered, if any
};

// Answers one path (or every path: "*") differently from the fake's own way.
// Fields left at their defaults keep the normal answer's part.
struct TFakeUtmAnswer {
  QString Method;          // only requests of this method; empty = any
  int Status = 0;          // replaces the status
  QByteArray Body;         // replaces the body
  int DelayMs = 0;         // waits this long before answering
  int TrickleMs = 0;       // sends the body one byte at a time, this long apart
  bool BrokenXml = false;  // the body cut short, so that no reader can parse it
  bool NoSign = false;     // a receipt without its sign element
};

// A document in a list of the module.
struct TFakeUtmDocument {
  QString Folder;  // "out" or "in"
  QString Type;    // "WayBill_v4", "Ticket", ...
  QString Id;      // last segment of its address
  QString ReplyId;
  QByteArray Xml;
  QString Path() const;  // /opt/<Folder>/<Type>/<Id>
};

class TFakeUtm {
 public:
  // Listens on 127.0.0.1 at port, or at a free port for 0.
  explicit TFakeUtm(int port = 0);
  ~TFakeUtm();
  TFakeUtm(const TFakeUtm&) = delete;
  TFakeUtm& operator=(const TFakeUtm&) = delete;

  bool Listening() const;
  QString Host() const { return QStringLiteral("127.0.0.1"); }
  int Port() const;
  // A port on 127.0.0.1 that nobody listens on: the module switched off.
  static int ClosedPort();
  // http://127.0.0.1:<port> followed by path.
  QString Url(const QString& path = QString()) const;

  // ---- Home page
  void SetFsrarId(const QString& id);  // 030000000001 unless set
  QString FsrarId() const;
  // Dates as the page shows them (YYYY-MM-DD); an empty from-date leaves
  // that certificate's block off the page.
  void SetCertificates(const QString& rsaFrom, const QString& rsaTo, const QString& gostFrom,
                       const QString& gostTo);
  // The root page without the id; only /home shows it.
  void SetIdOnlyOnHome(bool on);

  // ---- Documents
  // Adds a document to opt/out or opt/in; returns its address.
  QString AddOutDocument(const QString& type, const QByteArray& xml, const QString& replyId = QString());
  QString AddInDocument(const QString& type, const QByteArray& xml, const QString& replyId = QString());
  // The same with every field given; an empty Id gets a new one.
  QString AddDocument(const TFakeUtmDocument& doc);
  // Serves DIR/out/<Type>/<name>.xml and DIR/in/<Type>/<name>.xml, each
  // under its name when that is a plain word; a file <name>.replyId beside
  // one holds its replyId. The files stay as they are: DELETE only drops a
  // document from the lists. False with the reason when DIR cannot be read.
  bool LoadFolder(const QString& dir, QString& error);
  QList<TFakeUtmDocument> Documents(const QString& folder) const;
  // Marks that the answer to QueryFilter names (those not on the balance).
  void SetFilteredMarks(const QStringList& marks);

  // ---- Scripting and records
  void Answer(const QString& path, const TFakeUtmAnswer& answer);
  void ClearAnswers();
  QList<TFakeUtmRequest> Requests() const;
  TFakeUtmRequest LastRequest() const;  // an empty one when none came
  void ClearRequests();
  // Called (on a server thread) after each request is answered.
  void SetRequestLogger(std::function<void(const TFakeUtmRequest&)> logger);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d_;
};
