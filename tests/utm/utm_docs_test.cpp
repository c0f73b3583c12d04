// The EGAIS document families: their descriptors as the exchange and the
// lists read them, and their status machines, each checked as a table.
#include <gtest/gtest.h>

#include <QSet>
#include <optional>

#include "core/nodes.h"
#include "utm/docs/marking.h"
#include "utm/docs/transfers.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

constexpr int kRefused = -1000;  // a refusal in the tables below

int Next(std::optional<int> next) { return next ? *next : kRefused; }

TEST(UtmDocFamilies, IncomingTypesInProcessingOrderEachWithARegisteredClass) {
  RegisterUtmDocNodes();
  TUTM utm;
  QStringList types;
  for (const TUTM::TIncomingType& t : utm.IncomingTypes()) {
    types << t.Type;
    EXPECT_TRUE(t.Handler) << t.Type.toStdString();
    EXPECT_FALSE(NodeChildInfos(t.NodeClass.Name()).empty()) << t.NodeClass.Name().toStdString();
  }
  // Waybills first, then what refers to them.
  EXPECT_EQ(types, QStringList({"waybill", "waybill_v2", "waybill_v3", "waybill_v4", "formbreginfo", "form2reginfo",
                                "waybillact", "waybillact_v2", "waybillact_v3", "waybillact_v4", "requestrepealwb",
                                "ticket", "waybillticket"}));

  // A family name or a ticket's document type claimed twice would shadow one.
  QSet<QString> names, ticketTypes;
  for (const TUtmDocFamily* f : UtmDocFamilies()) {
    EXPECT_FALSE(names.contains(QString::fromLatin1(f->Name))) << f->Name;
    names.insert(QString::fromLatin1(f->Name));
    for (const TUtmTicketKind& k : f->TicketKinds) {
      EXPECT_FALSE(ticketTypes.contains(QString::fromLatin1(k.DocType))) << k.DocType;
      ticketTypes.insert(QString::fromLatin1(k.DocType));
    }
  }
}

TEST(UtmDocFamilies, AnInstalledHandlerReplacesTheFamilysOwn) {
  TUTM utm;
  int calls = 0;
  utm.SetDocumentHandler("WayBill_v3", [&calls](TNode&, const QByteArray&, const QString&) { return ++calls > 0; });
  TNode tree;
  for (const TUTM::TIncomingType& t : utm.IncomingTypes())
    if (t.Type == "waybill_v3") {
      EXPECT_TRUE(t.Handler(tree, QByteArray(), QString()));
    }
  EXPECT_EQ(calls, 1);
}

TEST(UtmStatusMachine, FirstMatchingRowWinsAndAnyStateMatches) {
  constexpr TStatusTransition table[] = {
      {1, 10, kRefusedStatus},
      {kAnyStatus, 10, 2},
      {3, 11, 4},
  };
  const struct {
    int state, event, next;
  } cases[] = {
      {1, 10, kRefused}, {0, 10, 2}, {3, 10, 2},  // a refusal for one state, any other state moves
      {3, 11, 4},        {2, 11, kRefused},       // a row for one state only
      {0, 12, kRefused},                          // an event without a row
  };
  for (const auto& c : cases) EXPECT_EQ(Next(NextStatus(table, c.state, c.event)), c.next) << c.state << "/" << c.event;
}

TEST(UtmStatusMachine, TradingHallDocuments) {
  // Rows: the current status; columns: the status a post or ticket sets.
  const TTtsStatus events[] = {ttsStSent, ttsStRegistered, ttsStAccepted, ttsStRejected};
  const struct {
    TTtsStatus state;
    int next[4];
  } rows[] = {
      {ttsStStored, {ttsStSent, ttsStRegistered, ttsStAccepted, ttsStRejected}},
      {ttsStSent, {ttsStSent, ttsStRegistered, ttsStAccepted, ttsStRejected}},
      {ttsStRegistered, {ttsStSent, ttsStRegistered, ttsStAccepted, ttsStRejected}},
      // A late receipt never takes back the register's verdict.
      {ttsStAccepted, {ttsStSent, kRefused, ttsStAccepted, ttsStRejected}},
      {ttsStRejected, {ttsStSent, kRefused, ttsStAccepted, ttsStRejected}},
  };
  for (const auto& r : rows)
    for (int e = 0; e < 4; ++e) {
      const std::optional<TTtsStatus> next = NextTtsStatus(r.state, events[e]);
      EXPECT_EQ(next ? int(*next) : kRefused, r.next[e]) << r.state << " on " << events[e];
    }
  EXPECT_EQ(Next(NextStatus(TtsTransitions(), ttsStStored, ttsStStored)), kRefused);  // no event stores again
}

TEST(UtmStatusMachine, MarkingDocuments) {
  // The status each event sets, and the same with "registered" refused.
  constexpr int S = muStSent, G = muStRegistered, A = muStAccepted, J = muStRejected, Q = muStRepealRequested,
                P = muStRepealed, N = muStRepealRejected, X = kRefused;
  const TMuStatus events[] = {muStSent,       muStRegistered, muStAccepted,      muStRejected,
                              muStRepealRequested, muStRepealed, muStRepealRejected};
  const struct {
    TMuStatus state;
    int next[7];
  } rows[] = {
      {muStStored, {S, G, A, J, Q, P, N}},          {muStSent, {S, G, A, J, Q, P, N}},
      {muStRegistered, {S, G, A, J, Q, P, N}},      {muStAccepted, {S, X, A, J, Q, P, N}},
      {muStRejected, {S, X, A, J, Q, P, N}},        {muStRepealRequested, {S, G, A, J, Q, P, N}},
      {muStRepealed, {S, G, A, J, Q, P, N}},        {muStRepealRejected, {S, G, A, J, Q, P, N}},
  };
  for (const auto& r : rows)
    for (int e = 0; e < 7; ++e) {
      const std::optional<TMuStatus> next = NextMuStatus(r.state, events[e]);
      EXPECT_EQ(next ? int(*next) : kRefused, r.next[e]) << r.state << " on " << events[e];
    }
  EXPECT_FALSE(NextStatus(MuTransitions(), muStSent, muStStored));
}

}  // namespace
