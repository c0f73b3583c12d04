#pragma once
// The stock-rests ledger: the rests table holds, per organisation,
// subdivision and goods, the current rest (date 0), the checkpoints of rest
// corrections (a date and the correction document) and cached snapshots as
// of a date (a date and no document). Documents move the rests through the
// operations below; each runs as one unit of work inside the caller's
// transaction and commits nothing (except RecalcAllRests).
//
// Organisation and subdivision ids travel as texts; an empty subdivision is
// the organisation itself without a subdivision (NULL in the table).
#include <QHash>
#include <QString>
#include <source_location>
#include <vector>

struct TRestItem {
  int goods = 0;
  double amount = 0;
};

// A document's quantities per goods. A goods appears at most once; adding
// to a goods already present adds to its amount. The ledger operations
// consume the amounts they are given (set them to 0).
class TRestList {
 public:
  TRestList() = default;
  TRestList(const TRestList&) = default;
  TRestList& operator=(const TRestList&) = default;

  void Clear();
  TRestList* Clone() const;  // the caller owns the copy

  void Add(int goods, double amount);
  void AddSigned(const TRestItem& item, int sign);
  void AddAmount(const QString& goodsId, double amount);
  void AddAmountText(const QString& goodsId, const QString& amountText);
  void Sort();
  int Count() const { return static_cast<int>(items_.size()); }
  QString GoodsIdList() const;

  void GetItem(int index, TRestItem& item,
               std::source_location where = std::source_location::current()) const;
  double GetAmount(int index) const;
  void SetAmount(int index, double amount);

  // Position of a goods, -1 when absent.
  int IndexOfGoods(int goods) const { return index_.value(goods, -1); }
  const std::vector<TRestItem>& Items() const { return items_; }

 private:
  void CheckIndex(int index) const;
  std::vector<TRestItem> items_;
  QHash<int, int> index_;  // goods -> position in items_
};

bool CompareRestItems(const TRestItem& a, const TRestItem& b);

void SubtractDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list);
void AddDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list);
void ApplyDocRests(const QString& org, const QString& podr, qint64 date, TRestList& list,
                   int sign);
void ChangeDocRests(const QString& org, const QString& podr, qint64 date, TRestList& first,
                    TRestList& second);

void InsertDocRests(const QString& org, const QString& podr, const QString& doc, qint64 date,
                    TRestList& list, QString& conflictName);
void UpdateDocCheckpoints(const QString& org, const QString& podr, const QString& doc,
                          qint64 date, TRestList& oldList, TRestList& newList,
                          QString& conflictName);
void DeleteDocCheckpoints(const QString& doc);
void DropStaleSnapshots(const QString& org, const QString& podr, qint64 fromDate,
                        const QString& goodsIds, const QString& doc);

// Current rows (date 0) or snapshots as of date for the goods of the list
// (all goods when it is empty). True when a row was written.
bool RecalcRests(const QString& org, const QString& podr, qint64 date, const QString& goodsIds);
// The snapshots as of each date (0, the current rows, is left out) for each subdivision of the
// list, the rows RecalcRests writes for them one by one, with the documents
// read once for all of them. Over all goods, each place and date is then
// marked whole until the next write to the goods, the documents, their
// lines or the ledger. True when a row was written (a snapshot or a mark).
bool RecalcSnapshots(const QString& org, QStringList podrs, std::vector<qint64> dates,
                     const QString& goodsIds);
// Rebuilds the whole table and commits.
void RecalcAllRests();
// The same inside the caller's transaction, without the commit.
void RebuildAllRests();
// Takes a stored document's effect out of the rests before it is deleted.
void ReverseDocRests(const QString& docId);
// The goods' rows in every place where it moved or has rows, taken again
// from the documents from the first day it moved there, as a rebuild makes
// them: its checkpoints and current rows (its snapshots are made again when
// asked for). For a goods whose lines changed hands (a merge of duplicates).
void RetakeGoodsRests(const QString& goodsId);
// Current rest of a goods given by id, alcohol code (19 characters) or barcode.
double GetGoodsRest(const QString& org, const QString& podr, const QString& key);

// While one stands, this connection's writes to documents and their lines
// leave no mark of stale rests: the caller moves the ledger itself by the
// operations above, as every document the program saves does. A write made
// otherwise (the SQL console, another program on the same file) marks the
// places it touches, and the next reader of the rests (current rests or
// snapshots) has them taken from the documents again from the earliest day
// it reaches. Guards nest. Writes after a commit made while one stands are
// marked like any other.
class TOwnDocWrites {
 public:
  TOwnDocWrites();
  ~TOwnDocWrites();
  TOwnDocWrites(const TOwnDocWrites&) = delete;
  TOwnDocWrites& operator=(const TOwnDocWrites&) = delete;
};

// The secondary indexes the ledger's queries need, the table of the
// snapshots' marks with the triggers that clear it, and the table of the
// places made stale with the triggers that fill it (an earlier form of them
// replaced), and the connection's hooks that keep them; called by the
// database module after its tables exist (at every start and after an
// upgrade), without a commit of its own.
class Tdm;
void CreateRestsIndexes(Tdm& db);
