// Producers and suppliers: INN/KPP rules, duplicates, repair mode, licences
// and the licence register fill against a local server.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "refbooks/postavedit.h"
#include "services/current_org.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"

namespace {

const QString kInn10 = "7707083893";
const QString kInn12 = "500100732259";

// Both names are filled in, so a check that fails on this value fails because of its INN, KPP or
// foreign flag.
TKontr Kontr(const QString& inn, const QString& kpp, bool inostr = false) {
  TKontr k;
  k.NAME = k.FULL_NAME = "Завод";
  k.INN = inn;
  k.KPP = kpp;
  k.INOSTR = inostr;
  return k;
}

TEST(ProizvEdit, InnKppRules) {
  TTestProgram p;
  // Proves that the sample numbers are valid, so a refusal below comes from the rule the case is
  // about.
  ASSERT_TRUE(IsValidINN(kInn10));
  ASSERT_TRUE(IsValidINN(kInn12));
  // A message does not always mean refusal. The foreign "1234567890" has ten characters, so it
  // draws a warning and still passes, while the shorter "DE123" passes silently. The KPP
  // "77010100" has eight digits instead of nine and is refused. A 12-digit INN may carry a KPP
  // here, unlike in the check for one's own organisations.
  struct Case {
    TKontr k;
    bool ok;
    QString field;
    QString message;  // the first message shown
  } cases[] = {
      {Kontr("DE123", "123456789", true), false, "edKPP", "У иностранного производителя не может быть КПП!"},
      {Kontr("1234567890", "", true), true, "",
       "Идентификационный номер иностранного производителя не должен состоять из 10 символов. Рекомендуем занести "
       "реальный идентификационный номер производителя!"},
      {Kontr("DE123", "", true), true, "", ""},
      {Kontr(kInn12, "770101001"), true, "", ""},
      {Kontr(kInn10, "77010100"), false, "edKPP", "Неверный КПП! Исправьте ИНН или поставьте признак Иностранный"},
      {Kontr("7707083890", "770101001"), false, "edINN",
       "Неверный ИНН! Исправьте ИНН или поставьте признак Иностранный"},
      {Kontr(kInn10, "770701001"), true, "", ""},
  };
  // The loop checks three things together: the result, the name of the field at fault, which stays
  // empty when the check passes, and the first message.
  for (Case& c : cases) {
    p.ui.Clear();
    QString field;
    EXPECT_EQ(CheckProizv(c.k, false, &field), c.ok) << c.k.INN.toStdString();
    EXPECT_EQ(field, c.field) << c.k.INN.toStdString();
    EXPECT_EQ(p.ui.boxes.isEmpty() ? QString() : p.ui.boxes.first().text, c.message) << c.k.INN.toStdString();
  }
  // Suppliers: a foreign one may carry any INN and KPP; no kind is refused.
  TPostavCard card{Kontr("x", "y", true), 0};
  // Neither "x" nor "y" would pass for a domestic supplier; the foreign flag lifts both checks.
  EXPECT_TRUE(CheckPostav(card));
  // A Vid of -1 means that no kind is chosen, whereas 0 is a real kind.
  card.Vid = -1;
  p.ui.Clear();
  EXPECT_FALSE(CheckPostav(card));
  EXPECT_EQ(p.ui.LastText(), "Не выбран вид постащика!");
  // The assignment replaces the whole card and sets Vid back to 0. Otherwise the missing kind
  // could be reported instead of the KPP.
  card = {Kontr(kInn10, "1"), 0};
  p.ui.Clear();
  EXPECT_FALSE(CheckPostav(card));
  EXPECT_EQ(p.ui.LastText(), "Неверный КПП!");
}

// Producers are told apart by INN and KPP together. A second one with kInn12 and no KPP is
// refused, but the same INN with a KPP is a new producer. In repair mode a match on both updates
// the stored row instead of being refused.
TEST(ProizvEdit, DuplicatesAndRepairMode) {
  TTestProgram p;
  TKontr a = Kontr(kInn12, "");
  ASSERT_TRUE(SaveProizv(a, false));
  TKontr b = Kontr(kInn12, "");
  EXPECT_FALSE(SaveProizv(b, false));
  // The list is compared whole, so the specific reason must come first and the general failure
  // second.
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Производитель с таким ИНН и КПП уже занесен!", "Не удалось записать данные!"}));
  TKontr c = Kontr(kInn12, "770701001");
  EXPECT_TRUE(SaveProizv(c, false));
  // Repair: the corrected requisites of an existing producer update it.
  dm->ExecSQLFmt("UPDATE proizv SET fsrar_id=\"0101\" WHERE id=%s", {c.ID.toLongLong()}, true);
  TKontr r = Kontr(kInn12, "770701001");
  r.NAME = "Исправлен";
  EXPECT_TRUE(SaveProizv(r, true));
  // The saved object takes over the id of the row it matched.
  EXPECT_EQ(r.ID, c.ID);
  // Nothing follows the bar because the repair overwrote the stored FSRAR id "0101" with the empty
  // one in r. It must be an empty string and not NULL, since SQLite's || gives NULL when either
  // side is NULL.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT name||'|'||fsrar_id FROM proizv WHERE id=%s", {c.ID.toLongLong()}, ""),
            "Исправлен|");
  // The two rows are a and c; the repair added none.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM proizv", ""), "2");
}

TEST(PostavLic, SaveAndDeleteUsedByDocument) {
  TTestProgram p;
  TPostavCard card{Kontr(kInn10, "770701001"), 0};
  ASSERT_TRUE(SavePostav(card));
  TPostavLic lic;
  // SavePostav has filled in this id, so the supplier has to be saved before its licence.
  lic.PostavId = card.Kontr.ID;
  lic.Ser = "77РПА0001";
  // Both dates are still null here, and the issue date is the one reported.
  EXPECT_FALSE(SavePostavLic(lic));
  EXPECT_EQ(p.ui.LastText(), "Не указана дата выдачи лицензии!");
  lic.Begin = QDate(2020, 1, 2);
  lic.End = QDate(2025, 1, 2);
  ASSERT_TRUE(SavePostavLic(lic));
  TPostavLic read;
  // Reading the licence back into a fresh object checks that the date survives the conversion to
  // its stored form and back.
  ASSERT_TRUE(ReadPostavLic(lic.Id, read));
  EXPECT_EQ(read.Begin, lic.Begin);
  // The document refers to the licence by id, and that reference is what blocks the deletion.
  dm->ExecSQLFmt("INSERT INTO doc (tip, lic, date) VALUES (0, %s, 0)", {lic.Id.toLongLong()}, true);
  EXPECT_FALSE(DeletePostavLic(lic.Id));
  EXPECT_EQ(p.ui.LastText(), "Эта лицензия используется в документах. Удаление невозможно!");
  // With the reference gone, the same deletion goes through.
  dm->ExecSQL("DELETE FROM doc", true);
  EXPECT_TRUE(DeletePostavLic(lic.Id));
}

// Runs a local server in place of the licence register. A test sets reply, calls the fill, and
// then reads in inn, kpp and uuid what the request carried.
class LicRegisterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler reads reply when a request arrives, so a test may change it between calls. The
    // route is registered before the server starts.
    vendor.server.Get("/reestr/zorny", [this](const httplib::Request& req, httplib::Response& res) {
      inn = req.get_param_value("inn");
      kpp = req.get_param_value("kpp");
      uuid = req.get_param_value("uuid");
      res.set_content(reply, "application/json");
    });
    vendor.Start();
    // A fixed key lets a test compare the uuid parameter exactly.
    CurrentOrgUuid = QUuid::fromString(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
  }
  // Gives each licence as number/issuer/start date, joined by semicolons, so an unwanted second
  // licence shows up in the string.
  QString Lics() { return dm->GetFirstValue("SELECT group_concat(ser||'/'||vidano||'/'||begin, ';') FROM postav_lic", ""); }

  TTestProgram p;
  // vendor is declared after these strings and is therefore destroyed before them, which matters
  // because its handler writes to them.
  std::string reply, inn, kpp, uuid;
  TFakeVendor vendor;
};

// The reply lists one licence twice, with the second end date written with slashes instead of
// dots. Dates are read day first, so 02/01/2020 is 2 January 2020. One row must remain, both
// within this reply and after a repeated fill.
TEST_F(LicRegisterTest, FillsANewSupplierAndItsLicencesOnce) {
  reply = R"({"success": true, "kpp": "770701001", "name": "Ромашка", "full_name": "ООО \"Ромашка\"",
              "fsrar_id": "010000000001",
              "lics": [{"num": "А1", "begin": "02/01/2020", "end": "02.01.2025", "organ": "ФСРАР"},
                       {"num": "А1", "begin": "02/01/2020", "end": "02/01/2025", "organ": "ФСРАР"}]})";
  TPostavCard card;
  card.Kontr.INN = kInn10;
  EXPECT_TRUE(FillPostavFromRegister(card));
  EXPECT_EQ(inn, kInn10.toStdString());
  // httplib returns an empty string for an absent parameter too, so this holds whether the KPP was
  // sent empty or left out.
  EXPECT_EQ(kpp, "");
  EXPECT_EQ(uuid, "{00112233-4455-6677-8899-aabbccddeeff}");
  // The fill also saves the supplier, hence the id.
  EXPECT_FALSE(card.Kontr.ID.isEmpty());
  EXPECT_EQ(card.Vid, 0);  // "Оптовик"
  EXPECT_EQ(card.Kontr.KPP, "770701001");
  EXPECT_EQ(card.Kontr.FULL_NAME, "ООО \"Ромашка\"");
  EXPECT_EQ(Lics(), QString("А1/ФСРАР/%1").arg(DateToUnix(QDate(2020, 1, 2))));
  // Again, with the KPP now typed: the licence is not added twice.
  EXPECT_TRUE(FillPostavFromRegister(card));
  // The first fill wrote the KPP of the reply into the card, and the second request sends it.
  EXPECT_EQ(kpp, "770701001");
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM postav_lic", ""), "1");
}

TEST_F(LicRegisterTest, ThreeFailuresLeaveTheCardAsItWas) {
  // The bodies are, in order: a refusal whose own text is shown to the user, a page that is not
  // JSON, a success that lacks required fields, and a complete reply with an unreadable licence
  // date. One bad date rejects the whole reply.
  struct Case {
    std::string body;
    QString message;
  } cases[] = {
      {R"({"success": false, "error": "ИНН не найден в реестре"})", "ИНН не найден в реестре"},
      {"<html>bad gateway</html>", "Не удалось получить корректный ответ от сервера!"},
      {R"({"success": true, "name": "x"})", "Не удалось получить корректный ответ от сервера!"},
      {R"({"success": true, "kpp": "", "name": "x", "full_name": "x", "fsrar_id": "",
           "lics": [{"num": "1", "begin": "not a date", "end": "01/01/2020", "organ": ""}]})",
       "Не удалось получить корректный ответ от сервера!"},
  };
  for (const Case& c : cases) {
    reply = c.body;
    p.ui.Clear();
    TPostavCard card;
    card.Kontr.INN = kInn10;
    card.Kontr.NAME = "Было";
    EXPECT_FALSE(FillPostavFromRegister(card));
    // Comparing the whole list makes sure that a failure shows exactly one message.
    EXPECT_EQ(p.ui.Texts(), QStringList{c.message});
    // The last two bodies carry the name "x", so an unchanged name shows that the card is not
    // filled before the whole reply has been accepted.
    EXPECT_EQ(card.Kontr.NAME, "Было");
  }
  // The last body describes a full supplier, so this also shows that no supplier is saved ahead of
  // its faulty licence.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM postav", ""), "0");
  // No server at all.
  VendorSiteUrl = "http://127.0.0.1:1";
  p.ui.Clear();
  TPostavCard card;
  card.Kontr.INN = kInn10;
  EXPECT_FALSE(FillPostavFromRegister(card));
  EXPECT_EQ(p.ui.LastText(), "Не удалось связаться с сервером. Проверьте подключение к интернету!");
  // The server is still out of reach, yet the message is about the INN, so the number is checked
  // before any request goes out.
  card.Kontr.INN = "123";
  EXPECT_FALSE(FillPostavFromRegister(card));
  EXPECT_EQ(p.ui.LastText(), "Для заполнения данных из реестра лицензий нужно указать верный ИНН!");
}

}  // namespace
