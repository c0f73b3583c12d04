#include "cashdesk/rmk_obmen.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/errors.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/nodes_read.h"
#include "core/ref_codes.h"
#include "core/settled_file.h"
#include "reports/nodes_import.h"
#include "reports/rmk_exchange.h"
#include "services/errorreport.h"
#include "services/mouse_cursor.h"

namespace {

// A sales answer's goods: the first ten attributes, the group by name.
constexpr std::span<const TGoodsAttr> kSalesAnswerGoodsOrder = std::span(kUnloadGoodsOrder).first<10>();

QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

// The parsed tree of an exchange file, or null with what went wrong: a
// refusal of the reader (a line for the log), or notXml / a failed schema.
struct TParsed {
  std::unique_ptr<TNode> tree;
  QString refusal;
  bool unreadable = false;  // could not be opened: tried again later
  bool notXml = false;
};

TParsed ParseExchangeFile(const QString& path, const char* rootClass) {
  RegisterImportNodes();
  TParsed r;
  QByteArray bytes;
  // The folder is shared: a link planted under an exchange name is refused.
  if (!ReadImportedFile(path, kExchangeXmlMaxBytes, bytes, r.refusal, TImportLinks::Refuse)) {
    r.unreadable = r.refusal.isEmpty();
    return r;
  }
  try {
    r.tree = BuildNodeTree(TNodeClass(QString::fromLatin1(rootClass)), bytes, false);
  } catch (const EXMLReadError&) {
    r.notXml = true;
  }
  return r;
}

// ---- goods files

class TGoodsFileImport {
 public:
  explicit TGoodsFileImport(const TRmkExchange& x) : x_(x) {}
  void Run(TNode& root);

 private:
  void Groups(TNode& root);
  void Goods(TNode& root);
  void OneGoods(TNodeIterator& it);
  const TRmkExchange& x_;
  QHash<QString, QString> producers_, groups_;  // the file's Ид -> database id
};

void TGoodsFileImport::Run(TNode& root) {
  root.FindNode(QStringLiteral("Организация"));  // named in the file, not compared
  producers_ = FindOrAddFileProducers(root);
  Groups(root);
  Goods(root);
}

void TGoodsFileImport::Groups(TNode& root) {
  TNode* list = root.FindNode(QStringLiteral("Группы"));
  if (!list) return;
  for (TNodeIterator it = list->GetIterator(QStringLiteral("Группа")); it.Next();) {
    const QString key = it.GetValue(QStringLiteral("Ид")), parentKey = it.GetValue(QStringLiteral("Родитель"));
    QString parent;
    if (!parentKey.isEmpty()) {
      parent = groups_.value(parentKey);
      if (parent.isEmpty())
        x_.AddMessage(QStringLiteral("При загрузке группы c Ид ") + key + QStringLiteral(" не была найдена группа с Ид ") +
                      parentKey + QStringLiteral(". Проверьте порядок следования элементов!"));
    }
    const QString id = FindOrAddGroup(it.GetValue(QStringLiteral("Наименование")), parent);
    groups_.insert(key, id);
  }
}

void TGoodsFileImport::Goods(TNode& root) {
  TNode* list = root.FindNode(QStringLiteral("Товары"));
  if (!list) return;
  for (TNodeIterator it = list->GetIterator(QStringLiteral("Товар")); it.Next();) OneGoods(it);
}

QString FirstGoodsBy(const char* column, const QString& value) {
  return dm->Prepared(QStringLiteral("SELECT id FROM goods WHERE %1=? LIMIT 1").arg(QLatin1String(column))).FirstValue({value});
}

void TGoodsFileImport::OneGoods(TNodeIterator& it) {
  const QString key = it.GetValue(QStringLiteral("Ид"));
  const QString groupKey = it.GetValue(QStringLiteral("Группа"));
  QString group;
  if (!groupKey.isEmpty()) {
    group = groups_.value(groupKey);
    if (group.isEmpty())
      x_.AddMessage(QStringLiteral("При загрузке товара с Ид ") + key + QStringLiteral(" не была найдена группа с Ид ") + groupKey);
  }
  const QString barcode = it.GetValue(QStringLiteral("Штрихкод")), code = it.GetValue(QStringLiteral("Код"));
  const QString name = it.GetValue(QStringLiteral("Наименование"));
  const QString price = StoredNumberText(it.GetValue(QStringLiteral("Цена")));
  const QString alccode = it.GetValue(QStringLiteral("AlcCode"));
  QString kind = it.GetValue(QStringLiteral("КодВида"));
  const QString about = QStringLiteral("Для товара ") + name + QStringLiteral(" с Ид ") + key;
  if (!kind.isEmpty() && !IsDeclKindCode(kind)) {
    x_.AddMessage(QStringLiteral("При загрузке товара ") + name + QStringLiteral(" с Ид ") + key +
                  QStringLiteral(" обнаружен неверный код алкогольной продукции ") + kind);
    kind.clear();
  }
  // Goods without a kind code: the file's goods kind when it is ordinary
  // (1) or sold by weight (6), else ordinary goods.
  int vid = 0;
  const int notAlco = TryStrToInt(it.GetValue(QStringLiteral("Вид")), vid) && (vid == 1 || vid == 6) ? vid : 1;

  const QString producerKey = it.GetValue(QStringLiteral("Производитель"));
  QString producer;
  if (!producerKey.isEmpty()) {
    producer = producers_.value(producerKey);
    if (producer.isEmpty())
      x_.AddMessage(about + QStringLiteral(" не был найден производитель с Ид ") + producerKey);
  } else if (!kind.isEmpty()) {
    x_.AddMessage(about + QStringLiteral(" и кодом алкогольной продукции ") + kind + QStringLiteral(" не указан производитель"));
  }
  const QString volumeText = it.GetValue(QStringLiteral("Объем"));
  double volume = 0;
  if (!volumeText.isEmpty() && !TryTextToFloat(QString(volumeText).replace(QLatin1Char(','), QLatin1Char('.')), volume))
    volume = 0;
  if (!kind.isEmpty()) {
    const QString withKind = about + QStringLiteral(" и кодом алкогольной продукции ") + kind;
    if (volumeText.isEmpty())
      x_.AddMessage(withKind + QStringLiteral(" не указан объем"));
    else if (volume == 0)
      x_.AddMessage(withKind + QStringLiteral(" неверно указан объем ") + volumeText);
  }
  const double volume4 = QString::number(volume, 'f', 4).toDouble();

  QString id;
  if (!alccode.isEmpty()) id = FirstGoodsBy("alccode", alccode);
  // The first key the file gives decides; an unmatched barcode makes new goods.
  if (id.isEmpty()) {
    if (!barcode.isEmpty())
      id = FirstGoodsBy("barcode", barcode);
    else if (!code.isEmpty())
      id = FirstGoodsBy("code", code);
    else if (!name.isEmpty())
      id = FirstGoodsBy("name", name);
  }
  const QString gradus = it.GetValue(QStringLiteral("Градус")), nds = it.GetValue(QStringLiteral("НДС")),
                taxs = it.GetValue(QStringLiteral("Система"));
  if (id.isEmpty() && kind.isEmpty()) {
    TPreparedSQL(*dm, QStringLiteral("INSERT INTO goods (name, code, barcode, vid, parent, proizv, price, not_alco, gradus, "
                                     "nds, taxs) VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?)"))
        .Exec({name, code, barcode, IdValue(group), IdValue(producer), price, notAlco, gradus, nds, taxs});
  } else if (id.isEmpty()) {
    TPreparedSQL(*dm, QStringLiteral("INSERT INTO goods (name, code, barcode, alccode, vid, parent, proizv, volume, price, "
                                     "not_alco, gradus, nds, taxs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"))
        .Exec({name, code, barcode, alccode, kind, IdValue(group), IdValue(producer), volume4, price, gradus, nds, taxs});
  } else if (!kind.isEmpty()) {
    TPreparedSQL(*dm, QStringLiteral("UPDATE goods SET name=?, code=?, barcode=?, alccode=?, vid=?, parent=?, proizv=?, "
                                     "volume=?, price=?, not_alco=0, gradus=?, nds=?, taxs=? WHERE id=?"))
        .Exec({name, code, barcode, alccode, kind, IdValue(group), IdValue(producer), volume4, price, gradus, nds, taxs,
               id.toLongLong()});
  } else {
    TPreparedSQL(*dm, QStringLiteral("UPDATE goods SET name=?, code=?, barcode=?, parent=?, volume=?, price=?, not_alco=?, "
                                     "gradus=?, nds=?, taxs=? WHERE id=?"))
        .Exec({name, code, barcode, IdValue(group), volume, price, notAlco, gradus, nds, taxs, id.toLongLong()});
  }
}

// Deletes a file that is no exchange file; False (said) when it stays.
bool DeleteBadFile(const TRmkExchange& x, const QString& path, const QString& deleted, const QString& kept) {
  if (QFile::remove(path)) {
    x.ShowInfo(deleted);
    return true;
  }
  x.ShowInfo(kept);
  return false;
}

// Moves a file that is not to be taken into "bad", said, so that it is said
// once and not at every tick. False, with why, when it stays where it is.
bool MovedAside(const TRmkExchange& x, const QString& path, const QString& name, const QString& reason, QString& why) {
  const QString moved = MoveToBadFolder(path, why);
  if (moved.isEmpty()) return false;
  x.AddMessage(QStringLiteral("Файл загрузки %1 не загружен и перемещен в %2: %3").arg(name, moved, reason));
  return true;
}

// Puts a file aside; false (said) when it stays where it is: the exchange
// is then to stop.
bool PutAside(const TRmkExchange& x, const QString& path, const QString& name, const QString& reason) {
  QString why;
  if (!MovedAside(x, path, name, reason, why)) {
    x.AddMessage(QStringLiteral("Файл загрузки %1 не загружен: %2").arg(name, reason));
    x.ShowInfo(QStringLiteral("Не удалось переместить файл загрузки %1 в каталог bad: %2! Обмен приостановлен до "
                              "следующего запуска программы!")
                   .arg(name, why));
    return false;
  }
  return true;
}

// A look at a file kept in the settings (numbers as texts: JSON's numbers
// are doubles).
QJsonObject LookJson(const TFileLook& look) {
  return {{QStringLiteral("device"), QString::number(quint64(look.device))},
          {QStringLiteral("inode"), QString::number(quint64(look.inode))},
          {QStringLiteral("size"), QString::number(look.size)},
          {QStringLiteral("modified"), QString::number(look.modified)}};
}

TFileLook JsonLook(const QJsonObject& o) {
  TFileLook look;
  look.device = dev_t(o.value(QStringLiteral("device")).toString().toULongLong());
  look.inode = ino_t(o.value(QStringLiteral("inode")).toString().toULongLong());
  look.size = o.value(QStringLiteral("size")).toString().toLongLong();
  look.modified = o.value(QStringLiteral("modified")).toString().toLongLong();
  return look;
}

// ---- goods files done with that stay in their folder

// A goods file left in the folder that is never to be applied (again): one
// applied that could not be deleted, or one that could be neither read nor
// put aside. Known by its name, size and time, so that a file written anew
// under the name is a new one; kept in the settings, for a restart too.
struct TDoneFile {
  QString name;
  TFileLook look;
  bool applied = false;  // applied: deleting it is tried again at each tick
  qint64 seen = 0;       // when its file was last seen (seconds since the epoch)
};

// A file done with is forgotten once it has been deleted, or once it has not
// been seen for these days while its folder could be looked into and had
// entries; of too many, those seen least lately go.
constexpr qint64 kDoneFileForgottenAfter = 7 * 24 * 3600;
constexpr qsizetype kDoneFilesKept = 500;
// When a file is seen again its time is stored anew after this long only,
// not at every tick.
constexpr qint64 kDoneFileSeenStep = 3600;

qint64 DoneFilesNow() { return QDateTime::currentSecsSinceEpoch(); }

QList<TDoneFile> ReadDoneFiles() {
  QList<TDoneFile> files;
  const QJsonArray list = QJsonDocument::fromJson(TSettings::GetValue(kSettingRmkObmenDoneFiles).toUtf8()).array();
  const qint64 now = DoneFilesNow();
  for (const QJsonValue& v : list) {
    const QJsonObject o = v.toObject();
    TDoneFile f{o.value(QStringLiteral("name")).toString(), JsonLook(o), o.value(QStringLiteral("applied")).toBool(), now};
    bool known = false;  // a list kept before files had a time seen: seen now
    const qint64 seen = o.value(QStringLiteral("seen")).toString().toLongLong(&known);
    if (known) f.seen = seen;
    // Settings may be written from outside (the control panel): only a
    // plain name of the folder is taken, never a path out of it.
    if (!f.name.isEmpty() && !f.name.contains(QLatin1Char('/')) && f.name != QLatin1String(".") &&
        f.name != QLatin1String(".."))
      files << f;
  }
  return files;
}

void StoreDoneFiles(const QList<TDoneFile>& files) {
  QJsonArray list;
  for (const TDoneFile& f : files) {
    QJsonObject o = LookJson(f.look);
    o.insert(QStringLiteral("name"), f.name);
    o.insert(QStringLiteral("applied"), f.applied);
    o.insert(QStringLiteral("seen"), QString::number(f.seen));
    list.append(o);
  }
  const QString text = list.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
  TSettings::SetValue(kSettingRmkObmenDoneFiles, text);
}

// The same file: the device and the inode are not compared, a share may
// give them anew at each mount.
bool IsDone(const QList<TDoneFile>& done, const QString& name, const TFileLook& look) {
  return std::any_of(done.cbegin(), done.cend(), [&](const TDoneFile& f) {
    return f.name == name && f.look.size == look.size && f.look.modified == look.modified;
  });
}

// What a look finds under the name of a file done with.
enum class TDoneSight {
  Same,     // the file
  Gone,     // no entry, or another file
  NotSeen,  // nothing known: the look failed (no right to look, a share that does not answer)
};

TDoneSight LookAtDoneFile(const QString& path, const TDoneFile& f) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT ? TDoneSight::Gone : TDoneSight::NotSeen;
  TFileLook now;
  if (!LookAtFile(path, now) || now.size != f.look.size || now.modified != f.look.modified) return TDoneSight::Gone;
  return TDoneSight::Same;
}

// Deletes the files applied where that has become possible, and keeps the
// list bounded. A file done with is never forgotten for one look: a folder
// that cannot be read or is empty (an unmounted share's mount point is an
// empty folder) tells nothing of its files, and one that stood in its place
// for a while must not have the files applied again once they are back.
void TidyDoneFiles(const QDir& dir, QList<TDoneFile>& done) {
  if (done.isEmpty()) return;
  const qint64 now = DoneFilesNow();
  const bool speaks =
      !QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
  bool changed = false;
  QList<TDoneFile> kept;
  for (TDoneFile f : std::as_const(done)) {
    const QString path = dir.filePath(f.name);
    switch (LookAtDoneFile(path, f)) {
      case TDoneSight::Same:
        if (f.applied && QFile::remove(path)) {
          changed = true;
          continue;
        }
        if (now < f.seen || now - f.seen >= kDoneFileSeenStep) {
          f.seen = now;
          changed = true;
        }
        break;
      case TDoneSight::Gone:
        if (speaks && now - f.seen > kDoneFileForgottenAfter) {
          changed = true;
          continue;
        }
        break;
      case TDoneSight::NotSeen: break;
    }
    kept << f;
  }
  if (kept.size() > kDoneFilesKept) {
    std::stable_sort(kept.begin(), kept.end(), [](const TDoneFile& a, const TDoneFile& b) { return a.seen > b.seen; });
    kept.resize(kDoneFilesKept);
    changed = true;
  }
  if (!changed) return;
  done = kept;
  StoreDoneFiles(done);
}

// Why a file that the reader could not take cannot be read.
QString WhyUnreadable(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return QStringLiteral("не удалось открыть файл (%1)").arg(ErrnoText(errno));
  ::close(fd);
  return QStringLiteral("не удалось прочитать файл");
}

// A file that cannot be read, or does not stop changing, after its tries:
// put aside, or, where it cannot be moved, left and never applied. Either
// way the files written after it go on.
void GiveUp(const TRmkExchange& x, const QString& path, const QString& name, const QString& reason,
            QList<TDoneFile>& done) {
  QString why;
  if (MovedAside(x, path, name, reason, why)) return;
  TFileLook look;
  if (LookAtFile(path, look)) {
    done << TDoneFile{name, look, false, DoneFilesNow()};
    StoreDoneFiles(done);
  }
  x.AddMessage(QStringLiteral("Файл загрузки %1 не загружен и загружаться не будет: %2. Переместить его в каталог bad не "
                              "удалось: %3")
                   .arg(name, reason, why));
}

// The goods files left in their folder after a fault that may pass, and how
// often each was tried, for the run of the program. After so many tries the
// fault is taken as lasting.
constexpr int kPassingFaultTries = 30;  // five minutes at the default period
QHash<QString, int>& FileTries() {
  static QHash<QString, int> tries;
  return tries;
}

// Counts a try of a file held back by a fault that may pass, saying the
// first one. False when the tries are over: the fault is taken as lasting.
bool TryAgainLater(const TRmkExchange& x, const QString& path, const QString& name, const QString& why, bool say) {
  const int tries = ++FileTries()[path];
  if (tries < kPassingFaultTries) {
    if (say && tries == 1)
      x.AddMessage(QStringLiteral("Файл загрузки %1 не загружен: %2. Загрузка будет повторена").arg(name, why));
    return true;
  }
  FileTries().remove(path);
  return false;
}

void ForgetTriesOfGoneFiles(const QDir& dir, const QStringList& names) {
  const QString folder = dir.absolutePath();
  for (auto it = FileTries().begin(); it != FileTries().end();) {
    const QFileInfo fi(it.key());
    if (fi.absolutePath() == folder && !names.contains(fi.fileName()))
      it = FileTries().erase(it);
    else
      ++it;
  }
}

// The looks at the waiting files, for the run of the program.
TSettledFiles& GoodsLooks() {
  static TSettledFiles looks;
  return looks;
}
TSettledFiles& RequestLooks() {
  static TSettledFiles looks;
  return looks;
}
bool goodsFirstLook = false, requestFirstLook = false;

// The goods files of the folder in the order they were written, by their
// places (GoodsFilePlace: the accounting side's names step past every file
// that waits). Equal places go by time, then by name.
QStringList GoodsFilesInWrittenOrder(const QDir& dir) {
  struct TEntry {
    quint64 place;
    qint64 time;
    QString name;
  };
  QList<TEntry> entries;
  for (const QFileInfo& fi : dir.entryInfoList()) {
    const QDateTime changed = fi.lastModified();
    entries.append({GoodsFilePlace(fi), changed.isValid() ? changed.toMSecsSinceEpoch() : 0, fi.fileName()});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    if (a.place != b.place) return a.place < b.place;
    if (a.time != b.time) return a.time < b.time;
    const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.name < b.name;
  });
  QStringList names;
  for (const TEntry& e : entries) names << e.name;
  return names;
}

// ---- the sales answer

QString IdsText(const QList<qint64>& ids) {
  QStringList texts;
  for (qint64 id : ids) texts << QString::number(id);
  return texts.join(QLatin1Char(','));
}

// A row without its time of day (written before rows had one) cannot be told
// from a new sale by the accounting side, so such a row that a period's
// answer has sent is kept here and left out of the answers of new rows. Only
// rows after last matter: new rows are never older.
QList<qint64> SentUntimedRows(qint64 last) {
  QList<qint64> ids;
  for (const QString& text : TSettings::GetValue(kSettingRmkObmenSentUntimed).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    qint64 id = 0;
    if (TryStrToInt64(text.trimmed(), id) && id > last) ids << id;
  }
  return ids;
}

QString SentUntimedText(QList<qint64> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return IdsText(ids);
}

bool HasNoTime(const QString& time) {
  qint64 t = 0;
  return !TryStrToInt64(time.trimmed(), t) || t == 0;
}

QString NumberText(const QVariant& v) { return v.isNull() ? QString() : FloatToStrG(v.toDouble()); }

// The rows an answer sends (over doc d JOIN doc_table t): the workplace's
// sales and returns after last but those left out, or those of its documents
// of the days from start to end.
struct TAnswerRows {
  QString where, order;
  QList<QVariant> params;
};

TAnswerRows SelectAnswerRows(const TRmkExchange& x, bool onlyNew, qint64 last, const QList<qint64>& leftOut, qint64 start,
                             qint64 end) {
  TAnswerRows r{QStringLiteral("d.org=? AND d.podr IS ? AND d.tip IN (2,3) AND d.num=? AND "), QString(),
                {IdValue(x.OrgId), IdValue(x.PodrId), x.Label}};
  // New rows are found by their ids, the others by the documents' days.
  if (onlyNew) {
    r.where += QStringLiteral("t.id>?");
    r.order = QStringLiteral("t.doc, t.id");
    r.params << last;
    if (!leftOut.isEmpty()) {
      r.where += QStringLiteral(" AND t.id NOT IN (SELECT value FROM json_each(?))");
      r.params << QStringLiteral("[%1]").arg(IdsText(leftOut));
    }
  } else {
    r.where += QStringLiteral("d.date>=? AND d.date<=?");
    r.order = QStringLiteral("d.date, d.tip, d.id, t.id");
    r.params << start << end;
  }
  return r;
}

// Writes the answer; last is raised to the greatest row id written, and the
// rows written without a time are added to untimed. The
// goods section comes before the documents, so the goods sold (a few hundred
// at most) are read first, and the rows are written as they are read.
void WriteSalesAnswer(TXMLWrite& w, const TRmkExchange& x, const TAnswerRows& rows, qint64& last, QList<qint64>& untimed) {
  OpenExchangeRoot(w, kExchangeUnloadRoot);
  WriteExchangeOrg(w, x.OrgName, x.OrgInn, x.Label);
  TQueryPtr g = dm->OpenSQL(TSqlText(QStringLiteral("SELECT g.*, gg.name AS group_name FROM goods g LEFT JOIN goods_group gg "
                                                    "ON gg.id=g.parent WHERE g.id IN (SELECT t.goods FROM doc d JOIN "
                                                    "doc_table t ON t.doc=d.id WHERE %1) ORDER BY g.id")
                                         .arg(rows.where),
                                     rows.params));
  QStringList producers;
  const int proizv = g->FieldIndex(QStringLiteral("proizv"));
  for (g->First(); !g->Eof(); g->Next())
    if (!g->Field(proizv).IsNull()) producers << QString::number(g->Field(proizv).AsLargeInt());
  producers.removeDuplicates();
  w.OpenNode(QStringLiteral("Производители"));
  if (!producers.isEmpty()) {
    TQueryPtr p = dm->OpenSQL(
        TSqlText(QStringLiteral("SELECT * FROM proizv WHERE id IN (%1) ORDER BY id").arg(producers.join(QLatin1Char(','))), {}));
    for (p->First(); !p->Eof(); p->Next()) WriteExchangeProizv(w, ExchangeProducerOf(*p));
  }
  w.Close(QStringLiteral("Производители"));
  w.OpenNode(QStringLiteral("Группы"));
  w.Close(QStringLiteral("Группы"));
  w.OpenNode(QStringLiteral("Товары"));
  for (g->First(); !g->Eof(); g->Next()) WriteExchangeGoods(w, ExchangeGoodsOf(*g), kSalesAnswerGoodsOrder);
  w.Close(QStringLiteral("Товары"));

  w.OpenNode(QStringLiteral("Документы"));
  TPreparedSQL q(*dm, QStringLiteral("SELECT t.id, t.doc, t.goods, d.tip, d.date, d.num, d.ttn, t.amount, t.price, t.sum, "
                                     "t.oplata, t.user, t.cheque, t.smena, t.time FROM doc d JOIN doc_table t ON t.doc=d.id "
                                     "WHERE %1 ORDER BY %2")
                          .arg(rows.where, rows.order));
  q.Open(rows.params);
  qint64 doc = -1;
  while (q.Next()) {
    if (q.Int64(1) != doc) {
      if (doc >= 0) w.Close(QStringLiteral("Документ"));
      doc = q.Int64(1);
      OpenExchangeDoc(w, TExchangeDoc{GetDocTipName(int(q.Int64(3))), UnixToDateText(q.Int64(4)), q.Text(5), q.Text(6),
                                      QString(), QString(), QString()});
    }
    WriteExchangeRow(w, TExchangeRow{QString::number(q.Int64(2)), NumberText(q.Value(7)), q.Text(8), q.Text(9), QString(),
                                     q.Text(10), q.Text(11), q.Text(12), q.Text(13), q.Text(14)},
                     true);
    last = std::max(last, q.Int64(0));
    if (HasNoTime(q.Text(14))) untimed << q.Int64(0);
  }
  w.Close(QStringLiteral("Документы"));
  w.Close();
}

// ---- the answer being put in place

// What an answer records (the mark of new rows, the rows without a time it
// sent) is stored, with the temporary file it is renamed from, its size and
// hash and the request it answers, just before the rename that puts it in
// place. A kill or a failure between the answer and its record is then told
// apart at the next tick: the temporary still there, the answer never went
// out. Gone, it proves nothing (a failed rename removes it, and so may a
// hand): the answer went out only when its bytes are found in the folder, in
// place or as the copy the accounting side took and keeps; otherwise the
// request is answered again and nothing is recorded, since an answer sent
// twice loses nothing while one recorded but lost loses its rows.
struct TAnswerRecord {
  QString temp;
  TFileLook request;
  QString last, untimed;  // LAST_TRANS and SENT_UNTIMED once it is in place
  QString answer;         // its path, size and SHA-256
  qint64 size = -1;
  QString hash;
};

std::optional<TAnswerRecord> ReadAnswerRecord() {
  const QJsonObject o = QJsonDocument::fromJson(TSettings::GetValue(kSettingRmkObmenAnswer).toUtf8()).object();
  if (o.isEmpty()) return std::nullopt;
  return TAnswerRecord{o.value(QStringLiteral("temp")).toString(),
                       JsonLook(o.value(QStringLiteral("request")).toObject()),
                       o.value(QStringLiteral("last")).toString(),
                       o.value(QStringLiteral("untimed")).toString(),
                       o.value(QStringLiteral("answer")).toString(),
                       qint64(o.value(QStringLiteral("size")).toDouble(-1)),
                       o.value(QStringLiteral("hash")).toString()};
}

// Stores the record (an empty temp: the answer is in place), or clears it.
void StoreAnswerRecord(const TAnswerRecord* r) {
  QString text;
  if (r)
    text = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("temp"), r->temp},
                                                       {QStringLiteral("request"), LookJson(r->request)},
                                                       {QStringLiteral("last"), r->last},
                                                       {QStringLiteral("untimed"), r->untimed},
                                                       {QStringLiteral("answer"), r->answer},
                                                       {QStringLiteral("size"), double(r->size)},
                                                       {QStringLiteral("hash"), r->hash}})
                                 .toJson(QJsonDocument::Compact));
  TSettings::SetValue(kSettingRmkObmenAnswer, text);
}

QString AnswerHash(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// True when the answer's bytes are in its folder: in place, or under a name
// the accounting side gives the answer it takes (it keeps the last one it
// filed there).
bool AnswerFound(const TAnswerRecord& r) {
  if (r.answer.isEmpty() || r.size < 0 || r.hash.isEmpty()) return false;
  const QFileInfo answer(r.answer);
  const QDir dir = answer.dir();
  QStringList names{answer.fileName()};
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsTakenAnswerName(name)) names << name;
  for (const QString& name : names) {
    const QFileInfo fi(dir.filePath(name));
    if (fi.isSymLink() || !fi.isFile() || fi.size() != r.size) continue;
    QFile f(fi.filePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (hash.addData(&f) && QString::fromLatin1(hash.result().toHex()) == r.hash) return true;
  }
  return false;
}

// The answer is in place: what it records is stored, and the record is
// kept as in place until its request goes.
void RecordAnswerPlaced(TAnswerRecord r) {
  TSettingsBatch batch;
  TSettings::SetValue(kSettingRmkObmenLastTrans, r.last);
  TSettings::SetValue(kSettingRmkObmenSentUntimed, r.untimed);
  r.temp.clear();
  StoreAnswerRecord(&r);
  batch.Commit();
}

bool DeleteRequest(const TRmkExchange& x, const QString& requestPath) {
  if (QFile::remove(requestPath)) return true;
  x.ShowInfo(QStringLiteral("Не удалось удалить файл запроса данных request.xml! Рекомендуется удалить этот файл"));
  return false;
}

// Nothing: go on and answer what is asked; Wait: answer nothing this tick.
enum class TFinished { Nothing, Wait, RequestDone, Stop };

// Finishes an answer stopped on the way (see TAnswerRecord).
TFinished FinishAnswerOnTheWay(const TRmkExchange& x, const QString& requestPath) {
  const std::optional<TAnswerRecord> r = ReadAnswerRecord();
  if (!r) return TFinished::Nothing;
  if (!r->temp.isEmpty()) {
    const QFileInfo temp(r->temp);
    // A folder out of reach (a share not mounted, not readable) tells
    // nothing yet, and nothing is answered over the record meanwhile.
    if (!temp.dir().exists() || !temp.dir().isReadable()) return TFinished::Wait;
    if (temp.exists() || temp.isSymLink()) {
      StoreAnswerRecord(nullptr);  // it never went out; the writer clears its leftover
      return TFinished::Nothing;
    }
    if (!AnswerFound(*r)) {
      // Not known to have gone out: the request there is answered again
      // from the mark as it was. With no request yet (an emptied folder
      // among others) the record waits, so an answer found later still counts.
      const QFileInfo request(requestPath);
      if (!request.exists() && !request.isSymLink()) return TFinished::Wait;
      StoreAnswerRecord(nullptr);
      return TFinished::Nothing;
    }
    RecordAnswerPlaced(*r);
  }
  TFileLook now;
  if (LookAtFile(requestPath, now) && now == r->request) {
    if (!DeleteRequest(x, requestPath)) return TFinished::Stop;
    StoreAnswerRecord(nullptr);
    return TFinished::RequestDone;
  }
  StoreAnswerRecord(nullptr);
  return TFinished::Nothing;
}

}  // namespace

bool ImportExchangeFiles(const TRmkExchange& x) {
  bool suspended = false;
  goodsFirstLook = false;
  QDir dir(x.DirIn);
  dir.setNameFilters({QStringLiteral("in*.xml")});
  dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
  const QStringList names = GoodsFilesInWrittenOrder(dir);
  ForgetTriesOfGoneFiles(dir, names);
  QStringList paths;
  for (const QString& name : names) paths << dir.filePath(name);
  GoodsLooks().KeepOnly(paths);
  QList<TDoneFile> done = ReadDoneFiles();
  TidyDoneFiles(dir, done);
  IAutoCursor cursor;
  if (!names.isEmpty()) CreateAutoCursor(crHourGlass, cursor);
  // A file that waits for something to pass holds back every file written
  // after it: taken before it, an older file's goods would overwrite the
  // newer ones. A file put aside, deleted or done with holds nothing back.
  qsizetype next = 0;
  for (; next < names.size(); ++next) {
    const QString& name = names[next];
    const QString path = dir.filePath(name);
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) continue;  // a dangling link is refused below
    TFileLook look;
    const bool regular = LookAtFile(path, look);
    if (regular && IsDone(done, name, look)) continue;
    if (regular) {
      const TSettledFiles::TState state = GoodsLooks().Look(path);
      if (state == TSettledFiles::FirstLook) {
        goodsFirstLook = true;
        break;
      }
      if (state == TSettledFiles::Changed) {
        // Still being written; one that never stops is given up in time.
        const QString why = QStringLiteral("файл не перестает изменяться");
        if (TryAgainLater(x, path, name, why, false)) break;
        GiveUp(x, path, name, why, done);
        continue;
      }
    }
    TParsed parsed = ParseExchangeFile(path, kImpClass);
    if (parsed.unreadable) {
      if (!QFileInfo::exists(path)) continue;  // taken away meanwhile
      const QString why = WhyUnreadable(path);
      if (TryAgainLater(x, path, name, why, true)) break;
      GiveUp(x, path, name, why, done);
      continue;
    }
    if (!parsed.refusal.isEmpty()) {
      if (!PutAside(x, path, name, parsed.refusal)) suspended = true;
      continue;
    }
    if (parsed.notXml) {
      if (!DeleteBadFile(x, path,
                         QStringLiteral("Удален некорректный xml файл загрузки ") + name + QStringLiteral(". Загрузка данных не произведена!"),
                         QStringLiteral("Не удалось удалить некорректный xml файл загрузки ") + name +
                             QStringLiteral("! Обмен приостановлен до следующего запуска программы!")))
        suspended = true;
      continue;
    }
    if (!parsed.tree || !parsed.tree->TreeValid()) {
      if (!DeleteBadFile(x, path,
                         QStringLiteral("Удален некорректный файл загрузки ") + name + QStringLiteral(". Загрузка данных не произведена!"),
                         QStringLiteral("Не удалось удалить некорректный файл загрузки ") + name +
                             QStringLiteral("! Обмен приостановлен до следующего запуска программы!")))
        suspended = true;
      continue;
    }
    // Known as applied in the same commit as its goods: a file that then
    // stays (it cannot be deleted, or the program was killed first) is
    // never applied again, after a newer one least of all.
    QList<TDoneFile> withThis = done;
    withThis << TDoneFile{name, look, true, DoneFilesNow()};
    try {
      TUnitOfWork unit;
      TGoodsFileImport(x).Run(*parsed.tree);
      StoreDoneFiles(withThis);
      unit.Commit();
    } catch (const std::exception& e) {
      // Nothing of the file is kept. A fault of the moment leaves the file
      // for a later tick, said once; anything else puts it aside for a look.
      const auto* db = dynamic_cast<const EDatabaseError*>(&e);
      if (db && db->Passing() && TryAgainLater(x, path, name, ExceptionMessage(e), true)) break;
      FileTries().remove(path);
      SendErrorReport(e, QString());
      if (PutAside(x, path, name, ExceptionMessage(e))) continue;
      // Left in its folder, it may yet be taken at a later start.
      suspended = true;
      break;
    }
    FileTries().remove(path);
    // Deleted, it is remembered no longer; left, it is never applied again.
    if (::unlink(QFile::encodeName(path).constData()) == 0) {
      StoreDoneFiles(done);
    } else {
      const QString why = ErrnoText(errno);
      done = withThis;
      x.AddMessage(QStringLiteral("Не удалось удалить файл загрузки!"));
      x.AddMessage(QStringLiteral("Файл загрузки %1 загружен, но не удален (%2): больше он загружаться не будет").arg(name, why));
    }
  }
  // The files held back are looked at too, so that they are known as
  // settled once their turn comes.
  for (++next; next < names.size(); ++next) GoodsLooks().Look(dir.filePath(names[next]));
  return !suspended;
}

namespace {

// Why the answer may not have this name, or empty when it may: the answer
// replaces what bears its name, so a request must not point it at itself,
// at a goods file or at a file the exchange keeps for itself.
QString AnswerNameRefusal(const QString& name) {
  static const QRegularExpression kGoodsFile(QStringLiteral("^in.*\\.xml$"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kNotAName(QStringLiteral("[\\x00-\\x1f\\x7f]"));
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || kNotAName.match(name).hasMatch())
    return QStringLiteral("не является именем файла в каталоге обмена");
  if (name.compare(QLatin1String("request.xml"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("совпадает с именем файла запроса");
  if (kGoodsFile.match(name).hasMatch()) return QStringLiteral("является именем файла загрузки товаров");
  if (IsTakenAnswerName(name) || name.compare(QLatin1String("bad"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("является именем служебного файла обмена");
  return QString();
}

}  // namespace

bool AnswerDataRequest(const TRmkExchange& x) {
  requestFirstLook = false;
  const QString requestPath = QDir(x.DirOut).filePath(QStringLiteral("request.xml"));
  switch (FinishAnswerOnTheWay(x, requestPath)) {
    case TFinished::Stop: return false;
    case TFinished::RequestDone:
    case TFinished::Wait: return true;
    case TFinished::Nothing: break;
  }
  RequestLooks().KeepOnly({requestPath});
  const QFileInfo fi(requestPath);
  if (!fi.exists() && !fi.isSymLink()) return true;
  TFileLook requestLook;
  if (LookAtFile(requestPath, requestLook)) {
    const TSettledFiles::TState state = RequestLooks().Look(requestPath);
    if (state == TSettledFiles::FirstLook) requestFirstLook = true;
    if (state != TSettledFiles::Settled) return true;
  }
  TParsed parsed = ParseExchangeFile(requestPath, kRequestExpClass);
  if (parsed.unreadable) return true;
  if (!parsed.refusal.isEmpty() || parsed.notXml) {
    if (!parsed.refusal.isEmpty()) x.AddMessage(parsed.refusal);
    x.ShowInfo(QStringLiteral("Не удалось прочитать файл запроса данных request.xml! Обмен прекращен до следующего запуска программы!"));
    QFile::remove(requestPath);
    return false;
  }
  if (!parsed.tree || !parsed.tree->TreeValid()) {
    x.ShowInfo(QStringLiteral("Неверный формат файл запроса данных request.xml! Обмен прекращен до следующего запуска программы!"));
    QFile::remove(requestPath);
    return false;
  }
  TNode& request = *parsed.tree;
  const bool onlyNew = request.HasNode(QStringLiteral("Новые"));
  const QDate today = NowLocal().date();
  QDate from, to;
  if (!TryTextToDate(request.GetValue(QStringLiteral("ДатаНачала")), from)) from = today;
  if (!TryTextToDate(request.GetValue(QStringLiteral("ДатаОкончания")), to)) to = today;
  const qint64 start = DateToUnix(from), end = DateToUnix(to) + 86399;
  // Only the name: the answer is always written inside the outbound folder.
  const QString givenName = request.GetValue(QStringLiteral("ИмяФайла"));
  const QString fileName = givenName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  // Refused: the request stays for a look, nothing is marked as sent.
  const QString why = AnswerNameRefusal(fileName);
  if (!why.isEmpty()) {
    x.ShowInfo(QStringLiteral("Имя файла ответа \"") + givenName + QStringLiteral("\" в файле запроса данных request.xml ") + why +
               QStringLiteral("! Запрос не выполнен, обмен прекращен до следующего запуска программы!"));
    return false;
  }
  const QString answerPath = QDir(x.DirOut).filePath(fileName);
  const QString lastText = TSettings::GetValue(kSettingRmkObmenLastTrans);
  const qint64 last = lastText.toLongLong();

  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  QList<qint64> sentUntimed = SentUntimedRows(last), untimed;
  qint64 written = last;
  TXMLWrite w(QStringLiteral("utf-8"));
  WriteSalesAnswer(w, x, SelectAnswerRows(x, onlyNew, last, sentUntimed, start, end), written, untimed);
  // Only an answer of new rows moves the mark: a period's rows say nothing of
  // the rows before them, which a later request for new rows must still send.
  // A period's rows without a time are kept instead, to be left out of them.
  TAnswerRecord record{QString(), requestLook, lastText, TSettings::GetValue(kSettingRmkObmenSentUntimed)};
  if (onlyNew && written > last) {
    record.last = QString::number(written);
    record.untimed = SentUntimedText(SentUntimedRows(written));
  } else if (!onlyNew) {
    for (qint64 id : untimed)
      if (id > last) sentUntimed << id;
    record.untimed = SentUntimedText(sentUntimed);
  }
  record.answer = answerPath;
  bool saved = false;
  try {
    saved = w.SaveToFile(answerPath, [&record, &w](const QString& temp) {
      const QByteArray bytes = w.Bytes();
      record.temp = temp;
      record.size = bytes.size();
      record.hash = AnswerHash(bytes);
      StoreAnswerRecord(&record);
    });
  } catch (...) {
    // Not in place: nothing is to be recorded. A record left here all the
    // same is settled at the next tick by what the folder holds.
    try {
      StoreAnswerRecord(nullptr);
    } catch (...) {
    }
    throw;
  }
  // In place: recorded before its request goes, so that a request left by a
  // kill is known as answered and never answered again over its answer.
  if (saved) RecordAnswerPlaced(record);
  if (!DeleteRequest(x, requestPath)) return false;
  if (saved) StoreAnswerRecord(nullptr);
  return true;
}

bool ExchangeLooksAgainSoon() { return goodsFirstLook || requestFirstLook; }
