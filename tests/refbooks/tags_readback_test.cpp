// Price tags as a shop prints them, read back from the PDF: the text by
// pdftotext, the barcodes by pdftoppm and zbarimg (poppler-utils and
// zbar-tools, installed by scripts/deps.sh).
#include <QComboBox>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "refbooks/forms/docedit.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/forms/tags.h"
#include "refbooks/forms/tagsform.h"
#include "services/current_org.h"
#include "services/hint.h"
#include "shell/forms/main.h"
#include "support/print_capture.h"
#include "support/test_env.h"

namespace {

// A tool's standard output; fails the test when it cannot run.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << program.toStdString() << " did not run: " << p.errorString().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The EAN-13 codes zbarimg reads on every page of pdf, rendered at 300 dpi.
QStringList PdfBarcodes(const QString& pdf, const QString& dir) {
  RunTool("pdftoppm", {"-r", "300", "-gray", "-png", pdf, QDir(dir).filePath("page")});
  QStringList codes;
  for (const QString& png : QDir(dir).entryList({"page*.png"}, QDir::Files, QDir::Name))
    for (const QString& line : RunTool("zbarimg", {"-q", "--raw", "-Sdisable", "-Sean13.enable",
                                               QDir(dir).filePath(png)})
                                   .split('\n', Qt::SkipEmptyParts))
      codes << line.trimmed();
  return codes;
}

class TagsReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    Hints().ShownHints = {4, 19};
    TSettings::SetValue("SYSTEM", "", "FIRST_LAUNCH", "0");
    dm->ExecSQL("INSERT INTO org (id, name, inn) VALUES (1, 'ООО Ромашка', '7701234567')", true);
    CurrentOrgName = QStringLiteral("ООО Ромашка");
    CreateDefaultTagLayouts();
    TTags::PreviewExec = [this](QPrintPreviewDialog& d) {
      ++previews;
      QPrinter* printer = d.printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      Q_EMIT d.paintRequested(printer);
    };
  }
  void TearDown() override {
    TTags::PreviewExec = nullptr;
    DialogExec = [](QDialog& d) { return d.exec(); };
  }
  // n goods with valid barcodes and codes; returns their barcodes.
  QStringList AddGoods(int n) {
    QStringList barcodes;
    TUnitOfWork unit;
    for (int i = 0; i < n; ++i) {
      const QString barcode = Ean13Digits(QStringLiteral("4607001%1").arg(10000 + i));
      dm->ExecSQLFmt(
          "INSERT INTO goods (name, price, barcode, code, not_alco) VALUES (\"%s\", \"%s\", \"%s\", \"%s\", 1)",
          {QStringLiteral("Товар №%1").arg(i + 1), QStringLiteral("%1.50").arg(200 + i), barcode,
           QString::number(5000 + i)},
          false);
      barcodes << barcode;
    }
    unit.Commit();
    return barcodes;
  }
  TTestProgram p;
  QTemporaryDir dir;
  QString pdf = dir.filePath("tags.pdf");
  int previews = 0;
};

TEST_F(TagsReadBack, AllGoodsFromTheGoodsPageReadBackFromThePdf) {
  ASSERT_TRUE(dir.isValid());
  const QStringList barcodes = AddGoods(20);
  dm->ExecSQL("INSERT INTO goods_rekv (goods, name, value) SELECT MIN(id), 'Страна', 'Россия' FROM goods", true);

  TMainForm main;
  auto* page = main.Page<TPageGoods>();
  ASSERT_TRUE(page);
  bool shown = false;
  DialogExec = [&](QDialog& d) {
    auto* f = qobject_cast<TFormTags*>(&d);
    EXPECT_TRUE(f);
    if (!f) return 0;
    shown = true;
    f->FormShow();
    f->rbAllGoods->setChecked(true);
    f->cbTagVid->setCurrentText("ценник 40*60");
    f->Button2Click();
    return 0;
  };
  page->btnMakeGroups1Click();
  ASSERT_TRUE(shown);
  ASSERT_EQ(previews, 1);
  EXPECT_EQ(PdfPages(pdf), 2);  // 16 tags a page

  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  for (const QString& wanted : {QStringLiteral("ООО Ромашка"), QStringLiteral("Код:"), QStringLiteral("Россия")})
    EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString();
  EXPECT_EQ(text.count("Россия"), 1);
  for (int i = 0; i < 20; ++i) {
    // Names and prices stand alone on their lines of the tag.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Товар №%1(\\s|$)").arg(i + 1)))) << i;
    EXPECT_TRUE(text.contains(QStringLiteral("%1,50").arg(200 + i))) << i;
    EXPECT_TRUE(text.contains(QString::number(5000 + i))) << i;
  }

  QStringList read = PdfBarcodes(pdf, dir.path());
  read.sort();
  QStringList expected = barcodes;
  expected.sort();
  EXPECT_EQ(read, expected);
}

TEST_F(TagsReadBack, ThreeLinesOfAPurchaseDocument) {
  AddGoods(5);
  dm->ExecSQL("INSERT INTO doc (id, tip, num, org, date) VALUES (1, 0, '1', 1, 1700000000)", true);
  dm->ExecSQL(
      "INSERT INTO doc_table (doc, num, goods, amount) "
      "SELECT 1, id, id, 1 FROM goods WHERE id IN (SELECT id FROM goods ORDER BY id LIMIT 3 OFFSET 1)",
      true);
  const QStringList names = {"Товар №2", "Товар №3", "Товар №4"};

  TMainForm main;
  TOrg org;
  org.ID = "1";
  org.NAME = "ООО Ромашка";
  main.Org = org;
  auto* docs = main.Page<TPageDocs>();
  docs->DocKind = 1;
  main.SetPageIndex(TMainForm::PageNames().indexOf("tpDocs"));
  p.ui.values = {QVariant(0)};  // "ценник 30*70", the first of the list
  bool edited = false;
  DialogExec = [&](QDialog& d) {
    auto* e = qobject_cast<TFormDocEdit*>(&d);
    EXPECT_TRUE(e);
    if (!e) return 0;
    edited = true;
    e->show();  // the lines are read as the editor shows
    EXPECT_EQ(e->grid->rowCount(), 3);
    e->btnTags->click();
    e->hide();
    return 0;
  };
  docs->btnEditDocClick();
  ASSERT_TRUE(edited);
  ASSERT_EQ(p.ui.asked.size(), 1);
  EXPECT_EQ(p.ui.asked[0].request.Prompt, "Выберите вид ценника");
  ASSERT_EQ(previews, 1);
  EXPECT_EQ(TTags::Layout().columns, 3);
  EXPECT_EQ(TTags::Count(), 3);
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "PRICETAG", "MAKET", ""), "ценник 30*70");
  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  for (const QString& name : names) EXPECT_TRUE(text.contains(name)) << name.toStdString();
  for (const char* code : {"5001", "5002", "5003"}) EXPECT_TRUE(text.contains(code)) << code;  // this layout has no bars
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Товар №[15](\\D|$)"))));
}

// "ценник 30*70" gives the price a box of 85 layout pixels in Times 22 bold:
// a long price is drawn smaller rather than cut, each price one word within
// its box as the PDF gives it back (its groups parted by no-break spaces); a
// short one keeps the layout's size.
TEST_F(TagsReadBack, TheNarrowTagShowsItsPricesWhole) {
  const QStringList prices = {Shown("12 345,50"), Shown("1 234 567,00"), "99,90", Shown("1 240,50")};
  // The last one as an older version stored it: the same figure.
  const QStringList stored = {"12345.50", "1234567.00", "99.90", "1 240,50"};
  QList<qint64> ids;
  for (const QString& price : stored) {
    dm->ExecSQLFmt("INSERT INTO goods (name, price, code, not_alco) VALUES (\"Вино\", \"%s\", \"7\", 1)", {price},
                   true);
    ids << dm->GetFirstValue(TSqlText("SELECT max(id) FROM goods"), QString()).toLongLong();
  }
  TTags::PrintGoodsTags(ids, "ценник 30*70");
  ASSERT_EQ(previews, 1);
  const QString words = RunTool("pdftotext", {"-bbox", pdf, "-"});
  const double boxWidth = 85 * 72.0 / 96.0;  // layout pixels to the PDF's points
  QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                         "yMax=\"[0-9.]+\">([^<]*)</word>"));
  // The PDF gives a figure's groups back as words of one line: joined again
  // by the no-break spaces that part them, from the first one's left edge.
  QHash<QString, std::pair<double, double>> lines;  // by top: left, right
  QHash<QString, QString> lineTexts;
  for (auto it = word.globalMatch(words); it.hasNext();) {
    const auto m = it.next();
    const QString top = m.captured(2);
    auto& [left, right] = lines[top];
    QString& text = lineTexts[top];
    if (text.isEmpty()) left = m.captured(1).toDouble();
    else text += QChar(0x00A0);
    text += m.captured(4);
    right = m.captured(3).toDouble();
  }
  QHash<QString, double> widths;
  for (auto it = lines.cbegin(); it != lines.cend(); ++it)
    widths[lineTexts[it.key()]] = it->second - it->first;
  for (const QString& price : prices) {
    ASSERT_TRUE(widths.contains(price)) << price.toStdString() << " in\n" << words.toStdString();
    EXPECT_LE(widths[price], boxWidth) << price.toStdString();
  }
  // The short price is as wide as the layout's size makes it.
  EXPECT_GT(widths["99,90"], boxWidth * 0.6);
}

// The words of a tag as the PDF gives them back, with their boxes in points.
struct TPdfWord {
  QString text;
  double xMin, yMin, xMax, yMax;
};
QList<TPdfWord> PdfWords(const QString& pdf) {
  static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                      "yMax=\"([0-9.]+)\">([^<]*)</word>"));
  QList<TPdfWord> words;
  for (auto it = word.globalMatch(RunTool("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
    const auto m = it.next();
    words << TPdfWord{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()};
  }
  return words;
}

// A name of more lines than its box holds is drawn smaller, every word of it
// on the tag; the code under it stays above the tag's bottom line. The second
// name has no word wide enough to shrink the font on its own.
TEST_F(TagsReadBack, ALongNameShowsEveryWordAndTheCodeStaysInside) {
  const QStringList names = {QStringLiteral("Хлеб Бородинский заварной ржано-пшеничный нарезной в упаковке"),
                             QStringLiteral("Хлеб Бородинский заварной ржаной нарезной в упаковке из пекарни")};
  for (const QString& name : names) {
    dm->ExecSQLFmt("DELETE FROM goods", {}, false);
    dm->ExecSQLFmt("INSERT INTO goods (name, price, code, not_alco) VALUES (\"%s\", \"89.90\", \"4821\", 1)", {name},
                   true);
    TTags::PrintGoodsTags({dm->GetFirstValue(TSqlText("SELECT max(id) FROM goods"), QString()).toLongLong()},
                          "ценник 30*70");
    const QList<TPdfWord> words = PdfWords(pdf);
    QString text;
    for (const TPdfWord& w : words) text += w.text + QLatin1Char(' ');
    for (const QString& part : name.split(QRegularExpression(QStringLiteral("[ -]"))))
      EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
    // The name's box: 16, 12, 164 × 94; the code's: 16, 110, 166 × 19, above the line at 132.
    constexpr double pt = 72.0 / 96.0;  // layout pixels to the PDF's points
    for (const TPdfWord& w : words) {
      if (w.text == QLatin1String("4821")) {
        EXPECT_GE(w.yMin, 110 * pt - 0.5);
        EXPECT_LE(w.yMax, 129 * pt + 0.5);
      } else if (name.contains(w.text)) {
        EXPECT_LE(w.yMax, 106 * pt + 0.5) << w.text.toStdString();
      }
    }
    EXPECT_TRUE(text.contains(QLatin1String("4821")));
  }
  EXPECT_EQ(previews, 2);
}

}  // namespace
