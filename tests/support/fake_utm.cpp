/*
 * Runs an HTTP server on the loopback address that plays the transport module: it shows a home
 * page, lists, serves and deletes documents, and takes posted XML. Each request goes through
 * Handle, which notes what came in, looks up a scripted answer, lets Serve build the module's own
 * answer and then bends that answer as the script says. Server threads and the test share the
 * state in TImpl under one mutex, which is not held while a delay runs or the logger is called.
 * The constructor returns once the server accepts requests, and the destructor wakes sleeping
 * handlers before it joins the thread.
 */
#include "support/fake_utm.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QXmlStreamReader>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QByteArray kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)" "\n";
const QByteArray kRegulatorNs = "http://fsrar.ru/WEGAIS/";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QByteArray& b) { return b.toStdString(); }

QByteArray Escape(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

QByteArray ErrorAnswer(const QString& text) {
  return kXmlDeclaration + "<A><error>" + Escape(text) + "</error><ver>2</ver></A>";
}

// Empty when the bytes are a well-formed document; the reader's complaint otherwise.
QString XmlProblem(const QByteArray& bytes, QStringList* bcTexts = nullptr) {
  QXmlStreamReader reader(bytes);
  while (!reader.atEnd()) {
    reader.readNext();
    // Texts are gathered while the document is being checked, so one pass does both. The name is
    // compared without its prefix, and a child element inside bc makes the reader report an error.
    if (bcTexts && reader.isStartElement() && reader.name() == QLatin1String("bc"))
      bcTexts->append(reader.readElementText().trimmed());
  }
  return reader.hasError() ? reader.errorString() : QString();
}

bool IsPlainWord(const QString& s) {
  // Such words become segments of a document's path. The pattern alone would let "." and ".."
  // through, hence the two extra tests.
  static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  return word.match(s).hasMatch() && s != QLatin1String(".") && s != QLatin1String("..");
}

}  // namespace

QString TFakeUtmDocument::Path() const {
  return QStringLiteral("/opt/") + Folder + QLatin1Char('/') + Type + QLatin1Char('/') + Id;
}

// Fields below the mutex are read and written under it. The port is set before the server thread
// starts and stays fixed afterwards, so it is read without the lock.
struct TFakeUtm::TImpl {
  httplib::Server server;
  std::thread thread;
  int port = -1;

  mutable std::mutex mutex;
  // Handlers sleep on this instead of a plain sleep, so that setting stopping cuts a scripted
  // delay short.
  std::condition_variable stopped;
  bool stopping = false;

  QString fsrarId = QStringLiteral("030000000001");
  QString rsaFrom = QStringLiteral("2024-01-10"), rsaTo = QStringLiteral("2025-01-10");
  QString gostFrom = QStringLiteral("2024-02-20"), gostTo = QStringLiteral("2025-02-20");
  bool idOnlyOnHome = false;
  QList<TFakeUtmDocument> documents;
  int nextId = 1;
  QSet<QString> filteredMarks;
  QHash<QString, TFakeUtmAnswer> answers;
  QList<TFakeUtmRequest> requests;
  std::function<void(const TFakeUtmRequest&)> logger;

  // The counter moves only past ids in use, in either folder: with 1 and 3 present it gives 2, and
  // after that one is added, 4. It isn't advanced on return, so the caller must append the
  // document before asking again.
  QString NewId() {  // under mutex
    for (;; ++nextId) {
      const QString id = QString::number(nextId);
      bool taken = false;
      for (const auto& doc : documents) taken = taken || doc.Id == id;
      if (!taken) return id;
    }
  }

  QString Add(const QString& folder, const QString& type, const QByteArray& xml, const QString& replyId,
              QString id = QString()) {  // under mutex
    // A given id is kept without a check for duplicates. If two documents share a path, GET and
    // DELETE act on the one added first.
    if (id.isEmpty()) id = NewId();
    documents.append({folder, type, id, replyId, xml});
    return documents.last().Path();
  }

  QByteArray HomePage(bool withId) const {  // under mutex
    QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>УТМ</title></head><body>\n"
                      "<h1>Универсальный транспортный модуль</h1>\n";
    if (withId) {
      page += "<p>Идентификатор: FSRAR-RSA-" + Escape(fsrarId) + "</p>\n";
      // An empty start date leaves the whole certificate off the page, whatever its end date is.
      if (!rsaFrom.isEmpty())
        page += "<p>Сертификат RSA</p><p>Действителен с " + Escape(rsaFrom) + " 10:00:00 +0300 по " +
                Escape(rsaTo) + " 10:00:00 +0300</p>\n";
      if (!gostFrom.isEmpty())
        page += "<p>Сертификат ГОСТ</p><p>Действителен с " + Escape(gostFrom) + " 11:00:00 +0300 по " +
                Escape(gostTo) + " 11:00:00 +0300</p>\n";
    }
    return page + "</body></html>\n";
  }

  QByteArray List(const QString& folder, const QString& host) const {  // under mutex
    QByteArray xml = kXmlDeclaration + "<A>\n";
    for (const auto& doc : documents) {
      // Only the requested folder is listed, in the order of adding. The links use the host the
      // client called, so they lead back to this server under the same name.
      if (doc.Folder != folder) continue;
      xml += "<url";
      if (!doc.ReplyId.isEmpty()) xml += " replyId=\"" + Escape(doc.ReplyId) + "\"";
      xml += ">http://" + Escape(host) + Escape(doc.Path()) + "</url>\n";
    }
    return xml + "<ver>2</ver>\n</A>\n";
  }

  QByteArray Receipt(const QString& replyId, const QByteArray& body, bool withSign) const {
    QByteArray xml = kXmlDeclaration + "<A><url>" + Escape(replyId) + "</url>";
    if (withSign) xml += "<sign>" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toUpper() + "</sign>";
    return xml + "<ver>2</ver></A>";
  }

  QByteArray ReplyFilter(const QStringList& marks) const {  // under mutex
    QByteArray xml = kXmlDeclaration + "<ns:Documents Version=\"1.0\" xmlns:ns=\"" + kRegulatorNs +
                     "WB_DOC_SINGLE_01\" xmlns=\"" + kRegulatorNs + "ReplyFilter\">\n"
                     "<ns:Owner><ns:FSRAR_ID>" + Escape(fsrarId) + "</ns:FSRAR_ID></ns:Owner>\n"
                     "<ns:Document><ns:ReplyFilter>\n<result>true</result>\n";
    // Answers with those of the asked marks that the test has set, in the order they were asked:
    // for A, B, C with B and D set, only B comes back.
    for (const QString& mark : marks)
      if (filteredMarks.contains(mark)) xml += "<bc>" + Escape(mark) + "</bc>\n";
    return xml + "</ns:ReplyFilter></ns:Document>\n</ns:Documents>\n";
  }

  // The module's own answer to a request; fills status, body and replyId.
  // failing: the answer's status will say it failed, so nothing changes.
  // A posted document that goes into opt/in once its receipt went out as is.
  struct TTaken {
    QString type;
    QByteArray xml;
  };

  void Serve(const httplib::Request& req, TFakeUtmRequest& seen, QByteArray& body, QByteArray& type,
             bool noSign, bool failing, TTaken& taken) {
    // The lock covers the whole answer, so a list or a deletion sees one state of the documents.
    // Helpers called from here must not lock again, as the mutex isn't recursive.
    std::lock_guard lock(mutex);
    QString host = Q(req.get_header_value("Host"));
    if (host.isEmpty()) host = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString path = seen.Path;
    type = "application/xml; charset=utf-8";
    seen.Status = 200;
    if (seen.Method == QLatin1String("GET")) {
      if (path == QLatin1String("/") || path == QLatin1String("/home")) {
        type = "text/html; charset=utf-8";
        // The /home page carries the id in both modes; idOnlyOnHome takes it away from the root
        // page only.
        body = HomePage(path == QLatin1String("/home") || !idOnlyOnHome);
        return;
      }
      if (path == QLatin1String("/opt/out") || path == QLatin1String("/opt/in")) {
        // Dropping the five characters of "/opt/" leaves "out" or "in", which is the folder name
        // documents are stored under.
        body = List(path.mid(5), host);
        return;
      }
      for (const auto& doc : documents)
        if (doc.Path() == path) {
          body = doc.Xml;
          return;
        }
    } else if (seen.Method == QLatin1String("DELETE")) {
      for (qsizetype i = 0; i < documents.size(); ++i)
        if (documents[i].Path() == path) {
          // Under a scripted failure the document stays, so a client can try the deletion again.
          // The loop is left right after the removal, before the shifted indexes matter.
          if (!failing) documents.removeAt(i);
          body = kXmlDeclaration + "<A><ver>2</ver></A>";
          return;
        }
    } else if (seen.Method == QLatin1String("POST") &&
               (path.startsWith(QLatin1String("/opt/in/")) || path == QLatin1String("/xml"))) {
      if (!req.has_file("xml_file")) {
        seen.Status = 400;
        body = ErrorAnswer(QStringLiteral("Нет части xml_file"));
        return;
      }
      const QByteArray xml = QByteArray::fromStdString(req.get_file_value("xml_file").content);
      QStringList marks;
      if (const QString problem = XmlProblem(xml, &marks); !problem.isEmpty()) {
        seen.Status = 400;
        body = ErrorAnswer(QStringLiteral("Некорректный XML: ") + problem);
        return;
      }
      // Cuts the eight characters of "/opt/in/", so "/opt/in/WayBill" gives "WayBill". For "/xml"
      // the result is empty.
      const QString docType = path.mid(8);
      // A filter query is answered on the spot: it gets no reply id and is not added to the
      // documents.
      if (docType == QLatin1String("QueryFilter")) {
        body = ReplyFilter(marks);
        return;
      }
      seen.ReplyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
      body = Receipt(seen.ReplyId, xml, !noSign);
      // Like the module, it lists what it took; cheques are not listed.
      if (path != QLatin1String("/xml")) taken = {docType, xml};
      return;
    }
    // Reached by an unknown path, a document that isn't there or a POST to any other address.
    seen.Status = 404;
    body = ErrorAnswer(QStringLiteral("Ресурс не найден: ") + path);
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    TFakeUtmRequest seen;
    seen.Method = Q(req.method);
    seen.Path = Q(req.path);
    seen.PartCount = int(req.files.size());
    if (req.is_multipart_form_data() && !req.files.empty()) {
      // The expected part is preferred, but a part under another name is recorded too, so a test
      // can see what was sent even though Serve answers 400.
      const auto part = req.files.count("xml_file") ? req.get_file_value("xml_file") : req.files.begin()->second;
      seen.PartName = Q(part.name);
      seen.FileName = Q(part.filename);
      seen.ContentType = Q(part.content_type);
      seen.Body = QByteArray::fromStdString(part.content);
    } else {
      seen.ContentType = Q(req.get_header_value("Content-Type"));
      seen.Body = QByteArray::fromStdString(req.body);
    }

    TFakeUtmAnswer script;
    {
      std::lock_guard lock(mutex);
      // The exact path is tried before "*". An entry for another method doesn't stop the search: a
      // DELETE script on a path lets a POST to it fall through to "*". The entry is copied and
      // stays in force for later requests.
      for (const QString& key : {seen.Path, QStringLiteral("*")}) {
        const auto it = answers.constFind(key);
        if (it != answers.cend() && (it->Method.isEmpty() || it->Method == seen.Method)) {
          script = *it;
          break;
        }
      }
    }
    if (script.DelayMs > 0) {
      std::unique_lock lock(mutex);
      // Waiting releases the mutex, so other requests and the test go on meanwhile. The predicate
      // ends the wait early at shutdown.
      stopped.wait_for(lock, std::chrono::milliseconds(script.DelayMs), [this] { return stopping; });
    }

    QByteArray body, type;
    TTaken taken;
    // A scripted failure status: the module did nothing.
    const bool failing = script.Status != 0 && (script.Status < 200 || script.Status >= 300);
    // Serve runs even when the script replaces the body, so a DELETE with a scripted body and no
    // failure status still removes its document.
    Serve(req, seen, body, type, script.NoSign, failing, taken);
    if (script.Status) seen.Status = script.Status;
    if (!script.Body.isEmpty()) body = script.Body;
    // Applied last, so it also spoils a scripted body. The dangling "<" keeps the half from being
    // well-formed wherever the cut falls.
    if (script.BrokenXml) body = body.left(body.size() / 2) + "<";
    res.status = seen.Status;
    if (script.TrickleMs > 0) {
      const std::string bytes = S(body);
      // The provider is called again for each piece after Handle has returned, so it owns copies
      // of the bytes and the delay. It sends one byte per wait: 200 bytes at 10 ms take about two
      // seconds.
      res.set_content_provider(
          bytes.size(), type.constData(),
          [this, bytes, ms = script.TrickleMs](size_t offset, size_t, httplib::DataSink& sink) {
            std::unique_lock lock(mutex);
            // Returning false at shutdown breaks the transfer off; otherwise the destructor would
            // wait for the remaining bytes.
            if (stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; })) return false;
            // Writing may block on a slow client, so the mutex is given up first.
            lock.unlock();
            return sink.write(bytes.data() + offset, 1);
          });
    } else {
      res.set_content(S(body), type.constData());
    }
    // Delay and trickle don't count, as they leave the content alone. A scripted status does, even
    // 200: the document is then not listed and the recorded request has no reply id.
    const bool receiptAsIs = script.Status == 0 && script.Body.isEmpty() && !script.BrokenXml && !script.NoSign;
    if (!receiptAsIs) seen.ReplyId.clear();

    std::function<void(const TFakeUtmRequest&)> log;
    {
      // The document and the request appear under one lock, so a test that finds the request also
      // finds its document. Requests are kept in the order they finish, not the order they arrive.
      std::lock_guard lock(mutex);
      if (receiptAsIs && !taken.type.isEmpty()) Add(QStringLiteral("in"), taken.type, taken.xml, seen.ReplyId);
      requests.append(seen);
      log = logger;
    }
    // Called on a server thread through a copy and without the lock, so the logger may use this
    // object's methods without a deadlock.
    if (log) log(seen);
  }
};

TFakeUtm::TFakeUtm(int port) : d_(std::make_unique<TImpl>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { d_->Handle(req, res); };
  d_->server.Get(".*", handler);
  d_->server.Post(".*", handler);
  d_->server.Delete(".*", handler);
  d_->server.set_keep_alive_timeout(1);
  // A positive port is taken as given, otherwise the system picks a free one. Failure to bind
  // leaves -1, no thread is started and Listening() is false.
  if (port > 0)
    d_->port = d_->server.bind_to_port("127.0.0.1", port) ? port : -1;
  else
    d_->port = d_->server.bind_to_any_port("127.0.0.1");
  if (d_->port <= 0) return;
  // The port is bound before the thread starts, so it is already known here. The loop below waits
  // for the running state because stop() acts only on a running server; a quick destruction could
  // otherwise hang in join.
  d_->thread = std::thread([this] { d_->server.listen_after_bind(); });
  while (!d_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TFakeUtm::~TFakeUtm() {
  {
    std::lock_guard lock(d_->mutex);
    // Set under the mutex so that a handler about to wait can't miss the change. Waking comes
    // before stop and join, as the join lasts until running handlers are done.
    d_->stopping = true;
  }
  d_->stopped.notify_all();
  d_->server.stop();
  if (d_->thread.joinable()) d_->thread.join();
}

bool TFakeUtm::Listening() const { return d_->port > 0; }
int TFakeUtm::Port() const { return d_->port; }

int TFakeUtm::ClosedPort() {
  TFakeUtm gone;
  // The port is read first, then the server is destroyed on return, which leaves a number that was
  // just free and has no listener.
  return gone.Port();
}
QString TFakeUtm::Url(const QString& path) const {
  // Takes no lock, because the methods that add documents call it while holding the mutex.
  return QStringLiteral("http://%1:%2").arg(Host()).arg(d_->port) + path;
}

void TFakeUtm::SetFsrarId(const QString& id) {
  std::lock_guard lock(d_->mutex);
  d_->fsrarId = id;
}

QString TFakeUtm::FsrarId() const {
  std::lock_guard lock(d_->mutex);
  return d_->fsrarId;
}

void TFakeUtm::SetCertificates(const QString& rsaFrom, const QString& rsaTo, const QString& gostFrom,
                               const QString& gostTo) {
  std::lock_guard lock(d_->mutex);
  d_->rsaFrom = rsaFrom;
  d_->rsaTo = rsaTo;
  d_->gostFrom = gostFrom;
  d_->gostTo = gostTo;
}

void TFakeUtm::SetIdOnlyOnHome(bool on) {
  std::lock_guard lock(d_->mutex);
  d_->idOnlyOnHome = on;
}

QString TFakeUtm::AddOutDocument(const QString& type, const QByteArray& xml, const QString& replyId) {
  std::lock_guard lock(d_->mutex);
  return Url(d_->Add(QStringLiteral("out"), type, xml, replyId));
}

QString TFakeUtm::AddInDocument(const QString& type, const QByteArray& xml, const QString& replyId) {
  std::lock_guard lock(d_->mutex);
  return Url(d_->Add(QStringLiteral("in"), type, xml, replyId));
}

QString TFakeUtm::AddDocument(const TFakeUtmDocument& doc) {
  std::lock_guard lock(d_->mutex);
  // An empty Id gets a new number; any other is used as it stands.
  return Url(d_->Add(doc.Folder, doc.Type, doc.Xml, doc.ReplyId, doc.Id));
}

bool TFakeUtm::LoadFolder(const QString& dir, QString& error) {
  const QDir root(dir);
  if (!root.exists()) {
    error = QStringLiteral("no folder %1").arg(dir);
    return false;
  }
  // Files are gathered first and added only after all were read, so a failure part-way leaves the
  // server's documents unchanged.
  QList<TFakeUtmDocument> found;
  for (const QString& folder : {QStringLiteral("out"), QStringLiteral("in")}) {
    const QDir sub(root.filePath(folder));
    // Sorting by name keeps the order, and with it the numbers given out, the same on each run. A
    // missing out or in folder yields no entries and is no error.
    for (const QString& type : sub.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      if (!IsPlainWord(type)) continue;
      const QDir typeDir(sub.filePath(type));
      for (const QFileInfo& file : typeDir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
          error = QStringLiteral("cannot read %1").arg(file.filePath());
          return false;
        }
        QString replyId;
        QFile side(typeDir.filePath(file.completeBaseName() + QStringLiteral(".replyId")));
        // The side file is optional: without it the document has no reply id.
        if (side.open(QIODevice::ReadOnly)) replyId = QString::fromUtf8(side.readAll()).trimmed();
        const QString name = file.completeBaseName();
        // "7.xml" keeps the id 7, while a name with a space or non-Latin letters gets an empty id
        // here and a number from Add.
        found.append({folder, type, IsPlainWord(name) ? name : QString(), replyId, f.readAll()});
      }
    }
  }
  std::lock_guard lock(d_->mutex);
  for (const auto& doc : found) d_->Add(doc.Folder, doc.Type, doc.Xml, doc.ReplyId, doc.Id);
  return true;
}

QList<TFakeUtmDocument> TFakeUtm::Documents(const QString& folder) const {
  std::lock_guard lock(d_->mutex);
  QList<TFakeUtmDocument> out;
  for (const auto& doc : d_->documents)
    if (doc.Folder == folder) out.append(doc);
  return out;
}

void TFakeUtm::SetFilteredMarks(const QStringList& marks) {
  std::lock_guard lock(d_->mutex);
  d_->filteredMarks = QSet<QString>(marks.begin(), marks.end());
}

void TFakeUtm::Answer(const QString& path, const TFakeUtmAnswer& answer) {
  std::lock_guard lock(d_->mutex);
  // Replaces an earlier script for the same path, so one path holds one script at a time, whatever
  // its method.
  d_->answers.insert(path, answer);
}

void TFakeUtm::ClearAnswers() {
  std::lock_guard lock(d_->mutex);
  d_->answers.clear();
}

QList<TFakeUtmRequest> TFakeUtm::Requests() const {
  std::lock_guard lock(d_->mutex);
  return d_->requests;
}

TFakeUtmRequest TFakeUtm::LastRequest() const {
  std::lock_guard lock(d_->mutex);
  // With nothing recorded this is a default request, so a caller who must tell the cases apart
  // should look at Requests().
  return d_->requests.isEmpty() ? TFakeUtmRequest() : d_->requests.last();
}

void TFakeUtm::ClearRequests() {
  std::lock_guard lock(d_->mutex);
  d_->requests.clear();
}

void TFakeUtm::SetRequestLogger(std::function<void(const TFakeUtmRequest&)> logger) {
  std::lock_guard lock(d_->mutex);
  // An empty function turns logging off. A request that already took its copy still calls the
  // former logger.
  d_->logger = std::move(logger);
}
