#include "reports/rmk_exchange.h"

#include <algorithm>
#include <limits>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/nodes_read.h"
#include "core/settled_file.h"
#include "refbooks/goods_groups.h"
#include "refbooks/rests.h"
#include "reports/nodes_import.h"
#include "services/show_messages.h"

namespace {

QVariant IdValue(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

const QString kSalesFile = QStringLiteral("sales.xml");
const QString kRequestFile = QStringLiteral("request.xml");
// The options of the request last written into a folder, kept until its
// answer is filed, so a late answer is filed as it was asked for.
const QString kPendingSection = QStringLiteral("EXCH"), kPendingSubsection = QStringLiteral("RMK_REQUEST");
// The names of the taken answers filed from a folder whose copies may still
// be there (joined by ';', the last filed last), stored in the commit of the
// rows: such a copy is known as filed. The last one is kept in the folder,
// the workplace's proof that its answer came (it may have been stopped
// before noting what it sent); the others go.
const QString kFiledSubsection = QStringLiteral("RMK_FILED");

QStringList FiledCopies(const QString& folder) {
  return TSettings::GetValue(kPendingSection, kFiledSubsection, folder, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The copies filed before the last one go; the last stays. A name is
// forgotten only when its copy is known gone: removed, or missing beside the
// last one (a folder out of reach or emptied shows neither, and a copy
// forgotten there would be filed again once it is back).
void RemoveOlderCopies(const QString& folder) {
  const QStringList names = FiledCopies(folder);
  if (names.size() < 2) return;
  const QDir dir(folder);
  const bool reached = QFileInfo(dir.filePath(names.last())).isFile();
  QStringList kept;
  for (qsizetype i = 0; i + 1 < names.size(); ++i) {
    const QFileInfo copy(dir.filePath(names[i]));
    const bool there = copy.exists() || copy.isSymLink();
    if (there ? !QFile::remove(copy.filePath()) : !reached) kept << names[i];
  }
  kept << names.last();
  if (kept != names) TSettings::SetValue(kPendingSection, kFiledSubsection, folder, kept.join(QLatin1Char(';')));
}

QString PendingText(const TSalesRequest& r) {
  return QStringList{BoolToStr01(r.OnlyNew), r.From.toString(QStringLiteral("dd.MM.yyyy")),
                     r.To.toString(QStringLiteral("dd.MM.yyyy")), BoolToStr01(r.Clear)}
      .join(QLatin1Char(';'));
}

// An answer nobody asked for here is filed as new sales.
TSalesRequest PendingRequest(const QString& folder) {
  const QStringList parts =
      TSettings::GetValue(kPendingSection, kPendingSubsection, folder, QString()).split(QLatin1Char(';'));
  TSalesRequest r;
  if (parts.size() == 4) {
    r.OnlyNew = Str01ToBool(parts[0]);
    r.From = QDate::fromString(parts[1], QStringLiteral("dd.MM.yyyy"));
    r.To = QDate::fromString(parts[2], QStringLiteral("dd.MM.yyyy"));
    r.Clear = Str01ToBool(parts[3]) && !r.OnlyNew;
  }
  return r;
}

// ---- filing one answer

qint64 IntOrZero(const QString& text) {
  qint64 v = 0;
  return TryStrToInt64(text.trimmed(), v) ? v : 0;
}

// A row of a register's day document as its answer tells it: the answer
// carries no row id, so this is all that tells two rows apart.
struct TSaleRowKey {
  qint64 cheque = 0, smena = 0, time = 0, goods = 0;
  double amount = 0;
  QString sum;
  bool operator==(const TSaleRowKey&) const = default;
};

size_t qHash(const TSaleRowKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.cheque, k.smena, k.time, k.goods, k.amount, k.sum);
}

// The rows a document held before this answer, and how many of each the
// answer has brought so far: the n-th equal row of a cheque is new only
// when fewer than n are filed.
struct TFiledRows {
  QHash<TSaleRowKey, int> filed, met;
};

class TSalesAnswerFiling {
 public:
  TSalesAnswerFiling(const QString& path, const QString& podrId, const TSalesRequest& r)
      : path_(path), podrId_(podrId), request_(r) {}
  // False when the answer was not filed (its line is in the log).
  bool Run(TNode& root, const TOrg& current);

 private:
  void Groups(TNode& root);
  void Goods(TNode& root);
  void Document(TNodeIterator& it);
  TFiledRows& FiledRows(const QString& doc);
  QString path_, podrId_;
  TSalesRequest request_;
  QString org_, podr_, number_;
  QHash<QString, QString> producers_, groups_, goods_;
  QSet<QString> cleared_;  // documents whose rows this answer replaced
  QHash<QString, TFiledRows> filedRows_;  // by document
};

bool TSalesAnswerFiling::Run(TNode& root, const TOrg& current) {
  TNode* org = root.FindNode(QStringLiteral("Организация"));
  const QString inn = org ? org->GetValue(QStringLiteral("ИНН")) : QString();
  org_ = inn == current.INN ? current.ID
                            : dm->Prepared(QStringLiteral("SELECT id FROM org WHERE inn=? ORDER BY id LIMIT 1")).FirstValue({inn});
  if (org_.isEmpty()) {
    AddMessage(QStringLiteral("ИНН организации в файле данных о продажах ") + path_ +
               QStringLiteral(" не соотвествует ни одной организации. Загрузка данных не произведена!"));
    return false;
  }
  // The register's subdivision belongs to the current organisation only.
  podr_ = org_ == current.ID ? podrId_ : QString();
  number_ = org ? org->GetValue(QStringLiteral("Подразделение")) : QString();
  TUnitOfWork unit;
  producers_ = FindOrAddFileProducers(root);
  Groups(root);
  Goods(root);
  if (TNode* docs = root.FindNode(QStringLiteral("Документы")))
    for (TNodeIterator it = docs->GetIterator(QStringLiteral("Документ")); it.Next();) Document(it);
  unit.Commit();
  return true;
}

void TSalesAnswerFiling::Groups(TNode& root) {
  TNode* list = root.FindNode(QStringLiteral("Группы"));
  if (!list) return;
  for (TNodeIterator it = list->GetIterator(QStringLiteral("Группа")); it.Next();) {
    const QString id = FindOrAddGroup(it.GetValue(QStringLiteral("Наименование")),
                                      groups_.value(it.GetValue(QStringLiteral("Родитель"))));
    groups_.insert(it.GetValue(QStringLiteral("Ид")), id);
  }
}

void TSalesAnswerFiling::Goods(TNode& root) {
  TNode* list = root.FindNode(QStringLiteral("Товары"));
  if (!list) return;
  for (TNodeIterator it = list->GetIterator(QStringLiteral("Товар")); it.Next();) {
    const QString group = groups_.value(it.GetValue(QStringLiteral("Группа")));
    const QString producer = producers_.value(it.GetValue(QStringLiteral("Производитель")));
    double volume = 0;
    if (!TryTextToFloat(it.GetValue(QStringLiteral("Объем")).replace(QLatin1Char(','), QLatin1Char('.')), volume)) volume = 0;
    const QString alccode = it.GetValue(QStringLiteral("AlcCode")), barcode = it.GetValue(QStringLiteral("Штрихкод")),
                  code = it.GetValue(QStringLiteral("Код")), name = it.GetValue(QStringLiteral("Наименование")),
                  kind = it.GetValue(QStringLiteral("КодВида")),
                  price = StoredNumberText(it.GetValue(QStringLiteral("Цена")));
    QString id;
    const std::pair<const char*, QString> keys[] = {{"alccode", alccode}, {"barcode", barcode}, {"code", code}, {"name", name}};
    for (const auto& [column, value] : keys) {
      if (value.isEmpty()) continue;
      id = dm->Prepared(QStringLiteral("SELECT id FROM goods WHERE %1=? ORDER BY id LIMIT 1").arg(QLatin1String(column)))
               .FirstValue({value});
      if (!id.isEmpty()) break;
    }
    if (id.isEmpty()) {
      if (!kind.isEmpty())
        TPreparedSQL(*dm, QStringLiteral("INSERT INTO goods (name, code, barcode, alccode, vid, parent, proizv, volume, price, "
                                         "not_alco) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"))
            .Exec({name, code, barcode, alccode, kind, IdValue(group), IdValue(producer),
                   QString::number(volume, 'f', 4).toDouble(), price});
      else
        TPreparedSQL(*dm, QStringLiteral("INSERT INTO goods (name, code, barcode, vid, parent, proizv, price, not_alco) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, 1)"))
            .Exec({name, code, barcode, kind, IdValue(group), IdValue(producer), price});
      id = dm->GetLastInsertId();
    }
    goods_.insert(it.GetValue(QStringLiteral("Ид")), id);
  }
}

TFiledRows& TSalesAnswerFiling::FiledRows(const QString& doc) {
  auto it = filedRows_.find(doc);
  if (it != filedRows_.end()) return *it;
  TFiledRows& rows = filedRows_[doc];
  TPreparedSQL q(*dm, QStringLiteral("SELECT cheque, smena, time, goods, amount, sum FROM doc_table WHERE doc=?"));
  q.Open({doc.toLongLong()});
  while (q.Next())
    ++rows.filed[TSaleRowKey{q.Int64(0), q.Int64(1), q.Int64(2), q.Int64(3), q.Double(4), StoredNumberText(q.Text(5))}];
  return rows;
}

void TSalesAnswerFiling::Document(TNodeIterator& it) {
  // The rows filed move the rests below, as a saved document does.
  TOwnDocWrites own;
  const QString kindName = it.GetValue(QStringLiteral("Вид")), number = it.GetValue(QStringLiteral("Номер")),
                dateText = it.GetValue(QStringLiteral("Дата"));
  const QString docName = kindName + QStringLiteral(" № ") + number + QStringLiteral(" от ") + dateText;
  const int tip = GetDocTipByName(kindName);
  if (tip != DocSale && tip != DocReturnFromBuyer) {
    AddMessage(QStringLiteral("Неверный вид документа ") + docName);
    return;
  }
  QDate day;
  if (!TryTextToDate(dateText, day)) {
    AddMessage(QStringLiteral("При загрузке документа ") + kindName + QStringLiteral(" № ") + number +
               QStringLiteral(" не удалось определить дату ") + dateText);
    return;
  }
  const qint64 date = DateToUnix(day);
  QString doc = dm->Prepared(QStringLiteral("SELECT id FROM doc WHERE org=? AND podr IS ? AND tip=? AND date=? AND num=? "
                                            "ORDER BY id LIMIT 1"))
                    .FirstValue({IdValue(org_), IdValue(podr_), tip, date, number_});
  if (!doc.isEmpty()) {
    if (request_.Clear && !cleared_.contains(doc)) {
      // The old rows' effect leaves the rests with them.
      ReverseDocRests(doc);
      TPreparedSQL(*dm, QStringLiteral("DELETE FROM doc_table WHERE doc=?")).Exec({doc.toLongLong()});
      cleared_.insert(doc);
    }
    AddMessage(QStringLiteral("Изменен документ %1 № %2 от %3").arg(kindName, number_, dateText));
  } else {
    TPreparedSQL(*dm, QStringLiteral("INSERT INTO doc (tip, num, date, org, podr) VALUES (?, ?, ?, ?, ?)"))
        .Exec({tip, number_, date, IdValue(org_), IdValue(podr_)});
    doc = dm->GetLastInsertId();
    cleared_.insert(doc);
    AddMessage(QStringLiteral("Создан документ %1 № %2 от %3").arg(kindName, number_, dateText));
  }
  qint64 line = IntOrZero(dm->Prepared(QStringLiteral("SELECT max(num) FROM doc_table WHERE doc=?")).FirstValue({doc.toLongLong()}));
  // Rows already filed are skipped, whichever import filed them: new sales
  // are sent again when the register was stopped between writing its answer
  // and noting what it sent, and a period sends every row of its days. Among
  // new sales a row without its time cannot be told from a new one (a peer's
  // file may leave it out) and is filed; a period's rows are all its days
  // hold, so there the n-th equal row is the n-th filed one, time or not.
  TFiledRows& known = FiledRows(doc);
  int skipped = 0;
  TRestList rests;
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO doc_table (doc, num, goods, amount, price, sum, oplata, user, cheque, "
                                          "smena, time) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"));
  for (TNodeIterator row = it.GetIterator(QStringLiteral("Товар")); row.Next();) {
    const QString key = row.GetValue(QStringLiteral("Ид"));
    const QString goods = goods_.value(key);
    if (goods.isEmpty()) {
      AddMessage(QStringLiteral("При загрузке документа ") + docName + QStringLiteral(" не был найден товар с Ид ") + key);
      continue;
    }
    const QString amountText = row.GetValue(QStringLiteral("Количество"));
    double amount = 0;
    if (!TryTextToFloat(QString(amountText).replace(QLatin1Char(','), QLatin1Char('.')), amount)) amount = 0;
    amount = QString::number(amount, 'f', 5).toDouble();
    if (amount == 0) {
      AddMessage(QStringLiteral("При загрузке документа ") + docName + QStringLiteral(" некорректно указано количество ") +
                 amountText);
      continue;
    }
    const TSaleRowKey k{IntOrZero(row.GetValue(QStringLiteral("НомерЧека"))), IntOrZero(row.GetValue(QStringLiteral("НомерСмены"))),
                        IntOrZero(row.GetValue(QStringLiteral("Время"))), goods.toLongLong(), amount,
                        StoredNumberText(row.GetValue(QStringLiteral("Сумма")))};
    if ((k.time != 0 || !request_.OnlyNew) && ++known.met[k] <= known.filed.value(k)) {
      ++skipped;
      continue;
    }
    insert.Exec({doc.toLongLong(), ++line, k.goods, amount, StoredNumberText(row.GetValue(QStringLiteral("Цена"))), k.sum,
                 IntOrZero(row.GetValue(QStringLiteral("ВидОплаты"))), k.cheque, k.smena, k.time});
    rests.Add(goods.toInt(), amount);
  }
  if (skipped > 0)
    AddMessage(QStringLiteral("В документе %1 № %2 от %3 пропущено строк, загруженных ранее: %4")
                   .arg(kindName, number_, dateText)
                   .arg(skipped));
  // The rests and the total once for the document: the same as row by row.
  if (tip == DocSale)
    SubtractDocRests(org_, podr_, date, rests);
  else
    AddDocRests(org_, podr_, date, rests);
  TPreparedSQL(*dm, QStringLiteral("UPDATE doc SET itogo=(SELECT TOTAL(sum) FROM doc_table WHERE doc=?1) WHERE id=?1"))
      .Exec({doc.toLongLong()});
}

// ---- waiting for the answer

// True when the user wants to go on after each ten seconds of waiting.
bool WaitSeconds(int& waited, const QString& question) {
  ExchangeWaitSecond();
  if (++waited % 10 != 0) return true;
  return AskYesNo(question);
}

// Waits until the answer has settled and takes it under a name of this
// import's own, so that it is never filed twice. The taken path, or empty
// when the user gave up or it could not be taken (said).
QString TakeAnswer(const QString& folder, bool justFound) {
  const QString answer = QDir(folder).filePath(kSalesFile);
  int waited = 0;
  if (justFound)
    for (int i = 0; i < 5; ++i) ExchangeWaitSecond();
  // Looked at each second: settled when two looks agree, whatever the
  // workplace's clock says of its time.
  TSettledFiles looks;
  while (!looks.IsFileSettled(answer))
    if (!WaitSeconds(waited, QStringLiteral("Не удалось открыть файл ") + answer + QStringLiteral(". Попробовтаь еще раз?")))
      return QString();
  const QString taken = QDir(folder).filePath(QStringLiteral("sales_") + dm->NewUuidHex() + QStringLiteral(".xml"));
  if (!QFile::rename(answer, taken)) {
    AddMessage(QStringLiteral("Не удалось удалить файл с данными о продажах ") + answer +
               QStringLiteral(". Удалите его самостоятельно!"));
    return QString();
  }
  return taken;
}

// Files the taken answer (named shown in the messages). Its rows, the
// folder's request answered and the copy's name are one commit; the copy
// stays as the one filed last, those filed before go.
void FileAnswer(const TOrg& org, const QString& folder, const QString& taken, const QString& podrId,
                const TSalesRequest& request, const QString& shown) {
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(taken, kExchangeXmlMaxBytes, bytes, refusal, TImportLinks::Refuse)) {
    AddMessage(refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл ") + shown : refusal.replace(taken, shown));
    // A link or no file at all under the taken name is no answer: the name
    // goes (never what a link points to).
    const QFileInfo fi(taken);
    if (fi.isSymLink() || (fi.exists() && !fi.isFile())) QFile::remove(taken);
    return;
  }
  std::unique_ptr<TNode> tree;
  try {
    RegisterImportNodes();
    tree = BuildNodeTree(TNodeClass(kImpClass), bytes, false);
  } catch (const EXMLReadError&) {
  }
  if (!tree || !tree->TreeValid()) {
    if (QFile::remove(taken))
      AddMessage(QStringLiteral("Удален некорректный xml файл с данными о продажах ") + shown +
                 QStringLiteral(". Загрузка данных не произведена!"));
    else
      AddMessage(QStringLiteral("Некорректный xml файл с данными о продажах ") + shown +
                 QStringLiteral(" удалить не удалось. Загрузка данных не произведена!"));
    return;
  }
  TUnitOfWork unit;
  if (!TSalesAnswerFiling(shown, podrId, request).Run(*tree, org)) return;
  TSettings::SetValue(kPendingSection, kPendingSubsection, folder, QString());
  QStringList filed = FiledCopies(folder);
  filed.removeAll(QFileInfo(taken).fileName());
  filed << QFileInfo(taken).fileName();
  TSettings::SetValue(kPendingSection, kFiledSubsection, folder, filed.join(QLatin1Char(';')));
  unit.Commit();
  RemoveOlderCopies(folder);
}

// The answers an earlier import took and did not file (it was killed, or
// the answer's organisation was unknown), oldest first.
QStringList TakenAnswers(const QString& folder) {
  QStringList paths;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden, QDir::Time | QDir::Reversed);
  for (const QFileInfo& fi : entries)
    if (IsTakenAnswerName(fi.fileName())) paths << fi.filePath();
  return paths;
}


// ---- the files written for the workplaces

void WriteSalesRequest(TXMLWrite& w, const TOrg& org, const TSalesRequest& r) {
  w.OpenNodeWithAttrs(kExchangeRequestRoot,
                      {QStringLiteral("ДатаНачала"), QStringLiteral("ДатаОкончания"), QStringLiteral("ИмяФайла")},
                      {DateToText(r.From), DateToText(r.To), kSalesFile});
  if (r.OnlyNew) w.WriteNode(QStringLiteral("Новые"), QString());
  w.OpenNodeWithAttrs(QStringLiteral("Организация"),
                      {QStringLiteral("Наименование"), QStringLiteral("ИНН"), QStringLiteral("Подразделение")},
                      {org.NAME, org.INN, QString()});
  w.Close();
  w.Close();
}

// The goods (all when ids is empty) with their producers and the groups
// that hold them directly, parents first.
void WriteGoodsFile(TXMLWrite& w, const TOrg& org, const QStringList& ids) {
  // The ids are the database's own numbers.
  QStringList numbers;
  for (const QString& id : ids) numbers << QString::number(id.toLongLong());
  const QString where = ids.isEmpty() ? QStringLiteral("1") : QStringLiteral("g.id IN (%1)").arg(numbers.join(QLatin1Char(',')));
  OpenExchangeRoot(w, kExchangeGoodsRoot);
  WriteExchangeOrg(w, org.NAME, org.INN, QString());
  w.OpenNode(QStringLiteral("Производители"));
  TQueryPtr p = dm->OpenSQL(TSqlText(
      QStringLiteral("SELECT * FROM proizv WHERE id IN (SELECT g.proizv FROM goods g WHERE %1) ORDER BY id").arg(where), {}));
  for (p->First(); !p->Eof(); p->Next()) WriteExchangeProizv(w, ExchangeProducerOf(*p));
  w.Close(QStringLiteral("Производители"));
  w.OpenNode(QStringLiteral("Группы"));
  TQueryPtr gr = dm->OpenSQL(TSqlText(
      QStringLiteral("SELECT * FROM goods_group WHERE id IN (SELECT g.parent FROM goods g WHERE %1) ORDER BY level, num, id").arg(where),
      {}));
  for (gr->First(); !gr->Eof(); gr->Next())
    WriteExchangeGroup(w, gr->Field(0).AsString(), gr->FieldByName(QStringLiteral("name")).AsString(),
                       gr->FieldByName(QStringLiteral("parent")).AsString());
  w.Close(QStringLiteral("Группы"));
  w.OpenNode(QStringLiteral("Товары"));
  TQueryPtr g = dm->OpenSQL(TSqlText(QStringLiteral("SELECT g.* FROM goods g WHERE %1 ORDER BY g.id").arg(where), {}));
  for (g->First(); !g->Eof(); g->Next()) WriteExchangeGoods(w, ExchangeGoodsOf(*g), kGoodsFileOrder);
  w.Close(QStringLiteral("Товары"));
  w.Close();
}

}  // namespace

std::function<void()> ExchangeWaitSecond = [] {
  const QDeadlineTimer deadline(1000);
  while (!deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, int(std::max<qint64>(1, deadline.remainingTime())));
};

bool IsTakenAnswerName(const QString& fileName) {
  static const QRegularExpression kTakenName(QStringLiteral("^sales_[0-9a-f]{32}\\.xml$"),
                                             QRegularExpression::CaseInsensitiveOption);
  return kTakenName.match(fileName).hasMatch();
}

void ImportSalesFromRmk(const TOrg& org, const QString& folder, const QString& podrId, const TSalesRequest& request) {
  const QString answer = QDir(folder).filePath(kSalesFile);
  // The workplace has marked the rows of a taken answer as sent: one not
  // filed is filed before anything new is asked for, as it was asked for.
  RemoveOlderCopies(folder);
  const QStringList filed = FiledCopies(folder);
  for (const QString& taken : TakenAnswers(folder)) {
    if (filed.contains(QFileInfo(taken).fileName())) continue;  // the copy kept of the last one filed
    AddMessage(QStringLiteral("Загружается файл с данными о продажах ") + taken + QStringLiteral(", не загруженный прежде"));
    FileAnswer(org, folder, taken, podrId, PendingRequest(folder), taken);
  }
  // An answer left here is unfiled: filed first, as it was asked for.
  if (QFileInfo(answer).isFile()) {
    const QString taken = TakeAnswer(folder, false);
    if (taken.isEmpty()) return;
    FileAnswer(org, folder, taken, podrId, PendingRequest(folder), answer);
  } else if (QFileInfo::exists(answer) || QFileInfo(answer).isSymLink()) {
    AddMessage(QStringLiteral("Не удалось удалить файл с данными о продажах ") + answer +
               QStringLiteral(". Удалите его самостоятельно!"));
  }

  TXMLWrite w(QStringLiteral("utf-8"));
  WriteSalesRequest(w, org, request);
  TSettings::SetValue(kPendingSection, kPendingSubsection, folder, PendingText(request));
  try {
    if (!w.SaveToFile(QDir(folder).filePath(kRequestFile))) return;
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Ошибка записи файла запроса в каталог ") + folder + QStringLiteral("! ") + ExceptionMessage(e));
    return;
  }
  int waited = 0;
  while (!QFileInfo(answer).isFile())
    if (!WaitSeconds(waited, QStringLiteral("Не удалось получить ответ от кассы ") + folder + QStringLiteral(". Продолжить опрос?")))
      return;
  const QString taken = TakeAnswer(folder, true);
  if (!taken.isEmpty()) FileAnswer(org, folder, taken, podrId, request, answer);
}

// ---- the reference rows both sides file

namespace {

QString FindOrAddProducer(const QString& inn, const QString& kpp, const QString& name, const QString& inostr) {
  QString id = dm->Prepared(QStringLiteral("SELECT id FROM proizv WHERE inn=? AND IFNULL(kpp,'')=? ORDER BY id LIMIT 1"))
                   .FirstValue({inn, kpp});
  if (!id.isEmpty()) return id;
  int foreign = 0;
  if (!TryStrToInt(inostr, foreign)) foreign = 0;
  TPreparedSQL(*dm, QStringLiteral("INSERT INTO proizv (inn, kpp, name, full_name, inostr) VALUES (?, ?, ?, ?, ?)"))
      .Exec({inn, kpp, name, name, foreign});
  return dm->GetLastInsertId();
}

}  // namespace

QHash<QString, QString> FindOrAddFileProducers(TNode& root) {
  QHash<QString, QString> ids;
  TNode* list = root.FindNode(QStringLiteral("Производители"));
  if (!list) return ids;
  for (TNodeIterator it = list->GetIterator(QStringLiteral("Производитель")); it.Next();)
    ids.insert(it.GetValue(QStringLiteral("Ид")),
               FindOrAddProducer(it.GetValue(QStringLiteral("ИНН")), it.GetValue(QStringLiteral("КПП")),
                                 it.GetValue(QStringLiteral("Наименование")), it.GetValue(QStringLiteral("Иностранный"))));
  return ids;
}

QString FindOrAddGroup(const QString& name, const QString& parent) {
  const QVariant parentId = parent.isEmpty() ? QVariant() : QVariant(parent.toLongLong());
  QString id = dm->Prepared(QStringLiteral("SELECT id FROM goods_group WHERE name=? AND parent IS ? ORDER BY id LIMIT 1"))
                   .FirstValue({name, parentId});
  if (!id.isEmpty()) return id;
  TPreparedSQL(*dm, QStringLiteral("INSERT INTO goods_group (name, parent) VALUES (?, ?)")).Exec({name, parentId});
  return dm->GetLastInsertId();
}

// ---- the register list

QList<TRmkNetRow> ReadRmkNet(const QString& orgId) {
  QList<TRmkNetRow> rows;
  TPreparedSQL q(*dm, QStringLiteral("SELECT r.id, r.name, r.podr, IFNULL(p.name, ''), r.directory, r.ex_in, r.ex_out "
                                     "FROM rmk_net r LEFT JOIN podr p ON p.id=r.podr AND p.org=r.org WHERE r.org=? ORDER BY r.id"));
  q.Open({IdValue(orgId)});
  while (q.Next())
    rows << TRmkNetRow{q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Int64(5) == 1, q.Int64(6) == 1};
  return rows;
}

void StoreRmkNet(const QString& orgId, const QList<TRmkNetRow>& rows) {
  TUnitOfWork unit;
  TPreparedSQL(*dm, QStringLiteral("DELETE FROM rmk_net WHERE org=?")).Exec({IdValue(orgId)});
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO rmk_net (name, org, podr, directory) VALUES (?, ?, ?, ?)"));
  for (const TRmkNetRow& r : rows) insert.Exec({r.Name, IdValue(orgId), IdValue(r.PodrId), r.Directory});
  unit.Commit();
}

void SetRmkFlag(const QString& rmkId, const char* column, bool on, bool commit) {
  // column is one of two names given by the program.
  TUnitOfWork unit;
  TPreparedSQL(*dm, QStringLiteral("UPDATE rmk_net SET %1=? WHERE id=? AND %1 IS NOT ?").arg(QLatin1String(column)))
      .Exec({on ? 1 : 0, rmkId.toLongLong(), on ? 1 : 0});
  if (commit)
    unit.Commit();
  else
    unit.Release();
}

// ---- the goods export

QStringList PurchasedGoodsIds(const QDate& from, const QDate& to) {
  QStringList ids;
  TPreparedSQL q(*dm, QStringLiteral("SELECT DISTINCT t.goods FROM doc d JOIN doc_table t ON t.doc=d.id WHERE d.tip=? "
                                     "AND d.date>=? AND d.date<=? AND t.goods IS NOT NULL ORDER BY t.goods"));
  q.Open({int(DocPurchase), DateToUnix(from), DateToUnix(to)});
  while (q.Next()) ids << q.Text(0);
  return ids;
}

QStringList GoodsOfGroups(const QStringList& groupIds) {
  QStringList ids;
  for (const QString& group : groupIds) {
    const QString all = GetGroupIds(group);
    if (all.isEmpty()) continue;
    TQueryPtr q = dm->OpenSQL(TSqlText(QStringLiteral("SELECT id FROM goods WHERE parent IN (%1) ORDER BY id").arg(all), {}));
    for (q->First(); !q->Eof(); q->Next()) ids << q->Field(0).AsString();
  }
  return ids;
}

namespace {

// The 8 check digits of a goods file name's first 24.
QString GoodsFileNameCheck(const QString& digits) {
  return QString::fromLatin1(
      QCryptographicHash::hash(digits.toLatin1(), QCryptographicHash::Sha1).left(4).toHex().toUpper());
}

}  // namespace

bool GoodsFileOrder(const QString& fileName, quint64& order) {
  static const QRegularExpression kName(QStringLiteral("^in([0-9A-F]{16})([0-9A-F]{8})([0-9A-F]{8})\\.xml$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kName.match(fileName);
  if (!m.hasMatch()) return false;
  const QString digits = (m.captured(1) + m.captured(2)).toUpper();
  if (GoodsFileNameCheck(digits) != m.captured(3).toUpper()) return false;
  bool ok = false;
  order = m.captured(1).toULongLong(&ok, 16);
  return ok;
}

quint64 GoodsFilePlace(const QFileInfo& file) {
  quint64 order = 0;
  if (GoodsFileOrder(file.fileName(), order)) return order;
  const QDateTime modified = file.lastModified();
  if (!modified.isValid()) return 0;
  constexpr qint64 kLastMillisecond = (qint64(1) << 48) - 1;
  return quint64(std::clamp<qint64>(modified.toMSecsSinceEpoch(), 0, kLastMillisecond)) << 16;
}

QString NewGoodsFileName(const QString& folder) {
  // Just after every goods file waiting in the folder (see the header): the
  // workplace applies them by their places, so this file's goods come after
  // theirs. With none waiting, the first place: whatever comes later, by
  // name or by time, comes after it.
  quint64 next = 0;
  for (const QFileInfo& fi :
       QDir(folder).entryInfoList({QStringLiteral("in*.xml")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const quint64 place = GoodsFilePlace(fi);
    next = std::max(next, place == std::numeric_limits<quint64>::max() ? place : place + 1);
  }
  const QString digits =
      QString::number(next, 16).rightJustified(16, QLatin1Char('0')).toUpper() + dm->NewUuidHex().left(8).toUpper();
  return QStringLiteral("in") + digits + GoodsFileNameCheck(digits) + QStringLiteral(".xml");
}

bool ExportGoodsToRmk(const TOrg& org, const QStringList& goodsIds, const QStringList& folders) {
  RenumberGoodsGroups();
  TXMLWrite w(QStringLiteral("utf-8"));
  WriteGoodsFile(w, org, goodsIds);
  bool all = true;
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(NewGoodsFileName(folder));
    bool saved = false;
    try {
      saved = w.SaveToFile(path);
    } catch (const std::exception&) {
    }
    if (!saved) AddMessage(QStringLiteral("Не удалось записать файл с данными о товарах в каталог ") + folder);
    all = all && saved;
  }
  return all;
}

// ---- rows as exchange elements

TExchangeKontr ExchangeProducerOf(const TQuery& p) {
  auto f = [&p](const char* name) { return p.FieldByName(QString::fromLatin1(name)).AsString(); };
  return TExchangeKontr{f("id"), f("name"), f("inn"), f("kpp"), f("fsrar_id"), f("inostr") == QLatin1String("1")};
}

TExchangeGoods ExchangeGoodsOf(const TQuery& g) {
  auto f = [&g](const char* name) { return g.FieldByName(QString::fromLatin1(name)).AsString(); };
  const QVariant volume = g.FieldByName(QStringLiteral("volume")).Value();
  TExchangeGoods e;
  e[TGoodsAttr::Id] = f("id");
  e[TGoodsAttr::Name] = f("name");
  e[TGoodsAttr::Vid] = f("vid");
  e[TGoodsAttr::Code] = f("code");
  e[TGoodsAttr::Barcode] = f("barcode");
  e[TGoodsAttr::Group] = g.FieldIndex(QStringLiteral("group_name")) >= 0 ? f("group_name") : f("parent");
  e[TGoodsAttr::Proizv] = f("proizv");
  e[TGoodsAttr::Volume] = volume.isNull() ? QString() : FloatToStrG(volume.toDouble());
  e[TGoodsAttr::Price] = StoredNumberText(f("price"));
  e[TGoodsAttr::AlcCode] = f("alccode");
  e[TGoodsAttr::Nds] = f("nds");
  e[TGoodsAttr::Gradus] = f("gradus");
  e[TGoodsAttr::Taxs] = f("taxs");
  e[TGoodsAttr::Kind] = f("not_alco").isEmpty() ? QStringLiteral("0") : f("not_alco");
  return e;
}
