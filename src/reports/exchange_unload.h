#pragma once
// The unload of one subdivision's documents of a period into an exchange
// file for another installation, with the reference data they use, and on
// request every goods item and the unregistered marks.
#include <QDate>
#include <QString>
#include <functional>

// The items of the unload's document list: the eight document kinds (the
// item's index is the kind), then these two.
inline constexpr int kExportItemAllGoods = 8;
inline constexpr int kExportItemMarks = 9;
inline constexpr int kExportItemCount = 10;

struct TExchangeUnloadRequest {
  QString FileName;
  QString OrgId, OrgName, OrgInn;
  int PodrIndex = -1;  // the chosen row: 0 the organisation itself, -1 none
  QString PodrId;      // empty for the organisation itself
  QString PodrName;
  QDate From, To;
  bool Items[kExportItemCount] = {};
  // Removes the marks written off meanwhile from the unregistered list
  // (the transport client's purge), before the marks are listed.
  std::function<void(const QString& org, const QString& podr)> PurgeUnregMarks;
};

// The unload. A failed check shows its message and gives the field it
// points at ("edFile1CExp", "cbPodr7", "DateEdit7", "DateEdit8", or empty
// for the document list; a start after the end points at "DateEdit7"); the
// unload itself gives an empty text. True when the file was written
// ("Выгрузка завершена!" shown).
bool UnloadExchangeFile(const TExchangeUnloadRequest& request, QString* failField = nullptr);
