// Users, rights, login and the user editor.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>

#include "core/forms/ui_qt.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "services/forms/password.h"
#include "services/forms/useredit.h"
#include "services/users.h"
#include "support/test_env.h"

namespace {

// Bits that are or-ed together into the rights mask kept in users.rights. The editor's tests
// expect full rights to come out as 127, the seven lowest bits.
constexpr int kAdmin = RightAdmin, kOrg = RightOrg, kDecl = RightDecl, kDoc = RightDoc, kImport = RightImport,
              kEgais = RightEgais, kRmk = RightRmk;

// googletest builds a new fixture for each test, so the program in p and its tables start afresh.
// The current user and DialogExec live outside the fixture and have to be put back by hand.
class UsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMinimalPasswordHashLimits();
    CurrentUser.Reset();
  }
  void TearDown() override {
    CurrentUser.Reset();
    // Tests put lambdas and std::ref wrappers here that refer to their own local variables. Left
    // in place, the hook would point to dead objects in the next test.
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  // Writes the row directly, past ValidateUser and SaveUser, so a test can store what the editor
  // would refuse. The password goes in exactly as given: a hash, plain text or nothing. The new
  // row's id comes back through the last argument of the insert.
  QString AddUser(const QString& name, const QString& storedPassword, int rights, int profile = 1) {
    // OR IGNORE lets repeated calls share profile 1 and leaves alone a row 1 that the test has
    // inserted itself.
    p.db->ExecSQLFmt("INSERT OR IGNORE INTO rmk_rights (id, name) VALUES (1, \"%s\")", {"без ограничений"},
                     true);
    QString id;
    p.db->ExecSQLFmt("INSERT INTO users (name, inn, password, rights, rmk_rights) VALUES (\"%s\", \"\", "
                     "\"%s\", %d, %d)",
                     {name, storedPassword, rights, profile}, true, &id);
    return id;
  }
  QString StoredPassword(const QString& id) {
    return p.db->GetFirstValueFmt("SELECT password FROM users WHERE id=%s", {id}, QString());
  }
  // Outlives TearDown, so the current user is reset while the database still exists.
  TTestProgram p;
};

// Drives the login window: each step types a user and password and presses
// OK, or cancels (password "<cancel>"); the window's error after each step is
// recorded.
struct TLoginScript {
  QList<std::pair<QString, QString>> steps;
  QStringList errors;
  // Stands in for the modal loop of the dialog. It must be installed with std::ref: DialogExec
  // would otherwise hold a copy, and the errors would be recorded there instead of in the test's
  // object.
  int operator()(QDialog& d) {
    auto* users = d.findChild<QComboBox*>("cbUsers");
    auto* pass = d.findChild<QLineEdit*>("edPassword");
    for (const auto& [user, password] : steps) {
      // -1 is neither Rejected (0) nor Accepted (1), so a click that closes the window shows even
      // when it closes as Rejected.
      d.setResult(-1);
      if (password == "<cancel>") {
        d.findChild<QPushButton*>("btnCancel")->click();
      } else {
        users->setEditText(user);
        pass->setText(password);
        d.findChild<QPushButton*>("btnOk")->click();
      }
      // A step that closes the window ends the script and records no error, so three steps with a
      // successful last one leave two errors.
      if (d.result() != -1) return d.result();
      auto* panel = d.findChild<QFrame*>("Panel1");
      // isHidden reads the panel's own flag and works for a window that is not on the screen,
      // where isVisible would be false for every child.
      errors << (panel->isHidden() ? QString() : d.findChild<QLabel*>("Label3")->text());
    }
    return QDialog::Rejected;
  }
};

TEST_F(UsersTest, WithoutUsersEveryRightHoldsAndNoLoginIsAsked) {
  bool asked = false;
  DialogExec = [&](QDialog&) { asked = true; return 0; };
  EXPECT_TRUE(Login());
  EXPECT_FALSE(asked);
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  EXPECT_EQ(CurrentUserName, "Администратор");
  for (const QString& r : ProgramRightNames()) EXPECT_TRUE(HasRight(r)) << r.toStdString();
  for (const QString& r : RmkRightNames()) EXPECT_TRUE(HasRmkRight(r)) << r.toStdString();
  // Without users there is no sum limit either, so even this amount passes.
  EXPECT_TRUE(CheckMaxSum(1e12));
}

TEST_F(UsersTest, LoginRefusesWrongCredentialsThenAdmitsAndRemembersTheUser) {
  AddUser("admin", HashPassword("secret"), kAdmin);
  const QString id = AddUser("Иван", HashPassword("1234"), kDoc);
  TLoginScript script;
  // An unknown name, a known name with a wrong password, then the right pair. The first two leave
  // one message each and the third closes the window.
  script.steps = {{"Пётр", "1234"}, {"Иван", "12345"}, {"Иван", "1234"}};
  DialogExec = std::ref(script);
  EXPECT_TRUE(Login());
  EXPECT_EQ(script.errors, (QStringList{"Неверное имя пользователя!", "Неверный пароль!"}));
  EXPECT_EQ(CurrentUserId, id);
  EXPECT_EQ(CurrentUserName, "Иван");
  // The id is remembered, not the name. The next test starts from this setting.
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "", "USER", ""), id);
  EXPECT_TRUE(HasRight("doc"));
  EXPECT_FALSE(HasRight("decl"));
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

TEST_F(UsersTest, LoginPreselectsTheLastUser) {
  AddUser("admin", HashPassword("a"), kAdmin);
  const QString id = AddUser("kassir", HashPassword("b"), kRmk);
  TSettings::SetValue("SYSTEM", "", "USER", id);
  QString shown;
  // Returning 0 without touching the window acts as a rejected dialog, after the preselected name
  // has been read.
  DialogExec = [&](QDialog& d) {
    shown = d.findChild<QComboBox*>("cbUsers")->currentText();
    return 0;
  };
  p.ui.answers = {1};
  EXPECT_FALSE(Login());
  EXPECT_EQ(shown, "kassir");
}

TEST_F(UsersTest, CancelAsksAndEndsOnlyWhenConfirmed) {
  AddUser("admin", HashPassword("a"), kAdmin);
  TLoginScript script;
  // The user part is ignored in a cancelling step, as the script looks at the password first.
  script.steps = {{"", "<cancel>"}, {"", "<cancel>"}};
  DialogExec = std::ref(script);
  p.ui.answers = {2, 1};  // Нет: stay; Да: end
  EXPECT_FALSE(Login());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Завершить работу программы?", "Завершить работу программы?"}));
  EXPECT_TRUE(CurrentUserId.isEmpty());
}

TEST_F(UsersTest, PlainPasswordOfAnEarlierVersionIsAcceptedAndStoredHashed) {
  const QString id = AddUser("admin", "qwerty", kAdmin);
  EXPECT_EQ(TryLogin("admin", "qwerty1"), "Неверный пароль!");
  // A failed attempt must leave the old plain text alone. Only the successful login below replaces
  // it with a hash.
  EXPECT_EQ(StoredPassword(id), "qwerty");
  EXPECT_EQ(TryLogin("admin", "qwerty"), "");
  const QString stored = StoredPassword(id);
  EXPECT_TRUE(IsHashedPassword(stored));
  EXPECT_LE(stored.size(), 100);
  EXPECT_TRUE(PasswordMatches(stored, "qwerty"));
  EXPECT_FALSE(PasswordMatches(stored, "qwerty1"));
  // An empty id logs the user out, so the second login starts clean and is checked against the new
  // hash instead of the plain text.
  LoadCurrentUser(QString());
  EXPECT_EQ(TryLogin("admin", "qwerty"), "");
}

TEST_F(UsersTest, HashesAreSaltedAndRejectWrongPasswords) {
  const QString a = HashPassword("пароль"), b = HashPassword("пароль");
  // Each call draws its own salt, so equal passwords give different strings. Hashes can therefore
  // be compared through PasswordMatches only, never with ==.
  EXPECT_NE(a, b);
  EXPECT_TRUE(PasswordMatches(a, "пароль"));
  EXPECT_FALSE(PasswordMatches(a, "Пароль"));
  EXPECT_TRUE(PasswordMatches(HashPassword(""), ""));
}

// A stored hash is checked only when its cost is one the program itself
// writes; anything else is refused at once, whatever the password.
TEST_F(UsersTest, HashesWithForeignParametersAreRefused) {
  const QString good = HashPassword("1234");
  // Split at the dollar signs, the fields are an empty one, argon2id, the version, the costs, the
  // salt and the hash. Taking everything from field 4 keeps the last two with the sign between
  // them.
  const QString tail = good.section(QLatin1Char('$'), 4);  // salt and hash
  // Puts other parameters before the same salt and hash. The result is good for checking the form
  // only: the hash was computed with other costs and need not match 1234 any more.
  auto hash = [&](const char* params) { return QStringLiteral("$argon2id$") + params + QLatin1Char('$') + tail; };
  ASSERT_TRUE(PasswordHashAcceptable(good));
  // The program's own interactive cost is accepted whatever tests lowered it to.
  EXPECT_TRUE(PasswordHashAcceptable(hash("v=19$m=65536,t=2,p=1")));
  // Each entry departs from the accepted v=19, m=65536, t=2, p=1 in one respect: memory, passes,
  // lanes, version, a number too large for 64 bits, a negative one, the order of the parameters,
  // or a missing salt and hash. Memory is counted in KiB, so 4194304 is 4 GiB.
  const QString refused[] = {
      hash("v=19$m=4194304,t=2,p=1"),  // 4 GiB
      hash("v=19$m=65536,t=100,p=1"),
      hash("v=19$m=65536,t=0,p=1"),
      hash("v=19$m=65536,t=2,p=4"),
      hash("v=16$m=65536,t=2,p=1"),
      hash("v=19$m=99999999999999999999999,t=2,p=1"),
      hash("v=19$m=-1,t=2,p=1"),
      hash("v=19$t=2,m=65536,p=1"),
      QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1"),
  };
  const QString id = AddUser("kassir", refused[0], kRmk);
  for (const QString& h : refused) {
    EXPECT_FALSE(PasswordHashAcceptable(h)) << h.toStdString();
    EXPECT_FALSE(PasswordMatches(h, "1234")) << h.toStdString();
  }
  // The stored hash asks for 4 GiB. The time limit shows that the costs are checked before any
  // hashing begins, and the steady clock is not disturbed by changes of the system time.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(TryLogin("kassir", "1234"), QStringLiteral("Сохранённый пароль пользователя имеет недопустимый вид. "
                                                       "Пароль нужно задать заново в списке пользователей."));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_TRUE(CurrentUserId.isEmpty());
  // The refusal leaves the stored value as it was, unlike the login with a plain password, which
  // rewrites it.
  EXPECT_EQ(StoredPassword(id), refused[0]);
}

TEST_F(UsersTest, CashWorkplaceModeNeedsTheRmkRight) {
  TSettings::SetValue("SYSTEM", "", "MODE", "2");
  AddUser("admin", HashPassword("a"), kAdmin);
  AddUser("buh", HashPassword("b"), kDoc);
  AddUser("kassir", HashPassword("c"), kRmk);
  // The password is right here, so the refusal comes from the missing right alone, and nobody may
  // be left logged in.
  EXPECT_EQ(TryLogin("buh", "b"), "Пользователь не имеет прав на работу с онлайн-кассой!");
  EXPECT_TRUE(CurrentUserId.isEmpty());
  EXPECT_EQ(TryLogin("kassir", "c"), "");
  LoadCurrentUser(QString());
  // This user has no kRmk bit. Full rights are enough for the cash workplace.
  EXPECT_EQ(TryLogin("admin", "a"), "");
}

TEST_F(UsersTest, RightsOfTheCurrentUser) {
  // i1 is a mask of denied actions and f1 the sum limit. The mask 6 sets two bits, matching the
  // two refusals below, while goods stays allowed. Row 1 is inserted before AddUser runs, which
  // then keeps it.
  p.db->ExecSQL("INSERT INTO rmk_rights (id, name, i1, f1) VALUES (1, 'x', 0, 0), (2, 'limit', 6, 1000), "
                "(3, 'small', 0, 0.5)",
                true);
  const QString limited = AddUser("k1", HashPassword("a"), kRmk, 2);
  LoadCurrentUser(limited);
  EXPECT_TRUE(HasRmkRight("goods"));
  EXPECT_FALSE(HasRmkRight("price"));
  EXPECT_FALSE(HasRmkRight("money_in"));
  EXPECT_TRUE(CheckMaxSum(999.99));
  // The limit itself is already too much: with 1000, the sum 999.99 passes and 1000 does not.
  EXPECT_FALSE(CheckMaxSum(1000));
  EXPECT_FALSE(HasRight("egais"));
  EXPECT_TRUE(HasRight("rmk"));
  // An unknown name throws instead of counting as a missing right, so a misspelt name cannot pass
  // unnoticed.
  EXPECT_THROW(HasRight("nonexistent"), Exception);

  // Profile 3 has a limit of 0.5, which acts as no limit at all.
  LoadCurrentUser(AddUser("k2", HashPassword("a"), kRmk, 3));
  EXPECT_TRUE(CheckMaxSum(1e9));

  // A profile deleted elsewhere: no restriction.
  const QString orphan = AddUser("k3", HashPassword("a"), kRmk, 1);
  // AddUser writes a number into rmk_rights, so the NULL has to be set afterwards.
  p.db->ExecSQLFmt("UPDATE users SET rmk_rights=NULL WHERE id=%s", {orphan}, true);
  LoadCurrentUser(orphan);
  EXPECT_EQ(CurrentRmkDeny, 0);
  EXPECT_EQ(CurrentMaxSum, 0);
  EXPECT_TRUE(HasRmkRight("price"));
}

TEST_F(UsersTest, RightsRulesOfTheEditor) {
  // mask is what the user has ticked, checked what remains ticked after the rules, and locked the
  // boxes that cannot be changed. Full rights tick all seven (127) and lock all but their own box
  // (127 - 1 = 126). kImport stays with kDoc but is dropped and locked when alone. The profile
  // shows for kRmk, but not once full rights are added.
  struct Case {
    int mask, checked, locked;
    bool profile;
  } cases[] = {
      {kAdmin, 127, 126, false},
      {kDoc | kImport, kDoc | kImport, 0, false},
      {kImport, 0, kImport, false},
      {kRmk, kRmk, kImport, true},
      {kAdmin | kRmk, 127, 126, false},
  };
  for (const auto& c : cases) {
    TRightsState st = ApplyRightsRules(c.mask);
    EXPECT_EQ(st.checked, c.checked) << c.mask;
    EXPECT_EQ(st.locked, c.locked) << c.mask;
    EXPECT_EQ(st.profileVisible, c.profile) << c.mask;
  }
}

TEST_F(UsersTest, ValidationOfTheEditor) {
  TUserData u;
  // Receives the object name of the field to return to, such as edName.
  QString focus;
  u.Name = "";
  EXPECT_FALSE(ValidateUser(u, &focus));
  EXPECT_EQ(focus, "edName");
  u.Name = "kassir";
  u.Rights = kRmk;
  EXPECT_FALSE(ValidateUser(u, &focus));
  EXPECT_EQ(focus, "edINN");
  u.Inn = "500100732259";
  u.Password = "1";
  u.Confirm = "2";
  EXPECT_FALSE(ValidateUser(u, &focus));
  // The mismatch has emptied both fields. They now agree, so the next call gets past the password
  // check and reaches the one for an administrator.
  EXPECT_TRUE(u.Password.isEmpty() && u.Confirm.isEmpty());
  // The first user without full rights.
  EXPECT_FALSE(ValidateUser(u, &focus));
  EXPECT_EQ(p.ui.Texts(),
            (QStringList{"Не указано имя!", "Для работы с онлайн-кассой необходимо указать ИНН!",
                         "Неверное подтверждение пароля!",
                         "Нет ни одного пользователя с полными правами! Сначала создайте пользователя с "
                         "полными правами"}));
  // With an administrator present the question decides.
  AddUser("admin", HashPassword("a"), kAdmin);
  p.ui.Clear();
  // The same data is validated twice: answer 2 refuses it and answer 1 lets it through.
  p.ui.answers = {2, 1};
  EXPECT_FALSE(ValidateUser(u));
  EXPECT_TRUE(ValidateUser(u));
  EXPECT_EQ(p.ui.LastText(),
            "Пользователь kassir не сможет в дальнейшем изменять настройки пользователей, в том числе и "
            "свои. Продолжить?");
}

TEST_F(UsersTest, DuplicateLoginNameIsRefused) {
  AddUser("admin", HashPassword("a"), kAdmin);
  TUserData u;
  u.Name = "admin";
  u.Rights = kAdmin;
  QString focus;
  EXPECT_FALSE(ValidateUser(u, &focus));
  EXPECT_EQ(focus, "edName");
  EXPECT_EQ(p.ui.LastText(), "Пользователь с таким именем уже существует!");
  // Saving checks the name by itself too, so a caller that skips ValidateUser still cannot store a
  // second admin. The count below shows that nothing was inserted.
  EXPECT_THROW(SaveUser(u), Exception);
  EXPECT_EQ(p.db->GetFirstValue("SELECT COUNT(*) FROM users", ""), "1");
  // Saving a user under its own name is no duplicate.
  TUserData own;
  ASSERT_TRUE(LoadUserData("1", own));
  EXPECT_TRUE(ValidateUser(own));
}

TEST_F(UsersTest, SavingKeepsOrReplacesThePasswordAndSetsTheProfile) {
  TUserData u;
  u.Name = "admin";
  u.Password = u.Confirm = "pw";
  u.Rights = kAdmin;
  ASSERT_TRUE(SaveUser(u));
  ASSERT_FALSE(u.Id.isEmpty());
  // No profile was chosen, so saving assigns profile 1. AddUser is not used in this test, so the
  // row read below does not come from the fixture.
  EXPECT_EQ(u.RmkRightsId, "1");
  EXPECT_EQ(p.db->GetFirstValue("SELECT name FROM rmk_rights WHERE id=1", ""), "без ограничений");
  const QString first = StoredPassword(u.Id);
  EXPECT_TRUE(PasswordMatches(first, "pw"));

  TUserData edit;
  ASSERT_TRUE(LoadUserData(u.Id, edit));
  // The hash is not loaded into the editor's data. An empty password on saving means that the
  // stored one is kept.
  EXPECT_TRUE(edit.Password.isEmpty());
  edit.Inn = "7701";
  ASSERT_TRUE(SaveUser(edit));
  // Comparing the strings is a strict check: hashing the same password again would give another
  // salt and another string.
  EXPECT_EQ(StoredPassword(u.Id), first);
  edit.Password = edit.Confirm = "new";
  ASSERT_TRUE(SaveUser(edit));
  EXPECT_TRUE(PasswordMatches(StoredPassword(u.Id), "new"));
}

TEST_F(UsersTest, OnlyFullRightsUser) {
  const QString a = AddUser("a", "", kAdmin);
  EXPECT_FALSE(IsOnlyFullRightsUser(a));  // one user only
  const QString b = AddUser("b", "", kDoc);
  EXPECT_FALSE(IsOnlyFullRightsUser(a));  // nobody logged in: the other counts
  // Now a is logged in and b has no full rights, so a is the last one who could manage users.
  LoadCurrentUser(a);
  EXPECT_TRUE(IsOnlyFullRightsUser(a));
  EXPECT_FALSE(IsOnlyFullRightsUser(b));
  EXPECT_EQ(GetUserOperatorText("a"), "a");
  p.db->ExecSQL("UPDATE users SET inn='500100732259' WHERE name='b'", true);
  // The INN goes before the name with an ampersand between them. Without an INN the name stands
  // alone, and an unknown name gives an empty text.
  EXPECT_EQ(GetUserOperatorText("b"), "500100732259&b");
  EXPECT_EQ(GetUserOperatorText("nobody"), "");
}

TEST_F(UsersTest, EditorWindowSavesANewUser) {
  TFormUserEdit form;
  form.UserId.clear();
  // The form is never shown here, so its preparation is called by hand.
  form.FormShow();
  EXPECT_EQ(form.windowTitle(), "Добавление пользователя");
  form.edName->setText("admin");
  form.edPassword->setText("pw");
  form.edConfirm->setText("pw");
  auto items = form.cbRights->findChildren<QCheckBox*>();
  ASSERT_EQ(items.size(), 7);
  // The first box gives full rights. click() also emits clicked, which setChecked would not, so
  // the form reacts as it does to a person.
  items[0]->click();
  EXPECT_TRUE(items[4]->isChecked());
  EXPECT_FALSE(items[4]->isEnabled());
  // isVisibleTo tells whether the list would show if the form did. Plain isVisible is false for
  // every child of an unshown form.
  EXPECT_FALSE(form.cbRMK->isVisibleTo(&form));
  form.btnOk->click();
  // Full rights include the cash workplace, which needs the user's INN.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Для работы с онлайн-кассой необходимо указать ИНН!",
                                       "Не удалось записать данные!"}));
  EXPECT_EQ(form.result(), 0);
  form.edINN->setText("500100732259");
  form.btnOk->click();
  EXPECT_EQ(form.result(), QDialog::Accepted) << p.ui.Texts().join("|").toStdString();
  EXPECT_FALSE(form.UserId.isEmpty());
  EXPECT_EQ(p.db->GetFirstValueFmt("SELECT rights FROM users WHERE id=%s", {form.UserId}, ""), "127");
  EXPECT_TRUE(IsHashedPassword(StoredPassword(form.UserId)));
}

// The profile list's commands open the profile editor: the new profile and
// the selected one's editing.
TEST_F(UsersTest, ProfileCommandsOpenTheProfileEditor) {
  TFormUserEdit form;
  form.UserId.clear();
  form.FormShow();
  QStringList opened;
  // Catches the nested dialog before it opens and notes its class, so the test does not wait for
  // input.
  DialogExec = [&](QDialog& d) {
    opened << QString::fromLatin1(d.metaObject()->className());
    return int(QDialog::Rejected);
  };
  for (const QString& command : {QStringLiteral("Добавить новую настройку"), QStringLiteral("Редактировать настройку")}) {
    int index = -1;
    // The position of a command depends on how many profiles are listed, so it is found by the
    // start of its text.
    for (int i = 0; i < form.cbRMK->count(); ++i)
      if (form.cbRMK->itemText(i).startsWith(command)) index = i;
    ASSERT_GE(index, 0) << command.toStdString();
    opened.clear();
    form.cbRMK->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    Q_EMIT form.cbRMK->activated(index);
    EXPECT_EQ(opened, QStringList{"TFormRMKRights"}) << command.toStdString();
  }
}

}  // namespace
