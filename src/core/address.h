#pragma once
// A postal address: ten named parts, stored as one comma-separated text.
#include <QString>
#include <array>

class TNode;

class TAddress {
 public:
  // The part names, in their fixed order; also the element names of the
  // declaration files.
  static const std::array<QString, 10>& PartNames();

  explicit TAddress(const QString& text = QString());
  static TAddress CreateFromNode(const TNode& node);

  // Unknown part names (compared exactly) raise
  // "TAddress - неверная часть адреса:" + name.
  void SetPart(const QString& partName, const QString& value);
  QString GetPart(const QString& partName) const;
  // The ten parts joined with ", ", empty parts included.
  QString GetText() const;
  // Every part is empty: the address of an empty text.
  bool IsEmpty() const;

 private:
  int PartIndex(const QString& partName) const;
  std::array<QString, 10> parts_;
};
