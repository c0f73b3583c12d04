#pragma once
// The configurable operations of the cash workplace: each has a fixed name,
// a hotkey (a Windows virtual-key code with a modifier set), an on-screen
// button caption and picture, and the form's handler. The cashier may give
// an operation another key; it is kept as RMK/KEY/<name> and RMK/SHIFT/<name>.
#include <QList>
#include <QString>
#include <functional>

#include <Qt>

// Modifier bits of a hotkey.
enum TKeyShift : int { ksShift = 1, ksAlt = 2, ksCtrl = 4 };

// One configurable button.
struct TKS {
  QString name;
  quint16 key = 0;  // 0: no key
  int shift = 0;    // TKeyShift bits
  QString caption;
  QString picture;  // resource name; empty: none
  std::function<void()> handler;
};

// The 28 operations in their fixed order, handlers unset; the index is the
// number the on-screen buttons carry.
QList<TKS> DefaultKeyTable();
inline constexpr int kKeyOperationCount = 28;

class TKeySetting {
 public:
  // Copies table[0..highIndex] and takes the stored keys of entries that
  // have both their key and their modifiers stored.
  TKeySetting(const QList<TKS>& table, int highIndex);

  int Count() const { return items_.size(); }
  // Raises for an index outside the table.
  TKS GetButton(int index) const;
  // Keeps and stores the operation's new key.
  void SetKey(int index, int key, int shift);
  // The handler of the first operation with exactly this key and modifier set.
  bool FindHandler(int key, int shift, std::function<void()>& handler) const;
  // The operation holding the key; -1 when none does and it may be given to
  // one, -2 when it may not be used for operations.
  int FindKey(int key, int shift) const;

 private:
  QList<TKS> items_;
};

// "shft+alt+ctrl+" prefixes and the key's name, "???" for a key without one.
QString KeyToText(int key, int shift);
// The modifier set of Qt's modifiers.
int KeyShiftOf(Qt::KeyboardModifiers modifiers);
