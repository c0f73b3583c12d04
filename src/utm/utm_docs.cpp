/*
 * Joins the document families into one ordered list and runs what each of them supplies: node
 * schemas, lists and the parties its documents name. PartyProblems uses those parties to check a
 * document before it is posted: it reads the document into a tree, puts the untrimmed texts back
 * into each organisation, lets PartyFaults collect the faults and has the Party...Text functions
 * word them for the user. An empty result means no objection was found. The remaining functions
 * are helpers for the families: recording in one unit of work, building list queries and looking
 * up status transitions.
 */
#include "utm/utm_docs.h"

#include <QHash>
#include <QXmlStreamReader>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/egais_fields.h"
#include "core/nodes.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

// One line per family, in processing order. The queries and cheques load
// nothing; they stand beside the waybills so that the lists keep their order.
#define UTM_DOC_FAMILIES(X) \
  X(WayBillDocs)            \
  X(QueryDocs)              \
  X(ChequeDocs)             \
  X(FormRegDocs)            \
  X(ActDocs)                \
  X(TicketDocs)             \
  X(TransferDocs)           \
  X(ChargeOnDocs)           \
  X(WriteOffDocs)           \
  X(MarkingDocs)            \
  X(ReplyDocs)

// Every name in the table must be a function without arguments that returns its family by
// reference; a line added without such a function compiles but does not link.
#define UTM_DECLARE_FAMILY(f) const TUtmDocFamily& f();
UTM_DOC_FAMILIES(UTM_DECLARE_FAMILY)
#undef UTM_DECLARE_FAMILY

const std::vector<const TUtmDocFamily*>& UtmDocFamilies() {
#define UTM_LIST_FAMILY(f) &f(),
  // Built on the first call, in the table's order. The list keeps addresses, so each family must
  // live as long as the program, and a family function must not call UtmDocFamilies itself, since
  // that would re-enter this initialisation.
  static const std::vector<const TUtmDocFamily*> families = {UTM_DOC_FAMILIES(UTM_LIST_FAMILY)};
#undef UTM_LIST_FAMILY
  return families;
}

// PartyProblems calls this again for each document it checks, so every RegisterNodes has to bear
// repetition. None of them may call RegisterUtmWaybillNodes, which leads back here and would
// recurse without end.
void RegisterUtmDocNodes() {
  for (const TUtmDocFamily* f : UtmDocFamilies())
    if (f->RegisterNodes) f->RegisterNodes();
}

void RegisterUtmDocLists() {
  for (const TUtmDocFamily* f : UtmDocFamilies())
    if (f->RegisterLists) f->RegisterLists();
}

namespace {

// How the fields of an organisation are called to the user, and the field of
// the organisation's card that holds each (none for what the card does not
// show).
struct TOrgFieldWords {
  const char* Name;
  const char* Caption;
  const char* CardField;
};
// "address" and "description" share a caption, so AddFault reports an address once, whichever of
// the two is empty.
constexpr TOrgFieldWords kOrgFieldWords[] = {
    {"ClientRegId", "FSRAR_ID", "FSRAR_ID"},
    {"FullName", "полное наименование", "Полное наименование"},
    {"ShortName", "наименование", "Наименование"},
    {"INN", "ИНН", "ИНН"},
    {"KPP", "КПП", "КПП"},
    {"address", "адрес", "Адрес"},
    {"Country", "код страны", nullptr},
    {"RegionCode", "код региона", "Регион"},
    {"description", "адрес", "Адрес"},
};

// The result points into the constant table and stays valid; nullptr means a field without words,
// which AddFault then shows under its element name.
const TOrgFieldWords* WordsOf(const QString& name) {
  for (const TOrgFieldWords& w : kOrgFieldWords)
    if (SameNodeName(name, QLatin1String(w.Name))) return &w;
  return nullptr;
}

// The required fields of node's class that node leaves empty, its required
// children's included.
void EmptyRequired(const TNode& node, QStringList& names) {
  // Walks the schema and not the node's children, since an absent element can only be noticed that
  // way. An absent address adds the one name "address"; an address that is there with an empty
  // Country adds "Country". Optional children are not entered.
  for (const TNodeInfo& info : NodeChildInfos(node.ClassName())) {
    if (!info.Required) continue;
    if (info.NodeClass.IsNone()) {
      if (node.GetValue(info.Name).trimmed().isEmpty()) names << info.Name;
    } else if (const TNode* child = node.FindNode(info.Name)) {
      EmptyRequired(*child, names);
    } else {
      names << info.Name;
    }
  }
}

void AddFault(QList<TPartyFault>& faults, const QString& name, const QString& value, const QString& need) {
  const TOrgFieldWords* w = WordsOf(name);
  TPartyFault f{w ? QString::fromUtf8(w->Caption) : name, w && w->CardField ? QString::fromUtf8(w->CardField) : QString(),
                value, need};
  // The first fault with a caption wins, so the order of the checks matters: a field already
  // reported as missing is not reported again as wrong.
  for (const TPartyFault& known : faults)
    if (known.Caption == f.Caption) return;
  faults << f;
}

// A field checked by its rule: missing when empty, wrong when the rule says so.
void CheckField(QList<TPartyFault>& faults, const QString& name, const QString& value, const QString& need) {
  // An empty need marks a missing field and a filled one a wrong field; PartyMissingText and
  // PartyWrongText divide the faults by this alone.
  if (value.isEmpty())
    AddFault(faults, name, value, QString());
  else if (!need.isEmpty())
    AddFault(faults, name, value, need);
}

// The texts of the leaf elements as posted, by their path of local names from
// under the root ("Document/WayBill_v4/Header/Shipper/UL/INN"): the tree
// reader trims them, the register's schema does not.
QHash<QString, QString> RawLeafTexts(const QByteArray& document) {
  QHash<QString, QString> texts;
  QXmlStreamReader r(document);
  QStringList path;
  QList<bool> hasChildren;
  QString text;
  // Malformed XML also ends the loop, and the texts gathered up to the error are returned.
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      // Marks the parent as no leaf, so the line breaks and indents between its children are not
      // recorded as its text.
      if (!hasChildren.isEmpty()) hasChildren.last() = true;
      path << r.name().toString();
      hasChildren << false;
      text.clear();
    } else if (r.isCharacters()) {
      // Appended, because the reader may deliver one element's text in several pieces, for example
      // around a CDATA section.
      text += r.text();
    } else if (r.isEndElement() && !path.isEmpty()) {
      // mid(1) drops the root's name. When a path occurs more than once, the last text replaces
      // the earlier ones.
      if (!hasChildren.last() && path.size() > 1) texts.insert(path.mid(1).join(QLatin1Char('/')), text);
      path.removeLast();
      hasChildren.removeLast();
      text.clear();
    }
  }
  return texts;
}

// Puts back into org (read from the tree at path) its fields as posted.
void RestoreRawFields(TNode& org, const QString& path, const QHash<QString, QString>& raw) {
  const auto restore = [&](TNode& node, const QString& at, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const auto it = raw.constFind(at + QLatin1Char('/') + QLatin1String(name));
      // Only fields the tree already has are overwritten, so an absent field stays absent and is
      // still found missing.
      if (it != raw.constEnd() && node.HasNode(QLatin1String(name))) node.SetValue(QLatin1String(name), *it);
    }
  };
  // The keys hold local names, so "oref:UL" becomes "UL" and is added to the party's path.
  const QString at = path + QLatin1Char('/') + org.Name.section(QLatin1Char(':'), -1);
  restore(org, at, {"ClientRegId", "FullName", "ShortName", "INN", "KPP"});
  if (TNode* address = org.FindNode(QStringLiteral("address")))
    restore(*address, at + QStringLiteral("/address"), {"Country", "RegionCode", "description"});
}

}  // namespace

QList<TPartyFault> PartyFaults(const TNode& org, const QString& kind) {
  QList<TPartyFault> faults;
  QStringList empty;
  // Runs before the rules below, so a required field holding only blanks counts as missing, not as
  // wrong.
  EmptyRequired(org, empty);
  for (const QString& name : empty) AddFault(faults, name, QString(), QString());
  const bool company = kind.compare(QLatin1String("UL"), Qt::CaseInsensitive) == 0;
  const bool person = kind.compare(QLatin1String("FL"), Qt::CaseInsensitive) == 0;
  if (company || person) {
    const TNode* address = org.FindNode(QStringLiteral("address"));
    const QString region = address ? address->GetValue(QStringLiteral("RegionCode")) : QString();
    // Without an address the region is empty too, so both the address and the region code are
    // reported.
    CheckField(faults, QStringLiteral("RegionCode"), region, EgaisRegionCodeNeed(region));
    const QString inn = org.GetValue(QStringLiteral("INN"));
    // The schema leaves INN and KPP optional, so EmptyRequired passes over them; a company without
    // them, or a person without an INN, is caught only here.
    CheckField(faults, QStringLiteral("INN"), inn,
               EgaisInnNeed(inn, company ? TEgaisPartyForm::Company : TEgaisPartyForm::Person));
    if (company) {
      const QString kpp = org.GetValue(QStringLiteral("KPP"));
      CheckField(faults, QStringLiteral("KPP"), kpp, EgaisKppNeed(kpp));
    }
  }
  const QString shortName = org.GetValue(QStringLiteral("ShortName"));
  // Does not go through CheckField, which would report an empty short name as missing although the
  // schema makes it optional.
  if (const QString need = EgaisShortNameNeed(shortName); !need.isEmpty())
    AddFault(faults, QStringLiteral("ShortName"), shortName, need);
  return faults;
}

QString PartyMissingText(const QList<TPartyFault>& faults) {
  QStringList captions;
  for (const TPartyFault& f : faults)
    if (f.Need.isEmpty()) captions << f.Caption;
  return captions.join(QStringLiteral(", "));
}

QString PartyWrongText(const QList<TPartyFault>& faults) {
  QStringList items;
  for (const TPartyFault& f : faults) {
    if (f.Need.isEmpty()) continue;
    // A long name is told by its length, not quoted whole.
    const QString value = f.Value.size() > kEgaisShortNameMax
                              ? QStringLiteral("из %1 знаков").arg(f.Value.size())
                              : QStringLiteral("«%1»").arg(f.Value);
    // The three texts go in by one arg call, so a "%3" typed into a value is not taken for a
    // placeholder.
    items << QStringLiteral("%1 %2 (нужно: %3)").arg(f.Caption, value, f.Need);
  }
  return items.join(QStringLiteral(", "));
}

QString PartyCardFieldsText(const QList<TPartyFault>& faults) {
  QStringList fields;
  for (const TPartyFault& f : faults) {
    if (f.CardField.isEmpty()) continue;
    const QString field = QStringLiteral("«%1»").arg(f.CardField);
    if (!fields.contains(field)) fields << field;
  }
  return fields.join(QStringLiteral(", "));
}

QStringList PartyProblems(const QString& docType, const QByteArray& document) {
  std::vector<const TUtmParty*> parties;
  // One document type may have several parties, such as a shipper and a consignee; each is checked
  // on its own.
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmParty& o : family->Parties)
      if (docType.compare(QLatin1String(o.DocType), Qt::CaseInsensitive) == 0) parties.push_back(&o);
  if (parties.empty()) return {};
  // Must come before BuildUtmTree, which reads the document by these schemas. The tree is built
  // once, from the first party's NodeClass, so all parties of one document type have to name the
  // same class.
  RegisterUtmDocNodes();
  // What is no such document at all is left to the module to answer.
  const std::unique_ptr<TNode> tree = BuildUtmTree(TNodeClass(parties.front()->NodeClass), document);
  if (!tree) return {};
  const QHash<QString, QString> raw = RawLeafTexts(document);
  QStringList lines;
  bool ours = false;
  for (const TUtmParty* party : parties) {
    TNode* block = tree->FindNode(QString::fromUtf8(party->Path));
    if (!block) continue;
    QList<TPartyFault> faults;
    if (TNode* org = GetOrgNode(block)) {
      // Without this the checks would see trimmed values, and an INN posted with a trailing blank
      // would look correct.
      RestoreRawFields(*org, QString::fromUtf8(party->Path), raw);
      faults = PartyFaults(*org, org->Name.section(QLatin1Char(':'), -1));
    } else {
      // No organisation was found in the block, so there is no class to walk; these basic fields
      // are reported as missing instead.
      for (const char* name : {"ClientRegId", "FullName", "address"})
        AddFault(faults, QString::fromLatin1(name), QString(), QString());
    }
    if (faults.isEmpty()) continue;
    const QString who = party->Ours ? QStringLiteral("%1 (вашей организации)").arg(QString::fromUtf8(party->Party))
                                    : QString::fromUtf8(party->Party);
    if (const QString missing = PartyMissingText(faults); !missing.isEmpty())
      lines << QStringLiteral("Документ не отправлен: у %1 не заполнено: %2. ЕГАИС не примет документ без этого.")
                   .arg(who, missing);
    if (const QString wrong = PartyWrongText(faults); !wrong.isEmpty())
      lines << QStringLiteral("Документ не отправлен: у %1 неверно заполнено: %2. ЕГАИС не примет документ с "
                              "такими данными.")
                   .arg(who, wrong);
    const QString cardFields = PartyCardFieldsText(faults);
    lines << QStringLiteral("Откройте документ, нажмите кнопку «…» у поля «%1» и заполните %2.")
                 .arg(QString::fromUtf8(party->Field),
                      cardFields.isEmpty() ? QStringLiteral("карточку") : cardFields);
    // Reached only by a party with faults, so the closing advice about our own details appears
    // once, and only when our side is at fault.
    ours = ours || party->Ours;
  }
  if (ours)
    lines << QStringLiteral("Чтобы новые документы получали эти данные, заполните их в реквизитах организации "
                            "(«Изменить реквизиты», поле «Адрес»: регион выбирается в редакторе адреса) "
                            "или в карточке подразделения.");
  return lines;
}

bool RecordUtmDoc(const QString& failure, const std::function<void()>& write) {
  // An exception from write skips Commit and becomes a message, a report and false. The text of
  // failure is joined directly to the exception's, so it must bring its own separator.
  try {
    TUnitOfWork work;
    write();
    work.Commit();
    return true;
  } catch (const std::exception& e) {
    AddMessage(failure + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
}

QList<QStringList> UtmListVariants(const QString& head, const QString& table) {
  // The head has to end where the organisation's value can follow. IS, unlike =, also matches the
  // NULL podr of organisation level. Document dates carry no time of day, so id orders the
  // documents of one day.
  return {{QStringLiteral("--main--"), head, QStringLiteral(":org"), QStringLiteral("AND %1.podr IS").arg(table),
           QStringLiteral(":podr"), QStringLiteral("ORDER BY %1.date desc, %1.id desc").arg(table)}};
}

void AddUtmListQuery(Tdm& db, const char* name, const char* dataSource, const QStringList& calcFields,
                     TUtmCalcFields calc) {
  TListQuery& q = db.AddListQuery(QString::fromLatin1(name), QString::fromLatin1(dataSource), QString());
  q.CalcFieldNames = calcFields;
  if (calc) q.OnCalcFields = calc;
}

std::optional<int> NextStatus(TStatusTable table, int state, int event) {
  // The first matching row decides, so a row for one state must stand before a kAnyStatus row for
  // the same event.
  for (const TStatusTransition& t : table) {
    if (t.Event != event || (t.From != kAnyStatus && t.From != state)) continue;
    // A refusing row ends the search, which lets it exclude one state from a general row below it.
    // The caller gets the same nullopt as for an event with no row.
    if (t.To == kRefusedStatus) return std::nullopt;
    return t.To;
  }
  return std::nullopt;
}
