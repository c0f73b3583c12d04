#pragma once
// A small trading world for the declaration tests: an organisation with
// one subdivision and a retail licence, a wholesaler W (kind 0) and a
// producer-supplier P (kind 1, producer B's INN) with licences, producers A
// and B, vodka of A (0.5 l) and of B (1.0 l) and beer (kind 500).
#include <QMap>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>
#include <utility>

#include "support/test_env.h"

// Readable QStrings in the test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct TDeclLayout;

namespace decltest {

inline const QString kOrg = QStringLiteral("1");
inline const QString kPodr = QStringLiteral("1");
inline const QString kW = QStringLiteral("1"), kP = QStringLiteral("2");
inline const QString kWLic = QStringLiteral("1"), kPLic = QStringLiteral("2");
inline const QString kProizvA = QStringLiteral("1"), kProizvB = QStringLiteral("2");
inline const int kVodkaA = 1, kVodkaB = 2, kBeer = 3;

// Naive Unix seconds of a day and hour.
qint64 At(int y, int m, int d, int h = 0);
void MakeWorld();

// A document saved through the document store (the ledger follows).
QString SaveDoc(int tip, const QString& podr, qint64 date, std::initializer_list<std::pair<int, double>> lines,
                const QString& postav = QString(), const QString& lic = QString(), const QString& ttn = QString(),
                const QString& num = QString(), const QString& podrPol = QString());

// Every row of the declaration tables and the ledger, as text: equal
// dumps mean nothing changed.
QString DumpTables();
// One form's section-1 row of a group as column → value (empty when none).
QMap<QString, qint64> Row1(const QString& table, const QString& decl, const QString& podr, const QString& code,
                           const QString& proizv);

// A declaration by names and INNs, not ids: its header, organisation,
// subdivisions and licences, and its two sections summed per group
// (section 1 by subdivision, code and producer; section 2 also by supplier,
// invoice, date, customs number, return and supplier licence). Producers and
// suppliers show the name a file carries (the full name when there is one).
QStringList DeclSummary(const QString& declId);

// Every section-1 row of the declaration closes on the ledger's stock of the
// goods of its subdivision, kind code and producer (in fixed five).
void ExpectClosingEqualsStock(const TDeclLayout& layout, const QString& declId);

// The one declaration file in folder, read by libxml2 as windows-1251,
// against its declaration: every Движение opens and closes (closing column
// closingCol) as section 1 does per unit, code and producer, and the supply
// lines carry section 2's lines as the file groups them.
void ExpectFileAgreesWithDecl(const QString& folder, const QString& declId, const QString& table1,
                              const QString& closingSql, int closingCol);

}  // namespace decltest
