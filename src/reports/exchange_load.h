#pragma once
// The load of an exchange file (from 1C, another accounting program or the
// unload of another installation) into one subdivision of the current
// organisation: producers, suppliers with their licences, goods groups,
// goods, documents with their rows and unregistered marks, all or nothing.
#include <QDate>
#include <QString>
#include <functional>

// What the exchange page's load switches say.
struct TExchangeLoadOptions {
  // 0 add every document, 1 change existing ones, 2 keep existing ones,
  // 3 add every document after erasing those of the period.
  int DocMode = 1;
  QDate EraseFrom, EraseTo;  // mode 3
  bool SeekBarcode = true, SeekCode = true, SeekName = true;
  bool ChangeBarcode = true, ChangeCode = true, ChangeName = true, ChangePrice = true, ChangeVid = true,
       ChangeProizv = true, ChangeParent = true, ChangeVolume = true;
};

struct TExchangeLoadRequest {
  QString FileName;
  QString OrgId, OrgInn;
  int PodrIndex = -1;  // the chosen row: 0 the organisation itself, -1 none
  QString PodrId;      // empty for the organisation itself
  QString PodrName;    // the chosen row's name
  TExchangeLoadOptions Options;
};

enum class TExchangeLoadResult {
  Stopped,  // a check or the reading ended it before anything was done
  Aborted,  // "Импорт прерван!": nothing of the file stayed
  Done,     // "Импорт завершен!"
};

// The field a failed check points at: "edFile1C", "cbPodr4", "DateEdit9",
// "DateEdit10"; empty otherwise.
struct TExchangeLoadOutcome {
  TExchangeLoadResult Result = TExchangeLoadResult::Stopped;
  QString FailField;
};

// The load. Lines for the messages panel go to info; boxes and questions
// through UI(). saveSettings runs once the checks have passed, before the
// load starts. A database error rolls the load back, shows "Импорт
// прерван!" and is raised again.
TExchangeLoadOutcome LoadExchangeFile(const TExchangeLoadRequest& request,
                                      const std::function<void(const QString&)>& info,
                                      const std::function<void()>& saveSettings);
