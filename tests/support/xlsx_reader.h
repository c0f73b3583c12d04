#pragma once
// Reads back the first sheet of an .xlsx file the program wrote: cell
// values with their type, merges, bold, fill, wrap and border, column widths.
#include <QMap>
#include <QString>
#include <QStringList>

struct TXlsxCell {
  QString Text;
  bool Number = false;  // stored as a number (else text)
  bool Bold = false;
  bool Wrap = false;
  bool Border = false;
  bool Centred = false;
  QString Fill;  // RRGGBB of a solid fill, empty without
};

struct TXlsxSheet {
  QMap<QString, TXlsxCell> Cells;  // by reference, "A1"
  QStringList Merges;              // "A1:G1", in file order
  QMap<int, double> Widths;        // 1-based column -> width in characters
  QList<int> Hidden;               // 1-based hidden columns
  int LastRow = 0;                 // 1-based, 0 for an empty sheet

  TXlsxCell Cell(const QString& ref) const { return Cells.value(ref); }
  QString Text(const QString& ref) const { return Cells.value(ref).Text; }
};

// False with error when the file cannot be read.
bool ReadXlsx(const QString& path, TXlsxSheet& sheet, QString* error = nullptr);
