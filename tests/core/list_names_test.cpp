// Every list query's name is written once, in its ListName declaration; a
// lookup by a text of its own would fail only at run time.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(ListNames, WrittenOnlyInTheirDeclaration) {
  static const QRegularExpression decl(QStringLiteral("inline constexpr char (\\w+)\\[\\] = \"(\\w+)\";"));
  static const QRegularExpression literal(QStringLiteral("\"(sq\\w+)\""), QRegularExpression::CaseInsensitiveOption);
  QMap<QString, QString> texts;  // source file → its text
  QDirIterator it(QStringLiteral(ZORNY_SOURCE_DIR), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    texts.insert(path, QString::fromUtf8(f.readAll()));
  }
  QSet<QString> names;  // lower-cased: the lists are found by name, case ignored
  for (const QString& text : texts)
    for (auto m = decl.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      if (match.captured(1) == match.captured(2) && match.captured(1).startsWith(QLatin1String("sq")))
        names.insert(match.captured(1).toLower());
    }
  EXPECT_GE(names.size(), 20);
  for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
    const QStringList lines = t.value().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      if (decl.match(lines[i]).hasMatch()) continue;
      for (auto m = literal.globalMatch(lines[i]); m.hasNext();) {
        const QString name = m.next().captured(1);
        EXPECT_FALSE(names.contains(name.toLower()))
            << t.key().toStdString() << ":" << i + 1 << ": " << name.toStdString();
      }
    }
  }
}

}  // namespace
