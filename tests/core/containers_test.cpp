/*
 * Checks the string, keyed-row, mark and integer containers through their public calls: what order
 * entries take, when two entries count as equal, what a missing entry yields and which errors are
 * thrown. The tests share no state, since each builds its lists as locals, but the steps inside
 * one test build on each other, so moving a call changes the values expected after it. The case
 * rules differ by container and are pinned with mixed Latin and Cyrillic texts. Thrown errors are
 * checked by their text as well as their type, so rewording a message breaks these tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/containers.h"

namespace {

// Reads one column from top to bottom, so that the row order can be compared as a single list.
QStringList Col(const TNamedStringList& l, const QString& c) {
  QStringList out;
  for (int i = 0; i < l.Count(); ++i) out << l.Get(c, i);
  return out;
}

TEST(MyStringList, CheckedReadNamesTheCaller) {
  TMyStringList l{QStringLiteral("a")};
  EXPECT_EQ(l.Get(0), QStringLiteral("a"));
  // -1 and 1 lie just outside the only valid index, 0, one on each side.
  for (int bad : {-1, 1}) {
    try {
      l.Get(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EStringListError& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Неверный индекс списка! "))) << e.what();
      // The message has to hold the name of the calling source file, so the location must be taken
      // at the call and not inside the container. Renaming this file means changing the text here.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("containers_test.cpp"))) << e.what();
      EXPECT_EQ(e.ClassName(), QStringLiteral("EStringListError"));
    }
  }
}

TEST(MyStringList, SortedListsFollowCaseAndDuplicateRules) {
  TMyStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.Add(QStringLiteral("b")), 0);
  // "A" sorts before "b" and takes index 0, pushing "b" to 1; the refused "B" then answers with
  // that 1.
  EXPECT_EQ(l.Add(QStringLiteral("A")), 0);
  EXPECT_EQ(l.Add(QStringLiteral("B")), 1);  // dupIgnore: the existing "b"
  EXPECT_EQ(l.Items(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
  EXPECT_EQ(l.IndexOf(QStringLiteral("a")), 0);
  // Index 0 exists, so the error comes from the sorting: a write to a chosen position could break
  // the order.
  EXPECT_THROW(l.Put(0, QStringLiteral("z")), EStringListError);

  // The rule can change on a filled list and governs later adds: "a" now collides with the stored
  // "A" and throws.
  l.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(l.Add(QStringLiteral("a")), EStringListError);

  // Only Latin letters fold; Cyrillic case counts in the plain list.
  TMyStringList plain{QStringLiteral("Ящик")};
  EXPECT_EQ(plain.IndexOf(QStringLiteral("ящик")), -1);
  plain.SetCaseSensitive(true);
  plain.Add(QStringLiteral("abc"));
  // "abc" sits at index 1, so a search that still folded Latin case would give 1 here.
  EXPECT_EQ(plain.IndexOf(QStringLiteral("ABC")), -1);

  // Ё sorts with Е, not after Я as its code point would.
  TUnicodeStringList uni;
  uni.SetSorted(true);
  // With ё read as е and case ignored, "ёж" and "Ель" are decided by their second letters, ж
  // before л.
  for (const char* s : {"ёж", "Яблоко", "арбуз", "Ель", "банан"}) uni.Add(QString::fromUtf8(s));
  EXPECT_EQ(uni.Items(), (QStringList{QStringLiteral("арбуз"), QStringLiteral("банан"), QStringLiteral("ёж"),
                                      QStringLiteral("Ель"), QStringLiteral("Яблоко")}));
  EXPECT_EQ(uni.IndexOf(QStringLiteral("ЯБЛОКО")), 4);
}

TEST(NamedStringList, KeyColumnKeepsRowsOrdered) {
  // The second argument names the column that orders the rows. Whole rows move with their key: the
  // names Б, А, В added under IDs 1, 2, 3 end up as IDs 2, 1, 3.
  TNamedStringList l({QStringLiteral("ID"), QStringLiteral("NAME")}, QStringLiteral("NAME"));
  l.Add({QStringLiteral("1"), QStringLiteral("Б")});
  l.Add({QStringLiteral("2"), QStringLiteral("А")});
  l.Add({QStringLiteral("3"), QStringLiteral("В")});
  EXPECT_EQ(Col(l, QStringLiteral("NAME")), (QStringList{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")}));
  EXPECT_EQ(Col(l, QStringLiteral("ID")), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));

  // An equal key (Latin case ignored) goes before the existing row.
  TNamedStringList k({QStringLiteral("ID"), QStringLiteral("CODE")}, QStringLiteral("CODE"));
  k.Add({QStringLiteral("1"), QStringLiteral("abc")});
  k.Add({QStringLiteral("2"), QStringLiteral("ABC")});
  EXPECT_EQ(Col(k, QStringLiteral("ID")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
  EXPECT_EQ(k.IndexOf(QStringLiteral("CODE"), QStringLiteral("Abc")), 0);
  // The ID column now reads 2, 1, so a search in a column other than the key cannot rely on order.
  EXPECT_EQ(k.IndexOf(QStringLiteral("ID"), QStringLiteral("1")), 1);
  EXPECT_EQ(k.IndexOf(QStringLiteral("ID"), QStringLiteral("9")), -1);

  // This drops the row with ID 2; index 0 then means the remaining row, which the Put below
  // rewrites.
  k.Delete(0);
  EXPECT_EQ(k.Count(), 1);
  k.Put(QStringLiteral("ID"), 0, QStringLiteral("7"));
  EXPECT_EQ(k.Get(QStringLiteral("ID"), 0), QStringLiteral("7"));
  k.Clear();
  EXPECT_EQ(k.Count(), 0);
}

TEST(NamedStringList, Errors) {
  // Column names are matched with their case, so asking for "ID" fails although "id" exists.
  TNamedStringList l({QStringLiteral("id"), QStringLiteral("name")});
  l.Add({QStringLiteral("1"), QStringLiteral("x")});
  // The calls share one list and run in this order. The index cases rely on the refused Add
  // leaving a single row: had the short row been kept, index 1 would be valid.
  struct Case {
    std::function<void()> call;
    QString message;  // the whole message, or its start when prefix is set
    bool prefix;
  } cases[] = {
      {[&] { l.Add({QStringLiteral("1")}); }, QStringLiteral("NamedStringList.Add: неверное количество значений"), false},
      {[&] { l.Get(QStringLiteral("ID"), 0); }, QStringLiteral("NamedStringList.Get:ID не найдено"), false},
      {[&] { l.Put(QStringLiteral("x"), 0, QString()); }, QStringLiteral("NamedStringList.Get:x не найдено"), false},
      {[&] { l.IndexOf(QStringLiteral("x"), QString()); }, QStringLiteral("NamedStringList.Get:x не найдено"), false},
      {[&] { l.Get(QStringLiteral("name"), 1); }, QStringLiteral("Неверный индекс списка! name "), true},
      {[&] { l.Get(QStringLiteral("name"), -1); }, QStringLiteral("Неверный индекс списка! "), true},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error: " << c.message.toStdString();
    } catch (const Exception& e) {
      // Index errors carry more text after the listed start, so just that start is compared.
      if (c.prefix)
        EXPECT_TRUE(e.Message().startsWith(c.message)) << e.what();
      else
        EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(MarksList, GroupsByKey) {
  TMarksList m;
  EXPECT_TRUE(m.AddMark(QStringLiteral("k1"), QStringLiteral("M1")));
  EXPECT_FALSE(m.AddMark(QStringLiteral("K1"), QStringLiteral("m1")));  // case ignored
  EXPECT_TRUE(m.AddMark(QStringLiteral("k2"), QStringLiteral("M1")));
  // A mark held by two groups is listed once for each of them.
  EXPECT_EQ(m.GetAllMarks().Items(), (QStringList{QStringLiteral("M1"), QStringLiteral("M1")}));
  // Both groups hold the mark; the answer is the first in key order.
  EXPECT_EQ(m.FindKeyOfMark(QStringLiteral("m1")), QStringLiteral("k1"));
  EXPECT_EQ(m.FindKeyOfMark(QStringLiteral("none")), QString());
  EXPECT_EQ(m.Count(), 2);
  // A missing key counts as 0, but GetMarks gives a null pointer for it, so callers must test the
  // pointer before using it.
  EXPECT_EQ(m.CountOf(QStringLiteral("missing")), 0);
  EXPECT_EQ(m.GetMarks(QStringLiteral("missing")), nullptr);

  TMyStringList marks{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("M1")};
  m.AddMarks(QStringLiteral("new"), marks);  // a new key keeps repeats
  EXPECT_EQ(m.CountOf(QStringLiteral("new")), 3);
  // For an existing key repeats are dropped: "M1" is already there, the first "A" is appended and
  // the second is skipped.
  m.AddMarks(QStringLiteral("k1"), marks);
  EXPECT_EQ(m.GetMarks(QStringLiteral("k1"))->Items(), (QStringList{QStringLiteral("M1"), QStringLiteral("A")}));
  // An empty text is a valid key. Adding it again still returns true but creates no second group:
  // k1, k2, new and the empty key make 4.
  EXPECT_TRUE(m.AddKey(QStringLiteral("")));
  EXPECT_TRUE(m.AddKey(QStringLiteral("")));
  EXPECT_EQ(m.Keys().Count(), 4);
}

TEST(MarksList, MergeAndDelete) {
  TMarksList m;
  m.AddMark(QStringLiteral("A"), QStringLiteral("1"));
  m.AddMark(QStringLiteral("A"), QStringLiteral("2"));
  m.AddMark(QStringLiteral("B"), QStringLiteral("2"));
  m.AddMark(QStringLiteral("B"), QStringLiteral("3"));

  // A merge with either side missing changes nothing and does not create the missing key. The
  // count of 4 is of marks over both groups, not of keys.
  m.MergeKey(QStringLiteral("A"), QStringLiteral("missing"));
  m.MergeKey(QStringLiteral("missing"), QStringLiteral("A"));
  EXPECT_EQ(m.Count(), 4);
  // Merging a group into itself must leave it alone; moving the marks and then deleting the source
  // would lose them.
  m.MergeKey(QStringLiteral("A"), QStringLiteral("A"));
  EXPECT_EQ(m.CountOf(QStringLiteral("A")), 2);

  // The target keeps its own marks first, the shared "2" stays single and "1" is appended; the
  // source key then disappears.
  m.MergeKey(QStringLiteral("A"), QStringLiteral("B"));
  EXPECT_EQ(m.GetMarks(QStringLiteral("B"))->Items(),
            (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
  EXPECT_EQ(m.Keys().Items(), QStringList{QStringLiteral("B")});
  EXPECT_FALSE(m.DeleteKey(QStringLiteral("A")));
  EXPECT_TRUE(m.DeleteKey(QStringLiteral("b")));
  EXPECT_EQ(m.Count(), 0);
}

// The indexes answer as the ordered search did: the first group in key
// order holds a mark, Latin case folded, Cyrillic case kept.
TEST(MarksList, IndexesFollowKeyOrderThroughChanges) {
  TMarksList m;
  m.AddMark("A", "y");
  m.AddMark("B", "mark-x");
  m.AddMark("C", "Mark-X");
  EXPECT_EQ(m.FindKeyOfMark("MARK-x"), "B");
  EXPECT_TRUE(m.AddMark("a", "mark-X"));  // now held by the first key as well
  EXPECT_EQ(m.FindKeyOfMark("mark-x"), "A");
  EXPECT_FALSE(m.AddMark("b", "MARK-X"));
  EXPECT_TRUE(m.AddMark("A", "Я"));
  EXPECT_TRUE(m.AddMark("A", "я"));
  EXPECT_EQ(m.FindKeyOfMark("я"), "A");
  EXPECT_EQ(m.FindKeyOfMark("Ё"), "");

  // Deleting the first holder must hand "mark-x" back to B, the next group in key order, while "y"
  // had no other holder and is gone.
  EXPECT_TRUE(m.DeleteKey("a"));
  EXPECT_EQ(m.FindKeyOfMark("mark-x"), "B");
  EXPECT_EQ(m.FindKeyOfMark("y"), "");
  EXPECT_EQ(m.CountOf("c"), 1);
  // The two spellings fold to the same mark, so C keeps its own "Mark-X" and gains nothing.
  m.MergeKey("B", "C");
  EXPECT_EQ(m.FindKeyOfMark("mark-x"), "C");
  EXPECT_EQ(m.Keys().Items(), QStringList{"C"});
  EXPECT_EQ(m.GetMarks("C")->Items(), QStringList{"Mark-X"});
  EXPECT_TRUE(m.AddMark("D", "z"));
  EXPECT_EQ(m.FindKeyOfMark("Z"), "D");
  m.Clear();
  EXPECT_EQ(m.FindKeyOfMark("mark-x"), "");
  EXPECT_EQ(m.GetMarks("C"), nullptr);
  EXPECT_EQ(m.Count(), 0);
}

// One mark goes from one group; a mark held by an earlier group and a later
// one is then found under the later one, and an emptied group stays.
TEST(MarksList, DeleteMarkKeepsTheIndex) {
  TMarksList m;
  m.AddMark("A", "m1");
  m.AddMark("A", "m2");
  m.AddMark("B", "M1");
  EXPECT_FALSE(m.DeleteMark("A", "m3"));
  EXPECT_FALSE(m.DeleteMark("missing", "m1"));
  EXPECT_TRUE(m.DeleteMark("a", "M1"));
  EXPECT_EQ(m.GetMarks("A")->Items(), QStringList{"m2"});
  EXPECT_EQ(m.FindKeyOfMark("m1"), "B");
  EXPECT_TRUE(m.DeleteMark("B", "m1"));
  EXPECT_EQ(m.FindKeyOfMark("m1"), "");
  EXPECT_EQ(m.CountOf("B"), 0);
  EXPECT_NE(m.GetMarks("B"), nullptr);
  EXPECT_TRUE(m.AddMark("B", "m1"));
  EXPECT_EQ(m.FindKeyOfMark("m1"), "B");
  // A copied group holding a mark twice keeps finding the second.
  m.AddMarks("C", TMyStringList{"x", "x"});
  // One delete removes one copy, so the mark must stay findable until the last copy goes.
  EXPECT_TRUE(m.DeleteMark("C", "x"));
  EXPECT_EQ(m.FindKeyOfMark("x"), "C");
  EXPECT_TRUE(m.DeleteMark("C", "x"));
  EXPECT_EQ(m.FindKeyOfMark("x"), "");
  EXPECT_EQ(m.Count(), 2);
}

TEST(CompareStringLists, ThreeWayDifference) {
  TMyStringList onlyA, onlyB, both;
  const TMyStringList a{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("y")};
  const TMyStringList b{QStringLiteral("z"), QStringLiteral("y")};
  // Output lists are emptied before they are filled, so this entry must not survive.
  onlyA.Add(QStringLiteral("stale"));
  CompareStringLists(&a, &b, onlyA, onlyB, &both);
  // Repeats are paired one to one: of the two "y" in a, one matches the "y" in b and the other
  // stays here. The results come out sorted, not in input order.
  EXPECT_EQ(onlyA.Items(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_EQ(both.Items(), QStringList{QStringLiteral("y")});
  EXPECT_EQ(onlyB.Items(), QStringList{QStringLiteral("z")});

  const TMyStringList one{QStringLiteral("a")};
  // A null input counts as an empty list, and the list of common entries may be left out.
  CompareStringLists(nullptr, &one, onlyA, onlyB, nullptr);
  EXPECT_TRUE(onlyA.IsEmpty());
  EXPECT_EQ(onlyB.Items(), QStringList{QStringLiteral("a")});

  const TMyStringList upper{QStringLiteral("A")};
  CompareStringLists(&one, &upper, onlyA, onlyB, &both);
  EXPECT_EQ(onlyA.Items(), QStringList{QStringLiteral("a")});
  EXPECT_EQ(onlyB.Items(), QStringList{QStringLiteral("A")});
  EXPECT_TRUE(both.IsEmpty());

  // Byte order of the UTF-8 texts: U+FFFD (EF BF BD) before an emoji (F0 ...),
  // though its UTF-16 unit is the greater one.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString replacement = QString(QChar(0xFFFD));
  const TMyStringList mixed{emoji, replacement, QStringLiteral("z")};
  const TMyStringList none;
  CompareStringLists(&mixed, &none, onlyA, onlyB, &both);
  // The first bytes 7A, EF and F0 give this order; by UTF-16 units the emoji, starting with D83D,
  // would come before FFFD.
  EXPECT_EQ(onlyA.Items(), (QStringList{QStringLiteral("z"), replacement, emoji}));
}

TEST(IntegerLists, SortSearchAndBounds) {
  TIntegerList l;
  // First gives 0 on an empty list instead of throwing, so a 0 does not prove that an element
  // exists.
  EXPECT_EQ(l.First(), 0);
  for (int v : {1, 3, 2}) l.Add(v);
  l.Sort(CompareIntDesc);
  EXPECT_EQ(l.Items(), (QList<int>{3, 2, 1}));
  l.Sort(CompareInt);
  EXPECT_EQ(l.Items(), (QList<int>{1, 2, 3}));
  EXPECT_EQ(l.IndexOf(3), 2);
  EXPECT_EQ(l.IndexOf(9), -1);
  EXPECT_EQ(l.First(), 1);
  EXPECT_THROW(l.Get(3), EListError);

  TInt64List big;
  big.Add(5000000000LL);
  EXPECT_EQ(big.IndexOf(5000000000LL), 0);
  // 705032704 is 5000000000 - 4294967296, the low 32 bits of the stored value; a search that cut
  // values to 32 bits would find it.
  EXPECT_EQ(big.IndexOf(705032704), -1);
  EXPECT_THROW(big.Get(-1), EListError);
}

}  // namespace
