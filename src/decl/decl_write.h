#pragma once
// The declaration files of forms 11, 12, 7 and 8 that a shop files each
// quarter: windows-1251 XML, saved whole under a name made of the form, the
// INN, the quarter, the day and a new GUID.
#include <QString>
#include <functional>

class TDecl;

// A new random GUID as 36 lower-case characters; tests set their own.
inline std::function<QString()> DeclNewGuid;

// Each writer recalculates the declaration first and returns True when the
// file was saved; False for an empty folder (nothing read) or a file that
// cannot be created (said to the user). Version is "4.30" or "4.31".
bool Write_decl_11(const QString& declId, const QString& folder, const QString& version);
bool Write_decl_12(const QString& declId, const QString& folder, const QString& version);
bool Write_decl_7(const QString& declId, const QString& folder);
bool Write_decl_8(const QString& declId, const QString& folder);

// "DD.MM.YYYY" of naive Unix seconds.
QString DeclDateText(qint64 seconds);
// A fixed-five amount with exactly five decimals: "0.00000", "-0.50000".
QString DeclNumberText(qint64 value);
// "R1_", "R2_", "07_" or "08_" + "<INN>_0<quarter code><year digit>_<DDMMYYYY>_<guid>.xml";
// empty for any other form.
QString DeclFileName(const TDecl& decl);
// The same name for any prefix ("02_" ...), from the INN, the quarter code and the year.
QString DeclFileNameFor(const QString& prefix, const QString& inn, int quarterCode, int year);
