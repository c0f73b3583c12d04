#pragma once
// The small collections shared by the whole program: string lists with the
// ordering and duplicates rules the documents rely on, a table of named
// string columns, excise marks grouped by key, and the integer lists.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <vector>

#include "core/errors.h"

// A bad index or a forbidden operation on a string list.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EStringListError"); }
};

// A bad index in an integer list.
class EListError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EListError"); }
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Equal texts, the case of Latin letters aside (Cyrillic letters must match).
bool SameTextLatin(const QString& a, const QString& b);

// An ordered list of texts. Unsorted by default; once Sorted, Add puts a text
// at its place and IndexOf searches binary. Texts compare ignoring the case
// of Latin letters (other characters compare by code point) unless
// CaseSensitive is set. A bad index in Get names the calling code.
class TMyStringList {
 public:
  TMyStringList() = default;
  TMyStringList(std::initializer_list<QString> items);
  virtual ~TMyStringList() = default;
  TMyStringList(const TMyStringList&) = default;
  TMyStringList& operator=(const TMyStringList&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.isEmpty(); }

  // Checked read: "Неверный индекс списка! " + where it was called from.
  QString Get(int index, std::source_location where = std::source_location::current()) const;
  void Put(int index, const QString& value);
  // Unchecked read for loops that already know the bounds.
  const QString& At(int index) const { return items_.at(index); }

  // Appends, or inserts at the sorted place; returns the position. A sorted
  // list with dupIgnore returns the existing position without adding.
  int Add(const QString& value);
  void AddStrings(const TMyStringList& other);
  void Insert(int index, const QString& value);
  void Delete(int index);
  void Clear() { items_.clear(); }

  int IndexOf(const QString& value) const;
  // Binary search in a sorted list: true when found; index is the place of
  // the first equal text (or where the text would go).
  bool Find(const QString& value, int& index) const;
  void Sort();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);

  // The texts joined, each followed by a line break; SetText splits lines.
  QString Text() const;
  void SetText(const QString& text);

  const QStringList& Items() const { return items_; }
  QStringList::const_iterator begin() const { return items_.cbegin(); }
  QStringList::const_iterator end() const { return items_.cend(); }

  // The comparison used by searching, sorting and sorted insertion.
  virtual int CompareStrings(const QString& a, const QString& b) const;

 private:
  QStringList items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// A string list that compares texts as Russian collation does, ignoring case
// in every alphabet.
class TUnicodeStringList : public TMyStringList {
 public:
  using TMyStringList::TMyStringList;
  int CompareStrings(const QString& a, const QString& b) const override;
};

// A table of text columns with names. With a key column the rows stay
// ordered by that column (case-insensitively, equal keys newest first).
class TNamedStringList {
 public:
  TNamedStringList(const QStringList& columns, const QString& keyColumn = QString());
  virtual ~TNamedStringList();
  TNamedStringList(const TNamedStringList&) = delete;
  TNamedStringList& operator=(const TNamedStringList&) = delete;

  void Add(const QStringList& values);
  QString Get(const QString& column, int row,
              std::source_location where = std::source_location::current()) const;
  void Put(const QString& column, int row, const QString& value);
  int IndexOf(const QString& column, const QString& value) const;
  void Delete(int row);
  void Clear();
  int Count() const;

  int ColCount() const { return static_cast<int>(ColNames.size()); }
  QString KeyName;
  QStringList ColNames;
  std::vector<std::unique_ptr<TMyStringList>> Columns;

 private:
  TMyStringList& Column(const QString& column) const;
};

// Excise marks grouped under text keys; keys and marks compare ignoring the
// case of Latin letters. A mark stands at most once under a key. Keys and
// marks keep their order of insertion; hash indexes find them, so a waybill
// of many thousand marks is checked in time proportional to its size.
class TMarksList {
 public:
  TMarksList() = default;
  TMarksList(const TMarksList&) = delete;
  TMarksList& operator=(const TMarksList&) = delete;

  void Clear();
  bool AddKey(const QString& key);
  bool AddMark(const QString& key, const QString& mark);
  void AddMarks(const QString& key, const TMyStringList& marks);
  bool DeleteKey(const QString& key);
  // Removes one mark from the key's group; the group stays, even when it is
  // left empty. False when the key does not hold the mark.
  bool DeleteMark(const QString& key, const QString& mark);
  void MergeKey(const QString& fromKey, const QString& toKey);
  QString FindKeyOfMark(const QString& mark) const;
  int CountOf(const QString& key) const;
  int Count() const;
  // The key's own group (still owned by this list), nullptr for a missing
  // key. Read-only: marks change through this list, which indexes them.
  const TMyStringList* GetMarks(const QString& key) const;
  // Every mark, group after group in key order; repeats across groups kept.
  TMyStringList GetAllMarks() const;

  const TMyStringList& Keys() const { return keys_; }

 private:
  struct Group {
    std::unique_ptr<TMyStringList> marks;
    QSet<QString> index;  // the folded marks
    quint64 order = 0;    // rises with every new group: key order
  };
  int KeyIndex(const QString& key) const;
  Group& NewGroup(const QString& key);
  void Append(Group& group, const QString& mark);
  void RebuildIndexes();

  std::vector<Group> groups_;
  TMyStringList keys_;
  QHash<QString, int> keyIndex_;     // folded key -> position
  QHash<QString, quint64> firstOf_;  // folded mark -> order of the first group holding it
  quint64 nextOrder_ = 0;
};

// Three-way difference of two lists, compared byte-wise (case-sensitive).
// Either input may be null (an empty list); both may be null.
void CompareStringLists(const TMyStringList* first, const TMyStringList* second,
                        TMyStringList& onlyFirst, TMyStringList& onlySecond,
                        TMyStringList* both);

int CompareInt(int a, int b);
int CompareIntDesc(int a, int b);

// A growable list of 32-bit integers.
class TIntegerList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int Add(int value);
  int Get(int index) const;
  void Put(int index, int value);
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(int value) const;
  // Sorts with CompareInt or CompareIntDesc (or any compare of that shape).
  void Sort(int (*compare)(int, int));
  int First() const { return items_.isEmpty() ? 0 : items_.first(); }
  const QList<int>& Items() const { return items_; }

 private:
  QList<int> items_;
};

// A growable list of 64-bit integers.
class TInt64List {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int Add(qint64 value);
  qint64 Get(int index) const;
  void Clear() { items_.clear(); }
  int IndexOf(qint64 value) const;
  const QList<qint64>& Items() const { return items_; }

 private:
  QList<qint64> items_;
};
