// The transfer form between the registers: its openings, lines, checks and
// the road from a received waybill to a transfer sent and a return filled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/hall/forms/tts_egais.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

const QString kVodka = "0000000000012345";
const QString kNotSaved = "Не удалось записать документ!";

QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

class TransferForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    TSettings::SetValue(kSettingUtmV4, "1");
    vendor.server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    vendor.Start();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин')", true);
    utm.Org.ID = "1";
    ClearMessages();
  }
  void TearDown() override {
    form.hide();
    ClearMessages();
  }
  // The waybill fixture with its registration, received.
  QString ReceiveWaybill() {
    fake.AddOutDocument("WayBill_v4", Fixture("waybill_v4.xml"));
    fake.AddOutDocument("FORM2REGINFO", Fixture("form2reginfo.xml"));
    utm.ProcessIncoming(true);
    ClearMessages();
    return dm->GetFirstValue("SELECT id FROM utm_ttn", "");
  }
  // Shows the form for a new document of kind, or a stored one.
  void Open(int kind, const QString& id = QString(), const QString& ttn = QString(), const QString& tts = QString()) {
    form.hide();
    form.Utm = &utm;
    form.Id = id;
    form.Kind = kind;
    form.SourceTtnId = ttn;
    form.SourceTtsId = tts;
    form.show();
  }
  QStringList Line(int row) { return form.Rows().value(row); }

  TTestProgram p;
  TFakeUtm fake;
  TFakeVendor vendor;
  TUTM utm;
  TFormTTS_egais form;
};

}  // namespace

TEST_F(TransferForm, FromAWaybillToTheHallAndBack) {
  const QString ttn = ReceiveWaybill();
  ASSERT_FALSE(ttn.isEmpty());
  p.ui.Clear();
  Open(0, "", ttn);
  EXPECT_EQ(form.windowTitle(), "Перемещение в зал");
  EXPECT_TRUE(form.btnAdd->isHidden() && form.btnAdd1->isHidden() && form.btnFillSpr->isHidden());
  // One of the three marks has 150 characters: it goes by its mark.
  EXPECT_EQ(Line(0), (QStringList{"1", "Водка \"Пшеничная\"", "200", "0.5000", "2", "FB-000000098765432", kVodka}));
  EXPECT_EQ(Line(1).value(tcF2), "FB-000000098765433");
  EXPECT_EQ(form.Edit6->text(), kVodka);
  EXPECT_EQ(form.edNum->text(), "");

  // No number: the check, then the save's failure; the form stays.
  form.btnSend->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не указан номер!", kNotSaved}));
  // The send flag asked for stays for a later OK.
  form.edNum->setText("1");
  form.btnOk->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.SendOnClose);
  const QString id = form.Id;
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT vid || '|' || num || '|' || ttn || '|' || status FROM utm_tts WHERE id=%s",
                                 {id}, ""),
            "0|1|" + ttn + "|0");

  ASSERT_TRUE(utm.SendStoredTTS(id));
  EXPECT_EQ(fake.LastRequest().Path, "/opt/in/TransferToShop");
  EXPECT_EQ(fake.LastRequest().FileName, "TransferToShop.xml");

  // Accepted: a new return of that product gets its lot, and the transfer
  // opens read-only.
  dm->ExecSQLFmt("UPDATE utm_tts SET status=3 WHERE id=%s", {id}, true);
  p.ui.Clear();
  Open(1);
  EXPECT_EQ(form.windowTitle(), "Возврат из зала");
  EXPECT_TRUE(form.btnAdd1->isHidden());
  EXPECT_FALSE(form.btnFillSpr->isHidden());
  EXPECT_EQ(form.edNum->text(), "");
  form.SetRows({{"1", "Водка", "200", "0.5", "1", "", kVodka}});
  form.btnFillSpr->click();
  EXPECT_EQ(Line(0).value(tcF2), "FB-000000098765432");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Обработка завершена!"});

  Open(0, id);
  EXPECT_TRUE(form.ReadOnly());
  EXPECT_TRUE(form.btnOk->isHidden() && form.btnSend->isHidden());
  EXPECT_TRUE(form.edNum->isReadOnly());
  EXPECT_FALSE(form.btnDelete->isEnabled());
  EXPECT_EQ(form.edNum->text(), "1");
  EXPECT_EQ(Line(0), (QStringList{"1", "Водка \"Пшеничная\"", "200", "0.5000", "2.0000", "FB-000000098765432", kVodka}));
  // The next transfer proposes the number after it.
  Open(0);
  EXPECT_EQ(form.edNum->text(), "2");
}

TEST_F(TransferForm, ChecksLinesAndClosing) {
  Open(1);
  form.edNum->setText("5");
  const QStringList good = {"9", "Водка", "200", "0.5", "2", "FB-1", kVodka};
  const struct {
    QStringList line;
    const char* message;
  } cases[] = {
      {{"9", "Водка", "200", "0.5", "2 шт", "FB-1", kVodka}, "Неверное количество в строке 2!"},
      {{"9", "Водка", "200", "0.5", "1", "", kVodka}, "Не указано значение справки Б в строке 2!"},
  };
  for (const auto& c : cases) {
    p.ui.Clear();
    form.SetRows({good, c.line});
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(p.ui.Texts(), (QStringList{c.message, kNotSaved}));
    EXPECT_EQ(Line(0).value(tcNum), "1");
  }
  p.ui.Clear();
  form.SetRows({});
  EXPECT_FALSE(form.Save());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Не заполнена табличная часть!", kNotSaved}));

  // Text in column 5 and a quantity of 0 pass; lines go numbered.
  form.SetRows({good, {"7", "Пиво", "", "", "0", "В справке Б не найдена позиция 7", kVodka}});
  ASSERT_TRUE(form.Save());
  EXPECT_EQ(Line(1).value(tcNum), "2");
  const QString id = form.Id;
  EXPECT_FALSE(id.isEmpty());

  // Closing after a change asks; Отмена stays, Нет closes without saving.
  form.edNote->setText("x");
  Q_EMIT form.edNote->textEdited("x");
  p.ui.Clear();
  p.ui.answers = {3};
  form.Button4->click();
  EXPECT_TRUE(form.isVisible());
  p.ui.answers = {2};
  form.Button4->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Сохранить изменения?", "Сохранить изменения?"}));
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM utm_tts", ""), "1");

  // A stored row that is gone: the error, and the form does not stay open.
  p.ui.Clear();
  Open(0, "404");
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Перемещение не найдено в базе данных. Id:404"});
}

TEST_F(TransferForm, DeletingAndKeepingLines) {
  Open(1);
  const auto line = [](const char* n) { return QStringList{n, QString("Товар ") + n, "", "", "1", "", kVodka}; };
  form.SetRows({line("1"), line("2"), line("3"), line("4")});
  form.grid->setCurrentCell(1, tcName);
  p.ui.answers = {1};
  form.btnDelete->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить строку № 2?"});
  ASSERT_EQ(form.grid->rowCount(), 3);
  EXPECT_EQ(Line(1).mid(0, 2), (QStringList{"2", "Товар 3"}));

  p.ui.Clear();
  form.grid->setCurrentCell(2, tcName);
  p.ui.answers = {1};
  form.btnDel1->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Удалить все строки кроме строки № 3?"});
  ASSERT_EQ(form.grid->rowCount(), 1);
  EXPECT_EQ(Line(0).mid(0, 2), (QStringList{"1", "Товар 4"}));
}
