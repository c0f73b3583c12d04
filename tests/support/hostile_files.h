#pragma once
// Files an import must refuse without reading: a FIFO (opening it would
// block), a link to /dev/zero (reading it never ends) and a sparse file one
// byte over the import's cap. Each comes with the message that refuses it.
#include <QList>
#include <QString>

struct THostileFile {
  const char* what;
  QString path;
  QString message;
};

// Made in folder under names ending in suffix (".xml", ".csv").
QList<THostileFile> MakeHostileImportFiles(const QString& folder, const QString& suffix, qint64 maxBytes);

// While it lives, the calling thread meets file modes as any user does, root
// too: root's powers over files it may not read or change are set aside (and
// given back after), so a file of mode 0 cannot be opened, a folder of mode
// 0555 cannot be changed, and a file of another owner in a folder with the
// sticky bit cannot be deleted. Tests run as root in CI, where chmod alone
// stops nothing.
class TNoRootPowers {
 public:
  TNoRootPowers();
  ~TNoRootPowers();
  TNoRootPowers(const TNoRootPowers&) = delete;
  TNoRootPowers& operator=(const TNoRootPowers&) = delete;

 private:
  unsigned saved_[2] = {0, 0};  // the effective sets before
  bool changed_ = false;
};
