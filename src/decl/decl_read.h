#pragma once
// Reading declaration files back: a file of form 11, 12, 7 or 8 (and the
// older 05, 06 and 07) becomes a new read-only declaration, and the file of
// a branch adds its turnover to one subdivision of an open declaration.
//
// A read or an add first takes the whole file into memory, every value
// checked (references, dates, INNs, numbers and their sums) and the question
// about the organisation's details asked; only then is it stored, as one unit
// of work. A refused file writes nothing and asks nothing; a database error
// while storing rolls all of it back, the organisation and reference rows
// it made included.
#include <QString>
#include <QStringList>

#include "core/settings.h"

class TNode;

// The address of the site where users check a declaration file; the
// structure messages send them there.
inline constexpr TSettingKey kSettingDeclCheckSite{"SYSTEM", "DECL", "CHECK_SITE"};
// Its value; reading it leaves no transaction open that was not open before.
QString DeclCheckSite();

// True when the trimmed file value is not empty and differs from the trimmed
// program value (Latin letters without case; Cyrillic ones must match).
bool ValueDiffers(const QString& programValue, const QString& fileValue);
// The same for two address texts, part by part: an address of empty parts
// reads as an empty value, and the blanks around a part do not count.
bool AddressDiffers(const QString& programAddress, const QString& fileAddress);

// The readers take a tree already checked against its schema. On success
// orgId is the organisation's id and error stays empty; on failure orgId is
// empty and error holds the message. An invalid tree leaves both empty.
// skipped, when given, receives the kind codes outside the form's list whose
// rows were left out.
void Read_decl_11(TNode& root, bool is431, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
void Read_decl_12(TNode& root, bool is431, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
void Read_decl_7(TNode& root, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
void Read_decl_8(TNode& root, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
// The older files: code 05 into form 2, 06 into form 3, 07 into form 4.
void Read_decl_2(TNode& root, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
void Read_decl_3(TNode& root, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);
void Read_decl_4(TNode& root, QString& error, QString& orgId,
                  QStringList* skipped = nullptr);

// A branch's file added to declaration declId under subdivision podrId
// (empty: the organisation itself). False with the message in error.
bool AddBranch_decl_11(const QString& declId, const QString& podrId, TNode& root, QString& error,
                       QStringList* skipped = nullptr);
bool AddBranch_decl_12(const QString& declId, const QString& podrId, TNode& root, QString& error,
                       QStringList* skipped = nullptr);
bool AddBranch_decl_7(const QString& declId, const QString& podrId, TNode& root, QString& error,
                       QStringList* skipped = nullptr);
bool AddBranch_decl_8(const QString& declId, const QString& podrId, TNode& root, QString& error,
                       QStringList* skipped = nullptr);

// The load command: reads the file, shows every message, and gives back the
// id of the organisation of the new declaration (empty when nothing was read).
QString LoadDeclFile(const QString& path);
// The branch command's checks before the user picks the subdivision and the
// file: a declaration is chosen and open for changes (messages shown).
bool CanAddDeclBranch(const QString& declId);
// The branch command with the subdivision and file chosen; messages shown.
bool AddDeclBranchFile(const QString& declId, const QString& podrId, const QString& path);
