/*
 * Keeps the logged-in user's state, answers rights questions from it, checks and hashes passwords,
 * and edits the users table and its online-cash-desk profiles. TryLogin finds a user by name,
 * checks the password and cash-desk right, then calls LoadCurrentUser, which fills the shared
 * CurrentUser that the rights checks read. While CurrentUser has no id, those checks grant
 * everything. The editor path runs from LoadUserData through ApplyRightsRules and ValidateUser to
 * SaveUser, which reads an empty password as "keep the stored one". Changes spanning several
 * statements sit in a TUnitOfWork and count only after Commit.
 */
#include "services/users.h"

#include <sodium.h>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "services/program_run.h"

TCurrentUser CurrentUser;
// These names are references into CurrentUser, not copies: a write through either is seen through
// the other, and CurrentUser.Reset() clears what they show.
QString& CurrentUserId = CurrentUser.Id;
QString& CurrentUserName = CurrentUser.Name;
QString& CurrentUserInn = CurrentUser.Inn;
int& CurrentUserRights = CurrentUser.Rights;
int& CurrentRmkDeny = CurrentUser.RmkDeny;
double& CurrentMaxSum = CurrentUser.MaxSum;

namespace {

constexpr int kAdminBit = RightAdmin;
constexpr int kRmkBit = RightRmk;

// Cost of new hashes, and also the ceiling PasswordHashAcceptable sets for stored ones, though
// there it does not fall below the INTERACTIVE values.
unsigned long long g_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t g_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// The prefix that tells a hash from a password kept as plain text in the same column.
const QString kHashMarker = QStringLiteral("$argon2id$");

// Empty or non-numeric text gives -1, so the SQL format still gets a number; " 12 " gives 12.
qint64 IdNumber(const QString& id) {
  bool ok = false;
  qint64 v = id.trimmed().toLongLong(&ok);
  return ok ? v : -1;
}

void EnsureSodium() {
  // The static runs sodium_init once; a failure is remembered, so each later call throws as well.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw Exception(QStringLiteral("libsodium не инициализирована"));
}

}  // namespace

// The position is the bit number in the rights mask, and get_right depends on it: "import" stands
// at 4, so it is bit 16. Reordering or inserting a name would change the meaning of masks already
// stored.
const QStringList& ProgramRightNames() {
  static const QStringList names = {"admin", "org", "decl", "doc", "import", "egais", "rmk"};
  return names;
}

// Runs parallel to ProgramRightNames: the caption at a position describes the right at the same
// position.
const QStringList& ProgramRightCaptions() {
  static const QStringList captions = {
      QStringLiteral("Полные права"),
      QStringLiteral("Создание, редактирование и удаление организаций"),
      QStringLiteral("Работа с декларациями"),
      QStringLiteral("Работа с документами и отчетами"),
      QStringLiteral("Импорт"),
      QStringLiteral("Работа с ЕГАИС"),
      QStringLiteral("Работа с онлайн-кассой")};
  return captions;
}

// Positions are bit numbers in the deny mask: "money_in" stands at 2, so a mask of 4 forbids just
// that.
const QStringList& RmkRightNames() {
  static const QStringList names = {"goods",  "price",      "money_in",  "money_out", "xreport",
                                    "zreport", "button_set", "main_mode", "card",      "cancel"};
  return names;
}

void LoadCurrentUser(const QString& id) {
  if (id.isEmpty()) {
    // Nobody logged in: the rights of the one who was go with them.
    CurrentUser.Reset();
    return;
  }
  // The LEFT JOIN keeps a user whose profile row is gone; the profile columns are then null and
  // become 0 below, meaning nothing denied and no sum limit.
  auto q = dm->OpenSQLFmt(
      "SELECT u.name, u.inn, u.rights, r.i1, r.f1 FROM users u "
      "LEFT JOIN rmk_rights r ON r.id=u.rmk_rights WHERE u.id=%d",
      {IdNumber(id)});
  // An id without a row leaves the current user unchanged.
  if (q->IsEmpty()) return;
  CurrentUserId = id;
  CurrentUserName = q->Field(0).AsString();
  CurrentUserInn = q->Field(1).AsString();
  CurrentUserRights = q->Field(2).AsInteger();
  CurrentRmkDeny = q->Field(3).IsNull() ? 0 : q->Field(3).AsInteger();
  CurrentMaxSum = q->Field(4).IsNull() ? 0 : q->Field(4).AsFloat();
}

// With nobody logged in the answer is true whatever mask is passed, so code that must judge a
// particular user's own rights has to test the bits directly, as TryLogin and SaveUser do.
bool HasFullRights(int rights) { return CurrentUserId.isEmpty() || (rights & kAdminBit) != 0; }

// Shifts the bit at the name's position down to 0: for "doc" at 3 and mask 8, (8 >> 3) & 1 is 1.
// An unknown name throws, so a misspelt right is not taken for a refusal.
bool get_right(const QString& name, const QStringList& names, int mask) {
  int pos = names.indexOf(name);
  if (pos < 0) throw Exception(QStringLiteral("get_right:") + name + QStringLiteral(" не найдено"));
  return (mask >> pos) & 1;
}

// Full rights end the test before the name is looked up, so an unknown name throws only for a user
// without them.
bool HasRight(const QString& name) {
  return HasFullRights(CurrentUserRights) || get_right(name, ProgramRightNames(), CurrentUserRights);
}

bool HasRight(TProgramRight right) {
  return HasFullRights(CurrentUserRights) || (CurrentUserRights & right) != 0;
}

bool HasRmkAccess(int rights) {
  return HasFullRights(rights) || get_right(QStringLiteral("rmk"), ProgramRightNames(), rights);
}

// The mask lists what is forbidden, hence the negation: a set bit refuses, and 0 permits every
// action.
bool HasRmkRight(const QString& name) {
  return HasFullRights(CurrentUserRights) || !get_right(name, RmkRightNames(), CurrentRmkDeny);
}

// A limit below 1 means no limit. Otherwise the amount must stay strictly under it: with 1000,
// 999.99 passes and 1000 does not.
bool CheckMaxSum(double amount) {
  return HasFullRights(CurrentUserRights) || CurrentMaxSum < 1 || amount < CurrentMaxSum;
}

// An empty id, as for a user not saved yet, excludes nobody, so every row is considered.
bool OtherUserHasFullRights(const QString& id) {
  auto q = dm->OpenSQL("SELECT id, rights FROM users");
  for (q->First(); !q->Eof(); q->Next())
    if (q->Field(0).AsString() != id && HasFullRights(q->Field(1).AsInteger())) return true;
  return false;
}

bool IsOnlyFullRightsUser(const QString& id) {
  // The last remaining user may go even with full rights; the restriction holds only while others
  // would be left without an administrator.
  if (dm->GetFirstValue("SELECT COUNT(*) FROM users", "0").toInt() == 1) return false;
  int rights = dm->GetFirstValueFmt("SELECT rights FROM users WHERE id=%d", {IdNumber(id)}, "0").toInt();
  return HasFullRights(rights) && !OtherUserHasFullRights(id);
}

// Gives the INN and the name joined by "&", the name alone when there is no INN, and an empty
// string for an unknown name.
QString GetUserOperatorText(const QString& name) {
  auto q = dm->OpenSQLFmt("SELECT inn, name FROM users WHERE name=\"%s\"", {name});
  if (q->IsEmpty()) return QString();
  QString inn = q->Field(0).AsString();
  return inn.isEmpty() ? q->Field(1).AsString() : inn + "&" + q->Field(1).AsString();
}

// --- passwords ---

void SetPasswordHashLimits(unsigned long long opsLimit, size_t memLimit) {
  g_opsLimit = opsLimit;
  g_memLimit = memLimit;
}

void UseMinimalPasswordHashLimits() {
  SetPasswordHashLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
}

QString HashPassword(const QString& password) {
  EnsureSodium();
  QByteArray pw = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // The result carries its own random salt and cost, so hashing one password twice gives different
  // strings; compare through PasswordMatches, not by hashing again.
  if (crypto_pwhash_str(out, pw.constData(), pw.size(), g_opsLimit, g_memLimit) != 0)
    throw Exception(QStringLiteral("Недостаточно памяти для вычисления хеша пароля"));
  sodium_memzero(pw.data(), pw.size());
  return QString::fromLatin1(out);
}

bool IsHashedPassword(const QString& stored) { return stored.startsWith(kHashMarker); }

bool PasswordHashAcceptable(const QString& stored) {
  // "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>". The cost is read
  // before anything is computed: a hash with a cost above what this program
  // writes (someone else put it there) would take seconds and gigabytes per check.
  const QStringList parts = stored.split(QLatin1Char('$'));
  // The text starts with "$", so a well-formed hash splits into six parts with the first one
  // empty.
  if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != QLatin1String("argon2id") ||
      parts[2] != QLatin1String("v=19"))
    return false;
  const QStringList params = parts[3].split(QLatin1Char(','));
  if (params.size() != 3 || !params[0].startsWith(QLatin1String("m=")) ||
      !params[1].startsWith(QLatin1String("t=")) || params[2] != QLatin1String("p=1"))
    return false;
  bool okM = false, okT = false;
  const qulonglong memKiB = params[0].mid(2).toULongLong(&okM);
  const qulonglong passes = params[1].mid(2).toULongLong(&okT);
  // Taking the larger of the two keeps INTERACTIVE hashes valid after the limits are lowered. The
  // limit is in bytes and m= in KiB: 67108864 / 1024 gives 65536, so "m=65536" passes and
  // "m=65537" does not.
  const qulonglong maxMemKiB = qMax<qulonglong>(g_memLimit, crypto_pwhash_MEMLIMIT_INTERACTIVE) / 1024;
  const qulonglong maxPasses = qMax<qulonglong>(g_opsLimit, crypto_pwhash_OPSLIMIT_INTERACTIVE);
  return okM && okT && memKiB <= maxMemKiB && passes >= 1 && passes <= maxPasses;
}

bool PasswordMatches(const QString& stored, const QString& typed) {
  // Plain-text values are compared directly; TryLogin relies on this to admit such a user and then
  // replace the value with a hash.
  if (!IsHashedPassword(stored)) return stored == typed;
  if (!PasswordHashAcceptable(stored)) return false;
  EnsureSodium();
  QByteArray hash = stored.toLatin1();
  QByteArray pw = typed.toUtf8();
  bool ok = crypto_pwhash_str_verify(hash.constData(), pw.constData(), pw.size()) == 0;
  sodium_memzero(pw.data(), pw.size());
  return ok;
}

// --- login ---

QString TryLogin(const QString& name, const QString& password, bool* wrongPassword) {
  if (wrongPassword) *wrongPassword = false;
  auto q = dm->OpenSQLFmt("SELECT id, password, rights FROM users WHERE name=\"%s\"", {name});
  if (q->IsEmpty()) return QStringLiteral("Неверное имя пользователя!");
  const QString id = q->Field(0).AsString();
  const QString stored = q->Field(1).AsString();
  const int rights = q->Field(2).AsInteger();
  // Checked ahead of PasswordMatches, which would also return false here and make a damaged record
  // look like a mistyped password.
  if (IsHashedPassword(stored) && !PasswordHashAcceptable(stored))
    return QStringLiteral("Сохранённый пароль пользователя имеет недопустимый вид. "
                          "Пароль нужно задать заново в списке пользователей.");
  if (!PasswordMatches(stored, password)) {
    if (wrongPassword) *wrongPassword = true;
    return QStringLiteral("Неверный пароль!");
  }
  // The user's own rights decide here: nobody is current yet, so the
  // "nobody logged in holds every right" rule must not let everyone in.
  if (TProgramRun::IsModeRmk() && !(rights & (kAdminBit | kRmkBit)))
    return QStringLiteral("Пользователь не имеет прав на работу с онлайн-кассой!");
  if (!IsHashedPassword(stored)) {
    // A password kept in plain text by an earlier version: store its hash now.
    TUnitOfWork work;
    dm->ExecSQLFmt("UPDATE users SET password=\"%s\" WHERE id=%d", {HashPassword(password), IdNumber(id)},
                   false);
    work.Commit();
  }
  // Comes last, so a refused login or a failed hash update leaves the current user as it was.
  LoadCurrentUser(id);
  return QString();
}

// --- user editor model ---

TRightsState ApplyRightsRules(int mask) {
  TRightsState st;
  st.checked = mask;
  const int count = ProgramRightNames().size();
  const bool full = mask & kAdminBit;
  // Starts at 1, so full rights itself is not locked and can be taken away again. With it set, the
  // six other rights become checked and locked; without it, import is cleared and locked until the
  // document right is given.
  for (int i = 1; i < count; ++i) {
    const int bit = 1 << i;
    if (full) {
      st.checked |= bit;
      st.locked |= bit;
    } else if (bit == RightImport && !(mask & RightDoc)) {
      st.checked &= ~bit;
      st.locked |= bit;
    }
  }
  // Full rights also check the cash-desk bit, so they are excluded separately: a profile has no
  // effect on such a user.
  st.profileVisible = (st.checked & kRmkBit) && !full;
  return st;
}

bool LoadUserData(const QString& id, TUserData& user) {
  auto q = dm->OpenSQLFmt("SELECT name, inn, rights, rmk_rights FROM users WHERE id=%d", {IdNumber(id)});
  if (q->IsEmpty()) return false;
  user.Id = id;
  user.Name = q->Field(0).AsString();
  user.Inn = q->Field(1).AsString();
  user.Rights = q->Field(2).AsInteger();
  user.RmkRightsId = q->Field(3).AsString();
  // The stored hash is not loaded; leaving both fields empty makes SaveUser keep it.
  user.Password.clear();
  user.Confirm.clear();
  return true;
}

namespace {

// The user's own row is left out so that saving under an unchanged name works; a new user passes
// -1.
bool NameTaken(const TUserData& user) {
  return !dm->GetFirstValueFmt("SELECT id FROM users WHERE name=\"%s\" AND id<>%d",
                               {user.Name, user.Id.isEmpty() ? qint64(-1) : IdNumber(user.Id)}, QString())
              .isEmpty();
}

const QString kNameTaken = QStringLiteral("Пользователь с таким именем уже существует!");

}  // namespace

// Stops at the first failure, shows it and puts the field's name in focus, empty when no single
// field is to blame. A failed confirmation also clears both passwords in user. The question about
// giving up full rights comes last, once everything else has passed.
bool ValidateUser(TUserData& user, QString* focus) {
  auto fail = [&](const QString& text, const char* field) {
    ShowMsg(text);
    if (focus) *focus = QString::fromLatin1(field);
    return false;
  };
  if (user.Name.isEmpty()) return fail(QStringLiteral("Не указано имя!"), "edName");
  // Login looks a user up by name, so two users must never share one.
  if (NameTaken(user)) return fail(kNameTaken, "edName");
  if (user.Inn.isEmpty() && (user.Rights & kRmkBit))
    return fail(QStringLiteral("Для работы с онлайн-кассой необходимо указать ИНН!"), "edINN");
  if (user.Password != user.Confirm) {
    user.Password.clear();
    user.Confirm.clear();
    return fail(QStringLiteral("Неверное подтверждение пароля!"), "edPassword");
  }
  if (user.Rights & kAdminBit) return true;
  if (!OtherUserHasFullRights(user.Id))
    return fail(QStringLiteral("Нет ни одного пользователя с полными правами! Сначала создайте "
                               "пользователя с полными правами"),
                "");
  return AskYesNo(QStringLiteral("Пользователь ") + user.Name +
                  QStringLiteral(" не сможет в дальнейшем изменять настройки пользователей, в том числе "
                                 "и свои. Продолжить?"));
}

void EnsureDefaultRmkProfile() {
  // An existing profile 1 is left alone, whatever its name or settings now are.
  if (!dm->GetFirstValue("SELECT id FROM rmk_rights WHERE id=1", QString()).isEmpty()) return;
  dm->ExecSQLFmt("INSERT INTO rmk_rights (id, name) VALUES (1, \"%s\")", {QStringLiteral("без ограничений")},
                 false);
}

bool SaveUser(TUserData& user) {
  // Repeats the check of ValidateUser, since the name may have been taken in between or the caller
  // may not have validated.
  if (NameTaken(user)) throw Exception(kNameTaken);
  TUnitOfWork work;
  // The user's own rights decide, not the session's: while nobody is logged
  // in every session holds full rights, and a cashier's profile would be lost.
  if ((user.Rights & kAdminBit) || !(user.Rights & kRmkBit)) {
    EnsureDefaultRmkProfile();
    user.RmkRightsId = QStringLiteral("1");
  }
  if (user.RmkRightsId.isEmpty()) {
    EnsureDefaultRmkProfile();
    user.RmkRightsId = QStringLiteral("1");
  }
  const qint64 profile = IdNumber(user.RmkRightsId);
  if (user.Id.isEmpty()) {
    QString newId;
    dm->ExecSQLFmt(
        "INSERT INTO users (name, inn, password, rights, rmk_rights) VALUES (\"%s\", \"%s\", \"%s\", %d, %d)",
        {user.Name, user.Inn, HashPassword(user.Password), user.Rights, profile}, false, &newId);
    user.Id = newId;
  } else if (user.Password.isEmpty() && user.Confirm.isEmpty()) {
    dm->ExecSQLFmt("UPDATE users SET name=\"%s\", inn=\"%s\", rights=%d, rmk_rights=%d WHERE id=%d",
                   {user.Name, user.Inn, user.Rights, profile, IdNumber(user.Id)}, false);
  } else {
    dm->ExecSQLFmt(
        "UPDATE users SET name=\"%s\", inn=\"%s\", password=\"%s\", rights=%d, rmk_rights=%d WHERE id=%d",
        {user.Name, user.Inn, HashPassword(user.Password), user.Rights, profile, IdNumber(user.Id)}, false);
  }
  work.Commit();
  return true;
}

// Items holds the profiles first, then the commands, while Ids holds the profiles only. With three
// profiles, rows 0 to 2 match Ids, 3 edits, 4 adds and 5 deletes. Profile 1 gets no delete row, as
// other code falls back on it.
TProfileList BuildProfileList(const QString& rmkRightsId) {
  TProfileList list;
  QString selectedName;
  auto q = dm->OpenSQL("SELECT id, name FROM rmk_rights ORDER BY id");
  for (q->First(); !q->Eof(); q->Next()) {
    const QString id = q->Field(0).AsString();
    if (id == rmkRightsId) {
      list.Selected = list.Items.size();
      selectedName = q->Field(1).AsString();
    }
    list.Ids << id;
    list.Items << q->Field(1).AsString();
  }
  list.Items << QStringLiteral("Редактировать настройку ") + selectedName
             << QStringLiteral("Добавить новую настройку");
  if (rmkRightsId != QLatin1String("1")) list.Items << QStringLiteral("Удалить настройку ") + selectedName;
  return list;
}

bool DeleteRmkProfile(const QString& userId, const QString& profileId) {
  // The move and the deletion form one unit of work: when the deletion is
  // refused, both are undone and the user keeps the profile.
  TUnitOfWork work;
  // Moves the user to profile 1 only if the stored row still uses the profile being deleted; a
  // user not saved yet has no row to move.
  if (!userId.isEmpty())
    dm->ExecSQLFmt("UPDATE users SET rmk_rights=1 WHERE id=%d AND rmk_rights=%d",
                   {IdNumber(userId), IdNumber(profileId)}, false);
  QString message;
  if (dm->ExecDelete(dm->FormatSQL("DELETE FROM rmk_rights WHERE id=%d", {IdNumber(profileId)}), message, false)) {
    work.Commit();
    return true;
  }
  ShowMsg(message.isEmpty()
              ? QStringLiteral("Эта настройка используется для других пользователей. Удаление невозможно!")
              : message);
  return false;
}

// Gives an empty string on success, else the reason for refusal.
QString DeleteProgramUser(const QString& id) {
  if (IsOnlyFullRightsUser(id))
    return QStringLiteral(
        "Единственного администратора можно удалить только после удаления всех остальных пользователей!");
  qint64 number = 0;
  if (!TryStrToInt64(id, number)) return QStringLiteral("Не выбран пользователь!");
  dm->ExecSQLFmt("DELETE FROM users WHERE id=%d", {number}, true);
  // Deleting oneself ends the session: the empty id resets CurrentUser.
  if (id == CurrentUserId) LoadCurrentUser(QString());
  return QString();
}
