#pragma once
// The older declaration forms 2, 3 and 4, kept only as files read in: they
// are written back as they came, into a file or into a stream for viewing.
#include <QString>

class QIODevice;

// With a stream the document goes into it (the folder is not used) and the
// result is True; otherwise it is saved in the folder under
// "0<form>_<INN>_0<quarter code><year digit>_<DDMMYYYY>_<guid>.xml" and the
// result says whether that worked. A missing declaration or organisation
// writes nothing and gives False.
bool Write_decl_2(const QString& declId, const QString& folder, QIODevice* stream = nullptr);
bool Write_decl_3(const QString& declId, const QString& folder, QIODevice* stream = nullptr);
bool Write_decl_4(const QString& declId, const QString& folder, QIODevice* stream = nullptr);

// 3, 6, 9 for the first three quarters, 0 for the fourth.
int DeclQuarterCode(int period);
