#pragma once
// A fresh program folder in a temporary directory, with the program-wide
// values pointing at it, a scripted UI installed and the database module
// created there (all 57 tables). Destroying it closes the database and
// removes the folder.
//
//   TEST(Foo, Bar) { TTestProgram p; dm->ExecSQL(...); }
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "support/scripted_ui.h"

class Tdm;

class TTestProgram {
 public:
  // openDatabase = false leaves dm unset (for tests of the start-up itself).
  explicit TTestProgram(bool openDatabase = true, const QString& subfolder = QString());
  ~TTestProgram();

  QString Folder() const { return folder_; }  // with a trailing '/'
  TScriptedUI ui;
  Tdm* db = nullptr;

 private:
  QTemporaryDir dir_;
  QString folder_;
  std::unique_ptr<Tdm> own_;
};

// The path of a file in tests/fixtures.
QString FixturePath(const QString& name);

// The values of one query as "a|b|c" lines, NULL as "NULL".
QStringList Rows(const QString& sql);

// A figure as the program shows it: the blanks of grouped ("1 240,50") are
// the no-break spaces that part its digit groups.
inline QString Shown(const char* grouped) { return QString::fromUtf8(grouped).replace(u' ', QChar(0x00A0)); }
