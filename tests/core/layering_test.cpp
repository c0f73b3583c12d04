// The layering of the sources: the folders of src/ stand in floors and
// include only downward, and code outside the forms/ folders includes no
// widget header and no form.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TInclude {
  QString file;  // relative to src/
  QString header;
  bool quoted;
};

QList<TInclude> SourceIncludes(const QString& srcDir = QStringLiteral(ZORNY_SOURCE_DIR)) {
  static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"),
                                          QRegularExpression::MultilineOption);
  const QDir src(srcDir);
  QList<TInclude> out;
  QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    for (auto m = include.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      out.append({src.relativeFilePath(path), match.captured(2), match.captured(1) == QLatin1String("\"")});
    }
  }
  return out;
}

// The floors of src/, bottom to top. A folder includes its own headers and
// those of the floors below it, never a folder of its own floor or above;
// a forms/ folder counts as its folder. A new folder gets its floor here.
const QList<QStringList> kFloors = {
    {"core"},
    {"platform"},
    {"services"},          // the services every subsystem uses, and the page base
    {"fiscal", "utm"},     // register drivers; the transport client
    {"egais"},
    {"refbooks"},
    {"reports"},
    {"decl"},
    {"cashdesk"},
    {"shell"},             // start-up, the main window, the settings form
    {"app"},
};

// Upward includes tolerated for a while, as (from, to); each row says why
// and when it goes. None today.
const QList<std::pair<QString, QString>> kKnownExceptions = {};

int FloorOf(const QString& folder) {
  for (int i = 0; i < kFloors.size(); ++i)
    if (kFloors[i].contains(folder)) return i;
  return -1;
}

// Every quoted include of the tree at srcDir that goes against the floors,
// and every folder the table does not place.
QStringList LayeringViolations(const QString& srcDir) {
  QStringList wrong;
  for (const TInclude& inc : SourceIncludes(srcDir)) {
    if (!inc.quoted) continue;
    const QString from = inc.file.section(QLatin1Char('/'), 0, 0);
    const QString to = inc.header.section(QLatin1Char('/'), 0, 0);
    if (!inc.header.contains(QLatin1Char('/'))) continue;  // a header beside the file
    const int fromFloor = FloorOf(from), toFloor = FloorOf(to);
    if (fromFloor < 0) {
      wrong << inc.file + QStringLiteral(": folder ") + from + QStringLiteral(" has no floor");
      continue;
    }
    if (toFloor < 0 || from == to || toFloor < fromFloor) continue;  // not a folder of src/, or downward
    if (kKnownExceptions.contains({from, to})) continue;
    wrong << inc.file + QStringLiteral(": ") + inc.header;
  }
  wrong.removeDuplicates();
  return wrong;
}

// The sub-folders of egais/ stand in floors of their own, bottom to top, by
// what each uses of the others; egais/ itself (its references and the mark
// utility) serves them all, and a forms/ folder counts as its sub-folder.
// A new sub-folder gets its floor here.
const QList<QStringList> kEgaisFloors = {
    {""},          // egais/ itself: references, the mark utility
    {"views"},     // replies, cards, queries, rests of both registers
    {"cheques"},   // EGAIS cheques and their slip
    {"marks"},     // inventory, reports, lists and printing of marks
    {"hall"},      // the trading hall's documents; the document forms' skeleton
    {"waybills"},  // waybills, acts, registrations, marks files
    {"page"},      // the EGAIS page and its tabs
};

// The sub-folder of egais/ that a path of src/ lies in: empty for egais/
// itself, null outside egais/.
QString EgaisFolderOf(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'));
  if (parts.size() < 2 || parts[0] != QLatin1String("egais")) return QString();
  if (parts.size() == 2 || parts[1] == QLatin1String("forms")) return QLatin1String("");
  return parts[1];
}

// Every include between the sub-folders of egais/ that goes against their
// floors, and every sub-folder the table does not place.
QStringList EgaisViolations(const QString& srcDir) {
  const auto floorOf = [](const QString& folder) {
    for (int i = 0; i < kEgaisFloors.size(); ++i)
      if (kEgaisFloors[i].contains(folder)) return i;
    return -1;
  };
  QStringList wrong;
  for (const TInclude& inc : SourceIncludes(srcDir)) {
    const QString from = EgaisFolderOf(inc.file), to = EgaisFolderOf(inc.header);
    if (!inc.quoted || from.isNull() || to.isNull()) continue;
    if (floorOf(from) < 0) {
      wrong << inc.file + QStringLiteral(": folder egais/") + from + QStringLiteral(" has no floor");
    } else if (from != to && floorOf(to) >= floorOf(from)) {
      wrong << inc.file + QStringLiteral(": ") + inc.header;
    }
  }
  wrong.removeDuplicates();
  return wrong;
}

bool InForms(const QString& path) { return path.contains(QLatin1String("forms/")); }

// The header names of Qt Widgets and Qt PrintSupport.
QSet<QString> WidgetHeaders() {
  QSet<QString> names;
  for (const QString& dir : QStringLiteral(ZORNY_WIDGET_HEADER_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts))
    for (const QString& name : QDir(dir).entryList(QDir::Files)) names.insert(name);
  return names;
}

// A file of a scratch tree, its folders made.
void WriteScratchFile(const QTemporaryDir& dir, const QString& path, const QString& text) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(path).path()));
  QFile f(dir.filePath(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.toUtf8());
}

TEST(Layering, SourcesAreFound) { EXPECT_GT(SourceIncludes().size(), 200); }

TEST(Layering, IncludesPointDownTheFloors) {
  const QStringList wrong = LayeringViolations(QStringLiteral(ZORNY_SOURCE_DIR));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

// The checker on a scratch tree: downward and same-folder includes pass;
// an upward one, one within a floor, one from a forms/ folder and a folder
// without a floor fail.
TEST(Layering, TheCheckerFailsAnUpwardIncludeOfAScratchTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString& path, const QString& text) { WriteScratchFile(dir, path, text); };
  write("core/a.h", "#pragma once\n#include <QString>\n#include \"core/b.h\"\n");
  write("refbooks/r.cpp", "#include \"refbooks/r.h\"\n#include \"services/s.h\"\n#include \"egais/e.h\"\n");
  write("refbooks/forms/p.cpp", "#include \"refbooks/forms/p.h\"\n#include \"services/forms/main_page.h\"\n");
  EXPECT_TRUE(LayeringViolations(dir.path()).isEmpty()) << LayeringViolations(dir.path()).join(' ').toStdString();

  write("services/hint.cpp", "#include \"services/hint.h\"\n#include \"shell/forms/main.h\"\n");
  write("fiscal/f.cpp", "#include \"utm/utm_int.h\"\n");
  write("refbooks/forms/goods.cpp", "#include \"cashdesk/forms/tags.h\"\n");
  write("newfolder/n.cpp", "#include \"core/a.h\"\n");
  QStringList wrong = LayeringViolations(dir.path());
  wrong.sort();
  EXPECT_EQ(wrong.join('|').toStdString(),
            "fiscal/f.cpp: utm/utm_int.h|newfolder/n.cpp: folder newfolder has no floor|"
            "refbooks/forms/goods.cpp: cashdesk/forms/tags.h|services/hint.cpp: shell/forms/main.h");
}

TEST(Layering, EgaisSubFoldersIncludeDownward) {
  const QStringList wrong = EgaisViolations(QStringLiteral(ZORNY_SOURCE_DIR));
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

// The same checker inside egais/: a family includes egais/ itself and the
// families below it; one above and an unplaced one fail.
TEST(Layering, TheEgaisCheckerFailsAnUpwardIncludeOfAScratchTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString& path, const QString& text) { WriteScratchFile(dir, path, text); };
  write("egais/marks.h", "#pragma once\n#include \"core/a.h\"\n");
  write("egais/hall/forms/f.cpp",
        "#include \"egais/hall/forms/f.h\"\n#include \"egais/views/forms/v.h\"\n#include \"egais/marks.h\"\n");
  write("egais/page/p.cpp", "#include \"egais/waybills/w.h\"\n#include \"utm/utm_int.h\"\n");
  EXPECT_TRUE(EgaisViolations(dir.path()).isEmpty()) << EgaisViolations(dir.path()).join(' ').toStdString();

  write("egais/marks.cpp", "#include \"egais/page/egais_page.h\"\n");
  write("egais/views/forms/v.cpp", "#include \"egais/hall/h.h\"\n");
  write("egais/hall/h.cpp", "#include \"egais/hall/h.h\"\n#include \"egais/waybills/forms/w.h\"\n");
  write("egais/extra/x.cpp", "#include \"egais/marks.h\"\n");
  QStringList wrong = EgaisViolations(dir.path());
  wrong.sort();
  EXPECT_EQ(wrong.join('|').toStdString(),
            "egais/extra/x.cpp: folder egais/extra has no floor|egais/hall/h.cpp: egais/waybills/forms/w.h|"
            "egais/marks.cpp: egais/page/egais_page.h|egais/views/forms/v.cpp: egais/hall/h.h");
}

TEST(Layering, CoreIncludesNothingFromTheSubsystems) {
  QStringList wrong;
  for (const TInclude& inc : SourceIncludes())
    if (inc.file.startsWith(QLatin1String("core/")) && inc.quoted && !inc.header.startsWith(QLatin1String("core/")))
      wrong << inc.file + QStringLiteral(": ") + inc.header;
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, ModelCodeIncludesNoWidgetsAndNoForms) {
  const QSet<QString> widgets = WidgetHeaders();
  ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget")));
  QStringList wrong;
  for (const TInclude& inc : SourceIncludes()) {
    if (InForms(inc.file) || inc.file.startsWith(QLatin1String("app/"))) continue;
    const bool widget = !inc.quoted && (widgets.contains(inc.header) || inc.header.startsWith(QLatin1String("QtWidgets/")) ||
                                        inc.header.startsWith(QLatin1String("QtPrintSupport/")));
    if (widget || (inc.quoted && InForms(inc.header))) wrong << inc.file + QStringLiteral(": ") + inc.header;
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
