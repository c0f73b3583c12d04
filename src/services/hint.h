#pragma once
// Short help pages that windows show the first time they are used; the user
// can switch each page off for good.
#include <QList>
#include <QString>

constexpr int HintPageCount = 27;
// The HTML text of page id; empty for the ids without a page (12, 13) and
// ids outside the table.
QString HintPage(int id);

class THintList {
 public:
  QList<int> SwitchedOffHints;  // kept in the settings, section HINTS
  QList<int> ShownHints;        // shown during this run

  // Reads the ids switched off: every HINTS setting whose name is an integer.
  void Load();
  // Writes HINTS//<id> = "1" for every id switched off.
  void Save() const;
  // Without force a page is shown only once a run, and never once switched off.
  bool MustShow(int id, bool force) const;
};

// The program's list, used by the hint window.
THintList& Hints();
