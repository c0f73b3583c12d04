#pragma once
// Users, their rights and the current user. The program works without users
// while the users table is empty; then nobody logs in and every right holds.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/settings.h"

// The program rights: the bits of users.rights. ProgramRightNames and
// ProgramRightCaptions list them in bit order.
enum TProgramRight : int {
  RightAdmin = 1 << 0,   // every right
  RightOrg = 1 << 1,     // organisations
  RightDecl = 1 << 2,    // declarations
  RightDoc = 1 << 3,     // documents and reports
  RightImport = 1 << 4,  // import (with RightDoc only)
  RightEgais = 1 << 5,   // EGAIS
  RightRmk = 1 << 6,     // cash workplace
};

// The current user (set by the login, kept for the run), in one place so
// that one call puts it back to "nobody logged in".
struct TCurrentUser {
  QString Id;                                         // empty: nobody logged in
  QString Name = QStringLiteral("Администратор");  // while nobody is logged in
  QString Inn;
  int Rights = 0;      // users.rights
  int RmkDeny = 0;     // rmk_rights.i1 of the user's profile (set bits forbid)
  double MaxSum = 0;   // rmk_rights.f1 of the user's profile (< 1: no limit)
  void Reset() { *this = TCurrentUser(); }
};
extern TCurrentUser CurrentUser;
// The fields under the names the rest of the program uses.
extern QString& CurrentUserId;
extern QString& CurrentUserName;
extern QString& CurrentUserInn;
extern int& CurrentUserRights;
extern int& CurrentRmkDeny;
extern double& CurrentMaxSum;

// Names of the program rights (bit i = item i) and of the cash-workplace rights.
const QStringList& ProgramRightNames();
const QStringList& ProgramRightCaptions();
const QStringList& RmkRightNames();

void LoadCurrentUser(const QString& id);
bool HasFullRights(int rights);
// Whether the bit of mask named by name (its position in names) is set.
// Raises for a name missing from names.
bool get_right(const QString& name, const QStringList& names, int mask);
bool HasRight(const QString& name);
bool HasRight(TProgramRight right);
bool HasRmkAccess(int rights);
bool HasRmkRight(const QString& name);
bool CheckMaxSum(double amount);
bool OtherUserHasFullRights(const QString& id);
bool IsOnlyFullRightsUser(const QString& id);
QString GetUserOperatorText(const QString& name);

// --- passwords ---
// The stored form of a password: an Argon2id hash with its own random salt
// (libsodium's crypto_pwhash_str text, which starts with "$argon2id$").
QString HashPassword(const QString& password);
bool IsHashedPassword(const QString& stored);
// Is a stored hash one this program could have written (Argon2id, version
// 0x13, one lane, a cost no higher than the program's own)? Others never
// match and are not computed.
bool PasswordHashAcceptable(const QString& stored);
// Compares a typed password with a stored one, hashed or (from earlier
// versions) plain.
bool PasswordMatches(const QString& stored, const QString& typed);
// Cost of new hashes; the program uses the interactive limits, tests may
// lower them to libsodium's minimum so that they run fast.
void SetPasswordHashLimits(unsigned long long opsLimit, size_t memLimit);
void UseMinimalPasswordHashLimits();

// --- login ---
// The name of the user who logged in last (the login window offers it).
inline constexpr TSettingKey kSettingLastUser{"SYSTEM", "", "USER"};
// Checks the credentials of the login window for the user named name.
// Empty result: the user is now current (a plain stored password has been
// replaced by its hash). Otherwise the error text to show.
[[nodiscard]] QString TryLogin(const QString& name, const QString& password, bool* wrongPassword = nullptr);

// The login at start-up (module password, forms/password.cpp). False when
// the person gave up: the program then ends.
[[nodiscard]] bool Login();

// --- user editor model ---
// The rules of the rights check group: which items are checked and which are
// locked for a given mask, and whether the profile box shows.
struct TRightsState {
  int checked = 0;
  int locked = 0;
  bool profileVisible = false;
};
TRightsState ApplyRightsRules(int mask);

// One user as the editor holds it.
struct TUserData {
  QString Id;        // empty: a new user
  QString Name;
  QString Inn;
  QString Password;  // typed, not stored form
  QString Confirm;
  int Rights = 0;
  QString RmkRightsId;
};

// Reads the user's row (the password stays empty). False when missing.
[[nodiscard]] bool LoadUserData(const QString& id, TUserData& user);
// The editor's checks, in order, with their messages through the UI. On
// failure *focus names the field to focus (edName, edINN, edPassword).
[[nodiscard]] bool ValidateUser(TUserData& user, QString* focus = nullptr);
// Writes the user (one unit of work, committed); a new user gets its id.
// Refuses a login name that another user already has.
bool SaveUser(TUserData& user);
// Items of the profile box: profile names, then the action items.
struct TProfileList {
  QStringList Items;
  QStringList Ids;  // ids of the profile items, in order
  int Selected = -1;
};
TProfileList BuildProfileList(const QString& rmkRightsId);
// Deletes a profile after moving the edited user off it. False with the
// message shown when the database refuses (nothing changes then).
[[nodiscard]] bool DeleteRmkProfile(const QString& userId, const QString& profileId);
void EnsureDefaultRmkProfile();
// Deletes a user at once; the refusal message when the user is the only one
// with full rights among several. Deleting the logged-in user leaves nobody
// logged in.
[[nodiscard]] QString DeleteProgramUser(const QString& id);

// The widget helpers: the rights check group in services/forms/useredit.h,
// TUser's user combo in services/forms/user_combo.h.
