// The layering of the sources: core includes nothing from the subsystem
// folders, and code outside the forms/ folders includes no widget header and
// no form.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct TInclude {
  QString file;  // relative to src/
  QString header;
  bool quoted;
};

QList<TInclude> SourceIncludes() {
  static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"),
                                          QRegularExpression::MultilineOption);
  const QDir src(QStringLiteral(ZORNY_SOURCE_DIR));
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

bool InForms(const QString& path) { return path.contains(QLatin1String("forms/")); }

// The header names of Qt Widgets and Qt PrintSupport.
QSet<QString> WidgetHeaders() {
  QSet<QString> names;
  for (const QString& dir : QStringLiteral(ZORNY_WIDGET_HEADER_DIRS).split(QLatin1Char('|'), Qt::SkipEmptyParts))
    for (const QString& name : QDir(dir).entryList(QDir::Files)) names.insert(name);
  return names;
}

TEST(Layering, SourcesAreFound) { EXPECT_GT(SourceIncludes().size(), 200); }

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
