// The mark-duplicate service's client against the vendor played locally: the
// result codes of a cheque registration, what each says, and when the checks
// switch themselves off until the next start.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/settings.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/negais.h"

namespace {

// One round of the table: what the vendor replies, which buttons the user presses, and the code,
// box texts and NegaisDisabled value expected afterwards.
struct TCase {
  const char* what;
  int status;
  std::string body;
  QList<int> answers;  // to the questions asked
  qint32 result;
  QStringList texts;
  bool disabled;
};

// The shop's own id, handed to each call. A refusal that carries this id is worded without a shop,
// while one with 030000000002 names the shop.
const char* const kMine = "030000000001";

TEST(Negais, RegisterChequeResultsTextsAndTheDisableFlag) {
  const QString http500 =
      "Ошибка при обработке информации к серверу проверки дублей марок. Код ошибки: 500. Проверка дублей отключена "
      "до следующего запуска программы";
  const QString badAnswer =
      "Не удалось получить корректный ответ от сервера проверки дублей марок. Отключить проверку до следующего "
      "запуска программы?";
  const QList<TCase> cases = {
      {"registered", 200, R"({"error":0,"id":17})", {}, TNEGAIS::rcRegistered, {}, false},
      {"forbidden", 403, "", {}, TNEGAIS::rcForbidden,
       {"Нет прав на доступ к серверу проверки дублей марок. Проверка дублей отключена до следующего запуска "
        "программы"},
       true},
      {"not found", 404, "", {}, TNEGAIS::rcNotFound,
       {"Ошибка обращения к серверу проверки дублей марок. Скорее всего, нужно обновить программу. Проверка дублей "
        "отключена до следующего запуска программы"},
       true},
      {"server error, Нет", 500, "", {2}, TNEGAIS::rcHttpError, {http500}, false},
      {"server error, Да", 500, "", {1}, TNEGAIS::rcHttpError, {http500}, true},
      {"sold in another shop", 200,
       R"({"error":9,"str":2,"fsrar_id":"030000000002","date":"01.02.2025","number":15,"shift":"3","kassa":"1","confirm":0})",
       {}, TNEGAIS::rcRefused,
       {"Повтор продажи в строке 7. Бутылка была продана 01.02.2025 в магазине с fsrar_id 030000000002. Чек № 15, "
        "смена 3, касса 1. Продажа была подтверждена"},
       false},
      {"sold here", 200,
       R"({"error":9,"str":1,"fsrar_id":"030000000001","date":"01.02.2025","number":"15","shift":"3","kassa":"1","confirm":1})",
       {}, TNEGAIS::rcRefused,
       {"Повтор продажи в строке 5. Бутылка была продана 01.02.2025. Чек № 15, смена 3, касса 1. Продажа не была "
        "подтверждена"},
       false},
      {"error 9 without its details, Да", 200, R"({"error":9,"str":1})", {1}, TNEGAIS::rcRefused, {badAnswer}, true},
      {"no JSON, Нет", 200, "<html>", {2}, TNEGAIS::rcNoCheck, {badAnswer}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program per round gives empty settings and an empty record of boxes, so Texts() holds
    // this round's boxes alone.
    TTestProgram p;
    TSettings::SetBool(kSettingNegais, true);
    // The flag is a global that outlives the program object, so the round before could have left
    // it set.
    NegaisDisabled = false;
    // The handler runs on the server's thread while the test waits in the call, hence the atomic.
    // It is declared before vendor so that it outlives the handler that counts in it.
    std::atomic<int> requests = 0;
    TFakeVendor vendor;
    vendor.server.Post("/negais/register", [&](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    vendor.Start();
    p.ui.answers = c.answers;
    // Maps the 1-based position in the cheque to the line named to the user: position 1 to 5,
    // position 2 to 7.
    const QList<int> lineMap{5, 7};
    QString id;
    EXPECT_EQ(TNEGAIS::RegisterCheque("<Cheque/>", kMine, "1", &lineMap, id), c.result);
    EXPECT_EQ(p.ui.Texts(), c.texts);
    EXPECT_EQ(NegaisDisabled, c.disabled);
    EXPECT_EQ(id, c.result == TNEGAIS::rcRegistered ? "17" : "");
    EXPECT_EQ(requests, 1);
    // Once off, or switched off in the settings, nothing is asked.
    NegaisDisabled = true;
    // The flag alone must stop the call here, as the setting is still on. Then the flag is cleared
    // and the setting turned off, so that each switch is checked by itself.
    EXPECT_EQ(TNEGAIS::RegisterCheque("<Cheque/>", kMine, "1", nullptr, id), TNEGAIS::rcNoCheck);
    NegaisDisabled = false;
    TSettings::SetBool(kSettingNegais, false);
    EXPECT_EQ(TNEGAIS::RegisterCheque("<Cheque/>", kMine, "1", nullptr, id), TNEGAIS::rcNoCheck);
    // Still the one request of the first call: neither of the two later calls reached the vendor.
    EXPECT_EQ(requests, 1);
  }
  NegaisDisabled = false;
}

TEST(Negais, NoConnectionAsksToSwitchTheChecksOff) {
  TTestProgram p;
  TSettings::SetBool(kSettingNegais, true);
  NegaisDisabled = false;
  TFakeVendor vendor;
  // Started and stopped again before the call, so that no server is left to answer it.
  vendor.Start();
  vendor.Stop();
  // Button 1 agrees to switch the checks off, which the flag has to show afterwards.
  p.ui.answers = {1};
  QString id;
  EXPECT_EQ(TNEGAIS::RegisterCheque("<Cheque/>", kMine, "1", nullptr, id), TNEGAIS::rcNoConnection);
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не удалось связаться с сервером проверки дублей марок. Отключить проверку до "
                                      "следующего запуска программы?"});
  EXPECT_TRUE(NegaisDisabled);
  // Cleared again because the global would carry over into later tests of the same process.
  NegaisDisabled = false;
}

}  // namespace
