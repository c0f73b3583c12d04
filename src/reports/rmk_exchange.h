#pragma once
// The accounting side's exchange with cash workplaces through their folders:
// the register list of an organisation (table rmk_net), the sales import
// (a request into each folder, the workplace's answer filed as day
// documents) and the goods export (one goods file into each folder).
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/datamodule_records.h"
#include "core/settings.h"

class QFileInfo;
class TNode;
class TQuery;
class TXMLWrite;

inline constexpr TSettingKey kSettingExchImportAll{"EXCH", "IMPORT", "ALL_RMK"};
inline constexpr TSettingKey kSettingExchImportVariant{"EXCH", "IMPORT", "VARIANT"};
inline constexpr TSettingKey kSettingExchImportClean{"EXCH", "IMPORT", "CLEAN"};
inline constexpr TSettingKey kSettingExchExportAll{"EXCH", "EXPORT", "ALL_RMK"};
inline constexpr TSettingKey kSettingExchExportVariant{"EXCH", "EXPORT", "VARIANT"};
inline constexpr TSettingKey kSettingExchExportAllGoods{"EXCH", "EXPORT", "ALL_GOODS"};

// One register of the list.
struct TRmkNetRow {
  QString Id, Name, PodrId, PodrName, Directory;
  bool ExIn = false, ExOut = false;
};

// The registers of an organisation in table order, with their subdivision's name.
QList<TRmkNetRow> ReadRmkNet(const QString& orgId);
// Replaces the organisation's registers by rows (name, subdivision, folder),
// as one unit of work, and commits.
void StoreRmkNet(const QString& orgId, const QList<TRmkNetRow>& rows);
// Stores a register's part in the sales import (column "ex_in") or the
// goods export ("ex_out"); commit: at once.
void SetRmkFlag(const QString& rmkId, const char* column, bool on, bool commit);

// The producers of an exchange file's "Производители", each found by its
// INN and KPP or added: the file's Ид -> the row's id.
QHash<QString, QString> FindOrAddFileProducers(TNode& root);
// The group row of that name under that parent (empty: top), made when
// there is none.
QString FindOrAddGroup(const QString& name, const QString& parent);

// What one register's sales import asks for.
struct TSalesRequest {
  bool OnlyNew = true;
  QDate From, To;
  bool Clear = false;  // rows of the day documents are replaced (period only)
};

// The one-second wait of the sales import: keeps the window painted and
// takes no input. Tests replace it.
extern std::function<void()> ExchangeWaitSecond;

// The sales exchange with one register: an answer left by an earlier
// request (taken by an import that did not file it, or never taken) is filed
// first, then the new request is written and its answer waited for and
// filed. Rows of the register already filed are skipped and counted, with
// new sales only and with a period whose rows are not cleared alike. Lines go
// to the message log.
void ImportSalesFromRmk(const TOrg& org, const QString& folder, const QString& podrId, const TSalesRequest& request);
// The name an import gives the answer it takes ("sales_" + 32 hex digits +
// ".xml"): the workplace never answers under it. The copy of the answer
// filed last stays in the folder, by which the workplace knows that answer
// came when it was stopped before noting what it sent.
bool IsTakenAnswerName(const QString& fileName);

// The goods of the period's purchases (both days included); empty: none.
QStringList PurchasedGoodsIds(const QDate& from, const QDate& to);
// The goods of the groups and of all groups below them.
QStringList GoodsOfGroups(const QStringList& groupIds);

// The goods files of a folder are applied in the order they were written,
// by one rule for every name: each file has its place (GoodsFilePlace), and
// a new name (NewGoodsFileName) takes the place just after every goods file
// still waiting in the folder. No clock is read for it, so the file written
// last wins whatever the clocks do: a file waiting when the name is made
// comes before it whatever time that file bears; a file written after it
// comes after it, a name by stepping past it, another name by its time,
// which the file system gives past the times of the files that waited.

// A new name for a goods file of folder: "in" + 32 hex digits + ".xml". The
// first 16 are its place; then 8 random ones, and 8 that check the others,
// by which such a name is told from the random names of older versions and
// of other programs.
QString NewGoodsFileName(const QString& folder);
// The place carried by a name made by NewGoodsFileName; false for any other
// name.
bool GoodsFileOrder(const QString& fileName, quint64& order);
// The place of a goods file: the one its name carries, or, for another name,
// its modification time (milliseconds, in the top 48 bits as the names have
// them). A file written after the names waiting in its folder has a time
// past their places, as they step past the times of the files they found.
quint64 GoodsFilePlace(const QFileInfo& file);
// Writes one goods file of the goods (every goods when goodsIds is empty)
// and saves it under a new name into each folder; a folder that cannot be
// written gets its line in the message log. True when every folder got it.
bool ExportGoodsToRmk(const TOrg& org, const QStringList& goodsIds, const QStringList& folders);

// The exchange files' elements of a producer row and of a goods row (the
// goods' group as its id, or as the column group_name when the query has it).
struct TExchangeKontr;
struct TExchangeGoods;
TExchangeKontr ExchangeProducerOf(const TQuery& p);
TExchangeGoods ExchangeGoodsOf(const TQuery& g);
