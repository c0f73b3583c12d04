// The rests views of register 1 and register 2 on small replies: rows,
// grouping, the column rules, the supplier filter, scans, picking by
// quantity and by mark, the mark queries and the settings kept between
// showings. Boxes and value dialogs are answered by the scripted UI.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <QCoreApplication>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/hall/awr_v3.h"
#include "egais/hall/forms/awr_v3.h"
#include "egais/views/forms/utm_restshop.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "egais/views/rests_view.h"
#include "egais/views/forms/utm_rest.h"
#include "services/forms/ui_utils.h"
#include "shell/forms/startup.h"
#include "support/fake_utm.h"
#include "support/screen_fit.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

struct TPos {
  QString name, alccode, kind, capacity, f1, f2, quantity;
  QString producer = QStringLiteral("Завод");
};

// The XML of a rests reply of register 1 (shop false) or 2 with these positions.
QString ReplyXml(const QList<TPos>& positions, bool shop) {
  QString xml = QStringLiteral("<ns:Documents xmlns:ns=\"n\" xmlns:rst=\"r\" xmlns:pref=\"p\" xmlns:oref=\"o\">"
                               "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner><ns:Document>") +
                (shop ? QStringLiteral("<ns:ReplyRestsShop_v2>") : QStringLiteral("<ns:ReplyRests_v2>")) +
                QStringLiteral("<rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>");
  for (const TPos& p : positions) {
    xml += shop ? QStringLiteral("<rst:ShopPosition>") : QStringLiteral("<rst:StockPosition>");
    xml += QStringLiteral("<rst:Quantity>%1</rst:Quantity>").arg(p.quantity);
    if (!shop)
      xml += QStringLiteral("<rst:InformF1RegId>%1</rst:InformF1RegId><rst:InformF2RegId>%2</rst:InformF2RegId>")
                 .arg(p.f1, p.f2);
    xml += QStringLiteral("<rst:Product><pref:UnitType>%1</pref:UnitType><pref:FullName>%2</pref:FullName>"
                          "<pref:AlcCode>%3</pref:AlcCode>")
               .arg(p.capacity.isEmpty() ? "Unpacked" : "Packed", p.name, p.alccode);
    if (!p.capacity.isEmpty()) xml += QStringLiteral("<pref:Capacity>%1</pref:Capacity>").arg(p.capacity);
    xml += QStringLiteral("<pref:ProductVCode>%1</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202"
                          "</oref:ClientRegId><oref:FullName>АО %2</oref:FullName><oref:ShortName>%2</oref:ShortName>"
                          "<oref:INN>3301000202</oref:INN><oref:KPP>330101001</oref:KPP><oref:address><oref:Country>643"
                          "</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>Владимир</oref:description></oref:address></oref:UL>"
                          "</pref:Producer></rst:Product>")
               .arg(p.kind, p.producer);
    xml += shop ? QStringLiteral("</rst:ShopPosition>") : QStringLiteral("</rst:StockPosition>");
  }
  xml += shop ? QStringLiteral("</rst:Products></ns:ReplyRestsShop_v2>") : QStringLiteral("</rst:Products></ns:ReplyRests_v2>");
  xml += QStringLiteral("</ns:Document></ns:Documents>");
  return xml;
}

std::unique_ptr<TNode> Reply(const QList<TPos>& positions, bool shop = false) {
  RegisterUtmReplyNodes();
  auto tree = TNode::CreateFromString(TNodeClass("TN_RESTS"), QString(), ReplyXml(positions, shop), false);
  EXPECT_TRUE(tree->TreeValid()) << tree->GetErrors().toStdString();
  return tree;
}

TNode* RestsNode(TNode& tree) {
  TNode* n = tree.FindNode("Document/ReplyRests_v2");
  return n ? n : tree.FindNode("Document/ReplyRestsShop_v2");
}

QString Date() { return FormatXmlDateTime(QStringLiteral("2024-03-05T09:00:00")); }

QString Mark(QChar c, int length = 150) { return QString(length, c); }

void AddMarks(const QString& f2, const QStringList& marks) {
  for (const QString& m : marks) {
    dm->ExecSQLFmt("INSERT INTO new_marks (id, marka) VALUES (%s, %s)", {MarkIdValue(m), m}, true);
    dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f2) VALUES (%s, %s)", {MarkIdValue(m), f2}, true);
  }
}

QStringList Column(QTableWidget* grid, int col) {
  QStringList list;
  for (int r = 0; r < grid->rowCount(); ++r) list << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
  return list;
}

class RestsView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    utm = std::make_unique<TUTM>();
    utm->SetHostPort(fake.Host(), QString::number(fake.Port()));
    utm->Org.ID = "1";
  }
  void TearDown() override { DialogExec = [](QDialog& d) { return d.exec(); }; }

  // Shows the view, runs steps while it is open, then closes it (unless the
  // steps did) and returns the result.
  int Run(TFormRestsBase& view, TNode* rests, int mode, const std::function<void()>& steps) {
    view.Rests = rests;
    view.Mode = mode;
    view.Utm = utm.get();
    DialogExec = [&](QDialog& d) {
      if (&d != &view) return int(QDialog::Rejected);  // hints, other windows
      d.setResult(QDialog::Rejected);
      d.show();
      QCoreApplication::processEvents();
      if (d.isVisible()) steps();
      if (d.isVisible()) d.reject();
      return d.result();
    };
    return ExecDialog(view);
  }

  TTestProgram p;
  TFakeUtm fake;
  std::unique_ptr<TUTM> utm;
};

const TPos kVodka{"Водка \"Пшеничная\"", "0000000000012345", "200", "0.5000", "FA-1", "FB-1", "12"};
const TPos kVodka2{"Водка \"Пшеничная\"", "0000000000012345", "200", "0.5000", "FA-2", "FB-1", "3"};
const TPos kVodkaBulk{"Водка наливная", "0000000000012346", "200", "", "FA-3", "FB-3", "3"};
const TPos kBeer{"Пиво светлое", "0000000000067890", "261", "0.5", "FA-4", "FB-4", "20"};

TEST_F(RestsView, Register1RowsGroupingAndColumnRules) {
  auto tree = Reply({kVodka, kBeer, kVodka2, kVodkaBulk});
  TFormRestsInfo view;
  Run(view, RestsNode(*tree), 0, [&] {
    EXPECT_EQ(view.windowTitle(), "Остатки (регистр 1) на дату: " + Date());
    EXPECT_EQ(Column(view.GoodsGrid, r1Name),
              QStringList({kVodka.name, kBeer.name, kVodka2.name, kVodkaBulk.name}));  // document order
    EXPECT_EQ(Column(view.GoodsGrid, r1Producer)[0], "Завод ИНН 3301000202 КПП 330101001");
    EXPECT_EQ(Column(view.GoodsGrid, r1Volume)[3], "10");
    EXPECT_FALSE(view.PodborPanel->isVisible());
    EXPECT_TRUE(view.cbUseUTM->isVisible());  // vodka is an alcohol kind

    // Without "Справка 1" the two vodka batches of one form 2 fall together.
    view.CheckItems[riF1]->click();
    EXPECT_EQ(Column(view.GoodsGrid, r1Name), QStringList({kVodka.name, kVodkaBulk.name, kBeer.name}));
    EXPECT_EQ(Column(view.GoodsGrid, r1Quantity), QStringList({"15", "3", "20"}));
    EXPECT_EQ(TSettings::GetValue("RESTINFO", "VISIBILITY", "1", ""), "0");

    // Without "Товар" and "Справка 2" the quantities are litres per kind and
    // producer: 15 bottles of 0.5 and 3 decalitres of vodka, 20 bottles of beer.
    view.CheckItems[riF2]->click();
    view.CheckItems[riGoods]->click();
    EXPECT_EQ(view.GoodsGrid->horizontalHeaderItem(r1Quantity)->text(), "Объем");
    EXPECT_TRUE(view.GoodsGrid->isColumnHidden(r1Name));
    EXPECT_EQ(Column(view.GoodsGrid, r1Kind), QStringList({"200", "261"}));
    EXPECT_EQ(Column(view.GoodsGrid, r1Quantity), QStringList({"37.5", "10"}));
    view.CheckItems[riGoods]->click();
    view.CheckItems[riF2]->click();
    view.CheckItems[riF1]->click();
  });
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.Texts().join(" | ").toStdString();

  // Items a picking mode needs cannot be unticked.
  const struct {
    int mode;
    int item;
    bool refused;
  } rules[] = {{1, riF1, true}, {1, riF2, true}, {1, riGoods, true}, {1, riTtn, false},
               {2, riF2, true}, {2, riF1, false}, {4, riF2, true}};
  for (const auto& c : rules) {
    p.ui.Clear();
    Run(view, RestsNode(*tree), c.mode, [&] {
      view.CheckItems[c.item]->click();
      EXPECT_EQ(view.CheckItems[c.item]->isChecked(), c.refused) << c.mode << " " << c.item;
      if (!c.refused) view.CheckItems[c.item]->click();
    });
    EXPECT_EQ(p.ui.LastText(), c.refused ? "В режиме ввода товаров этот флажок убирать нельзя!" : "")
        << c.mode << " " << c.item;
  }
}

TEST_F(RestsView, Register1SupplierFilterBarcodesAndSettingsKept) {
  // FB-1 came from the supplier, FB-4 from another one, FB-3 with no waybill known.
  dm->ExecSQL("INSERT INTO utm_ttn (id, sender_id, sender, num, date) VALUES (1, '030000000111', 'ООО \"Поставщик\"', "
              "'17', 1709251200), (2, '030000000222', 'ООО \"Другой\"', '5', 1709251200)",
              true);
  dm->ExecSQL("INSERT INTO utm_formb (id, ttn) VALUES ('FB-1', 1), ('FB-4', 2)", true);
  dm->ExecSQL("INSERT INTO goods (name, barcode, alccode) VALUES ('Водка', '4600000000011', '0000000000012345'), "
              "('Водка наливная', '4600000000011', '0000000000012346'), ('Пиво', '4600000000028', '0000000000067890')",
              true);
  auto tree = Reply({kVodka, kBeer, kVodkaBulk});
  TFormRestsInfo view;
  for (int showing = 0; showing < 2; ++showing) {
    view.SupplierId = "030000000111";
    view.SupplierName = "ООО \"Поставщик\"";
    Run(view, RestsNode(*tree), 2, [&] {
      // Rebuilt from the date caption at every showing.
      EXPECT_EQ(view.windowTitle(),
                "Остатки (регистр 1) на дату: " + Date() + ", отобранные по поставщику ООО \"Поставщик\"");
      EXPECT_EQ(Column(view.GoodsGrid, r1Alccode), QStringList({kVodka.alccode, kVodkaBulk.alccode}));
      EXPECT_EQ(Column(view.GoodsGrid, r1Ttn)[0], "№ 17 от 01.03.2024");
      EXPECT_FALSE(view.CheckItems[riSender]->isChecked());
      view.CheckItems[riSender]->click();
      EXPECT_FALSE(view.CheckItems[riSender]->isChecked());
    });
    EXPECT_EQ(p.ui.LastText(), "В режиме отбора по поставщику этот флажок устанавливать нельзя!");
    EXPECT_TRUE(view.SupplierId.isEmpty()) << "cleared at closing";
  }
  p.ui.Clear();

  Run(view, RestsNode(*tree), 3, [&] {
    // A barcode of two rows leaves those; a new scan brings the list back.
    view.ScanCode("4600000000011");
    EXPECT_EQ(view.GoodsGrid->rowCount(), 2);
    EXPECT_EQ(p.ui.LastText(), "Найдено несколько товаров с штрихкодом 4600000000011. Для возврата к полному "
                               "списку нажмите кнопку сброса отбора!");
    p.ui.values = {QVariant("4")};
    view.ScanCode("4600000000028");  // one row: picked by quantity
    EXPECT_EQ(view.GoodsGrid->rowCount(), 3);
    ASSERT_EQ(view.PodborGrid->rowCount(), 1);
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestsInfo::pcQuantity), "4");
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestsInfo::pcAlccode), kBeer.alccode);
    view.ScanCode("4600000000099");
    EXPECT_EQ(p.ui.LastText(), "Товар с штрихкодом 4600000000099 не найден в остатках!");
    view.CheckItems[riProducer]->click();
    // A quantity of 0 removes the picked line.
    p.ui.values = {QVariant("0")};
    view.PodborGrid->setCurrentCell(0, 0);
    view.PodborGridDblClick();
    EXPECT_EQ(view.PodborGrid->rowCount(), 0);
    // A sort by the quantity, descending, is kept for the next showing.
    view.GoodsGrid->horizontalHeader()->sectionClicked(r1Quantity);
    view.GoodsGrid->horizontalHeader()->sectionClicked(r1Quantity);
  });
  EXPECT_EQ(TSettings::GetValue(kSettingRestInfoSortOrder), "DESC");
  TFormRestsInfo again;
  Run(again, RestsNode(*tree), 0, [&] {
    EXPECT_FALSE(again.CheckItems[riProducer]->isChecked());
    EXPECT_EQ(Column(again.GoodsGrid, r1Quantity).first(), "20");
    EXPECT_EQ(GridSortDescending(again.GoodsGrid), true);
  });
}

TEST_F(RestsView, Register1MarkPicking) {
  const QString a = Mark('A'), b = Mark('B'), c = Mark('C');
  AddMarks("FB-1", {a, b, c});
  dm->ExecSQLFmt("INSERT INTO sold_marks (marka) VALUES (%s)", {MarkIdValue(c)}, true);
  AddMarks("FB-9", {});
  QString shown;
  QStringList offered;
  TFormRestsBase::ShowMarksList = [&](const QString& key, const QStringList& marks, bool choose, QString& chosen) {
    EXPECT_TRUE(choose);
    EXPECT_EQ(key, "FB-1");
    offered = marks;
    chosen = shown;
    return true;
  };
  TPos noMarks = kVodka;
  noMarks.f2 = "FB-9";
  noMarks.name = "Водка без марок";
  auto tree = Reply({kVodka, noMarks});
  TFormRestsInfo view;
  Run(view, RestsNode(*tree), 4, [&] {
    ASSERT_EQ(view.Cell(view.GoodsGrid, 0, r1Marks150), "1");
    // 12 on the balance, 2 marks left: the marks are queried again and the
    // picking goes on.
    shown = a;
    p.ui.values = {QVariant("250")};
    view.GoodsGrid->setCurrentCell(0, 1);
    view.GoodsGridDblClick();
    EXPECT_EQ(offered, QStringList({a, b}));
    ASSERT_EQ(view.PodborGrid->rowCount(), 1);
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestsInfo::pcMark), a);
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestsInfo::pcPrice), "250");
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestsInfo::pcQuantity), "1");
    // The same mark again is refused.
    view.GoodsGridDblClick();
    EXPECT_EQ(view.PodborGrid->rowCount(), 1);
    // A batch without marks in mode 4 sends for them.
    view.GoodsGrid->setCurrentCell(1, 1);
    view.GoodsGridDblClick();
  });
  EXPECT_EQ(p.ui.Texts(),
            QStringList({"Остаток марок в базе данных не совпадает с остатком 1 регистра. В ЕГАИС отправлен запрос по "
                         "остаткам марок, после получения ответа от ЕГАИС информация будет обновлена",
                         "Остаток марок в базе данных не совпадает с остатком 1 регистра. В ЕГАИС отправлен запрос по "
                         "остаткам марок, после получения ответа от ЕГАИС информация будет обновлена",
                         "Эта марка уже была выбрана!",
                         "Списание по реализации возможно только по партиям с марочным учетом"}));
  QStringList queued;
  for (const TQueuedQuery& q : utm->Queue) queued << q.tip + ":" + q.param;
  EXPECT_EQ(queued, QStringList({"queryrestbcode:FB-1"}));

  // The batch of FB-9 has no marks on record: a flag of "0", and mode 4
  // takes only batches with marks.
  p.ui.Clear();
  Run(view, RestsNode(*tree), 3, [&] {
    view.GoodsGrid->setCurrentCell(1, 1);
    view.PickMarks("FB-9");
  });
  EXPECT_EQ(p.ui.LastText(), "В базе данных программы нет информации о марках по этой справке. Возможно, ТТН была "
                             "получена в другой программе. В ЕГАИС отправлен запрос по остаткам марок, повторите "
                             "операцию после получения ответа от ЕГАИС");
  EXPECT_EQ(utm->Queue.last().param, "FB-9");

  // Through the module: the marks the register no longer holds drop out; a
  // failed filter stops the picking.
  TSettings::SetValue(kSettingMuUseUtm, "1");
  fake.SetFilteredMarks({b});
  TPos twelve = kVodka;
  twelve.quantity = "2";
  auto small = Reply({twelve});
  p.ui.Clear();
  Run(view, RestsNode(*small), 3, [&] {
    EXPECT_TRUE(view.cbUseUTM->isChecked());
    shown = a;
    view.GoodsGrid->setCurrentCell(0, 1);
    view.GoodsGridDblClick();
    EXPECT_EQ(offered, QStringList({a, c}));
    fake.Answer("/opt/in/QueryFilter", {.Status = 500});
    offered.clear();
    view.GoodsGridDblClick();
    EXPECT_TRUE(offered.isEmpty());
  });
  EXPECT_EQ(p.ui.LastText(), "Не удалось получить ответ от УТМ!");
  TFormRestsBase::ShowMarksList = nullptr;
}

// The transfer to the hall and the write-off pick through the register-1
// view as the start-up installs it: "Добавить" opens it in the form's mode
// and takes the picked lines; closing without OK takes none.
TEST_F(RestsView, Register1PicksReachTransferAndWriteOff) {
  InstallEgaisPageWindows();
  const QString a = Mark('A'), b = Mark('B');
  AddMarks("FB-1", {a, b});
  TPos marked = kVodka;
  marked.quantity = "2";
  auto tree = Reply({marked, kBeer});
  QList<int> modes;
  // Each opening of the view runs the next steps on it, then "В документ"
  // (or "Закрыть" when the steps say so).
  QList<std::function<bool(TFormRestsInfo&)>> openings;
  DialogExec = [&](QDialog& d) {
    auto* view = dynamic_cast<TFormRestsInfo*>(&d);
    if (!view || openings.isEmpty()) return int(QDialog::Rejected);  // hints
    modes << view->Mode;
    d.setResult(QDialog::Rejected);
    d.show();
    QCoreApplication::processEvents();
    const bool ok = openings.takeFirst()(*view);
    (ok ? view->btnInput : view->btnClose)->click();
    return d.result();
  };
  auto pick = [](TFormRestsInfo& view, int row) {
    view.GoodsGrid->setCurrentCell(row, 1);
    view.GoodsGridDblClick();
  };

  // Transfer to the hall: a lot with marks stays where it is, beer goes by
  // the quantity typed.
  TFormTTS_egais transfer;
  transfer.Utm = utm.get();
  transfer.Kind = 0;
  transfer.show();
  transfer.Reg1Reply = tree.get();
  openings = {[&](TFormRestsInfo& view) {
                pick(view, 0);
                p.ui.values = {QVariant("6")};
                pick(view, 1);
                return true;
              },
              [&](TFormRestsInfo& view) {
                p.ui.values = {QVariant("1")};
                pick(view, 1);
                return false;
              }};
  transfer.btnAdd->click();
  transfer.btnAdd->click();
  EXPECT_EQ(transfer.Rows(),
            (TTtsRows{{"1", kBeer.name, kBeer.kind, kBeer.capacity, "6", kBeer.f2, kBeer.alccode}}));
  EXPECT_EQ(p.ui.Texts(), QStringList{"По этой партии ведется марочный учет. Перемещать ее во второй регистр не "
                                      "нужно и нельзя."});
  transfer.hide();

  // Write-off of the kind "sale": one mark of the lot with its price; then
  // of another kind: beer by quantity.
  QString chosen = a;
  TFormRestsBase::ShowMarksList = [&](const QString&, const QStringList&, bool choose, QString& mark) {
    mark = chosen;
    return choose;
  };
  TFormAWR_v3 writeOff;
  writeOff.Utm = utm.get();
  writeOff.show();
  ASSERT_EQ(writeOff.cbType->currentText(), kAwrSaleKind);
  writeOff.RestsReply = Reply({marked, kBeer});
  p.ui.Clear();
  openings = {[&](TFormRestsInfo& view) {
                p.ui.values = {QVariant("250")};
                pick(view, 0);
                pick(view, 1);
                return true;
              },
              [&](TFormRestsInfo& view) {
                p.ui.values = {QVariant("4")};
                pick(view, 1);
                return true;
              }};
  writeOff.btnAddClick();
  writeOff.cbType->setCurrentIndex(0);
  writeOff.btnAddClick();
  ASSERT_EQ(writeOff.Doc.Rows.size(), 2);
  const QStringList& sold = writeOff.Doc.Rows[0];
  EXPECT_EQ((QStringList{sold[awName], sold[awKind], sold[awCapacity], sold[awQuantity], sold[awSum], sold[awF2],
                         sold[awAlccode]}),
            (QStringList{marked.name, "200", "0.5000", "1", "250", "FB-1", marked.alccode}));
  ASSERT_NE(writeOff.Doc.Marks.GetMarks(sold[awKey]), nullptr);
  EXPECT_EQ(writeOff.Doc.Marks.GetMarks(sold[awKey])->Count(), 1);
  EXPECT_EQ(writeOff.Doc.Marks.FindKeyOfMark(a), sold[awKey]);
  const QStringList& beer = writeOff.Doc.Rows[1];
  EXPECT_EQ((QStringList{beer[awName], beer[awQuantity], beer[awF2], beer[awAlccode]}),
            (QStringList{kBeer.name, "4", kBeer.f2, kBeer.alccode}));
  EXPECT_EQ(writeOff.Doc.Marks.CountOf(beer[awKey]), 0);
  EXPECT_EQ(p.ui.LastText(), "Списание по реализации возможно только по партиям с марочным учетом");
  EXPECT_EQ(modes, (QList<int>{2, 2, 4, 3}));
  writeOff.hide();
  TFormRestsBase::ShowMarksList = nullptr;
  TtsWindows() = TTtsWindows();
  AwrV3Windows() = TAwrV3Windows();
}

const TPos kCognac{"Коньяк \"Старый\"", "0000000000054321", "229", "0.7000", "", "", "7"};
const TPos kWine6{"Вино белое", "0000000000011111", "400", "0.5", "", "", "6"};
const TPos kWine2{"Вино белое", "0000000000011112", "400", "0.75", "", "", "2"};
const TPos kJuice{"Сидр", "0000000000022222", "261", "0.5", "", "", "5"};

TEST_F(RestsView, Register2RowsConsolidationAndPicking) {
  dm->ExecSQL("INSERT INTO goods (id, name, barcode, alccode, price) VALUES (1, 'Коньяк', '4600000000035', "
              "'0000000000054321', '1500'), (2, 'Вино', '4600000000042', '0000000000011111', '')",
              true);
  dm->ExecSQL("INSERT INTO rests (org, podr, goods, date, amount) VALUES (1, NULL, 1, 0, 4)", true);
  auto tree = Reply({kCognac, kWine6, kWine2}, true);
  TFormRestShop view;
  Run(view, RestsNode(*tree), 0, [&] {
    EXPECT_EQ(view.windowTitle(), "Остатки торгового зала на дату: " + Date());
    EXPECT_EQ(Column(view.GoodsGrid, r2Name), QStringList({kCognac.name, kWine6.name, kWine2.name}));
    EXPECT_TRUE(view.GoodsGrid->isColumnHidden(r2Program));
    view.cbSvodno->setChecked(true);
    EXPECT_EQ(view.GoodsGrid->horizontalHeaderItem(r2Quantity)->text(), "Объем");
    EXPECT_EQ(Column(view.GoodsGrid, r2Quantity), QStringList({"4.9", "4.5"}));
  });
  // A view left consolidated does not consolidate a picking showing.
  p.ui.values = {QVariant(), QVariant("2")};
  Run(view, RestsNode(*tree), 1, [&] {
    EXPECT_FALSE(view.cbSvodno->isVisible());
    EXPECT_EQ(view.GoodsGrid->rowCount(), 3);
    // The program's rest beside each row; none for a goods without one.
    EXPECT_EQ(Column(view.GoodsGrid, r2Program), QStringList({"4", "", ""}));
    view.GoodsGrid->setCurrentCell(0, 1);
    view.GoodsGridDblClick();  // cancelled: nothing
    EXPECT_EQ(view.PodborGrid->rowCount(), 0);
    view.GoodsGridDblClick();
    EXPECT_EQ(Column(view.PodborGrid, TFormRestShop::pcQuantity), QStringList({"2"}));
  });

  // Mode 2 closes at the double click with the row current.
  const int r = Run(view, RestsNode(*tree), 2, [&] {
    view.GoodsGrid->setCurrentCell(2, 1);
    view.GoodsGridDblClick();
  });
  EXPECT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(view.GoodsGrid->currentRow(), 2);

  // Mode 3: a mark per bottle of alcohol; a short text is refused, a mark
  // picked before too; the price asked with the goods price preset.
  TSettings::SetValue(kSettingAwrSalePrice, "1");
  const QString m = Mark('X', 68);
  p.ui.Clear();
  p.ui.values = {QVariant(QString(67, 'X')), QVariant(m), QVariant("1400"), QVariant(m)};
  Run(view, RestsNode(*tree), 3, [&] {
    view.GoodsGrid->setCurrentCell(0, 1);
    view.GoodsGridDblClick();
    view.GoodsGridDblClick();
    view.GoodsGridDblClick();
    ASSERT_EQ(view.PodborGrid->rowCount(), 1);
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestShop::pcMark), m);
    EXPECT_EQ(view.Cell(view.PodborGrid, 0, TFormRestShop::pcPrice), "1400");
  });
  EXPECT_EQ(p.ui.Texts(), QStringList({"Необходимо сканировать или ввести марку!", "Эта марка уже была выбрана!"}));
}

// "Остатки регистра 1" on the register-2 view, answered "Да" for the stored
// reply: the combined window opens over both replies.
TEST_F(RestsView, OtherRegistersStoredRestsOpenTheCombinedWindow) {
  fake.AddOutDocument("ReplyRests_v2", ReplyXml({kVodka, kBeer}, false).toUtf8(), "q-1");
  dm->ExecSQL("INSERT INTO utm_queries (id, date) VALUES ('q-1', 500)", true);
  auto shop = Reply({kBeer}, true);
  TFormRestShop view;
  view.Rests = RestsNode(*shop);
  view.Mode = 0;
  view.Utm = utm.get();
  QStringList reg1;
  TNode* reg2 = nullptr;
  int opened = 0;
  DialogExec = [&](QDialog& d) {
    if (auto* rest = qobject_cast<TFormRest*>(&d)) {
      ++opened;
      if (rest->Reg1Rests) reg1 << rest->Reg1Rests->GetValue("RestsDate") << rest->Reg1Rests->Name;
      reg2 = rest->Reg2Rests;
    }
    return int(QDialog::Rejected);
  };
  p.ui.answers = {1};
  view.btnRest->click();
  EXPECT_EQ(p.ui.Texts(), QStringList{"Обнаружены остатки первого регистра по состоянию на " + Date() +
                                      ". Использовать эти остатки?"});
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(reg1, (QStringList{"2024-03-05T09:00:00", "ns:ReplyRests_v2"}));
  EXPECT_EQ(reg2, view.Rests);
}

TEST_F(RestsView, ViewsReachTheScreenAtTheSizeTheyKeep) {
  // Register 1 shows more in its top row than its designed width holds, and
  // more in some modes than in others: it grows as it is shown, before the
  // window manager places it, or its title bar ends above the screen.
  auto tree1 = Reply({kVodka, kBeer});
  auto tree2 = Reply({kVodka, kBeer}, true);
  TFormRestsInfo reg1;
  TFormRestShop reg2;
  DialogExec = [](QDialog&) { return int(QDialog::Rejected); };  // the hints of the picking modes
  const struct {
    TFormRestsBase* view;
    TNode* rests;
    int mode;
  } cases[] = {{&reg1, RestsNode(*tree1), 0}, {&reg1, RestsNode(*tree1), 1}, {&reg1, RestsNode(*tree1), 2},
               {&reg2, RestsNode(*tree2), 0}, {&reg2, RestsNode(*tree2), 1}};
  for (const auto& c : cases) {
    c.view->Rests = c.rests;
    c.view->Mode = c.mode;
    c.view->Utm = utm.get();
    EXPECT_EQ(ShowOnSmallScreen(*c.view).toStdString(), "") << c.view->objectName().toStdString() << " mode " << c.mode;
    EXPECT_EQ(OffScreen(*c.view).toStdString(), "") << c.view->objectName().toStdString() << " mode " << c.mode;
    c.view->hide();
  }
}

}  // namespace
