// Zipped documents in BLOB columns.
#include <gtest/gtest.h>

#include "cashdesk/unzip_field.h"
#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "support/test_env.h"

TEST(UnzipField, EntriesOneAfterAnotherOrFailure) {
  TTestProgram p;
  const QByteArray zip = ZipStringsToStream({"<a>Пиво</a>"}, "doc.xml");
  dm->ExecSQL(TSqlText("INSERT INTO utm_cheque (data) VALUES (?)", {QVariant(zip)}), false);
  dm->ExecSQL(TSqlText("INSERT INTO utm_cheque (data) VALUES (?)", {QVariant(QByteArray("not a zip"))}), false);
  // Ordering by id puts the real archive in the first row and the plain text in the second, which
  // the calls below depend on.
  TQueryPtr q = dm->OpenSQL("SELECT data FROM utm_cheque ORDER BY id");
  QByteArray out;
  ASSERT_TRUE(UnzipFieldToStream(q->Field(0), out));
  // The line end comes from ZipStringsToStream, since the string passed to it had none.
  EXPECT_EQ(QString::fromUtf8(out), "<a>Пиво</a>\r\n");
  // Above the cap: refused, nothing half-unpacked left behind.
  EXPECT_FALSE(UnzipFieldToStream(q->Field(0), out, 5));
  // The earlier successful call left text in out, so this shows that a refusal also clears the
  // caller's buffer.
  EXPECT_TRUE(out.isEmpty());
  q->Next();
  EXPECT_FALSE(UnzipFieldToStream(q->Field(0), out));
  EXPECT_TRUE(out.isEmpty());
}
