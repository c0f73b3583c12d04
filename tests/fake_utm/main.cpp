// fake_utm: the tests' stand-in for the EGAIS transport module as a program,
// to run the accounting program against without a real module.
//
//   fake_utm --port 8080 [--fsrar-id 030000000001] DIR
//
// DIR/out/<Type>/<name>.xml and DIR/in/<Type>/<name>.xml are listed in
// opt/out and opt/in (<name>.replyId beside a file holds its replyId).
// Every request is printed; Ctrl-C ends it.
#include <signal.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "support/fake_utm.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: fake_utm [--port PORT] [--fsrar-id ID] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  int port = 8080;
  QString fsrarId, dir;
  while (!args.isEmpty()) {
    const QString arg = args.takeFirst();
    if ((arg == QLatin1String("--port") || arg == QLatin1String("--fsrar-id")) && args.isEmpty()) return Usage();
    if (arg == QLatin1String("--port")) {
      bool ok = false;
      port = args.takeFirst().toInt(&ok);
      if (!ok || port <= 0 || port > 65535) return Usage();
    } else if (arg == QLatin1String("--fsrar-id")) {
      fsrarId = args.takeFirst();
    } else if (arg.startsWith(QLatin1String("-")) || !dir.isEmpty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.isEmpty()) return Usage();

  // The server's threads inherit the blocked signals; this thread waits for them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TFakeUtm fake(port);
  if (!fake.Listening()) {
    std::fprintf(stderr, "fake_utm: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  if (!fsrarId.isEmpty()) fake.SetFsrarId(fsrarId);
  QString error;
  if (!fake.LoadFolder(dir, error)) {
    std::fprintf(stderr, "fake_utm: %s\n", qPrintable(error));
    return 1;
  }
  fake.SetRequestLogger([](const TFakeUtmRequest& r) {
    QString line = QStringLiteral("%1 %2 %3").arg(r.Method, r.Path).arg(r.Status);
    if (!r.PartName.isEmpty()) line += QStringLiteral(" part %1 file %2").arg(r.PartName, r.FileName);
    if (!r.ReplyId.isEmpty()) line += QStringLiteral(" replyId %1").arg(r.ReplyId);
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  });
  std::printf("fake_utm: FSRAR id %s, %lld documents in opt/out, listening on %s\n", qPrintable(fake.FsrarId()),
              static_cast<long long>(fake.Documents(QStringLiteral("out")).size()), qPrintable(fake.Url()));
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
