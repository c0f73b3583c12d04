// Goods entering the cash workplace's cheque: typed names, codes and
// barcodes, scanned barcodes, weight barcodes, excise marks, pack and
// DataMatrix codes, each position with its kind, register, tax system and
// the input mode that follows, parked as it is added.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableView>
#include <optional>

#include "cashdesk/cheque_items.h"
#include "egais/marks.h"
#include "rmk_fixture.h"

namespace {

// Twelve characters and 138 of filler make 150, and the two marks differ in both parts, so neither
// can be taken for the other.
const QString kMark1 = QString("22N00000XYZ1") + QString(138, 'A');
const QString kMark2 = QString("22N00000XYZ2") + QString(138, 'B');
// Pack code of the cigarettes: GTIN, serial, price, check part.
const QString kPackCode = "04600000000039ABC1234AAAA1234";
// The same with a maximum retail price of 179.90.
const QString kPackCodePriced = "04600000000039ABC1234AC%.1234";
// DataMatrix code of the juice.
const QString kDataMatrix = "0104600000000046215ABCDEFGHIJKL~93abcd";

// The goods are tied to the codes above: the pack code holds the cigarettes' barcode after a
// leading 0, and the DataMatrix code holds the juice's after "010". The bread and the juice carry
// different tax systems, 0 and 1, for the case that refuses to mix them.
void InsertGoods() {
  dm->ExecSQL(
      "INSERT INTO goods (id, name, code, barcode, price, vid, not_alco, alccode, taxs) VALUES "
      "(1, 'Хлеб Бородинский', '12345', '4600000000015', '45.50', '', 1, '', '0'),"
      "(2, 'Водка Пшеничная 0,5 л', '200', '4600000000022', '300', '200', 0, '0150320000001234567', ''),"
      "(3, 'Сыр Российский весовой', '', '123', '600', '', 6, '', ''),"
      "(4, 'Сигареты Ява', '', '4600000000039', '150', '', 5, '', ''),"
      "(5, 'Сок яблочный', '', '4600000000046', '99.90', '', 1, '', '1')",
      true);
}

// A workplace opened on four recording registers: K1 prints by default, K2
// tobacco, K3 marked alcohol, K4 beer and other declared alcohol.
struct Desk {
  // Outlives f because it is declared first. The form holds plain pointers to registers that
  // ~Workplace clears, so it must be gone by then.
  Workplace w;
  std::optional<OpenedForm> f;
  explicit Desk(const std::function<void()>& settings = {}) {
    InsertGoods();
    // The normal page: its messages go through the common box.
    TSettings::SetValue(kSettingRmkResolution, "0");
    // Comes after the goods are inserted, so a case may change them as well as the settings; the
    // case with the old price format updates the bread here.
    if (settings) settings();
    f.emplace();
    TFormRMK& form = f->form;
    f->fr->Name = "K1";
    form.DefaultFR = f->fr;
    // The list owns the register and the form keeps a plain pointer to it. Distinct names let the
    // register column of a position show where it was sent.
    form.TabaccoFR = RegisterList().Add(std::make_unique<TFakeFR>("K2"));
    // The vodka's barcode alone sends the position to K4; scanning its mark then moves the same
    // position to K3.
    form.AlcoFR = RegisterList().Add(std::make_unique<TFakeFR>("K3"));
    form.PivoFR = RegisterList().Add(std::make_unique<TFakeFR>("K4"));
  }
  TFormRMK& form() { return f->form; }
  void Step(const QString& step) {
    // The three step words are four letters and a colon, so the argument starts at 5. A new word
    // must have the same length or this cut has to change.
    QString arg = step.mid(5);
    // The closing brace keeps {PACK} from matching inside {PACK2}, and the inserted codes hold no
    // braces, so a later replacement cannot touch an earlier one.
    arg.replace("{M1}", kMark1).replace("{M2}", kMark2).replace("{PACK}", kPackCode).replace("{PACK2}", kPackCodePriced).replace("{DM}", kDataMatrix);
    if (step.startsWith("type:")) {
      // Typing here includes Enter, operation 13, so one step is a complete entry.
      form().ActiveEdit->setText(arg);
      form().RunOperation(13);
    } else if (step.startsWith("scan:")) {
      form().AddScannedCode(arg);
    } else if (step.startsWith("mode:")) {
      form().SetInputMode(arg.toInt());
    }
  }
  // name|quantity|price|kind|register|tax of each position.
  QString Rows() {
    QStringList rows;
    const TChequeModel& c = *form().ActiveCheque;
    for (int row = 1; row < c.GridRowCount(); ++row)
      rows << QStringList{c.Cell(row, ccName),      c.Cell(row, ccQuantity), c.Cell(row, ccPrice),
                          c.Cell(row, ccGoodsKind), c.Cell(row, ccRegister), c.Cell(row, ccTaxSystem)}
                  .join("|");
    return rows.join(";");
  }
  QString ParkedNames() {
    // The inner query puts the names in row order before they are joined. Rows below 1 are left
    // out because they hold no goods; with nothing parked the default empty string comes back.
    return dm->GetFirstValue("SELECT group_concat(value, ';') FROM (SELECT value FROM rmk_grid WHERE col=1 AND row>0 "
                             "ORDER BY row)",
                             QString());
  }
};

// With several tax systems on, the first goods fix the cheque's system: the bread brings 0, so the
// juice with 1 is refused. The tax column is filled in this case, while elsewhere in the table it
// stays blank.
void MultiTax() {
  TSettings::SetValue("FR", "VIKI", "TAXS", "0");
  TSettings::SetValue("SYSTEM", "", "MULTI_TAXS", "1");
}

}  // namespace

TEST(RmkGoods, AddingAndScanning) {
  // The last field is blank although the bread has tax system 0 in the database, because MultiTax
  // is off in the cases that use this row.
  const QString bread = "Хлеб Бородинский|1|45.50|1|K1|";
  const struct {
    const char* name;
    std::function<void()> settings;
    QStringList steps;
    // Needed for questions alone; the 2 in the quick-code case declines to keep the price for
    // later sales.
    QList<int> answers;
    QString rows;
    // Tells what the workplace waits for next: after the vodka's barcode it is 10, for the mark,
    // and after goods without a price it is 6 or 9.
    int mode;
    QString texts;
  } cases[] = {
      {"quick code", {}, {"type:12345"}, {}, bread, 2, ""},
      {"a price an older version stored as typed",
       [] { dm->ExecSQL("UPDATE goods SET price='1 240,50' WHERE id=1", true); },
       {"type:12345"},
       {},
       "Хлеб Бородинский|1|1240.50|1|K1|",
       2,
       ""},
      {"unknown quick code", {}, {"type:999"}, {}, "", 0, "Товар с кодом 999 не найден!"},
      {"thirteen digits are a barcode, twice raise the quantity",
       {},
       {"type:4600000000015", "scan:4600000000015"},
       {},
       "Хлеб Бородинский|2|45.50|1|K1|",
       2,
       ""},
      {"a known name", {}, {"type:Хлеб Бородинский"}, {}, bread, 2, ""},
      {"a new name, then its quick code", {}, {"type:Пельмени домашние"}, {}, "Пельмени домашние|1||1|K1|", 9, ""},
      {"a quick code of digits only",
       {},
       {"type:Пельмени домашние", "type:12a"},
       {},
       "Пельмени домашние|1||1|K1|",
       9,
       "Код должен состоять из цифр. Выберите другой код!"},
      {"a quick code taken",
       {},
       {"type:Пельмени домашние", "type:12345"},
       {},
       "Пельмени домашние|1||1|K1|",
       9,
       "Этот код уже назначен товару Хлеб Бородинский. Выберите другой код!"},
      {"a free quick code, then the price",
       {},
       {"type:Пельмени домашние", "type:777"},
       {2},
       "Пельмени домашние|1||1|K1|",
       6,
       "Сохранить цену этого товара для следующих продаж?"},
      {"weight barcode",
       [] {
         TSettings::SetValue("RMK", "OBMEN", "", "1");
         // G marks the goods code, W the weight and C the check digit. 2200123004505 splits into
         // 22, 00123, 00450 and 5: goods with barcode 123, the cheese, and 450 g, which gives the
         // quantity 0.45.
         TSettings::SetValue("RMK", "OBMEN", "WEIGHT_BC", "22GGGGGWWWWWC");
       },
       {"scan:2200123004505"},
       {},
       "Сыр Российский весовой|0.45|600|1|K1|",
       2,
       ""},
      {"another tax system", MultiTax, {"type:12345", "scan:4600000000046"}, {}, "Хлеб Бородинский|1|45.50|1|K1|0", 2,
       "Нельзя добавить в чек товар с другой системой налогообложения!"},
      {"alcohol asks for its mark", {}, {"scan:4600000000022"}, {}, "Водка Пшеничная 0,5 л|1|300|0|K4|", 10, ""},
      {"the mark goes to the selected position",
       {},
       {"scan:4600000000022", "scan:{M1}"},
       {},
       "Водка Пшеничная 0,5 л|1|300|0|K3|",
       2,
       ""},
      {"a mark twice",
       {},
       {"scan:4600000000022", "scan:{M1}", "scan:{M1}"},
       {},
       "Водка Пшеничная 0,5 л|1|300|0|K3|",
       2,
       "Эта бутылка уже занесена в строку 1"},
      {"a mark while paying", {}, {"type:12345", "mode:3", "scan:{M1}"}, {}, bread, 3, "Считана не акцизная марка!"},
      {"an opened bottle twice",
       {},
       {"mode:15", "scan:{M1}", "mode:15", "scan:{M1}"},
       {},
       "",
       1,
       "Вскрытие этой бутылки уже было зарегистрировано!"},
      {"a mark of no known product", {}, {"scan:{M2}"}, {}, "", 0,
       "Товар с алкокодом сканированной марки не найден. Начните со сканирования штрихкода!"},
      {"an unknown in-store barcode", {}, {"scan:2000000000015"}, {}, "", 0,
       "Не найден товар с внутренним штрихкодом 2000000000015!"},
      {"a wrong barcode", {}, {"scan:4600000000016"}, {}, "", 0, "Некорректный штрихкод 4600000000016!"},
      {"an unknown barcode is named", {}, {"scan:4611111111118", "type:Чай чёрный"}, {}, "Чай чёрный|1||1|K1|", 6, ""},
      {"a pack code", {}, {"scan:{PACK}"}, {}, "Сигареты Ява|1|150|5|K2|", 2, ""},
      {"a pack's maximum retail price", [] { TSettings::SetValue("RMK", "", "USE_MRC", "1"); }, {"scan:{PACK2}"}, {},
       "Сигареты Ява|1|179.90|5|K2|", 2, ""},
      {"tobacco by its barcode", {}, {"scan:4600000000039"}, {}, "", 0, "Сканируйте марку табачной продукции!"},
      {"a DataMatrix code", {}, {"scan:{DM}"}, {}, "Сок яблочный|1|99.90|4|K1|", 2, ""},
      {"the first goods after a closed cheque starts a new one",
       {},
       {"scan:4600000000046", "mode:1", "type:12345"},
       {},
       bread,
       2,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database and form for each case, so marks registered or goods named in one case are
    // unknown to the next.
    Desk d(c.settings);
    d.w.p.ui.answers = c.answers;
    for (const QString& step : c.steps) d.Step(step);
    EXPECT_EQ(d.Rows().toStdString(), c.rows.toStdString());
    EXPECT_EQ(d.form().InputMode, c.mode);
    EXPECT_EQ(d.w.p.ui.Texts().join("|").toStdString(), c.texts.toStdString());
    // Every position is parked as it stands.
    QStringList names;
    // The expected names are the first field of each expected row. Skipping empty parts makes an
    // empty cheque expect no names instead of one blank name.
    for (const QString& row : c.rows.split(';', Qt::SkipEmptyParts)) names << row.section('|', 0, 0);
    // Not compared in mode 1. The case that goes on selling after mode 1 ends in mode 2, so it
    // does check that the juice of the closed cheque is no longer parked.
    if (c.mode != 1) {
      EXPECT_EQ(d.ParkedNames().toStdString(), names.join(";").toStdString());
    }
  }
}

TEST(RmkGoods, MarksAndCodesInTheirCells) {
  Desk d;
  // A mark whose alccode is known starts a position of its goods.
  RegisterNewMark(kMark2, "0150320000001234567");
  // The mark was registered with the vodka's alccode, so it finds the goods without a barcode scan
  // first.
  d.Step("scan:{M2}");
  EXPECT_EQ(d.Rows(), "Водка Пшеничная 0,5 л|1|300|0|K3|");
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccExciseMark), kMark2);
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccSum), "300,00");
  // Not 10 as after the barcode alone, since the position already has its mark.
  EXPECT_EQ(d.form().InputMode, 2);

  d.Step("scan:{PACK}");
  // The cell keeps the whole code as scanned, while the barcode cell gets the 13 digits left of
  // 04600000000039 without its leading 0.
  EXPECT_EQ(d.form().ActiveCheque->Cell(2, ccMarkingCode), kPackCode);
  EXPECT_EQ(d.form().ActiveCheque->Cell(2, ccBarcode), "4600000000039");

  // An opened bottle is kept for the write-off, once.
  d.Step("mode:15");
  d.Step("scan:{M1}");
  // This table holds the mark by its id and new_marks by its text, so both must have exactly one
  // row. The id goes into the query without quotes and therefore has to be a number.
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM unreg_marks WHERE org=1 AND podr IS NULL AND marka=" +
                                  GetMarkId(kMark1),
                              QString()),
            "1");
  EXPECT_EQ(dm->GetFirstValue("SELECT count(*) FROM new_marks WHERE marka='" + kMark1 + "'", QString()), "1");
  EXPECT_EQ(d.form().InputMode, 1);
  // Covers all the steps so far: the scans and the opened bottle must pass without a message or
  // question.
  EXPECT_TRUE(d.w.p.ui.Texts().isEmpty());

  // The free-price marker of the quick-code question lasts.
  d.Step("type:Пельмени домашние");
  // Must be set before the quick code is entered, because that entry brings up the question; 2
  // declines it.
  d.w.p.ui.answers = {2};
  d.Step("type:777");
  EXPECT_EQ(d.form().FreePriceMarker, "свободная сумма");
  // Row 1 is the new goods and not the vodka: mode 1 came before, so the typed name began a new
  // cheque.
  EXPECT_EQ(d.form().ActiveCheque->Cell(1, ccQuickCode), "777");
}
