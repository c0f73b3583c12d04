// The schema check of a file: a valid file, the first error with its line
// and column, files that cannot be read, and schemas that cannot be used.
#include "decl/xsd_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/errors.h"
#include "support/test_env.h"

namespace {

// The type of Документ comes from the included types.xsd. That file is named by a relative path,
// so this schema can be used only while both files lie in the same folder.
const char* kXsd = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:include schemaLocation="types.xsd"/>
  <xs:element name="Файл">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Документ" type="ТДокумент"/>
      </xs:sequence>
      <xs:attribute name="ВерсФорм" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// Объем must be present and must be a decimal. The cases below break this rule with a word and
// with percent signs.
const char* kTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:complexType name="ТДокумент">
    <xs:attribute name="Объем" type="xs:decimal" use="required"/>
  </xs:complexType>
</xs:schema>
)";

class XsdCheck : public ::testing::Test {
 protected:
  // Both schema files are written anew for each test. If the temporary folder cannot be made, the
  // assertion ends the setup and the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Write("decl.xsd", kXsd);
    Write("types.xsd", kTypes);
  }
  // Writing a name again replaces its old content, which lets the cases reuse file.xml. The file
  // is closed when f goes out of scope, so the bytes are on disk before the check opens the
  // returned path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString Xsd() const { return QDir(dir.path()).filePath("decl.xsd"); }
  QTemporaryDir dir;
};

TEST_F(XsdCheck, ValidFileAndTheFirstErrorOfOthers) {
  struct TCase {
    const char* name;
    QByteArray xml;
    QString result;  // the whole text, or how it starts when it ends with "колонке "
  };
  const QList<TCase> cases = {
      {"valid, windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<\xD4\xE0\xE9\xEB "
                              "\xC2\xE5\xF0\xF1\xD4\xEE\xF0\xEC=\"4.4\">\n  <\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2 "
                              "\xCE\xE1\xFA\xE5\xEC=\"1.5\"/>\n</\xD4\xE0\xE9\xEB>\n",
       "Ошибок не обнаружено!"},
      {"required element missing", "<?xml version=\"1.0\"?>\n<Файл ВерсФорм=\"4.4\">\n</Файл>\n",
       "Ошибка в строке 2 колонке "},
      {"not a number", "<Файл ВерсФорм=\"4.4\">\n\n  <Документ Объем=\"много\"/>\n</Файл>",
       "Ошибка в строке 3 колонке "},
      {"not well-formed", "<Файл ВерсФорм=\"4.4\">\n<Документ>\n</Файл>", "Ошибка в строке 3 колонке "},
      {"declares an entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE Файл [<!ENTITY x \"y\">]>\n<Файл ВерсФорм=\"&x;\"><Документ "
       "Объем=\"1\"/></Файл>",
       "Ошибка в строке 2 колонке "},
  };
  for (const TCase& c : cases) {
    const QString text = CheckXmlAgainstXsd(Write("file.xml", c.xml), Xsd());
    // An expected text that ends in "колонке " fixes only the line number. The column and the
    // reason after it are left open.
    if (c.result.endsWith("колонке ")) {
      EXPECT_TRUE(text.startsWith(c.result)) << c.name << ": " << text.toStdString();
      // A failure text has two parts, the position and the reason, parted by CR LF. The assertion
      // must stop here on another count, because lines[1] is read next.
      const QStringList lines = text.split("\r\n");
      ASSERT_EQ(lines.size(), 2) << c.name;
      EXPECT_FALSE(lines[1].isEmpty()) << c.name << ": the reason follows";
    } else {
      EXPECT_EQ(text, c.result) << c.name;
    }
  }
  // A reason is shown as it is, percent signs included.
  const QString text = CheckXmlAgainstXsd(Write("p.xml", "<Файл ВерсФорм=\"1\"><Документ Объем=\"%d%s\"/></Файл>"),
                                          Xsd());
  // "%d%s" is not a decimal, so the check fails and the reason quotes the value. Passing that
  // reason through a formatting call would damage it.
  EXPECT_TRUE(text.contains("%d%s")) << text.toStdString();
}

TEST_F(XsdCheck, AMissingXmlFileIsAnErrorOfTheCheck) {
  // An empty path and a path to no file give the same answer: a returned text with position 0, 0.
  // Nothing is thrown, unlike for a bad schema.
  for (const QString& path : {QString(), QDir(dir.path()).filePath("none.xml")}) {
    const QString text = CheckXmlAgainstXsd(path, Xsd());
    EXPECT_TRUE(text.startsWith("Ошибка в строке 0 колонке 0\r\n")) << text.toStdString();
  }
}

TEST_F(XsdCheck, SchemasThatCannotBeUsedAreSaidWithTheirPath) {
  // This document satisfies the good schema, so a failure below can come only from the schema
  // argument.
  const QString xml = Write("file.xml", "<Файл ВерсФорм=\"4.4\"><Документ Объем=\"1\"/></Файл>");
  const QString empty = Write("empty.xsd", "");
  const QString notSchema = Write("plain.xsd", "<root/>");
  // An import over the network is not fetched: the schema then lacks its types.
  const QString remote = Write("remote.xsd", QByteArray(kXsd).replace(
                                                 "<xs:include schemaLocation=\"types.xsd\"/>",
                                                 "<xs:include schemaLocation=\"http://127.0.0.1:1/types.xsd\"/>"));
  for (const QString& xsd : {empty, notSchema, remote, QDir(dir.path()).filePath("missing.xsd"), QString()}) {
    try {
      CheckXmlAgainstXsd(xml, xsd);
      // Reached only when the check returns normally. An exception of another type is not caught
      // here, and the test framework reports it as a failure.
      ADD_FAILURE() << "no error for " << xsd.toStdString();
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Не удалось прочитать схему " + xsd)) << e.Message().toStdString();
    }
  }
}

}  // namespace
