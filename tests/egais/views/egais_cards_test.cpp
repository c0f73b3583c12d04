// The EGAIS organisation and product cards: showing a counterparty reply,
// writing an edited card back into its node by product format and
// organisation kind, the save checks and the closing rule, and the fill
// from the vendor's registry.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/nodes.h"
#include "egais/views/egais_cards.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_productinfo.h"
#include "support/fake_vendor.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
// Both overloads stay in the global namespace, where QString and QStringList live, because gtest
// finds PrintTo by argument-dependent lookup. A list prints on one line with its items parted by
// bars.
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Registers both sets of node classes before resolving the class name and parsing, so a test needs
// no set-up of its own. The caller owns the tree; cards are handed the bare pointer, so the tree
// has to outlive them.
std::unique_ptr<TNode> Xml(const char* cls, const QString& xml) {
  RegisterUtmCommonNodes();
  RegisterUtmReplyNodes();
  return TNode::CreateFromString(TNodeClass(cls), QString(), xml, false);
}

// Serialises a node for comparison with a one-line expected string. Each CRLF goes together with
// the whitespace on both sides of it, and escaped quotes become plain ones, so the comparison
// still covers element order and absent elements but not indentation.
QString Flat(const TNode& n) {
  return n.ToXml().remove(QRegularExpression(QStringLiteral("\\s*\\r\\n\\s*"))).replace("&quot;", "\"");
}

// Shows a card, runs the test's steps while it is open, and closes it as asked.
int RunCard(QDialog& card, const std::function<void()>& steps) {
  // Replaces the modal loop with show(), so the steps run straight through and no event loop waits
  // for a user. A failed ASSERT inside the steps returns from that lambda alone: the card is still
  // hidden here and the code after RunCard still runs.
  DialogExec = [&](QDialog& d) {
    d.show();
    steps();
    // Taken after the steps, so it reflects the accept or reject they caused.
    const int r = d.result();
    d.hide();
    return r;
  };
  const int r = ExecDialog(card);
  // Has to be put back before returning: the replacement holds references to this call's steps,
  // which would dangle for the next dialog opened.
  DialogExec = [](QDialog& d) { return d.exec(); };
  return r;
}

// Three entries that differ in what they lack: the first has every field, the second has neither
// short name nor INN, the third is an FL without a KPP. The grid rows are expected in this order.
const char kClients[] =
    "<rc:Clients>"
    "<rc:Client><oref:OrgInfoV2><oref:UL><oref:ClientRegId>010000000001</oref:ClientRegId>"
    "<oref:FullName>ООО \"Первый\"</oref:FullName><oref:ShortName>Первый</oref:ShortName><oref:INN>7701000001</oref:INN>"
    "<oref:KPP>770101001</oref:KPP></oref:UL></oref:OrgInfoV2></rc:Client>"
    "<rc:Client><oref:OrgInfoV2><oref:UL><oref:ClientRegId>010000000002</oref:ClientRegId>"
    "<oref:FullName>ООО \"Второй\"</oref:FullName><oref:KPP>770101002</oref:KPP></oref:UL></oref:OrgInfoV2></rc:Client>"
    "<rc:Client><oref:OrgInfoV2><oref:FL><oref:ClientRegId>010000000003</oref:ClientRegId>"
    "<oref:FullName>ИП Третьяков</oref:FullName><oref:INN>770100000003</oref:INN></oref:FL></oref:OrgInfoV2></rc:Client>"
    "</rc:Clients>";

TEST(OrgCard, ACounterpartyReplyListsItsOrganisationsAndShowsTheChosenOne) {
  // Declared first so that it is destroyed last, after the node and the card. Its ui member
  // records the message texts and holds the scripted answers.
  TTestProgram p;
  auto clients = Xml("TN_client_v2.Client", QString::fromUtf8(kClients));
  TFormOrgInfo card;
  card.Node = clients.get();
  RunCard(card, [&] {
    ASSERT_TRUE(card.PodrPanel->isVisible());
    // Stops the steps if rows are missing, since item() returns null for a cell that does not
    // exist and the lines below dereference it.
    ASSERT_EQ(card.PodrGrid->rowCount(), 3);
    EXPECT_EQ(card.PodrGrid->item(0, 0)->text(), "010000000001");
    EXPECT_EQ(card.PodrGrid->item(1, 1)->text(), "770101002");
    EXPECT_EQ(card.Label6->text(), "Подразделения (3)");
    // No row has been picked yet, so this shows that the card opens on the first organisation by
    // itself.
    EXPECT_EQ(card.Edit1->text(), "Первый");
    EXPECT_FALSE(card.ButtonOk->isVisible());
    EXPECT_TRUE(card.Edit1->isReadOnly());
    // Changing the current cell is enough to refill the fields; row 2 is the FL entry, whose name
    // and INN sit under a different element than those of the two UL rows.
    card.PodrGrid->setCurrentCell(2, 0);
    EXPECT_EQ(card.Edit2->text(), "ИП Третьяков");
    EXPECT_EQ(card.Edit4->text(), "770100000003");
    EXPECT_FALSE(card.Modified);  // a list is never modified
    card.reject();
  });
  // Closing an unmodified card must not raise the question about saving.
  EXPECT_TRUE(p.ui.boxes.isEmpty());
}

// Each case types the same values and differs only in the KPP and the region flag. The whole node
// is compared, so a field written in the wrong place fails as surely as a wrong value.
TEST(OrgCard, SaveWritesTheFieldsAndTheKppOnlyWhenChanged) {
  TTestProgram p;
  const struct {
    const char* what;
    const char* kpp;
    // Copied to RegionFlag, which decides whether the typed region reaches the node. Both cases
    // type 50: with false the node keeps its 77, with true it gets 50.
    bool region;
    const char* expected;
  } cases[] = {
      {"KPP as it stood (absent stays absent)", "", false,
       "<oref:UL><oref:ClientRegId>030000000009</oref:ClientRegId><oref:FullName>ООО \"Склад\"</oref:FullName>"
       "<oref:ShortName>Склад</oref:ShortName><oref:INN>7702000009</oref:INN><oref:address>"
       "<oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode><oref:description>Москва, ул. Новая, 1"
       "</oref:description></oref:address></oref:UL>"},
      {"a new KPP and the region", "500101001", true,
       "<oref:UL><oref:ClientRegId>030000000009</oref:ClientRegId><oref:FullName>ООО \"Склад\"</oref:FullName>"
       "<oref:ShortName>Склад</oref:ShortName><oref:INN>7702000009</oref:INN><oref:KPP>500101001</oref:KPP>"
       "<oref:address><oref:Country>643</oref:Country><oref:RegionCode>50</oref:RegionCode><oref:description>"
       "Москва, ул. Новая, 1</oref:description></oref:address></oref:UL>"},
  };
  for (const auto& c : cases) {
    // The node starts without ShortName, INN and KPP, so saving has to create them between
    // FullName and address. The empty KPP of the first case must not create an element.
    auto org = Xml("TN_UL", QStringLiteral("<oref:UL><oref:ClientRegId>030000000001</oref:ClientRegId>"
                                  "<oref:FullName>Старое</oref:FullName><oref:address><oref:Country>643</oref:Country>"
                                  "<oref:RegionCode>77</oref:RegionCode><oref:description>Москва</oref:description>"
                                  "</oref:address></oref:UL>"));
    TFormOrgInfo card;
    card.Node = org.get();
    card.EditMode = true;
    card.RegionFlag = c.region;
    const int r = RunCard(card, [&] {
      EXPECT_TRUE(card.ButtonOk->isVisible());
      card.Edit1->setText("Склад");
      card.Edit2->setText("ООО \"Склад\"");
      card.Edit3->setText("030000000009");
      card.Edit4->setText("7702000009");
      // An empty string equals the absent KPP of the starting node and counts as unchanged;
      // 500101001 is a change and gets written.
      card.Edit5->setText(QString::fromUtf8(c.kpp));
      card.Edit6->setText("50");
      card.Memo1->setPlainText("Москва, ул. Новая, 1");
      // click() runs the connected handlers before it returns, so the card is already saved and
      // closed when the steps end.
      card.ButtonOk->click();
    });
    EXPECT_EQ(r, QDialog::Accepted) << c.what;
    EXPECT_EQ(Flat(*org), QString::fromUtf8(c.expected)) << c.what;
    // A caller that shows the same card again for editing has to set EditMode anew.
    EXPECT_FALSE(card.EditMode) << "reset at closing";
  }
}

TEST(OrgCard, MissingValuesKeepTheCardOpenAndCancelAsksToSave) {
  TTestProgram p;
  auto org = Xml("TN_UL", QStringLiteral("<oref:UL><oref:ClientRegId>1</oref:ClientRegId><oref:FullName>А</oref:FullName></oref:UL>"));
  TFormOrgInfo card;
  card.Node = org.get();
  card.EditMode = true;
  RunCard(card, [&] {
    // The id is checked before the full name. One field is emptied at a time, and the id is
    // restored before the name is cleared, so each click yields exactly one refusal.
    card.Edit3->clear();
    card.ButtonOk->click();
    EXPECT_TRUE(card.isVisible());
    card.Edit3->setText("1");
    card.Edit2->clear();
    card.ButtonOk->click();
    EXPECT_TRUE(card.isVisible());
    card.Edit2->setText("Б");
    // Set before the click, because the question is asked and answered inside it. The two earlier
    // refusals take no answer from this list.
    p.ui.answers = {2};  // Нет: closes without saving
    card.ButtonClose->click();
    EXPECT_FALSE(card.isVisible());
  });
  // The texts are compared as a whole list, which fixes their order and shows that no other box
  // appeared in between.
  EXPECT_EQ(p.ui.Texts(), QStringList({"Не указан FSRAR_ID!", "Не указано полное наименование!", "Сохранить изменения?"}));
  // The typed name was Б: edits stay in the fields until a save, so closing without one leaves the
  // node as it was.
  EXPECT_EQ(org->GetValue("FullName"), "А");
}

// The card keeps what was typed (OK refuses only a missing FSRAR id or full
// name) and warns, naming each field, about what the register's schema
// refuses; the document's checks refuse it later.
TEST(OrgCard, ValuesTheRegisterRefusesAreKeptWithAWarning) {
  TTestProgram p;
  // 77 characters against the limit of 64, and the warning is expected to quote the length instead
  // of the text.
  const QString long77(77, QChar(u'Я'));
  // Values are expected in the node exactly as typed: the region with a space on each side is
  // neither trimmed nor accepted as two digits. The last case shows that an INN of twelve digits
  // and an empty KPP both pass without a warning.
  const struct {
    const char* what;
    QString shortName, inn, kpp, region;
    bool regionFlag;
    QStringList warned;  // empty: no warning
  } cases[] = {
      {"region as a name", "Склад", "7702000009", "770201001", "Москва", true,
       {"Поле «Регион»: «Москва», нужно: две цифры."}},
      {"region of one digit", "Склад", "7702000009", "770201001", "7", true, {"Поле «Регион»: «7», нужно: две цифры."}},
      {"region with spaces", "Склад", "7702000009", "770201001", " 77 ", true,
       {"Поле «Регион»: « 77 », нужно: две цифры."}},
      {"the region not written: not warned", "Склад", "7702000009", "770201001", "Москва", false, {}},
      {"KPP of eleven digits, INN of eleven, a long short name", long77, "77020000091", "77020100111", "77", true,
       {"Поле «Наименование»: 77 знаков, нужно: не больше 64 знаков.",
        "Поле «ИНН»: «77020000091», нужно: десять или двенадцать цифр.",
        "Поле «КПП»: «77020100111», нужно: девять цифр."}},
      {"all fits", "Склад", "770200000912", "", "77", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by all cases; without this the count of boxes below would include
    // warnings of the cases before.
    p.ui.Clear();
    auto org = Xml("TN_UL", QStringLiteral("<oref:UL><oref:ClientRegId>030000000001</oref:ClientRegId>"
                                  "<oref:FullName>Старое</oref:FullName><oref:KPP>770201001</oref:KPP><oref:address>"
                                  "<oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>"
                                  "<oref:description>Москва</oref:description></oref:address></oref:UL>"));
    TFormOrgInfo card;
    card.Node = org.get();
    card.EditMode = true;
    card.RegionFlag = c.regionFlag;
    const int r = RunCard(card, [&] {
      card.Edit1->setText(c.shortName);
      card.Edit2->setText("ООО Склад");
      card.Edit4->setText(c.inn);
      card.Edit5->setText(c.kpp);
      card.Edit6->setText(c.region);
      card.ButtonOk->click();
    });
    // Accepted is expected for the refused values too: the warning comes on top of the save and
    // does not prevent it.
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(org->GetValue("ShortName"), c.shortName);
    EXPECT_EQ(org->GetValue("KPP"), c.kpp);
    // With the flag off the typed Москва is dropped and the node's 77 stays, which is why that
    // case expects no warning either.
    EXPECT_EQ(org->FindNode("address")->GetValue("RegionCode"), c.regionFlag ? c.region : QString("77"));
    if (c.warned.isEmpty()) {
      EXPECT_EQ(p.ui.Texts(), QStringList());
      // No box was recorded, so there is no first text to compare.
      continue;
    }
    // All complaints share one box: a heading, then a line for each field. The case with three bad
    // fields therefore gives one text of four lines. The assertion also guards the index below.
    ASSERT_EQ(p.ui.Texts().size(), 1);
    EXPECT_EQ(p.ui.Texts()[0],
              (QStringList{"Данные сохранены, но ЕГАИС не примет документ с ними, пока они не исправлены:"} + c.warned)
                  .join("\n"));
  }
}

TEST(OrgCard, FillFromTheRegistry) {
  TTestProgram p;
  // The reply and the recorded parameters are declared before the vendor, so they outlive the
  // server whose handler refers to them.
  std::string reply;
  httplib::Params asked;
  TFakeVendor vendor;
  // Sends whatever the reply variable holds at that moment, which lets each case swap the answer
  // without a new route. Only the parameters of the latest request are kept.
  vendor.server.Get("/reestr/zorny", [&](const httplib::Request& req, httplib::Response& res) {
    asked = req.params;
    res.set_content(reply, "application/json");
  });
  vendor.Start();
  // The reply carries no region, yet 77 is expected in Edit6 wherever the KPP is filled in. For
  // the INN of twelve digits the typed INN stays, and the reply's KPP and INN are not taken over.
  const std::string found = QJsonDocument(QJsonObject{{"success", true},
                                                     {"fsrar_id", "030000000077"},
                                                     {"inn", "7705000077"},
                                                     {"kpp", "770501001"},
                                                     {"name", "Бочка"},
                                                     {"full_name", "ООО \"Бочка\""},
                                                     {"address", "Москва, ул. Садовая, 7"}})
                                .toJson()
                                .toStdString();
  // The supplier book has this id too: the registry alone is asked.
  dm->ExecSQL("INSERT INTO postav (name, fsrar_id) VALUES ('Местный', '030000000077')", true);
  // No node is attached: the fill works on the fields alone.
  TFormOrgInfo card;
  card.EditMode = true;
  const struct {
    const char* what;
    const char *fsrar, *inn, *kpp;
    std::string reply;
    const char* box;  // empty: filled
    // Seven values joined by six bars, so an empty field still holds its place: a refused lookup
    // by INN alone reads as three bars, the INN, three bars. Refusals and failed answers leave the
    // typed keys untouched.
    const char* filled;  // Edit1..Edit6|Memo1
  } cases[] = {
      {"by FSRAR id", "030000000077", "", "", found, "", "Бочка|ООО \"Бочка\"|030000000077|7705000077|770501001|77|Москва, ул. Садовая, 7"},
      {"a failed answer", "030000000077", "", "", R"({"success": false})", "Не удалось получить данные!", "||030000000077||||"},
      {"INN of 10 without KPP", "", "7705000077", "", found, "Для заполнения укажите КПП организации!", "|||7705000077|||"},
      {"INN of 12 without KPP", "", "770500007712", "", found, "", "Бочка|ООО \"Бочка\"|030000000077|770500007712|||Москва, ул. Садовая, 7"},
      {"by INN and KPP", "", "7705000077", "770501001", found, "", "Бочка|ООО \"Бочка\"|030000000077|7705000077|770501001|77|Москва, ул. Садовая, 7"},
      {"nothing to go by", "", "", "", found, "Для заполнения укажите FSRAR_ID или ИНН с КПП!", "||||||"},
  };
  RunCard(card, [&] {
    for (const auto& c : cases) {
      // One card serves all cases, so the previous fill is wiped first; otherwise its values would
      // pass for the result of this one.
      for (QLineEdit* e : {card.Edit1, card.Edit2, card.Edit3, card.Edit4, card.Edit5, card.Edit6}) e->clear();
      card.Memo1->clear();
      card.Edit3->setText(c.fsrar);
      card.Edit4->setText(c.inn);
      card.Edit5->setText(c.kpp);
      reply = c.reply;
      // After clearing, the last text is empty unless this case raises a box, which is how an
      // empty box column is checked.
      p.ui.Clear();
      // The request and the fill are finished when click() returns, so the checks can follow
      // directly.
      card.btnFill->click();
      EXPECT_EQ(p.ui.LastText(), QString::fromUtf8(c.box)) << c.what;
      const QString filled = QStringList{card.Edit1->text(), card.Edit2->text(), card.Edit3->text(),
                                         card.Edit4->text(), card.Edit5->text(), card.Edit6->text(),
                                         card.Memo1->toPlainText()}
                                 .join('|');
      EXPECT_EQ(filled, QString::fromUtf8(c.filled)) << c.what;
    }
    // The fills and the typing were only a trial, so the flag is lowered to close the card with
    // nothing to save.
    card.Modified = false;
    card.reject();
  });
  // The last case is refused before any request, so these are the parameters of the lookup by INN
  // and KPP.
  EXPECT_EQ(asked.find("inn")->second, "7705000077");
}

// Products: format 2 with each producer kind, format 1 with an importer.
const char kUl[] =
    "<pref:Producer><oref:UL><oref:ClientRegId>010000000202</oref:ClientRegId><oref:FullName>АО \"Завод\"</oref:FullName>"
    "<oref:ShortName>Завод</oref:ShortName><oref:INN>3301000202</oref:INN><oref:KPP>330101001</oref:KPP>"
    "<oref:address><oref:Country>643</oref:Country><oref:RegionCode>33</oref:RegionCode>"
    "<oref:description>г. Владимир</oref:description></oref:address></oref:UL></pref:Producer>";

// Wraps a producer element in a format 2 product. The producer comes last, after the same fields
// that the expected head in the save test lists, there without the capacity.
QString Product2(const QString& producer) {
  return QStringLiteral("<rst:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>Водка \"Пшеничная\"</pref:FullName>"
                        "<pref:AlcCode>0000000000012345</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity>"
                        "<pref:AlcVolume>40.000</pref:AlcVolume><pref:ProductVCode>200</pref:ProductVCode>") +
         producer + QStringLiteral("</rst:Product>");
}

// Works without a window: the node is read into plain values, these are edited and checked, then
// saved back into the same node, and the whole text is compared.
TEST(ProductCard, SaveWritesBackByFormatAndProducerKind) {
  TTestProgram p;
  const QString fl = QStringLiteral(
      "<pref:Producer><oref:FL><oref:ClientRegId>020000000001</oref:ClientRegId><oref:FullName>ИП Иванов</oref:FullName>"
      "<oref:INN>330100000001</oref:INN><oref:address><oref:Country>643</oref:Country><oref:RegionCode>33</oref:RegionCode>"
      "<oref:description>Суздаль</oref:description></oref:address></oref:FL></pref:Producer>");
  const QString fo = QStringLiteral(
      "<pref:Producer><oref:FO><oref:ClientRegId>050000000001</oref:ClientRegId><oref:FullName>Chateau Blanc</oref:FullName>"
      "<oref:ShortName>Blanc</oref:ShortName><oref:address><oref:Country>250</oref:Country>"
      "<oref:description>Bordeaux</oref:description></oref:address></oref:FO></pref:Producer>");
  // The only kind here with a TSNUM element; the edit blanks that value, and saving must then
  // remove the element instead of leaving it empty.
  const QString ts = QStringLiteral(
      "<pref:Producer><oref:TS><oref:ClientRegId>060000000404</oref:ClientRegId><oref:FullName>ОАО \"Пивзавод\"</oref:FullName>"
      "<oref:TSNUM>190000001</oref:TSNUM><oref:address><oref:Country>112</oref:Country>"
      "<oref:description>г. Минск</oref:description></oref:address></oref:TS></pref:Producer>");
  // In format 1 the organisation's fields sit directly under Producer and Importer, with no UL or
  // FL level between. The producer's address has no region, so the saved one is expected after the
  // description; the importer's region is blanked and must disappear.
  const QString format1 = QStringLiteral(
      "<rfb:Product><pref:FullName>Вино</pref:FullName><pref:AlcCode>0000000000099999</pref:AlcCode>"
      "<pref:Capacity>0.75</pref:Capacity><pref:ProductVCode>403</pref:ProductVCode>"
      "<pref:Producer><oref:ClientRegId>050000000002</oref:ClientRegId><oref:FullName>Bodega</oref:FullName>"
      "<oref:INN>1</oref:INN><oref:address><oref:Country>724</oref:Country><oref:description>Rioja</oref:description>"
      "</oref:address></pref:Producer>"
      "<pref:Importer><oref:ClientRegId>010000000777</oref:ClientRegId><oref:FullName>ООО \"Импорт\"</oref:FullName>"
      "<oref:INN>7707000777</oref:INN><oref:KPP>770701001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
      "<oref:RegionCode>77</oref:RegionCode><oref:description>Москва</oref:description></oref:address></pref:Importer>"
      "</rfb:Product>");
  // Every field edited the same way; what each kind keeps of it differs.
  const auto edit = [](TProductCardValues& v) {
    v.FullName = "Водка \"Новая\"";
    // This text is absent from every expected result, so a product short name that was written
    // would fail the comparison in both formats.
    v.ShortName = "не пишется";
    // An empty capacity still passes the checks, and saving removes its element.
    v.Capacity.clear();
    v.UnitType = "Unpacked";
    // Filled by position: short name, full name, FSRAR id, INN, KPP, TS number, country, region,
    // address. A field inserted into the structure would shift these values.
    v.Producer = {"", "Новый изготовитель", "070000000001", "5001000001", "500101001", "", "643", "50", "Химки"};
    // Only the format 1 case shows an importer afterwards; the format 2 products have none and
    // must not gain one.
    v.Importer = {"Имп", "ООО \"Новый импорт\"", "010000000888", "", "", "", "643", "", "Тверь"};
  };
  // The start shared by the four format 2 results: the new unit type and name, no capacity, and
  // the codes and strength as they were read.
  const QString head = QStringLiteral("<rst:Product><pref:UnitType>Unpacked</pref:UnitType><pref:FullName>Водка \"Новая\""
                                      "</pref:FullName><pref:AlcCode>0000000000012345</pref:AlcCode><pref:AlcVolume>40.000"
                                      "</pref:AlcVolume><pref:ProductVCode>200</pref:ProductVCode><pref:Producer>");
  const QString tail = QStringLiteral("</pref:Producer></rst:Product>");
  // The same INN, KPP and region are typed for each producer: UL keeps all three, FL drops the
  // KPP, FO and TS drop all of them. The old short names Завод and Blanc vanish because the edit
  // blanks them.
  const struct {
    const char* what;
    QString xml;
    QString expected;
  } cases[] = {
      {"UL", Product2(QString::fromUtf8(kUl)),
       head + "<oref:UL><oref:ClientRegId>070000000001</oref:ClientRegId><oref:FullName>Новый изготовитель</oref:FullName>"
              "<oref:INN>5001000001</oref:INN><oref:KPP>500101001</oref:KPP><oref:address><oref:Country>643</oref:Country>"
              "<oref:RegionCode>50</oref:RegionCode><oref:description>Химки</oref:description></oref:address></oref:UL>" +
           tail},
      {"FL", Product2(fl),
       head + "<oref:FL><oref:ClientRegId>070000000001</oref:ClientRegId><oref:FullName>Новый изготовитель</oref:FullName>"
              "<oref:INN>5001000001</oref:INN><oref:address><oref:Country>643</oref:Country><oref:RegionCode>50"
              "</oref:RegionCode><oref:description>Химки</oref:description></oref:address></oref:FL>" +
           tail},
      {"FO: neither INN nor KPP nor region", Product2(fo),
       head + "<oref:FO><oref:ClientRegId>070000000001</oref:ClientRegId><oref:FullName>Новый изготовитель"
              "</oref:FullName><oref:address><oref:Country>643</oref:Country><oref:description>Химки</oref:description>"
              "</oref:address></oref:FO>" +
           tail},
      {"TS: the empty TS number removed", Product2(ts),
       head + "<oref:TS><oref:ClientRegId>070000000001</oref:ClientRegId><oref:FullName>Новый изготовитель"
              "</oref:FullName><oref:address><oref:Country>643</oref:Country><oref:description>Химки</oref:description>"
              "</oref:address></oref:TS>" +
           tail},
      {"format 1 with an importer", format1,
       "<rfb:Product><pref:FullName>Водка \"Новая\"</pref:FullName><pref:AlcCode>0000000000099999</pref:AlcCode>"
       "<pref:ProductVCode>403</pref:ProductVCode><pref:Producer><oref:ClientRegId>070000000001</oref:ClientRegId>"
       "<oref:FullName>Новый изготовитель</oref:FullName><oref:INN>5001000001</oref:INN><oref:KPP>500101001</oref:KPP>"
       "<oref:address><oref:Country>643</oref:Country><oref:description>Химки</oref:description><oref:RegionCode>50"
       "</oref:RegionCode></oref:address></pref:Producer><pref:Importer><oref:ClientRegId>010000000888"
       "</oref:ClientRegId><oref:FullName>ООО \"Новый импорт\"</oref:FullName><oref:ShortName>Имп</oref:ShortName>"
       "<oref:address><oref:Country>643</oref:Country><oref:description>Тверь</oref:description></oref:address>"
       "</pref:Importer>"
       "</rfb:Product>"},
  };
  for (const auto& c : cases) {
    // The prefix of the root element selects the node class: rfb for format 1, anything else here
    // is format 2.
    auto product = Xml(c.xml.startsWith("<rfb") ? "TN_PRODUCT" : "TN_PRODUCT_V2", c.xml);
    TProductCardValues v = ReadProductCard(product.get());
    edit(v);
    // An empty string means that nothing is wrong; the format has to match the node, since the two
    // formats require different fields.
    EXPECT_EQ(CheckProductCard(v, IsProductFormat2(product.get())), QString()) << c.what;
    SaveProductCard(*product, v);
    EXPECT_EQ(Flat(*product), c.expected) << c.what;
  }
}

TEST(ProductCard, ChecksInOrderAndTheClosingRule) {
  TTestProgram p;
  // The first two cases each lack two values and expect only the earlier complaint, which pins the
  // order: product name, then producer name, then producer id.
  const struct {
    const char* what;
    std::function<void(TProductCardValues&)> change;
    // Passed straight to the check, so the last case applies the format 1 rule to values read from
    // a format 2 node: a blank producer is then accepted.
    bool format2;
    const char* box;
  } checks[] = {
      {"no name", [](TProductCardValues& v) { v.FullName.clear(); v.Producer.FullName.clear(); }, true,
       "Не указано полное наименование!"},
      {"no producer name", [](TProductCardValues& v) { v.Producer.FullName.clear(); v.Producer.FsrarId.clear(); }, true,
       "Не указано полное наименование производителя!"},
      {"no producer id", [](TProductCardValues& v) { v.Producer.FsrarId.clear(); }, true,
       "Не указан идентификатор производителя!"},
      {"no country", [](TProductCardValues& v) { v.Producer.Country.clear(); }, true, "Не указан код страны!"},
      {"no address", [](TProductCardValues& v) { v.Producer.Address.clear(); }, true, "Не указан адрес!"},
      {"format 1 needs only the name", [](TProductCardValues& v) { v.Producer = {}; }, false, ""},
  };
  auto product = Xml("TN_PRODUCT_V2", Product2(QString::fromUtf8(kUl)));
  for (const auto& c : checks) {
    // Read afresh for each case, so that the blanked fields do not add up; the node itself is
    // never changed by this loop.
    TProductCardValues v = ReadProductCard(product.get());
    c.change(v);
    EXPECT_EQ(CheckProductCard(v, c.format2), QString::fromUtf8(c.box)) << c.what;
  }

  // The window: view mode offers the imports; a modified edit asks on cancel,
  // and "Нет" leaves the node as it was; OK with an empty volume removes it.
  TFormProductInfo card;
  // The same card and node serve three showings in a row, so each one relies on the node the
  // previous one left.
  card.Node = product.get();
  RunCard(card, [&] {
    EXPECT_TRUE(card.ButtonImport->isVisible());
    EXPECT_FALSE(card.ButtonOk->isVisible());
    EXPECT_EQ(card.Edit7->text(), "АО \"Завод\"");
    EXPECT_EQ(card.Edit18->text(), "33");
    card.reject();
  });
  // Set again before every editing session, as the first showing was in view mode.
  card.EditMode = true;
  p.ui.answers = {2};
  RunCard(card, [&] {
    EXPECT_FALSE(card.Edit18->isReadOnly());
    card.Edit1->setText("Другое");
    // The changed name makes closing ask, and the prepared answer 2 closes the card without
    // saving.
    card.ButtonClose->click();
  });
  EXPECT_EQ(p.ui.LastText(), "Сохранить изменения?");
  // The node must still hold its original name, which also gives the next showing a complete
  // product to save.
  EXPECT_EQ(product->GetValue("FullName"), "Водка \"Пшеничная\"");
  card.EditMode = true;
  const int r = RunCard(card, [&] {
    // Edit3 holds the volume. Name, producer, country and address are still in place, so OK passes
    // the checks.
    card.Edit3->clear();
    card.ButtonOk->click();
  });
  EXPECT_EQ(r, QDialog::Accepted);
  // The element itself has to be gone; one left empty would still be counted.
  EXPECT_EQ(product->CountNodes("Capacity"), 0);
}

}  // namespace
