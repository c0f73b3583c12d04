/*
 * Keeps texts, rows, grouped marks and integers in lists whose searches depend on a consistent
 * order. TMyStringList sends searching and sorting through the virtual CompareStrings, so
 * TUnicodeStringList changes the order by replacing that one method. TNamedStringList holds
 * parallel columns, and the row chosen by its key column places the values of the others.
 * TMarksList pairs group positions with key positions and adds hash indexes, which must be rebuilt
 * whenever a group is removed. CompareStringLists works on sorted copies and leaves its inputs'
 * order alone.
 */
#include "core/containers.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString Location(const std::source_location& where) {
  QString file = QString::fromUtf8(where.file_name());
  file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
  return QStringLiteral("%1 (%2:%3)")
      .arg(QString::fromUtf8(where.function_name()), file)
      .arg(where.line());
}

[[noreturn]] void IndexError(int index) {
  throw EStringListError(QStringLiteral("List index (%1) out of bounds").arg(index));
}

inline char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// Surrogates (characters above U+FFFF) moved above U+E000-U+FFFF, so that
// UTF-16 units compare in code-point order, the order of the UTF-8 bytes.
inline char16_t CodePointOrder(char16_t c) {
  // U+E000 to U+FFFF move down to 0xD800 to 0xF7FF, and surrogates move up to 0xF800 to 0xFFFF.
  // Thus 0xD83D becomes 0xF83D and sorts after U+FFFD, which becomes 0xF7FD.
  return c < 0xD800 ? c : static_cast<char16_t>(c >= 0xE000 ? c - 0x800 : c + 0x2000);
}

// Code-point order (the order of the UTF-8 bytes), Latin letters folded when
// asked.
int CompareCodePoints(const QString& a, const QString& b, bool foldLatin) {
  const qsizetype n = std::min(a.size(), b.size());
  const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
  const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t ca = foldLatin ? FoldAscii(pa[i]) : pa[i];
    char16_t cb = foldLatin ? FoldAscii(pb[i]) : pb[i];
    if (ca != cb) return CodePointOrder(ca) < CodePointOrder(cb) ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter comes first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool SameTextLatin(const QString& a, const QString& b) { return CompareCodePoints(a, b, true) == 0; }

// ---------------------------------------------------------------- TMyStringList

TMyStringList::TMyStringList(std::initializer_list<QString> items) : items_(items) {}

QString TMyStringList::Get(int index, std::source_location where) const {
  if (index < 0 || index >= Count())
    throw EStringListError(QStringLiteral("Неверный индекс списка! ") + Location(where));
  return items_.at(index);
}

// A sorted list refuses writes by position, since a text out of place would mislead the binary
// search in Find.
void TMyStringList::Put(int index, const QString& value) {
  if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
  if (index < 0 || index >= Count()) IndexError(index);
  items_[index] = value;
}

// In a sorted list, Find supplies the insertion place even when it finds nothing. A repeat then
// follows the duplicates rule; under dupAccept it goes before its equals, so the newest comes
// first. An unsorted list does not apply the duplicates rule.
int TMyStringList::Add(const QString& value) {
  if (!sorted_) {
    items_.append(value);
    return Count() - 1;
  }
  int index = 0;
  if (Find(value, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError)
      throw EStringListError(QStringLiteral("String list does not allow duplicates"));
  }
  items_.insert(index, value);
  return index;
}

void TMyStringList::AddStrings(const TMyStringList& other) {
  for (const QString& s : other.items_) Add(s);
}

// Unlike Put, accepts an index equal to Count, which appends.
void TMyStringList::Insert(int index, const QString& value) {
  if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(index, value);
}

void TMyStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  items_.removeAt(index);
}

// Takes the binary path only when sorted; otherwise it scans from the front and returns the first
// equal text.
int TMyStringList::IndexOf(const QString& value) const {
  if (sorted_) {
    int index = 0;
    return Find(value, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_.at(i), value) == 0) return i;
  return -1;
}

// Requires the list to be in CompareStrings order. For "B" in A, B, B, C with dupAccept, mid 1
// matches and hi becomes 0; mid 0 is smaller, so lo becomes 1 and the leftmost "B" is reported.
bool TMyStringList::Find(const QString& value, int& index) const {
  // With duplicates accepted the search goes on to the leftmost equal text,
  // so a new equal text is inserted before the existing ones.
  bool found = false;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(value, items_.at(mid));
    if (c > 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // As hi is already mid - 1, this ends the loop with index at the match. Without accepted
        // duplicates one match is enough.
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TMyStringList::Sort() {
  // The stable sort keeps texts that compare equal, such as "a" and "A" when case is ignored, in
  // their earlier order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const QString& a, const QString& b) { return CompareStrings(a, b) < 0; });
}

// Switching on sorts the present texts but removes no repeats, whatever the duplicates rule.
// Switching off leaves the order as it is.
void TMyStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) {
    sorted_ = true;
    Sort();
  } else {
    sorted_ = sorted;
  }
}

void TMyStringList::SetCaseSensitive(bool cs) {
  if (cs == caseSensitive_) return;
  caseSensitive_ = cs;
  // The new rule can change the order, and Find would miss texts if the list were not sorted
  // again.
  if (sorted_) Sort();
}

QString TMyStringList::Text() const {
  QString out;
  for (const QString& s : items_) {
    out += s;
    out += QLatin1Char('\n');
  }
  return out;
}

// A final line break makes no extra line, so the output of Text reads back as the same texts:
// "a\n" gives one line and "a\n\n" gives "a" and an empty one. Lines pass through Add, so a sorted
// list places them and applies its duplicates rule.
void TMyStringList::SetText(const QString& text) {
  items_.clear();
  // The pair comes first in the pattern so that a CR LF counts as one break, not two.
  static const QRegularExpression eol(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(eol);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (const QString& s : lines) Add(s);
}

int TMyStringList::CompareStrings(const QString& a, const QString& b) const {
  return CompareCodePoints(a, b, !caseSensitive_);
}

// ------------------------------------------------------------ TUnicodeStringList

int TUnicodeStringList::CompareStrings(const QString& a, const QString& b) const {
  // The Russian collation, fixed rather than the machine's locale, so that
  // lists sort the same everywhere.
  thread_local QCollator collator = [] {
    QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  thread_local QCollator exact = [] {
    QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  // The collators are per thread, so threads comparing at once do not share one. The result is
  // narrowed to -1, 0 or 1, as in the base comparison.
  const int r = (CaseSensitive() ? exact : collator).compare(a, b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// -------------------------------------------------------------- TNamedStringList

TNamedStringList::TNamedStringList(const QStringList& columns, const QString& keyColumn)
    : KeyName(keyColumn), ColNames(columns) {
  for (const QString& name : columns) {
    auto col = std::make_unique<TMyStringList>();
    if (!keyColumn.isEmpty() && name == keyColumn) {
      col->SetSorted(true);
      // Repeated keys must be accepted: under the default dupIgnore, Add would return an existing
      // row without growing the key column, and the columns would fall out of step.
      col->SetDuplicates(TDuplicates::dupAccept);
    }
    Columns.push_back(std::move(col));
  }
}

TNamedStringList::~TNamedStringList() = default;

// Names match exactly, case included, and an unknown one raises.
TMyStringList& TNamedStringList::Column(const QString& column) const {
  const int i = static_cast<int>(ColNames.indexOf(column));
  if (i < 0)
    throw Exception(QStringLiteral("NamedStringList.Get:") + column + QStringLiteral(" не найдено"));
  return *Columns[i];
}

// The number of values is checked before any column changes. With a key, the key column chooses
// the row and the others insert there: adding "B" to keys "A", "C" returns row 1, and every
// ordinary column takes its value at 1.
void TNamedStringList::Add(const QStringList& values) {
  if (values.size() != ColCount())
    throw Exception(QStringLiteral("NamedStringList.Add: неверное количество значений"));
  const int key = KeyName.isEmpty() ? -1 : static_cast<int>(ColNames.indexOf(KeyName));
  if (key < 0) {
    for (int i = 0; i < ColCount(); ++i) Columns[i]->Add(values[i]);
    return;
  }
  const int row = Columns[key]->Add(values[key]);
  for (int i = 0; i < ColCount(); ++i) {
    if (i == key) continue;
    if (Columns[i]->Sorted())  // another column of the key's name
      Columns[i]->Add(values[i]);
    else
      Columns[i]->Insert(row, values[i]);
  }
}

// The caller's location is handed on, so the error names the code that asked for the row, not this
// method.
QString TNamedStringList::Get(const QString& column, int row, std::source_location where) const {
  const TMyStringList& col = Column(column);
  if (row >= col.Count())
    throw EStringListError(QStringLiteral("Неверный индекс списка! ") + column + QLatin1Char(' ') +
                           Location(where));
  return col.Get(row, where);
}

// The key column is sorted and so raises here; changing a key takes a Delete and an Add of the
// whole row.
void TNamedStringList::Put(const QString& column, int row, const QString& value) {
  Column(column).Put(row, value);
}

// Searches binary in the key column and from the front in the others; with repeated keys it gives
// the first row, the newest.
int TNamedStringList::IndexOf(const QString& column, const QString& value) const {
  return Column(column).IndexOf(value);
}

// Every column must lose the same row to stay aligned. A bad row raises at the first column,
// before anything is removed.
void TNamedStringList::Delete(int row) {
  for (auto& col : Columns) col->Delete(row);
}

void TNamedStringList::Clear() {
  for (auto& col : Columns) col->Clear();
}

int TNamedStringList::Count() const { return Columns.empty() ? 0 : Columns.front()->Count(); }

// -------------------------------------------------------------------- TMarksList

namespace {

// The text under which keys and marks are indexed: Latin letters folded, as
// the string list compares them.
QString FoldLatin(const QString& text) {
  // Marks are mostly capitals already: such a text is shared, not copied.
  const QChar* chars = text.constData();
  qsizetype i = 0;
  while (i < text.size() && !(chars[i].unicode() >= u'a' && chars[i].unicode() <= u'z')) ++i;
  if (i == text.size()) return text;
  QString out = text;
  for (QChar* c = out.data() + i; c != out.data() + out.size(); ++c)
    if (c->unicode() >= u'a' && c->unicode() <= u'z') *c = QChar(c->unicode() - 32);
  return out;
}

}  // namespace

// The order counter runs on, as only the relative order of groups matters.
void TMarksList::Clear() {
  groups_.clear();
  keys_.Clear();
  keyIndex_.clear();
  firstOf_.clear();
}

int TMarksList::KeyIndex(const QString& key) const { return keyIndex_.value(FoldLatin(key), -1); }

// The key must be absent already. The reference returned is good only until groups_ grows or loses
// an element.
TMarksList::Group& TMarksList::NewGroup(const QString& key) {
  // Taken before the key is added, the count is the position the key is about to get.
  keyIndex_.insert(FoldLatin(key), keys_.Count());
  keys_.Add(key);
  Group g;
  g.marks = std::make_unique<TMyStringList>();
  g.order = nextOrder_++;
  groups_.push_back(std::move(g));
  return groups_.back();
}

// Does not look for repeats; AddMark checks before calling. firstOf_ keeps the lowest order
// number: a mark first added to group 5 and later to group 2 is then found under group 2.
void TMarksList::Append(Group& group, const QString& mark) {
  const QString folded = FoldLatin(mark);
  group.marks->Add(mark);
  group.index.insert(folded);
  auto it = firstOf_.find(folded);
  if (it == firstOf_.end())
    firstOf_.insert(folded, group.order);
  else if (*it > group.order)
    *it = group.order;
}

// Positions shift when a group goes; groups are few next to their marks.
void TMarksList::RebuildIndexes() {
  keyIndex_.clear();
  firstOf_.clear();
  // Groups are walked in rising order, so the first insertion of a mark already has the lowest
  // order and later ones are skipped. Order numbers themselves do not change.
  for (int i = 0; i < keys_.Count(); ++i) {
    keyIndex_.insert(FoldLatin(keys_.At(i)), i);
    for (const QString& folded : groups_[i].index)
      if (!firstOf_.contains(folded)) firstOf_.insert(folded, groups_[i].order);
  }
}

// True for an existing key as well as a new one.
bool TMarksList::AddKey(const QString& key) {
  if (KeyIndex(key) < 0) NewGroup(key);
  return true;
}

// False means the key already holds the mark, the case of Latin letters aside. The same mark under
// another key does not prevent adding it.
bool TMarksList::AddMark(const QString& key, const QString& mark) {
  const int i = KeyIndex(key);
  if (i < 0) {
    Append(NewGroup(key), mark);
    return true;
  }
  Group& group = groups_[i];
  if (group.index.contains(FoldLatin(mark))) return false;
  Append(group, mark);
  return true;
}

void TMarksList::AddMarks(const QString& key, const TMyStringList& marks) {
  const int i = KeyIndex(key);
  if (i < 0) {
    // A new key takes a copy of the list, repeats included.
    Group& group = NewGroup(key);
    for (const QString& m : marks) Append(group, m);
    return;
  }
  Group& group = groups_[i];
  for (const QString& m : marks)
    if (!group.index.contains(FoldLatin(m))) Append(group, m);
}

// After the removal, RebuildIndexes also hands marks shared with other groups to the earliest
// group left.
bool TMarksList::DeleteKey(const QString& key) {
  const int i = KeyIndex(key);
  if (i < 0) return false;
  groups_.erase(groups_.begin() + i);
  keys_.Delete(i);
  RebuildIndexes();
  return true;
}

// Marks the target lacks go to its end in source order, then the source group disappears. An
// unknown key on either side changes nothing.
void TMarksList::MergeKey(const QString& fromKey, const QString& toKey) {
  const int from = KeyIndex(fromKey);
  const int to = KeyIndex(toKey);
  if (from < 0 || to < 0) return;
  if (from == to) return;  // merging a group into itself would destroy it
  Group& target = groups_[to];
  for (const QString& m : *groups_[from].marks)
    if (!target.index.contains(FoldLatin(m))) {
      // Append is not needed here, because RebuildIndexes below works out firstOf_ afresh once the
      // source group is gone.
      target.marks->Add(m);
      target.index.insert(FoldLatin(m));
    }
  // Later groups move down, so target must not be used after this.
  groups_.erase(groups_.begin() + from);
  keys_.Delete(from);
  RebuildIndexes();
}

// A mark held by several groups gives the earliest key, and an unknown mark gives an empty text.
// Order numbers may have gaps: with groups 0, 1 and 3 left, order 3 leads to position 2, and keys_
// is read there.
QString TMarksList::FindKeyOfMark(const QString& mark) const {
  auto it = firstOf_.constFind(FoldLatin(mark));
  if (it == firstOf_.cend()) return QString();
  // Groups stay in the order they were made in, so their order numbers rise.
  auto g = std::lower_bound(groups_.begin(), groups_.end(), *it,
                            [](const Group& group, quint64 order) { return group.order < order; });
  return g != groups_.end() && g->order == *it ? keys_.At(int(g - groups_.begin())) : QString();
}

int TMarksList::CountOf(const QString& key) const {
  const int i = KeyIndex(key);
  return i < 0 ? 0 : groups_[i].marks->Count();
}

// A mark held by two groups counts twice, in agreement with GetAllMarks.
int TMarksList::Count() const {
  int n = 0;
  for (const auto& g : groups_) n += g.marks->Count();
  return n;
}

// The pointer lasts until its group is deleted, merged away or cleared; other groups coming or
// going do not move the list.
const TMyStringList* TMarksList::GetMarks(const QString& key) const {
  const int i = KeyIndex(key);
  return i < 0 ? nullptr : groups_[i].marks.get();
}

TMyStringList TMarksList::GetAllMarks() const {
  // An unsorted list, so Add keeps repeats and the group order.
  TMyStringList all;
  for (const auto& g : groups_)
    for (const QString& m : *g.marks) all.Add(m);
  return all;
}

// ------------------------------------------------------------ CompareStringLists

void CompareStringLists(const TMyStringList* first, const TMyStringList* second,
                        TMyStringList& onlyFirst, TMyStringList& onlySecond,
                        TMyStringList* both) {
  // The outputs are cleared before the inputs are read, so they must be different lists from the
  // inputs.
  onlyFirst.Clear();
  onlySecond.Clear();
  if (both) both->Clear();
  if (!first && !second) return;
  if (!second) {
    for (const QString& s : *first) onlyFirst.Add(s);
    return;
  }
  if (!first) {
    for (const QString& s : *second) onlySecond.Add(s);
    return;
  }
  // Sorted copies let one pass pair equal texts, each occurrence once: A, A, B against A, C puts A
  // in both, A and B in onlyFirst, and C in onlySecond.
  QStringList a = first->Items();
  QStringList b = second->Items();
  auto less = [](const QString& x, const QString& y) { return CompareCodePoints(x, y, false) < 0; };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int c = CompareCodePoints(a[i], b[j], false);
    if (c < 0) {
      onlyFirst.Add(a[i++]);
    } else if (c > 0) {
      onlySecond.Add(b[j++]);
    } else {
      if (both) both->Add(a[i]);
      ++i;
      ++j;
    }
  }
  for (; i < a.size(); ++i) onlyFirst.Add(a[i]);
  for (; j < b.size(); ++j) onlySecond.Add(b[j]);
}

// Comparing instead of subtracting avoids overflow for values far apart, and keeps the result
// within -1 to 1, so CompareIntDesc can negate it.
int CompareInt(int a, int b) { return a == b ? 0 : (a < b ? -1 : 1); }
int CompareIntDesc(int a, int b) { return -CompareInt(a, b); }

// ------------------------------------------------------------------ integer lists

int TIntegerList::Add(int value) {
  items_.append(value);
  return Count() - 1;
}

int TIntegerList::Get(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index (%1) out of bounds").arg(index));
  return items_.at(index);
}

void TIntegerList::Put(int index, int value) {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index (%1) out of bounds").arg(index));
  items_[index] = value;
}

void TIntegerList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index (%1) out of bounds").arg(index));
  items_.removeAt(index);
}

// Scans from the front; -1 when the value is absent.
int TIntegerList::IndexOf(int value) const { return static_cast<int>(items_.indexOf(value)); }

// A negative result from compare puts its first argument earlier; values it calls equal keep their
// order.
void TIntegerList::Sort(int (*compare)(int, int)) {
  std::stable_sort(items_.begin(), items_.end(),
                   [compare](int a, int b) { return compare(a, b) < 0; });
}

int TInt64List::Add(qint64 value) {
  items_.append(value);
  return Count() - 1;
}

qint64 TInt64List::Get(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index (%1) out of bounds").arg(index));
  return items_.at(index);
}

int TInt64List::IndexOf(qint64 value) const { return static_cast<int>(items_.indexOf(value)); }
