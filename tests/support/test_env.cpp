#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include "cashdesk/forms/markirovka_info.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/settings.h"

TTestProgram::TTestProgram(bool openDatabase, const QString& subfolder) {
  folder_ = dir_.path() + "/";
  if (!subfolder.isEmpty()) {
    QDir().mkpath(folder_ + subfolder);
    folder_ += subfolder + "/";
  }
  InitMisc(folder_);
  // No test reaches the real vendor service: a request nobody stages meets a
  // closed local port.
  if (qEnvironmentVariableIsEmpty("ZORNY_VENDOR_URL")) VendorSiteUrl = QStringLiteral("http://127.0.0.1:9");
  if (openDatabase) {
    own_ = std::make_unique<Tdm>();
    db = own_.get();
    dm = db;
    if (!db->DataModuleCreate()) ADD_FAILURE() << "database module not created";
    // The main window's marking notice at its start was answered before:
    // the tests of the notice turn it on.
    TSettings::SetValue(kSettingShowMarkirovkaInfo, QStringLiteral("0"));
  }
}

TTestProgram::~TTestProgram() {
  if (dm == db) dm = nullptr;
  own_.reset();
}

QString FixturePath(const QString& name) { return QStringLiteral(ZORNY_FIXTURES_DIR "/") + name; }

QStringList Rows(const QString& sql) {
  TQueryPtr q = dm->OpenSQL(TSqlText(sql));
  QStringList out;
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList cells;
    for (int c = 0; c < q->FieldCount(); ++c) cells << (q->Field(c).IsNull() ? QStringLiteral("NULL") : q->Field(c).AsString());
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}
