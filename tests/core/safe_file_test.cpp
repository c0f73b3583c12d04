// The one way files are written: a temporary beside the target, every write,
// the flush and the sync checked, the size compared, then a rename.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "core/errors.h"
#include "core/forms/print_file.h"
#include "core/myxmlwrite.h"
#include "core/safe_file.h"
#include "core/unpack_lzma.h"
#include "support/full_disk.h"
#include "support/lzma_alone.h"
#include "support/test_env.h"

namespace {

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray Big(int size) {
  QByteArray b;
  b.reserve(size);
  for (int i = 0; b.size() < size; ++i) b += QByteArray::number(i) + ';';
  return b.left(size);
}

TXMLWrite SmallXml() {
  TXMLWrite w(QStringLiteral("utf-8"));
  w.OpenNode(QStringLiteral("Файл"));
  w.WriteNode(QStringLiteral("Строка"), QStringLiteral("значение"));
  return w;
}

void PaintOnePage(QPrinter* printer) {
  QPainter p(printer);
  p.drawText(100, 100, QStringLiteral("страница"));
}

TEST(SafeFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
  TTestProgram p(false);
  const QString target = p.Folder() + "out.txt";
  WritePlainFile(target, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  // Past the writer's buffer too: written in several pieces.
  for (int size : {0, 10, 3 << 20}) {
    const QByteArray data = Big(size);
    ASSERT_TRUE(SaveFileSafely(target, data));
    EXPECT_EQ(ReadPlainFile(target), data) << size;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(p.Folder()), QStringList{"out.txt"});
  }
  // A streaming writer: pieces of every size.
  TSafeFile f(p.Folder() + "stream.bin");
  ASSERT_TRUE(f.Open());
  const QByteArray data = Big(5 << 20);
  for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
    f.Write(data.constData() + at, qMin<qsizetype>(step, data.size() - at));
  EXPECT_FALSE(QFile::exists(p.Folder() + "stream.bin"));  // nothing under the name before the commit
  f.Commit();
  EXPECT_EQ(ReadPlainFile(p.Folder() + "stream.bin"), data);
}

// What is to happen just before the rename sees the whole file under its
// temporary name and the old one still in place; when it fails, nothing is
// renamed and the temporary goes. A full disk fails before it is run.
TEST(SafeFile, WhatComesBeforeTheRenameSeesTheWholeFile) {
  TTestProgram p(false);
  const QString target = p.Folder() + "out.xml";
  WritePlainFile(target, "old");
  QString seen;
  ASSERT_TRUE(SmallXml().SaveToFile(target, [&](const QString& temp) {
    seen = temp;
    EXPECT_EQ(QFileInfo(temp).path() + "/", p.Folder());
    EXPECT_TRUE(ReadPlainFile(temp).contains("значение"));
    EXPECT_EQ(ReadPlainFile(target), "old");
  }));
  EXPECT_FALSE(seen.isEmpty());
  EXPECT_FALSE(QFile::exists(seen));
  EXPECT_TRUE(ReadPlainFile(target).contains("значение"));

  WritePlainFile(target, "old");
  EXPECT_THROW((void)SaveFileSafely(target, "new", [](const QString&) { throw Exception("не записано"); }), Exception);
  EXPECT_EQ(ReadPlainFile(target), "old");
  EXPECT_EQ(Entries(p.Folder()), QStringList{"out.xml"});
  for (TWriteFault fault : kFullDiskFaults) {
    TWriteFaultScope scope(fault);
    bool ran = false;
    EXPECT_THROW((void)SaveFileSafely(target, "new", [&](const QString&) { ran = true; }), Exception);
    EXPECT_FALSE(ran) << FaultName(fault);
  }
}

// Each fault of a full disk leaves the old file and no temporary, and is
// raised with the writer's text; the XML writer and the unpacker say so the
// same way.
TEST(SafeFile, AFullDiskLeavesTheOldFile) {
  TTestProgram p(false);
  const QString target = p.Folder() + "out.xml";
  ExpectFullDiskRefused("whole file", target, p.ui, {}, [&] { return SaveFileSafely(target, Big(100)); });
  ExpectFullDiskRefused("large file", target, p.ui, {}, [&] { return SaveFileSafely(target, Big(3 << 20)); });
  ExpectFullDiskRefused("xml", target, p.ui, {}, [&] { return SmallXml().SaveToFile(target); });
  WritePlainFile(p.Folder() + "pack.lzma", LzmaAlone(Big(200000)));
  ExpectFullDiskRefused("unpacked update", target, p.ui, {},
                        [&] { return UnpackLzmaFile(p.Folder() + "pack.lzma", target); });
  for (TWriteFault fault : kFullDiskFaults) {
    TWriteFaultScope scope(fault);
    try {
      (void)SaveFileSafely(target, "new");
      ADD_FAILURE() << FaultName(fault);
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith("Ошибка записи файла " + target + ": ")) << e.Message().toStdString();
    }
  }
}

TEST(SafeFile, ANameThatCannotBeCreatedIsSaidAndGivesFalse) {
  TTestProgram p(false);
  const QString fifo = p.Folder() + "fifo.xml";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir().mkpath(p.Folder() + "folder.xml");
  for (const QString& name : {p.Folder() + "нет/out.xml", p.Folder() + "folder.xml", fifo}) {
    p.ui.Clear();
    EXPECT_FALSE(SmallXml().SaveToFile(name)) << name.toStdString();
    EXPECT_EQ(p.ui.Texts(), QStringList{"Невозможно создать файл с именем " + name});
  }
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Entries(p.Folder()), (QStringList{"fifo.xml", "folder.xml"}));
}

// A link under the name is replaced by the file; what it pointed at stays.
TEST(SafeFile, ALinkUnderTheNameIsReplacedNotWrittenThrough) {
  TTestProgram p(false);
  QDir().mkpath(p.Folder() + "outside");
  QDir().mkpath(p.Folder() + "shared");
  const QString outside = p.Folder() + "outside/precious.txt", name = p.Folder() + "shared/out.xml";
  WritePlainFile(outside, "precious");
  ASSERT_TRUE(QFile::link(outside, name));
  ASSERT_TRUE(SaveFileSafely(name, "new"));
  EXPECT_FALSE(QFileInfo(name).isSymLink());
  EXPECT_EQ(ReadPlainFile(name), "new");
  EXPECT_EQ(ReadPlainFile(outside), "precious");
  // A dangling link too.
  const QString dangling = p.Folder() + "shared/dangling.xml";
  ASSERT_TRUE(QFile::link(p.Folder() + "outside/none.txt", dangling));
  ASSERT_TRUE(SaveFileSafely(dangling, "new"));
  EXPECT_FALSE(QFileInfo(dangling).isSymLink());
  EXPECT_FALSE(QFile::exists(p.Folder() + "outside/none.txt"));
}

// A writer that is killed leaves its temporary behind: the next write of the
// same name removes it, and only it: other names, and a temporary that
// another writer still holds, stay.
TEST(SafeFile, AKilledWritersTemporaryGoesWithTheNextWriteOfTheName) {
  TTestProgram p(false);
  const QString target = p.Folder() + "out.xml";
  QStringList stay{".out.xml.abcd123.tmp",    ".out.xml.ABCD1234.tmp",   ".out.xml.abcd1234.tmp.bak",
                   ".out.xml.x.abcd1234.tmp", ".out.xml2.abcd1234.tmp",  ".other.xml.abcd1234.tmp",
                   "out.xml.abcd1234.tmp",    ".out.xml.abcd1234.tmp~"};
  for (const QString& name : stay + QStringList{".out.xml.abcd1234.tmp", ".out.xml.0000zzzz.tmp"})
    WritePlainFile(p.Folder() + name, Big(1000));
  TSafeFile other(target);
  ASSERT_TRUE(other.Open());
  other.Write(Big(3 << 20));  // on disk already, past the buffer
  ASSERT_TRUE(SaveFileSafely(target, "new"));
  EXPECT_EQ(ReadPlainFile(target), "new");
  stay << "out.xml" << QFileInfo(other.TempPath()).fileName();
  stay.sort();
  QStringList left = Entries(p.Folder());
  left.sort();
  EXPECT_EQ(left, stay);
  // The writer that was left alone finishes its file.
  other.Commit();
  EXPECT_EQ(ReadPlainFile(target), Big(3 << 20));
  EXPECT_EQ(Entries(p.Folder()).size(), stay.size() - 1);
}

// A file a library renders itself is checked before it takes the name.
TEST(SafeFile, ARenderedFileIsCheckedBeforeTheRename) {
  TTestProgram p(false);
  const QString target = p.Folder() + "out.pdf";
  const QByteArray whole = "%PDF-1.4\n" + Big(5000) + "\n%%EOF\n";
  struct Case {
    const char* what;
    QByteArray rendered;
    TWriteFault fault;
    bool ok;
  } cases[] = {
      {"whole", whole, TWriteFault::None, true},
      {"empty", "", TWriteFault::None, false},
      {"cut short", whole.left(3000), TWriteFault::None, false},
      {"short write", whole, TWriteFault::ShortWrite, false},
      {"failed flush", whole, TWriteFault::FailedFlush, false},
      {"failed sync", whole, TWriteFault::FailedSync, false},
  };
  for (const Case& c : cases) {
    WritePlainFile(target, "old");
    TSafeFile f(target);
    ASSERT_TRUE(f.Open());
    WritePlainFile(f.TempPath(), c.rendered);
    TWriteFaultScope scope(c.fault);
    bool ok = true;
    try {
      f.CommitRendered(IsWholePdf);
    } catch (const Exception&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(ReadPlainFile(target), c.ok ? c.rendered : QByteArray("old")) << c.what;
    EXPECT_EQ(Entries(p.Folder()), QStringList{"out.pdf"}) << c.what;
  }
}

// Print to file goes through the same writer; a preview's pages write no file.
TEST(SafeFile, PrintToAPdfFile) {
  TTestProgram p(false);
  const QString target = p.Folder() + "print.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(target);
  ASSERT_TRUE(PaintToPrinter(printer, PaintOnePage));
  EXPECT_TRUE(ReadPlainFile(target).startsWith("%PDF"));
  EXPECT_EQ(printer.outputFileName(), target);
  ExpectFullDiskRefused("pdf", target, p.ui, {}, [&] { return PaintToPrinter(printer, PaintOnePage); });

  WritePlainFile(target, "old");
  QPrintPreviewWidget preview(&printer);
  int painted = 0;
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* pr) {
    EXPECT_TRUE(PaintToPrinter(*pr, PaintOnePage));
    ++painted;
  });
  preview.updatePreview();
  preview.show();
  QCoreApplication::processEvents();
  EXPECT_GE(painted, 1);
  EXPECT_EQ(ReadPlainFile(target), "old");
  EXPECT_EQ(Entries(p.Folder()), QStringList{"print.pdf"});
}

// For real: a disk that is full when the file is written.
TEST(SafeFile, OnAFullTmpfs) {
  TTestProgram p(false);
  TSmallDisk disk(p.Folder(), 64);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  const QString target = disk.Path() + "/out.xml";
  WritePlainFile(target, "old");
  disk.Fill();
  for (int size : {100, 200000}) {
    EXPECT_THROW((void)SaveFileSafely(target, Big(size)), Exception) << size;
    EXPECT_EQ(ReadPlainFile(target), "old");
    EXPECT_EQ(Entries(disk.Path()), (QStringList{"filler", "out.xml"}));
  }
  EXPECT_THROW((void)SmallXml().SaveToFile(target), Exception);
  EXPECT_EQ(ReadPlainFile(target), "old");
  EXPECT_EQ(Entries(disk.Path()), (QStringList{"filler", "out.xml"}));
  // Room again: the same write goes down whole.
  ASSERT_TRUE(QFile::remove(disk.Path() + "/filler"));
  ASSERT_TRUE(SaveFileSafely(target, Big(20000)));
  EXPECT_EQ(ReadPlainFile(target), Big(20000));
}

}  // namespace
