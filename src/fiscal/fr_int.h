#pragma once
// The fiscal register drivers as the rest of the program sees them: the list
// of configured registers and the helpers that read product codes out of
// scanned marking codes.
#include <QList>
#include <QString>

// A fiscal register driver object. The drivers themselves live in their own
// units; here only what choosers and lists need.
class TFR {
 public:
  explicit TFR(const QString& name = QString()) : Name(name) {}
  virtual ~TFR();
  TFR(const TFR&) = delete;
  TFR& operator=(const TFR&) = delete;

  QString Name;  // display name
};

// The registers configured in the program, in their configured order. The
// list owns nothing; whoever configures a register keeps it alive while listed.
QList<TFR*>& FRList();

// The GTIN of a scanned code: a 29-character tobacco pack code gives its
// first 14 characters, a GS1 DataMatrix code ("01" at the start, "21" at
// position 17) its characters 3 to 16, both without leading zeros; any other
// code comes back unchanged.
QString GetCodeGtin(const QString& code);
// Characters 1 to 14 of a 29-character pack code without leading zeros.
QString GetPackCodeGtin(const QString& code);
// The maximum retail price carried in a 29-character pack code (characters
// 22 to 25, base 80, in kopecks): "123.45" or "123"; empty when the value is
// not within 5000 to 100000 kopecks.
QString GetPackCodePrice(const QString& code);
// Characters 3 to 16 of a GS1 DataMatrix code without leading zeros.
QString GetDataMatrixGtin(const QString& code);
