/*
 * Reads alcohol declaration files in XML and stores each as a declaration in the program's
 * database, or adds a branch's file to a declaration already there. LoadDeclFile and
 * AddDeclBranchFile have the file parsed into a checked TNode tree, then pass it on by form code
 * and version. Control then runs through ReadThenStore: a read step turns the tree into plain
 * structs, and a store step writes those structs through a TStore, which keeps prepared statements
 * and found row ids. TFormReader serves forms 11, 12, 7 and 8, while ReadOlder and StoreOlder
 * serve the codes 05, 06 and 07. Problems with the content of a file are thrown by Stop and come
 * back as error text beside an empty organisation id or a false result.
 */
#include "decl/decl_read.h"

#include <libxml/tree.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QVariant>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/address.h"
#include "core/containers.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "decl/nodes_decl.h"

namespace {

// Stops a read with the message the user is shown.
struct TReadStop {
  QString message;
};

// ReadThenStore is the one place that catches TReadStop, so call this only from code running
// inside its read or store step. Being noreturn, it may end a branch that would otherwise have to
// return a value, as in AddFixed5.
[[noreturn]] void Stop(const QString& message) { throw TReadStop{message}; }


// Put together on demand, since the site's name is a setting that DeclCheckSite looks up each
// time.
QString FormatErrorText() {
  return QStringLiteral("Неверный формат декларации! Проверьте декларацию на ") + DeclCheckSite() + QStringLiteral("!");
}
[[noreturn]] void StopFormat() { Stop(FormatErrorText()); }

// The children of a node that bear a name, in document order.
std::vector<TNode*> Kids(const TNode* node, const QString& name) {
  // The pointers are borrowed from the tree, so the tree must outlive the list. A null node gives
  // an empty list, which lets callers pass the result of FindNode straight in and simply loop zero
  // times when the element is absent.
  std::vector<TNode*> out;
  if (!node) return out;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, name)) out.push_back(c.get());
  return out;
}

// A missing node reads the same as an empty attribute. ReadPeriod relies on this: without ФормаОтч
// both texts are empty, neither converts to a number, and the read stops with the period message
// instead of touching a null pointer.
QString Value(const TNode* node, const QString& name) { return node ? node->GetValue(name) : QString(); }

QVariant Text(const QString& s) { return QVariant(s); }
// In the podr columns NULL stands for the organisation itself, which BlockPodr reports as an empty
// id. Writing 0 instead would break the lookups that use "podr IS ?".
QVariant IdOrNull(const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toLongLong()); }

// A licence date: stored when it reads, NULL when it does not (not reported).
QVariant LicDate(const QString& text) {
  QDate d;
  return TryTextToDate(text.trimmed(), d) ? QVariant(DateToUnix(d)) : QVariant();
}

// Dates of invoices, supplies and returns stop the read when they do not read.
qint64 DocDate(const QString& text, const QString& message) {
  QDate d;
  // A year before 1900 is no date of a supply (MakePeriod's range).
  if (!TryTextToDate(text.trimmed(), d) || d.year() < 1900) Stop(message + text);
  // Reached only with a readable date, because Stop does not return. The message quotes the text
  // as the file has it, untrimmed, so callers end their message with a space.
  return DateToUnix(d);
}

// The two separating spaces are put in whatever is missing, so a null person gives a text of two
// spaces. ValueDiffers trims the file's value before judging it, so a file without these persons
// does not by itself raise the question about changed details.
QString PersonText(const TNode* person) {
  return Value(person, QStringLiteral("Фамилия")) + QLatin1Char(' ') + Value(person, QStringLiteral("Имя")) +
         QLatin1Char(' ') + Value(person, QStringLiteral("Отчество"));
}

// A read in two steps: read() takes the whole file into the read model,
// every value checked and every question asked, and writes nothing; store()
// then writes the model as one unit of work. A stop in either leaves the
// database as it was; a transaction the run opened itself is ended too, so a
// failed read leaves nothing pending for a later commit.
template <typename R, typename S>
bool ReadThenStore(QString& error, R&& read, S&& store) {
  // Remembers whether the caller already had a transaction open. Such a transaction is the
  // caller's to end, so both rollbacks below are skipped for it.
  const bool wasIn = dm->InTransaction();
  try {
    read();
    {
      // The unit opens only after read() has succeeded, so no transaction of this unit waits while
      // the user is thinking about a question. store() can still stop, for example when
      // StoreUnit's merged sum overflows; Commit is then never reached.
      TUnitOfWork unit;
      store();
      unit.Commit();
    }
    return true;
  } catch (const TReadStop& stop) {
    // Only the message is kept here; control goes on to the rollback below the handlers and
    // returns false. Any other exception is not turned into a message but passed on after the same
    // rollback.
    error = stop.message;
  } catch (...) {
    if (!wasIn) dm->Rollback();
    throw;
  }
  if (!wasIn) dm->Rollback();
  return false;
}

// A volume or movement of the file as fixed five. A number too large for it
// stops the read with the row named, rather than going in as 0.
qint64 Fixed5Of(const QString& text, const QString& where) {
  // A result of 0 is ambiguous, since it also comes back for a number that does not fit. Anything
  // else is taken at once, and only zeros get the closer look below.
  const qint64 v = DecimalTextToFixed5(text);
  if (v != 0) return v;
  static const QRegularExpression number(QStringLiteral("^-?([0-9]*)(?:\\.([0-9]*))?$"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return 0;
  // Digits after the fifth decimal are dropped because they cannot show in a fixed-five value. So
  // "0.000004" gives the digits 000000 and is a true zero, while a twenty-digit number that came
  // back as 0 has a non-zero digit and stops the read. Empty text matches the pattern with no
  // digits and counts as 0, as does text that does not match it.
  const QString digits = m.captured(1) + m.captured(2).left(5);
  for (const QChar c : digits)
    if (c != QLatin1Char('0')) Stop(QStringLiteral("Слишком большое значение в декларации: ") + where);
  return 0;
}

// a + b of fixed-five amounts, checked.
qint64 AddFixed5(qint64 a, qint64 b, const QString& where) {
  // The sum goes through TDecimal because it throws on overflow, whereas adding two qint64 values
  // directly would be undefined behaviour when the result does not fit.
  try {
    return (TDecimal::FromUnits(a, TDecimal::kFixed5Scale) + TDecimal::FromUnits(b, TDecimal::kFixed5Scale)).Units();
  } catch (const EDecimalOverflow&) {
    Stop(QStringLiteral("Слишком большое значение в декларации: ") + where);
  }
}

// Statements prepared once per read and the reference rows found or made
// during it.
class TStore {
 public:
  // Statements are keyed by their exact SQL text, so callers with the same text share one
  // statement and its cursor. Finish reading a result before running the same text again. They are
  // not erased, so the returned reference holds for as long as the store does.
  TPreparedSQL& Sql(const QString& sql) {
    auto& slot = stmts_[sql];
    if (!slot) slot = std::make_unique<TPreparedSQL>(*dm, sql);
    return *slot;
  }
  QString Insert(const QString& sql, const QList<QVariant>& values) {
    // The new id must be fetched straight after the insert, before another insert on the same
    // connection replaces it.
    Sql(sql).Exec(values);
    return dm->GetLastInsertId();
  }

  // Producers and counterparties by INN and KPP (a missing KPP reads as empty).
  QString Kontr(const char* table, const QString& name, const QString& inn, const QString& kpp) {
    // The table name leads the key, so a firm that is both producer and supplier gets two separate
    // entries. The line breaks keep INN and KPP from running together.
    const QString key = QString::fromLatin1(table) + QLatin1Char('\n') + inn + QLatin1Char('\n') + kpp;
    // This is a reference into refs_, so the assignments below fill the cache. Nothing between
    // here and the return may insert into refs_, because a growing QHash can move its values; Sql
    // and Insert touch only stmts_.
    QString& id = refs_[key];
    if (!id.isEmpty()) return id;
    const QString t = QString::fromLatin1(table);
    // The name takes no part in the match. Two entries of a file with the same INN and KPP but
    // different names share one row, which keeps the name it already has, and among duplicate rows
    // the lowest id is used.
    id = Sql(QStringLiteral("SELECT id FROM %1 WHERE IFNULL(inn,'')=? AND IFNULL(kpp,'')=? ORDER BY id LIMIT 1")
                 .arg(t))
             .FirstValue({inn, kpp});
    if (id.isEmpty()) {
      // A number that fails IsValidINN gives inostr 1. This is how a foreign counterparty of the
      // older files, whose Номер is put in place of an INN, gets its mark.
      const int inostr = IsValidINN(inn) ? 0 : 1;
      if (t == QLatin1String("postav"))
        id = Insert(QStringLiteral("INSERT INTO postav (inn, kpp, name, full_name, inostr, vid) VALUES (?,?,?,?,?,0)"),
                    {inn, kpp, name, name, inostr});
      else
        id = Insert(QStringLiteral("INSERT INTO proizv (inn, kpp, name, full_name, inostr) VALUES (?,?,?,?,?)"),
                    {inn, kpp, name, name, inostr});
    }
    return id;
  }

  QString PostavLic(const QString& postav, const QString& ser, const QString& vidano, const QString& begin,
                    const QString& end) {
    // A licence is told apart by its supplier and ser alone, so one already stored keeps its own
    // dates and vidano even if the file gives others. The "lic" prefix keeps these keys apart from
    // Kontr's, which begin with a table name.
    QString& id = refs_[QStringLiteral("lic\n") + postav + QLatin1Char('\n') + ser];
    if (!id.isEmpty()) return id;
    id = Sql(QStringLiteral("SELECT id FROM postav_lic WHERE postav=? AND ser=? ORDER BY id LIMIT 1"))
             .FirstValue({postav.toLongLong(), ser});
    if (id.isEmpty())
      id = Insert(QStringLiteral("INSERT INTO postav_lic (postav, ser, vidano, begin, end) VALUES (?,?,?,?,?)"),
                  {postav.toLongLong(), ser, vidano, LicDate(begin), LicDate(end)});
    return id;
  }

 private:
  std::unordered_map<QString, std::unique_ptr<TPreparedSQL>> stmts_;
  // Row ids as text, where empty means not looked up yet. An id cached here may belong to a row
  // that a failed store rolls back, so a store must not be kept for use after such a failure.
  QHash<QString, QString> refs_;
};

// A reference entry of the file's Справочники.
struct TRef {
  // The address is filled only by ReadCounterparties; for the other references it stays empty.
  QString name, inn, kpp, address;
};
struct TRefLic {
  // The dates stay as the file's text and are converted only when PostavLic has to insert a new
  // row, so an unreadable licence date never stops a read.
  QString ser, begin, end, vidano;
};
// Lists searched by the file's identifiers; the first entry of an id wins.
using TRefs = QHash<QString, TRef>;
using TRefLics = QHash<QString, TRefLic>;

void AddRef(TRefs& refs, const QString& id, const TRef& ref) {
  if (!refs.contains(id)) refs.insert(id, ref);
}

// The licences of a counterparty's Лицензии/Лицензия entries, by ИдЛицензии.
void AddLicences(const TNode* holder, TRefLics& out) {
  for (TNode* lics : Kids(holder, QStringLiteral("Лицензии")))
    for (TNode* l : Kids(lics, QStringLiteral("Лицензия"))) {
      // Licences of different counterparties go into one list without their holder. An id used
      // twice in the file therefore leads to the first licence met, and PostavLic later files it
      // under the supplier whose row names it.
      const QString id = l->GetValue(QStringLiteral("ИдЛицензии"));
      if (!out.contains(id))
        out.insert(id, TRefLic{l->GetValue(QStringLiteral("П000000000011")), l->GetValue(QStringLiteral("П000000000012")),
                               l->GetValue(QStringLiteral("П000000000013")), l->GetValue(QStringLiteral("П000000000014"))});
    }
}

// The period of ФормаОтч; both attributes must be whole numbers.
int ReadPeriod(const TNode& root) {
  const TNode* f = root.FindNode(QStringLiteral("ФормаОтч"));
  bool ok1 = false, ok2 = false;
  const int code = Value(f, QStringLiteral("ПризПериодОтч")).trimmed().toInt(&ok1);
  const int year = Value(f, QStringLiteral("ГодПериодОтч")).trimmed().toInt(&ok2);
  // 0 serves as the sign for no valid period, whether an attribute is not a number or MakePeriod
  // gives 0 for the pair.
  const int period = ok1 && ok2 ? MakePeriod(year, code) : 0;
  if (period == 0) Stop(QStringLiteral("Неверный признак периода"));
  return period;
}

// Gives 0 for a primary declaration. Первичная is looked at first and wins if both elements are
// present; a correcting declaration whose number is missing or not a whole number gives 0 as well.
int ReadKorr(const TNode& root) {
  const TNode* f = root.FindNode(QStringLiteral("ФормаОтч"));
  if (!f || f->HasNode(QStringLiteral("Первичная"))) return 0;
  bool ok = false;
  const int korr = Value(f->FindNode(QStringLiteral("Корректирующая")), QStringLiteral("НомерКорр")).trimmed().toInt(&ok);
  return ok ? korr : 0;
}

// The organisation as the file gives it, and its row in the program.
struct TFileOrg {
  // These start as the file's values, but FindOrg may replace the KPP or the address with the
  // program's. Later steps, above all BlockPodr, must therefore use the values as they stand after
  // FindOrg.
  QString name, inn, kpp, phone, email, ruk, buh, address;
  QString id;  // empty: not in the program yet
  // With an id and update still false, SaveOrg leaves the stored row as it is.
  bool update = false;
};

// Phone, e-mail, heads and address of the organisation's details.
void ReadOrgContacts(const TNode& root, const TNode* rekv, TFileOrg& o) {
  // rekv may be null, in which case all these details come out blank. The address is put into
  // TAddress's own text form so that AddressDiffers can split both sides into the same parts.
  o.phone = Value(rekv, QStringLiteral("ТелОрг"));
  o.email = Value(rekv, QStringLiteral("EmailОтпр"));
  const TNode* ol = root.FindNode(QStringLiteral("Документ/Организация/ОтветЛицо"));
  o.ruk = PersonText(ol ? ol->FindNode(QStringLiteral("Руководитель")) : nullptr);
  o.buh = PersonText(ol ? ol->FindNode(QStringLiteral("Главбух")) : nullptr);
  const TNode* addr = rekv ? rekv->FindNode(QStringLiteral("АдрОрг")) : nullptr;
  o.address = addr ? TAddress::CreateFromNode(*addr).GetText() : QString();
}

// Finds the organisation by INN and, when its details differ, asks whether
// to take over the file's; declined, the program's KPP stays the one used.
// Asked before anything is written.
void FindOrg(TStore& s, TFileOrg& o, const QString& question) {
  TPreparedSQL& q =
      s.Sql(QStringLiteral("SELECT id, name, kpp, phone, email, ruk, buh, address FROM org WHERE inn=? ORDER BY id LIMIT 1"));
  q.Open({o.inn});
  // No row means a new organisation: there is nothing to compare, no question is asked, and the
  // empty id tells SaveOrg to insert.
  if (!q.Next()) return;
  o.id = q.Text(0);
  // The values are copied out before the cursor moves on. They follow the order of the query
  // without the id: name, kpp, phone, email, ruk, buh, address, so program[1] is the KPP and
  // program[6] the address.
  const QString program[] = {q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5), q.Text(6), q.Text(7)};
  // Runs the cursor to its end so that the query is not left half read while the user answers and
  // the store step begins.
  while (q.Next()) {
  }
  // Must keep the order of program[0] to program[5], as the loop below compares the two by index.
  // The address is left out because it is compared part by part.
  const QString file[] = {o.name, o.kpp, o.phone, o.email, o.ruk, o.buh};
  bool differs = AddressDiffers(program[6], o.address);
  for (int i = 0; i < 6; ++i) differs = differs || ValueDiffers(program[i], file[i]);
  if (!differs) return;
  if (AskYesNo(question)) {
    o.update = true;
    // A file without an address (the writer's empty parts) leaves the
    // organisation's own.
    if (TAddress(o.address).IsEmpty()) o.address = program[6];
  } else {
    o.kpp = program[1];
  }
}

// Writes the organisation row: new, or updated when the user agreed.
void SaveOrg(TStore& s, TFileOrg& o) {
  // Covers three cases: no id inserts, an id with consent updates, and an id without consent
  // writes nothing. The update leaves the INN alone, since the row was found by it.
  if (o.id.isEmpty()) {
    o.id = s.Insert(QStringLiteral("INSERT INTO org (name, inn, kpp, phone, email, ruk, buh, address, uuid) "
                                   "VALUES (?,?,?,?,?,?,?,?,?)"),
                    {o.name, o.inn, o.kpp, o.phone, o.email, o.ruk, o.buh, o.address,
                     QByteArray::fromHex(dm->NewUuidHex().toLatin1())});
  } else if (o.update) {
    s.Sql(QStringLiteral("UPDATE org SET name=?, kpp=?, phone=?, email=?, ruk=?, buh=?, address=? WHERE id=?"))
        .Exec({o.name, o.kpp, o.phone, o.email, o.ruk, o.buh, o.address, o.id.toLongLong()});
  }
}

// A licence of the organisation's Деятельность/Лицензируемая.
struct TOrgLicence {
  // The dates beside this are ready to be bound: seconds from DateToUnix, or NULL when LicDate
  // could not read the text.
  QString ser;
  QVariant begin, end;
};

std::vector<TOrgLicence> ReadOrgLicences(const TNode& root) {
  std::vector<TOrgLicence> out;
  const TNode* lics = root.FindNode(QStringLiteral("Документ/Организация/Деятельность/Лицензируемая"));
  for (TNode* l : Kids(lics, QStringLiteral("Лицензия")))
    out.push_back({l->GetValue(QStringLiteral("СерНомЛиц")), LicDate(l->GetValue(QStringLiteral("ДатаНачЛиц"))),
                   LicDate(l->GetValue(QStringLiteral("ДатаОконЛиц")))});
  return out;
}

// The organisation's licences, each listed in the declaration.
void SaveOrgLicences(TStore& s, const std::vector<TOrgLicence>& lics, const QString& orgId, const QString& declId) {
  for (const TOrgLicence& l : lics) {
    // A licence the organisation already has, judged by ser, keeps its stored dates; the file's
    // dates are used only for a new row. Both ids must exist by now, so the organisation and the
    // declaration are saved first.
    QString id = s.Sql(QStringLiteral("SELECT id FROM lic WHERE org=? AND ser=? ORDER BY id LIMIT 1"))
                     .FirstValue({orgId.toLongLong(), l.ser});
    if (id.isEmpty())
      id = s.Insert(QStringLiteral("INSERT INTO lic (org, ser, begin, end) VALUES (?,?,?,?)"),
                    {orgId.toLongLong(), l.ser, l.begin, l.end});
    s.Sql(QStringLiteral("INSERT INTO decl_lic (decl, lic) VALUES (?,?)")).Exec({declId.toLongLong(), id.toLongLong()});
  }
}

// A read declaration starts with readonly 1, and CanAddDeclBranch refuses it until that flag is
// taken off. recalc starts at 0 and is set to 1 when a branch is added.
QString InsertDecl(TStore& s, const QString& orgId, const QString& tip, int period, int korr) {
  return s.Insert(QStringLiteral("INSERT INTO decl (org, tip, period, korr, recalc, readonly) VALUES (?,?,?,?,0,1)"),
                  {orgId.toLongLong(), tip, period, korr});
}

// A turnover block's unit as the file names it. Whether it is the
// organisation itself is decided when it is stored: it depends on the KPP
// the user chose to keep.
struct TUnitRef {
  QString name, kpp, address;
};

// The caller names the attribute holding the unit's name because it differs between the schemas. A
// block without АдрОрг gives an empty address, which matters only if BlockPodr has to create the
// subdivision.
TUnitRef UnitOf(const TNode& block, const QString& nameAttr) {
  const TNode* addr = block.FindNode(QStringLiteral("АдрОрг"));
  return {block.GetValue(nameAttr), block.GetValue(QStringLiteral("КППЮЛ")),
          addr ? TAddress::CreateFromNode(*addr).GetText() : QString()};
}

QString UnitText(const TUnitRef& unit) { return QStringLiteral("«") + unit.name + QStringLiteral("»"); }

// The subdivision of a turnover block: empty for the organisation itself.
QString BlockPodr(TStore& s, const TUnitRef& unit, const TFileOrg& org, bool soleTrader) {
  // SaveOrg must have run already: every query below filters by this id, and the sole trader's
  // test reads the stored organisation row.
  const QString orgId = org.id;
  if (soleTrader) {
    // A sole trader has no KPP to compare, so the name alone decides. It is matched against the
    // row as stored, which holds the program's own name when the user declined the file's details.
    if (!s.Sql(QStringLiteral("SELECT id FROM org WHERE id=? AND name=?")).FirstValue({orgId.toLongLong(), unit.name}).isEmpty())
      return QString();
  } else if (unit.kpp == org.kpp && SameTextLatin(unit.name, org.name)) {
    return QString();
  }
  // An existing subdivision is reused with the address it has. The KPP is part of the search
  // except for a sole trader, so for a legal entity the same name under another KPP becomes a
  // subdivision of its own.
  const QString found =
      soleTrader
          ? s.Sql(QStringLiteral("SELECT id FROM podr WHERE org=? AND name=? ORDER BY id LIMIT 1"))
                .FirstValue({orgId.toLongLong(), unit.name})
          : s.Sql(QStringLiteral("SELECT id FROM podr WHERE org=? AND name=? AND kpp=? ORDER BY id LIMIT 1"))
                .FirstValue({orgId.toLongLong(), unit.name, unit.kpp});
  if (!found.isEmpty()) return found;
  return s.Insert(QStringLiteral("INSERT INTO podr (org, kpp, name, address) VALUES (?,?,?,?)"),
                  {orgId.toLongLong(), unit.kpp, unit.name, unit.address});
}

// Kind codes outside the form's list, in the order met, each once.
void NoteSkippedCode(QStringList& skipped, const QString& code) {
  if (!skipped.contains(code)) skipped << code;
}

// ----------------------------------------------------------- forms 11, 12, 7, 8

// Where a section-1 column takes its value: the sum of Движение attributes
// a and b (0: none).
struct TMoveCol {
  // The name goes into the SQL text as it is and, without its first letter, into the messages as
  // the column's number. It must therefore be the letter p followed by the number, and a real
  // column of the target table.
  const char* column;
  int a, b;
};
using TMoveCols = std::vector<TMoveCol>;

// Columns missing from these tables, such as p10 and p14 here, are not named in the insert at all.
// The order of entries is the order of TProducerRow::sums, so reading and storing must use the
// same table.
const TMoveCols kMove11 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 0},   {"p9", 9, 0},
                           {"p11", 11, 0}, {"p12", 12, 0}, {"p13", 13, 0}, {"p15", 15, 0},
                           {"p16", 16, 0}, {"p17", 17, 0}, {"p18", 18, 0}, {"p21", 21, 0}};
// Form 7 joins columns 8 and 9 of form 11 into its p8, so each later column sits one lower: 11
// goes to p10, 21 to p20. A movement with 2.5 in column 8 and 1.5 in column 9 gives 4 in p8.
const TMoveCols kMove11To7 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 9},   {"p10", 11, 0},
                              {"p11", 12, 0}, {"p12", 13, 0}, {"p14", 15, 0}, {"p15", 16, 0},
                              {"p16", 17, 0}, {"p17", 18, 0}, {"p20", 21, 0}};
const TMoveCols kMove12 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 0},   {"p9", 9, 0},  {"p11", 11, 0},
                           {"p12", 12, 0}, {"p14", 14, 0}, {"p15", 15, 0}, {"p16", 16, 0}};
// Up to column 12 the numbers agree. Form 8 has a p13 that form 12 lacks, so 14, 15 and 16 move up
// to p15, p16 and p17, while p13 and p18 have no source and are stored as 0.
const TMoveCols kMove12To8 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 0},   {"p9", 9, 0},
                              {"p11", 11, 0}, {"p12", 12, 0}, {"p13", 0, 0},  {"p15", 14, 0},
                              {"p16", 15, 0}, {"p17", 16, 0}, {"p18", 0, 0}};
const TMoveCols kMove7 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 0},   {"p10", 10, 0},
                          {"p11", 11, 0}, {"p12", 12, 0}, {"p14", 14, 0}, {"p15", 15, 0},
                          {"p16", 16, 0}, {"p17", 17, 0}, {"p20", 20, 0}};
const TMoveCols kMove8 = {{"p6", 6, 0},   {"p7", 7, 0},   {"p8", 8, 0},   {"p9", 9, 0},
                          {"p11", 11, 0}, {"p12", 12, 0}, {"p13", 13, 0}, {"p15", 15, 0},
                          {"p16", 16, 0}, {"p17", 17, 0}, {"p18", 18, 0}};

// The read model of forms 11, 12, 7 and 8: a producer row of section 1 with
// its suppliers' lines of section 2.
struct TSupplyLine {
  qint64 date = 0;
  QString ttn, gtd;
  qint64 volume = 0;
  // 1 for a return, 0 for a supply. The volume is kept as the file gives it, without a change of
  // sign, so this mark is what tells the two apart.
  int vozvrat = 0;
};
struct TSupplierRows {
  TRef supplier;
  // Without a value when the file names no licence for this supplier.
  std::optional<TRefLic> lic;
  std::vector<TSupplyLine> lines;
};
struct TProducerRow {
  QString code, where;  // where: the row as a message names it
  TRef producer;
  QList<qint64> sums;  // in the order of the target's columns
  std::vector<TSupplierRows> suppliers;
};
struct TUnitRows {
  TUnitRef unit;
  // False only for a block of form 11 or 12 that declares no turnover. Such a unit has no rows but
  // is still listed in the declaration.
  bool turnover = true;
  std::vector<TProducerRow> rows;
};
struct TFormModel {
  // target is the form whose tables receive the rows; it can differ from the file's form when an
  // 11 or 12 covers a later period.
  int period = 0, target = 0, korr = 0;
  TFileOrg org;
  std::vector<TOrgLicence> licences;
  std::vector<TUnitRows> units;
};

// One read or add of a file of form 11, 12, 7 or 8.
class TFormReader {
 public:
  // The tree is held by reference and must outlive the reader. Use a new reader for each file,
  // since the reference lists and the skipped codes only grow.
  TFormReader(TNode& root, int form, bool is431) : root_(root), form_(form), is431_(is431) {}

  // The whole file with the organisation question answered; writes nothing.
  TFormModel ReadDecl();
  // The blocks of a branch's file.
  std::vector<TUnitRows> ReadBranch();
  // Writes the organisation's new id into the model as well as returning it, hence the non-const
  // parameter.
  QString StoreDecl(TFormModel& m);
  void StoreBranch(const QString& declId, const QString& podrId, const std::vector<TUnitRows>& units);
  const QStringList& SkippedCodes() const { return skipped_; }

 private:
  // Forms 11 and 12 share the element names of the earlier layout and record no returns.
  bool Legacy() const { return form_ == 11 || form_ == 12; }
  // Forms 11 and 7 carry the organisation's licences and accept only a legal entity. The other two
  // also accept ФЛ, and with it a sole trader without a KPP.
  bool Alco() const { return form_ == 11 || form_ == 7; }
  // Forms 7 and 8 and version 4.31 use Наим throughout. In 4.30 a block uses НаимЮЛ in both forms,
  // but the organisation's own details use НаимЮЛ in form 11 and НаимОрг in form 12.
  QString NameAttr(bool ofBlock) const {
    if (!Legacy() || is431_) return QStringLiteral("Наим");
    if (ofBlock) return QStringLiteral("НаимЮЛ");
    return form_ == 11 ? QStringLiteral("НаимЮЛ") : QStringLiteral("НаимОрг");
  }
  // Both the target and the file's form matter: target 7 takes kMove11To7 for a file of form 11
  // but kMove7 for one of form 7. ReadUnit and StoreUnit must be given the same target, or the
  // sums land in the wrong columns.
  const TMoveCols& Cols(int target) const {
    return target == 11   ? kMove11
           : target == 12 ? kMove12
           : target == 7  ? (form_ == 11 ? kMove11To7 : kMove7)
                          : (form_ == 12 ? kMove12To8 : kMove8);
  }
  bool BlockHasTurnover(const TNode& block) const;
  bool KindCodeOk(const QString& code) const;
  void ReadOrg(TFileOrg& o) const;
  void BuildLists();
  // Section-1 sums of a producer block in the order of cols.
  QList<qint64> Sums(const TNode& sved, const TMoveCols& cols, const QString& where) const;
  TUnitRows ReadUnit(const TNode& block, int target);
  void StoreUnit(const TUnitRows& unit, const QString& podr, int target, bool merge);

  TNode& root_;
  int form_;
  bool is431_;
  // Set by StoreDecl or StoreBranch before they call StoreUnit, which writes it into every row.
  QString declId_;
  TStore s_;
  TRefs producers_, suppliers_;
  TRefLics licences_;
  QStringList skipped_;
};

bool TFormReader::BlockHasTurnover(const TNode& block) const {
  const QString v = block.GetValue(QStringLiteral("НаличиеОборота"));
  // The two forms write the flag differently: form 11 may also use 1. A missing attribute means no
  // turnover here, while blocks of forms 7 and 8 always count as having it.
  if (form_ == 11) return SameTextLatin(v, QStringLiteral("true")) || v == QLatin1String("1");
  if (form_ == 12) return SameTextLatin(v, QStringLiteral("true"));
  return true;
}

bool TFormReader::KindCodeOk(const QString& code) const {
  // Chosen by the form of the file, not by the target, so a form 11 file stored as form 7 is still
  // held to form 11's list.
  switch (form_) {
    case 11: return IsForm11KindCode(code);
    case 12: return IsForm12KindCode(code, false);
    case 7: return IsAlcoKindCode(code);
    default: return IsForm12OnlyKindCode(code);
  }
}

void TFormReader::ReadOrg(TFileOrg& o) const {
  const TNode* rekv = root_.FindNode(QStringLiteral("Документ/Организация/Реквизиты"));
  o.name = Value(rekv, NameAttr(false));
  // Form 11 in 4.30 keeps both numbers on Реквизиты itself, the other layouts in a ЮЛ or ФЛ child.
  // A missing Реквизиты leaves the INN empty here, and ReadDecl's INN check then stops the read.
  if (form_ == 11 && !is431_) {
    o.inn = Value(rekv, QStringLiteral("ИННЮЛ"));
    o.kpp = Value(rekv, QStringLiteral("КППЮЛ"));
  } else if (const TNode* ul = rekv ? rekv->FindNode(QStringLiteral("ЮЛ")) : nullptr) {
    o.inn = ul->GetValue(QStringLiteral("ИННЮЛ"));
    o.kpp = ul->GetValue(QStringLiteral("КППЮЛ"));
  } else if (const TNode* fl = rekv && !Alco() ? rekv->FindNode(QStringLiteral("ФЛ")) : nullptr) {
    // The KPP stays empty, and StoreDecl takes an empty KPP in forms 12 and 8 as the sign of a
    // sole trader.
    o.inn = fl->GetValue(QStringLiteral("ИННФЛ"));
  } else {
    StopFormat();
  }
  ReadOrgContacts(root_, rekv, o);
}

void TFormReader::BuildLists() {
  const TNode* spr = root_.FindNode(QStringLiteral("Справочники"));
  for (TNode* p : Kids(spr, QStringLiteral("ПроизводителиИмпортеры"))) {
    TRef r{p->GetValue(QStringLiteral("П000000000004")), {}, {}, {}};
    // Forms 11 and 7 give a producer's numbers directly on the entry. Forms 12 and 8 put them
    // under ЮЛ or ФЛ, and an entry with neither stops the read even if no row refers to it.
    if (Alco()) {
      r.inn = p->GetValue(QStringLiteral("П000000000005"));
      r.kpp = p->GetValue(QStringLiteral("П000000000006"));
    } else if (const TNode* ul = p->FindNode(QStringLiteral("ЮЛ"))) {
      r.inn = ul->GetValue(QStringLiteral("П000000000005"));
      r.kpp = ul->GetValue(QStringLiteral("П000000000006"));
    } else if (const TNode* fl = p->FindNode(QStringLiteral("ФЛ"))) {
      r.inn = fl->GetValue(QStringLiteral("П000000000005"));
    } else {
      StopFormat();
    }
    // The list spells this identifier ИДПроизвИмп, while the rows that refer to it in ReadUnit,
    // and the older files throughout, spell it ИдПроизвИмп.
    AddRef(producers_, p->GetValue(QStringLiteral("ИДПроизвИмп")), r);
  }
  for (TNode* p : Kids(spr, QStringLiteral("Поставщики"))) {
    const QString id = p->GetValue(QStringLiteral("ИдПостав"));
    TRef r{p->GetValue(QStringLiteral("П000000000007")), {}, {}, {}};
    if (const TNode* ul = p->FindNode(QStringLiteral("ЮЛ"))) {
      r.inn = ul->GetValue(QStringLiteral("П000000000009"));
      r.kpp = ul->GetValue(QStringLiteral("П000000000010"));
    } else if (const TNode* fl = p->FindNode(QStringLiteral("ФЛ"))) {
      r.inn = fl->GetValue(QStringLiteral("П000000000009"));
    } else {
      StopFormat();
    }
    AddRef(suppliers_, id, r);
    // Only form 11 ties supplies to a licence, so ReadUnit looks one up for that form alone.
    if (form_ != 11) continue;
    AddLicences(p, licences_);
  }
}

QList<qint64> TFormReader::Sums(const TNode& sved, const TMoveCols& cols, const QString& where) const {
  QList<qint64> sums(qsizetype(cols.size()), 0);
  auto value = [&](const TNode& dv, int nn) {
    // Column 6 is padded to two digits and so read from П1000000000 followed by 06. A column
    // number of 0 means no source and gives zero without reading anything.
    const QString attr = QStringLiteral("П1000000000%1").arg(nn, 2, 10, QLatin1Char('0'));
    return nn ? Fixed5Of(dv.GetValue(attr), where + QStringLiteral(", ") + attr) : qint64(0);
  };
  for (TNode* dv : Kids(&sved, QStringLiteral("Движение")))
    for (size_t i = 0; i < cols.size(); ++i) {
      // Named by the target's column, so an overflow of the sum points at the column being filled,
      // while a single value that is too large is also named by its attribute in the file.
      const QString column = where + QStringLiteral(", графа ") + QString::fromLatin1(cols[i].column).mid(1);
      qint64& sum = sums[qsizetype(i)];
      // A producer block may hold several Движение elements, and their values add up per column.
      // Without one the sums stay 0 and the row is still stored.
      sum = AddFixed5(sum, AddFixed5(value(*dv, cols[i].a), value(*dv, cols[i].b), column), column);
    }
  return sums;
}

// Sections 1 and 2 of one turnover block, as the target form takes them.
TUnitRows TFormReader::ReadUnit(const TNode& block, int target) {
  TUnitRows u;
  u.unit = UnitOf(block, NameAttr(true));
  u.turnover = BlockHasTurnover(block);
  // Returned with the unit's name and address but without rows: StoreDecl lists the unit, and
  // nothing inside the block is checked.
  if (!u.turnover) return u;
  const TMoveCols& cols = Cols(target);
  const QString svedName = Legacy() ? QStringLiteral("СведПроизвИмпорт") : QStringLiteral("СведПроизвИмпортер");
  for (TNode* ob : Kids(&block, QStringLiteral("Оборот"))) {
    const QString code = ob->GetValue(QStringLiteral("П000000000003"));
    // The whole Оборот is left out with its suppliers, and only the code is remembered. An unknown
    // code does not stop the read, unlike an unknown producer, supplier or licence.
    if (!KindCodeOk(code)) {
      NoteSkippedCode(skipped_, code);
      continue;
    }
    for (TNode* sved : Kids(ob, svedName)) {
      const QString pid = sved->GetValue(QStringLiteral("ИдПроизвИмп"));
      // BuildLists must have run before this, otherwise the first lookup already stops the read.
      const auto pr = producers_.constFind(pid);
      if (pr == producers_.constEnd()) Stop(QStringLiteral("Не найден производитель с кодом ") + pid);
      TProducerRow row;
      row.code = code;
      row.producer = *pr;
      row.where = QStringLiteral("подразделение %1, вид продукции %2, производитель с кодом %3")
                      .arg(UnitText(u.unit), code, pid);
      row.sums = Sums(*sved, cols, row.where);
      for (TNode* sup : Kids(sved, QStringLiteral("Поставщик"))) {
        const QString sid = sup->GetValue(QStringLiteral("ИдПоставщика"));
        const auto su = suppliers_.constFind(sid);
        if (su == suppliers_.constEnd()) Stop(QStringLiteral("Не найден поставщик с кодом ") + sid);
        TSupplierRows rows{*su, std::nullopt, {}};
        const QString licId = sup->GetValue(QStringLiteral("ИдЛицензии"));
        if (form_ == 11 && !licId.isEmpty()) {
          const auto l = licences_.constFind(licId);
          if (l == licences_.constEnd()) Stop(QStringLiteral("Не найдена лицензия поставщика с кодом ") + licId);
          rows.lic = *l;
        }
        // prefix: the attribute names of the line less their last two digits.
        auto line = [&](const TNode& p, const QString& prefix, int vozvrat) {
          // Read ahead of the rest because the volume's error message names the invoice. The
          // prefix lets one routine serve both layouts, with 13 for the date, 14 and 15 for the
          // two texts and 16 for the volume.
          const QString ttn = p.GetValue(prefix + QStringLiteral("14"));
          rows.lines.push_back({DocDate(p.GetValue(prefix + QStringLiteral("13")), QStringLiteral("Неверная дата накладной ")),
                                ttn, p.GetValue(prefix + QStringLiteral("15")),
                                Fixed5Of(p.GetValue(prefix + QStringLiteral("16")),
                                         row.where + QStringLiteral(", накладная ") + ttn),
                                vozvrat});
        };
        if (Legacy()) {
          for (TNode* p : Kids(sup, QStringLiteral("Продукция"))) line(*p, QStringLiteral("П2000000000"), 0);
        } else {
          // Supplies and returns in the file's order.
          for (const auto& c : sup->Children) {
            if (SameNodeName(c->Name, QStringLiteral("Поставка")))
              line(*c, QStringLiteral("П0000000000"), 0);
            else if (SameNodeName(c->Name, QStringLiteral("Возврат")))
              line(*c, QStringLiteral("П0000000000"), 1);
          }
        }
        // Moved only after the supplier's lines are complete, since the lambda above writes into
        // rows by reference.
        row.suppliers.push_back(std::move(rows));
      }
      u.rows.push_back(std::move(row));
    }
  }
  return u;
}

// One unit's rows into the target form's tables; merge adds section-1
// values to a row of the same group (a branch's file).
void TFormReader::StoreUnit(const TUnitRows& u, const QString& podr, int target, bool merge) {
  const TMoveCols& cols = Cols(target);
  const QString t1 = QStringLiteral("decl_%1_1").arg(target), t2 = QStringLiteral("decl_%1_2").arg(target);
  // Three lists in the order of the column table: names for the insert and select, question marks
  // for the values, and name=? pairs for the update. The sums are bound in that same order.
  QStringList names, marks, sets;
  for (const TMoveCol& c : cols) {
    names << QString::fromLatin1(c.column);
    marks << QStringLiteral("?");
    sets << QString::fromLatin1(c.column) + QStringLiteral("=?");
  }
  const QString insert1 = QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, %2) VALUES (?,?,?,?,%3)")
                              .arg(t1, names.join(QStringLiteral(", ")), marks.join(QLatin1Char(',')));
  // At most one of the two is true, so section 2 has nine values or ten, the tenth being the
  // licence for form 11 and the return mark for forms 7 and 8.
  const bool withLic = target == 11, withReturn = target == 7 || target == 8;
  const QString insert2 =
      QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, postav, date_zak, ttn, gtd, volume%2) "
                     "VALUES (?,?,?,?,?,?,?,?,?%3)")
          .arg(t2, withLic ? QStringLiteral(", lic") : withReturn ? QStringLiteral(", vozvrat") : QString(),
               withLic || withReturn ? QStringLiteral(",?") : QString());
  const QVariant decl = declId_.toLongLong(), podrV = IdOrNull(podr);

  for (const TProducerRow& r : u.rows) {
    const QString proizv = s_.Kontr("proizv", r.producer.name, r.producer.inn, r.producer.kpp);
    QList<qint64> sums = r.sums;
    QString rowId;
    // Plain "=" never matches NULL, and rows of the organisation itself have NULL in podr; IS
    // finds both kinds. Outside a merge no search is made, so repeated groups of one file stay
    // separate rows.
    if (merge)
      rowId = s_.Sql(QStringLiteral("SELECT id FROM %1 WHERE decl=? AND podr IS ? AND code=? AND proizv=? "
                                    "ORDER BY id LIMIT 1")
                         .arg(t1))
                  .FirstValue({decl, podrV, r.code, proizv.toLongLong()});
    if (!rowId.isEmpty()) {
      // The branch's figures on top of the row's, checked like the file's own.
      TPreparedSQL& old = s_.Sql(QStringLiteral("SELECT %1 FROM %2 WHERE id=?").arg(names.join(QStringLiteral(", ")), t1));
      old.Open({rowId.toLongLong()});
      // The columns were selected in the order of sums, so index i means the same column in both.
      // A stored 150000 and a branch's 50000 become 200000; an overflow stops the store step and
      // undoes the whole addition.
      if (old.Next())
        for (qsizetype i = 0; i < sums.size(); ++i)
          sums[i] = AddFixed5(old.Text(int(i)).toLongLong(), sums[i], r.where);
      while (old.Next()) {
      }
      QList<QVariant> values;
      for (qint64 v : sums) values << v;
      // The id comes last because the placeholder of WHERE follows those of SET.
      values << rowId.toLongLong();
      s_.Sql(QStringLiteral("UPDATE %1 SET %2 WHERE id=?").arg(t1, sets.join(QStringLiteral(", ")))).Exec(values);
    } else {
      QList<QVariant> values{decl, podrV, r.code, proizv.toLongLong()};
      for (qint64 v : sums) values << v;
      s_.Sql(insert1).Exec(values);
    }

    // Section 2 is never merged: a branch's supply lines are added beside those already present,
    // even when they are equal.
    for (const TSupplierRows& sup : r.suppliers) {
      const QString postav = s_.Kontr("postav", sup.supplier.name, sup.supplier.inn, sup.supplier.kpp);
      // A file of form 11 stored as form 7 still gets its supplier licences entered in postav_lic,
      // although form 7's lines have no column to refer to them.
      const QString lic = sup.lic ? s_.PostavLic(postav, sup.lic->ser, sup.lic->vidano, sup.lic->begin, sup.lic->end)
                                  : QString();
      for (const TSupplyLine& l : sup.lines) {
        // Must follow the column order of insert2, with the optional tenth value added last.
        QList<QVariant> v{decl, podrV, r.code, proizv.toLongLong(), postav.toLongLong(), l.date, Text(l.ttn),
                          Text(l.gtd), l.volume};
        if (withLic) v << IdOrNull(lic);
        if (withReturn) v << l.vozvrat;
        s_.Sql(insert2).Exec(v);
      }
    }
  }
}

TFormModel TFormReader::ReadDecl() {
  TFormModel m;
  m.period = ReadPeriod(root_);
  // Files of forms 11 and 12 keep their own tables up to the period before 20211 and go to 7 and 8
  // from it on: a form 11 file with period 20204 is stored as 11, one with 20211 as 7.
  m.target = form_ == 11 ? (m.period < 20211 ? 11 : 7) : form_ == 12 ? (m.period < 20211 ? 12 : 8) : form_;
  ReadOrg(m.org);
  if (!IsValidINN(m.org.inn)) Stop(QStringLiteral("Неверный ИНН организации"));
  // The lists must be complete before the blocks are read, because the rows hold only identifiers
  // into them.
  BuildLists();
  m.korr = ReadKorr(root_);
  if (Alco()) m.licences = ReadOrgLicences(root_);
  // Blocks without turnover keep their unit in the declaration.
  for (TNode* block : Kids(root_.FindNode(QStringLiteral("Документ")), QStringLiteral("ОбъемОборота")))
    m.units.push_back(ReadUnit(*block, m.target));
  // Asked last: about a file that will be read.
  FindOrg(s_, m.org, Alco() ? QStringLiteral("Реквизиты организации в декларации отличаются от реквизитов организации в "
                                            "программе. Изменить реквизиты в программе?")
                           : QStringLiteral("Реквизиты организации в декларации отличаются от реквизитов организации в "
                                            "программе. Изменить данные?"));
  return m;
}

QString TFormReader::StoreDecl(TFormModel& m) {
  // The order is fixed by the ids: the organisation's id is needed for the declaration, and the
  // declaration's id for its licences, units and rows.
  SaveOrg(s_, m.org);
  declId_ = InsertDecl(s_, m.org.id, QString::number(m.target), m.period, m.korr);
  if (Alco()) SaveOrgLicences(s_, m.licences, m.org.id, declId_);
  // Judged by the KPP left after FindOrg, so the program's KPP counts if the user declined the
  // file's details.
  const bool soleTrader = !Alco() && m.org.kpp.isEmpty();
  for (const TUnitRows& u : m.units) {
    const QString podr = BlockPodr(s_, u.unit, m.org, soleTrader);
    // One row for each block, with NULL for the organisation itself, also when the block had no
    // turnover and StoreUnit has nothing to write.
    s_.Sql(QStringLiteral("INSERT INTO decl_podr (decl, podr) VALUES (?,?)")).Exec({declId_.toLongLong(), IdOrNull(podr)});
    StoreUnit(u, podr, m.target, false);
  }
  return m.org.id;
}

std::vector<TUnitRows> TFormReader::ReadBranch() {
  // The branch file's organisation, period and licences are not read, so they are not compared
  // with the declaration's. Blocks without turnover are dropped, since the unit they are added to
  // is already chosen.
  BuildLists();
  std::vector<TUnitRows> units;
  for (TNode* block : Kids(root_.FindNode(QStringLiteral("Документ")), QStringLiteral("ОбъемОборота")))
    if (BlockHasTurnover(*block)) units.push_back(ReadUnit(*block, form_));
  return units;
}

void TFormReader::StoreBranch(const QString& declId, const QString& podrId, const std::vector<TUnitRows>& units) {
  declId_ = declId;
  const QVariant decl = declId.toLongLong(), podr = IdOrNull(podrId);
  // The unit is listed once however many files are added to it. IS is needed because podr is NULL
  // when the branch is added to the organisation itself.
  if (s_.Sql(QStringLiteral("SELECT id FROM decl_podr WHERE decl=? AND podr IS ?")).FirstValue({decl, podr}).isEmpty())
    s_.Sql(QStringLiteral("INSERT INTO decl_podr (decl, podr) VALUES (?,?)")).Exec({decl, podr});
  // Every block goes to the one unit the caller gave, whatever unit the block names. The file's
  // own form is the target, so it must match the declaration's form, which AddDeclBranchFile makes
  // sure of.
  for (const TUnitRows& u : units) StoreUnit(u, podrId, form_, true);
  s_.Sql(QStringLiteral("UPDATE decl SET recalc=1 WHERE id=?")).Exec({decl});
}

// What a read gives back: the organisation's id (empty after a stop, with
// the message in error) and the kind codes it skipped.
struct TReadResult {
  QString orgId, error;
  QStringList skipped;
};

TReadResult ReadForm(TNode& root, int form, bool is431) {
  TReadResult res;
  // Leaves both the id and the error empty: structural faults are reported by ParseDeclFile, which
  // refuses such a tree before it gets here.
  if (!root.TreeValid()) return res;
  TFormReader reader(root, form, is431);
  TFormModel model;
  QString id;
  if (ReadThenStore(res.error, [&] { model = reader.ReadDecl(); }, [&] { id = reader.StoreDecl(model); })) {
    res.orgId = id;
    res.skipped = reader.SkippedCodes();
  }
  return res;
}

bool AddBranch(const QString& declId, const QString& podrId, TNode& root, int form, QString& error,
               QStringList* skipped = nullptr) {
  error.clear();
  if (!root.TreeValid()) return false;
  // The version is taken from the tree itself, as the branch functions have no parameter for it.
  // It matters only for forms 11 and 12, where it decides the name attributes.
  TFormReader reader(root, form, root.GetValue(QStringLiteral("ВерсФорм")) == QLatin1String("4.31"));
  std::vector<TUnitRows> units;
  const bool ok = ReadThenStore(error, [&] { units = reader.ReadBranch(); },
                                [&] { reader.StoreBranch(declId, podrId, units); });
  // The caller's list is written only on success; after a stop it keeps what it had.
  if (ok && skipped) *skipped = reader.SkippedCodes();
  return ok;
}

// ----------------------------------------------------------- the older files

// The read model of the older files: a producer row with its counterparties'
// supplies and returns (06, 07; a line's ttn and gtd hold its columns 19 and
// 20) or its own figures (05).
struct TOlderRow {
  // Which of the members below are filled depends on the form: values for tip 2, parties for tips
  // 3 and 4.
  QString code;
  TRef producer;
  QList<qint64> values;  // form 2's figures
  std::vector<TSupplierRows> parties;
};
struct TOlderUnit {
  TUnitRef unit;
  std::vector<TOlderRow> rows;
};
struct TOlderModel {
  int period = 0, korr = 0;
  TFileOrg org;
  std::vector<TOrgLicence> licences;
  std::vector<TOlderUnit> units;
  QStringList skipped;
};

// Counterparties of the older files (buyers or suppliers) with their addresses.
void ReadCounterparties(const TNode* spr, const QString& element, const QString& key, TRefs& out, TRefLics* lics) {
  for (TNode* k : Kids(spr, element)) {
    const QString id = k->GetValue(key);
    TRef r{k->GetValue(QStringLiteral("П000000000007")), {}, {}, {}};
    // A resident has its numbers under ЮЛ or ФЛ and its address as an element; a foreign party has
    // a single number and its address as plain text. An entry that is neither stops the read.
    if (const TNode* rez = k->FindNode(QStringLiteral("Резидент"))) {
      const TNode* addr = rez->FindNode(QStringLiteral("П000000000008"));
      r.address = addr ? TAddress::CreateFromNode(*addr).GetText() : QString();
      if (const TNode* ul = rez->FindNode(QStringLiteral("ЮЛ"))) {
        r.inn = ul->GetValue(QStringLiteral("П000000000009"));
        r.kpp = ul->GetValue(QStringLiteral("П000000000010"));
      } else if (const TNode* fl = rez->FindNode(QStringLiteral("ФЛ"))) {
        r.inn = fl->GetValue(QStringLiteral("П000000000009"));
      } else {
        StopFormat();
      }
      // The list is null for suppliers of code 07, whose rows name no licence, so theirs are not
      // collected.
      if (lics) AddLicences(rez, *lics);
    } else if (const TNode* in = k->FindNode(QStringLiteral("Иностр"))) {
      r.inn = in->GetValue(QStringLiteral("Номер"));
      r.address = in->GetValue(QStringLiteral("П000000000082"));
    } else {
      StopFormat();
    }
    AddRef(out, id, r);
  }
}

// tip 2 (code 05), 3 (06) or 4 (07), read whole; the organisation question last.
TOlderModel ReadOlder(TNode& root, int tip) {
  TOlderModel m;
  m.period = ReadPeriod(root);
  const TNode* rekv = root.FindNode(QStringLiteral("Документ/Организация/Реквизиты"));
  // Only a legal entity is accepted here. Without ЮЛ the INN is empty and the check below stops
  // the read.
  const TNode* ul = rekv ? rekv->FindNode(QStringLiteral("ЮЛ")) : nullptr;
  TFileOrg& o = m.org;
  o.inn = Value(ul, QStringLiteral("ИННЮЛ"));
  o.kpp = Value(ul, QStringLiteral("КППЮЛ"));
  if (!IsValidINN(o.inn)) Stop(QStringLiteral("Неверный ИНН организации"));
  m.korr = ReadKorr(root);
  o.name = Value(rekv, QStringLiteral("Наим"));
  ReadOrgContacts(root, rekv, o);
  m.licences = ReadOrgLicences(root);

  const TNode* spr = root.FindNode(QStringLiteral("Справочники"));
  TRefs producers, kontrs;
  TRefLics lics;
  // Tip 2 writes the producer's name, INN and KPP in each row, so it needs none of the file's
  // lists.
  if (tip != 2) {
    for (TNode* p : Kids(spr, QStringLiteral("ПроизводителиИмпортеры")))
      AddRef(producers, p->GetValue(QStringLiteral("ИдПроизвИмп")),
             TRef{p->GetValue(QStringLiteral("П000000000004")), p->GetValue(QStringLiteral("П000000000005")),
                  p->GetValue(QStringLiteral("П000000000006")), {}});
    if (tip == 3)
      ReadCounterparties(spr, QStringLiteral("Контрагенты"), QStringLiteral("ИдКонтр"), kontrs, &lics);
    else
      ReadCounterparties(spr, QStringLiteral("Поставщики"), QStringLiteral("ИдПостав"), kontrs, nullptr);
  }
  auto kontr = [&](const QString& fileId, const QString& missing) {
    const auto k = kontrs.constFind(fileId);
    if (k == kontrs.constEnd()) Stop(missing + fileId);
    return *k;
  };

  // Unlike forms 11 and 12, these blocks are not asked for a turnover flag; a block without rows
  // still becomes a unit of the declaration.
  for (TNode* block : Kids(root.FindNode(QStringLiteral("Документ")), QStringLiteral("ОбъемОборота"))) {
    TOlderUnit u{UnitOf(*block, QStringLiteral("Наим")), {}};
    for (TNode* ob : Kids(block, QStringLiteral("Оборот"))) {
      const QString code = ob->GetValue(QStringLiteral("П000000000003"));
      if (!IsDeclKindCode(code)) {
        NoteSkippedCode(m.skipped, code);
        continue;
      }
      for (TNode* sved : Kids(ob, QStringLiteral("СведПроизвИмпорт"))) {
        TOlderRow row;
        row.code = code;
        if (tip == 2) {
          row.producer = TRef{sved->GetValue(QStringLiteral("П000000000004")), sved->GetValue(QStringLiteral("П000000000005")),
                              sved->GetValue(QStringLiteral("П000000000006")), {}};
          const QString where = QStringLiteral("подразделение %1, вид продукции %2, производитель %3")
                                    .arg(UnitText(u.unit), code, row.producer.name);
          // The file's columns 07 to 25 into the form's, one number higher from the 18th on.
          static const int kFrom[] = {7, 8, 9, 10, 12, 13, 14, 16, 17, 0, 18, 20, 21, 22, 25};
          // The order here must match decl_2's column list in StoreOlder. The 0 fills p18, which
          // the file lacks, and from there the file's 18 goes to p19, 20 to p21 and 25 to p26.
          for (int nn : kFrom) {
            const QString attr = QStringLiteral("П0000000000%1").arg(nn, 2, 10, QLatin1Char('0'));
            row.values << (nn ? Fixed5Of(sved->GetValue(attr), where + QStringLiteral(", ") + attr) : qint64(0));
          }
          u.rows.push_back(std::move(row));
          continue;
        }
        const QString pid = sved->GetValue(QStringLiteral("ИдПроизвИмп"));
        const auto pr = producers.constFind(pid);
        if (pr == producers.constEnd()) Stop(QStringLiteral("Не найден производитель с кодом ") + pid);
        row.producer = *pr;
        const QString where = QStringLiteral("подразделение %1, вид продукции %2, производитель с кодом %3")
                                  .arg(UnitText(u.unit), code, pid);
        const QString partyName = tip == 3 ? QStringLiteral("Получатель") : QStringLiteral("Поставщик");
        for (TNode* party : Kids(sved, partyName)) {
          TSupplierRows pa;
          if (tip == 3) {
            pa.supplier = kontr(party->GetValue(QStringLiteral("ИдПолучателя")), QStringLiteral("Не найден покупатель с кодом "));
            const QString licId = party->GetValue(QStringLiteral("ИдЛицензии"));
            if (!licId.isEmpty()) {
              const auto l = lics.constFind(licId);
              if (l == lics.constEnd()) Stop(QStringLiteral("Не найдена лицензия покупателя с кодом ") + licId);
              pa.lic = *l;
            }
          } else {
            pa.supplier = kontr(party->GetValue(QStringLiteral("ИдПоставщика")), QStringLiteral("Не найден поставщик с кодом "));
          }
          const QString supply = tip == 3 ? QStringLiteral("Поставка") : QStringLiteral("Закупка");
          // Walks the children themselves rather than calling Kids twice, so that supplies and
          // returns stay in the order of the file. Elements of other names are passed over.
          for (const auto& c : party->Children) {
            const bool ret = SameNodeName(c->Name, QStringLiteral("Возврат"));
            if (!ret && !SameNodeName(c->Name, supply)) continue;
            const qint64 date = DocDate(c->GetValue(QStringLiteral("П000000000018")),
                                        ret ? QStringLiteral("Неверная дата возврата ")
                                            : QStringLiteral("Неверная дата накладной "));
            const QString ttn = c->GetValue(QStringLiteral("П000000000019"));
            pa.lines.push_back({date, ttn, c->GetValue(QStringLiteral("П000000000020")),
                                Fixed5Of(c->GetValue(QStringLiteral("П000000000021")),
                                         where + QStringLiteral(", накладная ") + ttn),
                                ret ? 1 : 0});
          }
          row.parties.push_back(std::move(pa));
        }
        u.rows.push_back(std::move(row));
      }
    }
    m.units.push_back(std::move(u));
  }
  // Serves only FindOrg's query and ends with the read step; StoreOlder starts with a store of its
  // own.
  TStore s;
  FindOrg(s, o, QStringLiteral("Реквизиты организации в декларации отличаются от реквизитов организации в программе. "
                            "Изменить реквизиты в программе?"));
  return m;
}

QString StoreOlder(TOlderModel& m, int tip) {
  TStore s;
  SaveOrg(s, m.org);
  const QString declId = InsertDecl(s, m.org.id, QString::number(tip), m.period, m.korr);
  SaveOrgLicences(s, m.licences, m.org.id, declId);
  const QVariant decl = declId.toLongLong();
  // One address row for each counterparty and declaration. If two entries of the file lead to the
  // same row by INN and KPP, the address of the one used first is kept.
  QHash<QString, bool> addressed;  // counterparties given their address in this declaration
  auto kontrId = [&](const TRef& k) {
    // Buyers of code 06 are looked up and created in postav too, so a firm that both buys and
    // supplies has one row.
    const QString id = s.Kontr("postav", k.name, k.inn, k.kpp);
    if (!addressed.value(id)) {
      addressed.insert(id, true);
      s.Sql(QStringLiteral("INSERT INTO decl_kontr_addr (decl, kontr, address) VALUES (?,?,?)"))
          .Exec({decl, id.toLongLong(), k.address});
    }
    return id;
  };
  for (const TOlderUnit& u : m.units) {
    // Never a sole trader, because ReadOlder accepts only a legal entity; the KPP therefore always
    // takes part in the match.
    const QString podr = BlockPodr(s, u.unit, m.org, false);
    const QVariant podrV = IdOrNull(podr);
    s.Sql(QStringLiteral("INSERT INTO decl_podr (decl, podr) VALUES (?,?)")).Exec({decl, podrV});
    for (const TOlderRow& r : u.rows) {
      const QString proizv = s.Kontr("proizv", r.producer.name, r.producer.inn, r.producer.kpp);
      if (tip == 2) {
        // Four keys and then the fifteen figures in kFrom's order, nineteen values to match the
        // nineteen columns below.
        QList<QVariant> v{decl, podrV, r.code, proizv.toLongLong()};
        for (qint64 x : r.values) v << x;
        s.Sql(QStringLiteral("INSERT INTO decl_2 (decl, podr, code, proizv, p7, p8, p9, p10, p12, p13, p14, p16, "
                             "p17, p18, p19, p21, p22, p23, p26) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))
            .Exec(v);
        continue;
      }
      for (const TSupplierRows& pa : r.parties) {
        const QString kontr = kontrId(pa.supplier);
        const QString lic = pa.lic ? s.PostavLic(kontr, pa.lic->ser, pa.lic->vidano, pa.lic->begin, pa.lic->end)
                                   : QString();
        for (const TSupplyLine& l : pa.lines) {
          // The first five columns are the same in both tables, and the party's id goes to poluch
          // in decl_3 and postav in decl_4. The rest are added per form, as only decl_3 has a
          // licence.
          const QList<QVariant> common{decl, podrV, r.code, proizv.toLongLong(), kontr.toLongLong()};
          if (tip == 3)
            s.Sql(QStringLiteral("INSERT INTO decl_3 (decl, podr, code, proizv, poluch, lic, vozvrat, p12, p13, "
                                 "p14, p15) VALUES (?,?,?,?,?,?,?,?,?,?,?)"))
                .Exec(common + QList<QVariant>{IdOrNull(lic), l.vozvrat, l.date, Text(l.ttn), Text(l.gtd), l.volume});
          else
            s.Sql(QStringLiteral("INSERT INTO decl_4 (decl, podr, code, proizv, postav, vozvrat, p18, p19, p20, "
                                 "p21) VALUES (?,?,?,?,?,?,?,?,?,?)"))
                .Exec(common + QList<QVariant>{l.vozvrat, l.date, Text(l.ttn), Text(l.gtd), l.volume});
        }
      }
    }
  }
  return m.org.id;
}

TReadResult ReadOlderFile(TNode& root, int tip) {
  TReadResult res;
  if (!root.TreeValid()) return res;
  TOlderModel model;
  QString id;
  if (ReadThenStore(res.error, [&] { model = ReadOlder(root, tip); }, [&] { id = StoreOlder(model, tip); })) {
    res.orgId = id;
    res.skipped = model.skipped;
  }
  return res;
}

// ----------------------------------------------------------- dispatch

// The schema class of a file, and the message when it has none.
struct TFileKind {
  const char* code;
  const char* version;  // nullptr: any
  const char* nodeClass;
};
// Forms 11 and 12 need an exact version because each has its own node class; the others take any.
// No two rows match the same file, which ParseDeclFile's search relies on, since it does not stop
// at the first match.
const TFileKind kKinds[] = {
    {"05", nullptr, "TN_F5"},        {"06", nullptr, "TN_F6"},        {"07", nullptr, "TN_F7"},
    {"37", nullptr, "TN_F7_44"},     {"38", nullptr, "TN_F8_44"},     {"11", "4.30", "TN_F11"},
    {"11", "4.31", "TN_F11_431"},    {"12", "4.30", "TN_F12"},        {"12", "4.31", "TN_F12_431"},
};

// Parses and checks the file; the tree, or nullptr after the message is shown.
// code and version are the file's.
std::unique_ptr<TNode> ParseDeclFile(const QString& path, QString& code, QString& version, const QString& expected,
                                     bool branch) {
  // Must come before TNodeClass is asked for a class by name further down.
  RegisterDeclNodes();
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(path, kImportXmlMaxBytes, bytes, refusal)) {
    ShowErrorMsg(refusal.isEmpty() ? QStringLiteral("Не удалось прочитать файл!") : refusal);
    return nullptr;
  }
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(bytes);
  } catch (const EXMLReadError& e) {
    ShowErrorMsg(QStringLiteral("Не удалось прочитать файл!\n") + e.Message());
    return nullptr;
  }
  code = GetDeclFormNumber(doc.get());
  version = GetDeclFormVersion(doc.get());
  // Tested before the version, so a branch file of the wrong form gets the message about the type
  // even if its version is unknown too.
  if (branch && code != expected) {
    ShowErrorMsg(QStringLiteral("Тип загружаемой декларации не соответствует типу исходной!"));
    return nullptr;
  }
  const char* cls = nullptr;
  for (const TFileKind& k : kKinds)
    if (code == QLatin1String(k.code) && (!k.version || version == QLatin1String(k.version))) cls = k.nodeClass;
  if (!cls) {
    ShowErrorMsg(code == QLatin1String("11") || code == QLatin1String("12")
                     ? QStringLiteral("Неверная версия декларации!")
                     : QStringLiteral("Неверный тип декларации!"));
    return nullptr;
  }
  auto tree = TNode::CreateFromElement(TNodeClass(cls), xmlDocGetRootElement(doc.get()), false);
  // From here on only the TNode tree is used, so the parsed document need not stay in memory
  // beside it during the check and the read.
  doc.reset();
  if (!tree || !tree->Valid() || !tree->TreeValid()) {
    ShowErrorMsg(QStringLiteral("В декларации обнаружены ошибки структуры. Загрузка невозможна. Проверьте декларацию на ") +
                 DeclCheckSite() + QStringLiteral("!"));
    // The general advice comes first and the detailed list second; with no tree at all there is no
    // list to show.
    if (tree) ShowErrorMsg(tree->GetErrors());
    return nullptr;
  }
  return tree;
}

}  // namespace

// One-sided on purpose of the question it serves: a blank value in the file never counts as a
// difference, but a filled one against a blank in the program does.
bool ValueDiffers(const QString& programValue, const QString& fileValue) {
  const QString f = fileValue.trimmed();
  return !f.isEmpty() && !SameTextLatin(f, programValue.trimmed());
}

bool AddressDiffers(const QString& programAddress, const QString& fileAddress) {
  const TAddress program(programAddress), file(fileAddress);
  // Only an address that is empty as a whole is ignored. Once the file gives one, a part that is
  // blank there but filled in the program counts as a difference.
  if (file.IsEmpty()) return false;
  for (const QString& part : TAddress::PartNames())
    if (!SameTextLatin(file.GetPart(part), program.GetPart(part))) return true;
  return false;
}

namespace {

void Give(const TReadResult& r, QString& error, QString& orgId, QStringList* skipped) {
  // The error and the id are always overwritten, so nothing from an earlier call remains in the
  // caller's variables.
  error = r.error;
  orgId = r.orgId;
  if (skipped) *skipped = r.skipped;
}

// The kind codes a read left out, said once after it.
void ShowSkippedCodes(const QStringList& codes) {
  if (!codes.isEmpty())
    ShowMsg(QStringLiteral("Строки с кодами вида продукции, которых нет в перечне формы, не загружены: ") +
            codes.join(QStringLiteral(", ")));
}

}  // namespace

void Read_decl_11(TNode& root, bool is431, QString& error, QString& orgId, QStringList* skipped) {
  Give(ReadForm(root, 11, is431), error, orgId, skipped);
}
void Read_decl_12(TNode& root, bool is431, QString& error, QString& orgId, QStringList* skipped) {
  Give(ReadForm(root, 12, is431), error, orgId, skipped);
}
void Read_decl_7(TNode& root, QString& error, QString& orgId, QStringList* skipped) {
  // The false has no effect, since NameAttr looks at the version only for forms 11 and 12.
  Give(ReadForm(root, 7, false), error, orgId, skipped);
}
void Read_decl_8(TNode& root, QString& error, QString& orgId, QStringList* skipped) {
  Give(ReadForm(root, 8, false), error, orgId, skipped);
}
void Read_decl_2(TNode& root, QString& error, QString& orgId, QStringList* skipped) {
  // The tip stored is not the file's code: 05 is kept as 2, 06 as 3 and 07 as 4.
  Give(ReadOlderFile(root, 2), error, orgId, skipped);
}
void Read_decl_3(TNode& root, QString& error, QString& orgId, QStringList* skipped) {
  Give(ReadOlderFile(root, 3), error, orgId, skipped);
}
void Read_decl_4(TNode& root, QString& error, QString& orgId, QStringList* skipped) {
  Give(ReadOlderFile(root, 4), error, orgId, skipped);
}

bool AddBranch_decl_11(const QString& declId, const QString& podrId, TNode& root, QString& error, QStringList* skipped) {
  return AddBranch(declId, podrId, root, 11, error, skipped);
}
bool AddBranch_decl_12(const QString& declId, const QString& podrId, TNode& root, QString& error, QStringList* skipped) {
  return AddBranch(declId, podrId, root, 12, error, skipped);
}
bool AddBranch_decl_7(const QString& declId, const QString& podrId, TNode& root, QString& error, QStringList* skipped) {
  return AddBranch(declId, podrId, root, 7, error, skipped);
}
bool AddBranch_decl_8(const QString& declId, const QString& podrId, TNode& root, QString& error, QStringList* skipped) {
  return AddBranch(declId, podrId, root, 8, error, skipped);
}

QString LoadDeclFile(const QString& path) {
  QString code, version;
  auto tree = ParseDeclFile(path, code, version, QString(), false);
  if (!tree) return QString();
  QString error, orgId;
  QStringList skipped;
  const bool is431 = version == QLatin1String("4.31");
  // The last branch needs no test of its own, as ParseDeclFile lets through only the codes of
  // kKinds and 12 is the one left.
  if (code == QLatin1String("05")) Read_decl_2(*tree, error, orgId, &skipped);
  else if (code == QLatin1String("06")) Read_decl_3(*tree, error, orgId, &skipped);
  else if (code == QLatin1String("07")) Read_decl_4(*tree, error, orgId, &skipped);
  else if (code == QLatin1String("37")) Read_decl_7(*tree, error, orgId, &skipped);
  else if (code == QLatin1String("38")) Read_decl_8(*tree, error, orgId, &skipped);
  else if (code == QLatin1String("11")) Read_decl_11(*tree, is431, error, orgId, &skipped);
  else Read_decl_12(*tree, is431, error, orgId, &skipped);
  // An empty id is the sign of failure, so the success messages below appear only after the store
  // step has been committed.
  if (orgId.isEmpty()) {
    ShowErrorMsg(error);
    return QString();
  }
  ShowMsg(QStringLiteral("Декларация успешно загружена!"));
  ShowSkippedCodes(skipped);
  ShowMsg(QStringLiteral("Внимание! При загрузке декларации происходит пересчет рассчитываемых параметров, таких как "
                         "конечные остатки, итоговый объем закупки и т.д.\r\n В случае загрузки ошибочной декларации "
                         "созданная декларация может от нее отличаться."));
  return orgId;
}

// Shows its own message when it refuses, so callers just return.
bool CanAddDeclBranch(const QString& declId) {
  if (declId.isEmpty()) {
    ShowErrorMsg(QStringLiteral("Не выбрана декларация"));
    return false;
  }
  if (dm->GetFirstValueFmt("SELECT readonly FROM decl WHERE id=%s", {declId}, QString()) == QLatin1String("1")) {
    ShowErrorMsg(QStringLiteral("Декларация закрыта от изменений! Для корректировки уберите флажок Только для чтения в "
                                "форме декларации"));
    return false;
  }
  return true;
}

bool AddDeclBranchFile(const QString& declId, const QString& podrId, const QString& path) {
  if (!CanAddDeclBranch(declId)) return false;
  const QString tip = dm->GetFirstValueFmt("SELECT tip FROM decl WHERE id=%s", {declId}, QString());
  // Declarations are stored under 7 and 8 while their files carry 37 and 38; for 11 and 12 the two
  // agree. A declaration of tip 2, 3 or 4 keeps its tip here, which equals none of the older file
  // codes, so no branch can be added to it.
  const QString expected = tip == QLatin1String("7")   ? QStringLiteral("37")
                           : tip == QLatin1String("8") ? QStringLiteral("38")
                                                       : tip;
  QString code, version;
  auto tree = ParseDeclFile(path, code, version, expected, true);
  if (!tree) return false;
  QString error;
  QStringList skipped;
  bool ok;
  // ParseDeclFile has already matched the code with the declaration's, leaving 11, 12, 37 or 38,
  // so the last branch is 38.
  if (code == QLatin1String("11")) ok = AddBranch_decl_11(declId, podrId, *tree, error, &skipped);
  else if (code == QLatin1String("12")) ok = AddBranch_decl_12(declId, podrId, *tree, error, &skipped);
  else if (code == QLatin1String("37")) ok = AddBranch_decl_7(declId, podrId, *tree, error, &skipped);
  else ok = AddBranch_decl_8(declId, podrId, *tree, error, &skipped);
  if (ok) {
    ShowMsg(QStringLiteral("Декларация успешно добавлена в исходную!"));
    ShowSkippedCodes(skipped);
  } else
    ShowErrorMsg(error);
  return ok;
}

QString DeclCheckSite() {
  const bool wasIn = dm->InTransaction();
  const QString site = TSettings::GetValue(kSettingDeclCheckSite);
  // If no transaction was open before the setting was read, none is left open after it. One that
  // the caller had open stays untouched, which matters because error texts are also built in the
  // middle of a read.
  if (!wasIn) dm->Rollback();
  return site;
}
