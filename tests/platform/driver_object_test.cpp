// Driver objects by program identifier, and the recording fake the driver
// tests script.
#include <gtest/gtest.h>

#include "platform/fake_driver_object.h"

namespace {

// Follows one identifier from unknown to registered and back. The first check has to come before
// RegisterAs, since it expects the identifier to be unknown.
TEST(DriverObjectTest, CreatedOnlyWhenRegistered) {
  EXPECT_THROW(CreateDriverObject("Addin.DrvFR"), EDriverObjectError);
  TFakeDriverObject fake;
  fake.RegisterAs("Addin.DrvFR");
  auto first = CreateDriverObject("addin.drvfr");  // any case
  auto second = CreateDriverObject("Addin.DrvFR");
  EXPECT_EQ(fake.Created(), 2);
  // Every copy shares the fake's state.
  first->SetProperty("Password", 30);
  // Written through one object as "Password" and read through the other as "PASSWORD", so this
  // needs both the shared state and names that ignore case.
  EXPECT_EQ(second->GetProperty("PASSWORD"), QVariant(30));
  // An empty factory withdraws the registration, so the identifier does not stay creatable for
  // tests that run later.
  RegisterDriverObject("Addin.DrvFR", {});
  try {
    CreateDriverObject("Addin.DrvFR");
    FAIL() << "no object expected";
  } catch (const EDriverObjectError& e) {
    EXPECT_TRUE(e.Message().contains("Addin.DrvFR"));
  }
}

TEST(DriverObjectTest, FakeRecordsAndAnswersFromItsScript) {
  TFakeDriverObject drv;
  drv.SetValue("ResultCodeDescription", "Ошибок нет");
  // The handler gets the fake itself, so a call can change properties as well as return a value:
  // the argument 2 gives ResultCode 3, while the call returns 7.
  drv.OnInvoke("Beep", [](TFakeDriverObject& d, const QVariantList& args) {
    d.SetValue("ResultCode", args.value(0).toInt() + 1);
    return QVariant(7);
  });
  // Calls go through the base interface, while scripting and the log stay on the fake.
  TDriverObject& obj = drv;
  obj.SetProperty("Password", 30);
  EXPECT_EQ(obj.Invoke("Beep", {2, "x"}), QVariant(7));
  EXPECT_EQ(obj.GetProperty("resultcode"), QVariant(3));
  EXPECT_EQ(obj.Invoke("Connect"), QVariant(0));  // success unless scripted
  EXPECT_FALSE(obj.GetProperty("ECRMode").isValid());
  EXPECT_EQ(obj.GetProperty("ResultCodeDescription"), QVariant("Ошибок нет"));
  // Names are logged as the caller spelled them, and values set by the script or inside a handler
  // leave no entry.
  EXPECT_EQ(drv.Log(), (QStringList{"set Password=30", "Beep(2, x)", "get resultcode", "Connect()",
                                    "get ECRMode", "get ResultCodeDescription"}));
  EXPECT_EQ(drv.Calls().at(1).kind, TFakeDriverObject::ckInvoke);
  drv.ClearCalls();
  drv.SetDefaultResult(-1);
  EXPECT_EQ(obj.Invoke("Disconnect"), QVariant(-1));
  EXPECT_EQ(drv.Log(), QStringList{"Disconnect()"});
}

// A member the driver does not have, or a failing server, raises: recorded all the same.
TEST(DriverObjectTest, FakeRaisesLikeAMissingMember) {
  TFakeDriverObject drv;
  // Once members are listed, other names raise; in the test above, with no list, reading the unset
  // ECRMode just gave an invalid value.
  drv.SetMembers({"Connect", "ResultCode"});
  // Connect is a listed member, so its error can come only from this script.
  drv.FailOn("Connect", "Сервер автоматизации не отвечает");
  TDriverObject& obj = drv;
  EXPECT_NO_THROW(obj.GetProperty("resultCode"));
  EXPECT_THROW(obj.SetProperty("TagNumber", 1162), EDriverObjectError);
  EXPECT_THROW(obj.Invoke("FNSendTLV"), EDriverObjectError);
  try {
    obj.Invoke("Connect");
    FAIL() << "the scripted failure expected";
  } catch (const EDriverObjectError& e) {
    EXPECT_EQ(e.Message(), "Сервер автоматизации не отвечает");
  }
  EXPECT_EQ(drv.Log(), (QStringList{"get resultCode", "set TagNumber=1162", "FNSendTLV()", "Connect()"}));
  EXPECT_FALSE(drv.Value("TagNumber").isValid());  // a refused write stores nothing
}

}  // namespace
