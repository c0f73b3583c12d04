#pragma once
// Price tags: the tag layouts kept in table maket, the goods rows a print
// reads and the painting of the tags on any paint device. The printer, the
// preview and the progress window belong to refbooks/forms/tags.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/datamodule_records.h"

class QPainter;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QRectF;

// One object of a tag, in layout pixels of 96 to the inch relative to the tag.
struct TTagObject {
  enum Kind { Line, Text, Barcode };
  Kind kind = Text;
  int left = 0, top = 0, width = 0, height = 0;
  QString text;  // holds [variables]; the barcode's value for a barcode
  QString font = QStringLiteral("Arial");
  int size = 10;
  bool bold = false;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
  bool wrap = true;
  bool operator==(const TTagObject&) const = default;
};

// A tag layout: an A4 page printed column by column with one band (the tag)
// per goods row.
struct TTagLayout {
  bool landscape = true;
  int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;  // millimetres
  int columns = 1;
  int bandHeight = 100;
  QList<TTagObject> objects;
  bool operator==(const TTagLayout&) const = default;

  // The A4 page in layout pixels.
  double PageWidth() const;
  double PageHeight() const;
  int RowsPerColumn() const;
  int TagsPerPage() const { return columns * RowsPerColumn(); }
};

// The largest layout file the program reads.
constexpr qint64 MaxTagLayoutSize = 1024 * 1024;
constexpr int TagLayoutVersion = 1;

// Reads a layout; false with the reason in error for anything that is not a
// layout of ours (garbage, too large, another version, failed schema check).
bool ParseTagLayout(const QByteArray& data, TTagLayout& layout, QString& error);
QByteArray TagLayoutToXml(const TTagLayout& layout);

// Inserts the built-in layouts into table maket when they are missing or
// their stored data cannot be read.
void CreateDefaultTagLayouts();

// Draws an EAN-13 barcode with its digits under the bars into rect; false
// (nothing drawn) when value is not 12 digits or 13 with a right check digit.
bool DrawEan13(QPainter& painter, const QRectF& rect, const QString& value);
// The 13 digits of an EAN-13 value (the check digit added to 12), empty when invalid.
QString Ean13Digits(const QString& value);

class TTags {
 public:
  TTags() = delete;

  static void ClearGoods();
  static void AddGoods(const TGoods& goods);
  // Every goods row.
  static void AddAllGoods();
  // The goods rows of these ids, read in chunks; unknown ids are skipped.
  static void AddGoodsIds(const QList<qint64>& ids);
  static int Count() { return int(rows_.size()); }
  static const QList<TGoods>& Rows() { return rows_; }

  // Layout names ordered by id.
  static QStringList GetLayoutNames();
  // Chooses (an empty name: asks when more than one) and loads the layout;
  // false when cancelled, missing or unreadable (the last one is told).
  static bool ChooseLayout(const QString& name);
  // Loads a layout by name without asking; false when there is none or it
  // does not read (told).
  static bool LoadLayout(const QString& name);
  static const TTagLayout& Layout() { return layout_; }
  static void SetLayout(const TTagLayout& layout) { layout_ = layout; }

  // The value of a variable for the row at the row counter.
  static QString GetValue(const QString& name);
  // A text with each [variable] replaced by its value for the current row.
  static QString Expand(const QString& text);
  static void First() { row_ = 0; }
  static void Next() { ++row_; }
  static bool CheckEOF() { return row_ >= rows_.size(); }

  // One tag of the current row with its top left corner at origin (layout pixels).
  static void PaintTag(QPainter& painter, QPointF origin);
  // Every row, page after page; the painter is scaled to the device's
  // resolution. progress gets the rows done and may stop the run by
  // returning false.
  static void Paint(QPainter& painter, QPagedPaintDevice* device,
                    const std::function<bool(int)>& progress = {});
  // Pages the current rows need on the current layout.
  static int PageCount();

  // The print commands (refbooks/forms/tags.cpp).
  static void PrintGoodsTag(const TGoods& goods, const QString& layoutName);
  // An empty list prints nothing and says so.
  static void PrintGoodsTags(const QList<qint64>& ids, const QString& layoutName);
  static void PrintAllGoodsTags(const QString& layoutName);
  // Shows the preview of the loaded rows and layout.
  static void ShowReport();
  // Runs the preview modally; tests replace it.
  static inline std::function<void(QPrintPreviewDialog&)> PreviewExec;
  // Whether the last ShowReport showed a progress window.
  static inline bool ProgressShown = false;

 private:
  static inline QList<TGoods> rows_;
  static inline qsizetype row_ = 0;
  static inline TTagLayout layout_;
  // The rows' values of a requisite by its lower-case name, ordered by goods
  // id: read for all rows at the first lookup of the name after the rows
  // changed.
  struct TRequisite {
    qint64 goods;
    QString value;
  };
  static inline QHash<QString, QList<TRequisite>> requisites_;
  static const QList<TRequisite>& Requisites(const QString& lowerName);
  static QString RequisiteValue(const QString& lowerName);
  // A variable already told apart by its name (see Expand).
  static QString VariableValue(int variable, const QString& lowerName);
};
