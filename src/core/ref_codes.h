#pragma once
// The fixed classifications of the regulator's formats: mark types, regions,
// alcohol product kinds and the kind codes of declaration forms 11 and 12.
#include <QList>
#include <QString>

#include "core/containers.h"

struct TMarkType {
  QString code;  // three digits with leading zeros
  QString name;
};

struct TRegion {
  QString name;
  QString code;  // two digits
};

struct TAlco_code {
  QString code;  // three digits
  QString name;
};

extern const QList<TMarkType> MarkTypes;  // 125 rows; code 021 occurs twice
extern const QList<TRegion> Regions;      // 85 rows
extern const QList<TAlco_code> AlcoCodes;  // 97 rows

// Kind code sets; 260 (low-alcohol products) belongs to both forms.
extern const TMyStringList Form11KindCodes;      // 57 codes
extern const TMyStringList Form12KindCodes;      // 7 codes
extern const TMyStringList Form12OnlyKindCodes;  // 6 codes
extern const TMyStringList MarkTypeNames;        // the mark type names in table order

// Lookups take the first matching row; letters compare ignoring ASCII case
// only. Nothing found gives an empty text.
QString GetMarkTypeCode(const QString& name);
QString GetMarkTypeName(const QString& code);
QString GetRegionCode(const QString& name);

bool IsForm11KindCode(const QString& code);
bool IsAlcoKindCode(const QString& code);
bool IsForm12KindCode(const QString& code, bool exclude260);
bool IsForm12OnlyKindCode(const QString& code);
bool IsDeclKindCode(const QString& code);

// The codes of a set joined with "," for an SQL IN list.
QString GetForm11KindCodes(bool include260);
QString GetForm12KindCodes(bool include260);
QString GetForm11KindCodesAll();
QString GetForm12KindCodesNo260();
// Form 11 codes each followed by ",", then the form 12 codes: 260 twice.
QString GetAllKindCodes();
