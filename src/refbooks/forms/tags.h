#pragma once
// Printing price tags: the tag is drawn into a print preview, from which the
// user prints it.
#include <functional>

class QPrintPreviewDialog;
struct TGoods;

class TTags {
 public:
  // One price tag of the goods, shown in the print preview.
  static void PrintGoodsTag(const TGoods& goods);
  // Runs the preview modally; tests replace it.
  static inline std::function<void(QPrintPreviewDialog&)> PreviewExec;
};
