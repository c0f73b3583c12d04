#pragma once
// TUTM: the program's one client of the EGAIS transport module, a local
// service spoken to over plain HTTP. Every request blocks the caller until the
// module answers or Timeout runs out. Failures never raise: operations return
// false (or nothing) and leave their words in the message log, except
// DeleteDocument and LoadSettings, which show a message box at once.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "core/datamodule_records.h"
#include "core/http.h"
#include "core/nodes.h"
#include "core/settings.h"

// The connection to the transport module (the settings form writes them).
inline constexpr TSettingKey kSettingUtmHost{"SYSTEM", "", "HOST"};
inline constexpr TSettingKey kSettingUtmPort{"SYSTEM", "", "PORT"};
inline constexpr TSettingKey kSettingUtmTimeout{"SYSTEM", "", "TIMEOUT"};  // seconds
inline constexpr TSettingKey kSettingManyUtm{"SYSTEM", "", "MANY_UTM"};    // "1": a module per FSRAR id
inline constexpr TSettingKey kSettingDontCreateEmptyTtn{"SYSTEM", "", "DONT_CREATE_EMPTY_TTN"};

class TUTM {
 public:
  TUTM();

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

  // Mark queries sent to the register and still waiting for their answers.
  bool HasPendingQueries() const;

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

// Recomputes the id of every mark text of new_marks and moves each changed
// id through every mark table in one pass; the only operation that changes
// mark ids in place. Runs in the caller's transaction as one unit of work.
void RehashMarkIds();
