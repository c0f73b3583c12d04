#pragma once
// What the register's schema accepts in the fields of a participant written
// as a Russian company (UL) or sole trader (FL). One check per field, shared
// by the check before posting, the return's save and the cards' warnings.
// Each gives what the field needs, in words for a message ("две цифры"),
// or an empty text when the value fits. An empty code or number does not fit;
// the short name may be left out.
#include <QString>

constexpr int kEgaisShortNameMax = 64;

// The form a participant is written in; Either for a card that does not know
// it yet (the consignee becomes FL when its INN has twelve digits).
enum class TEgaisPartyForm { Company, Person, Either };

QString EgaisRegionCodeNeed(const QString& code);
QString EgaisKppNeed(const QString& kpp);
QString EgaisInnNeed(const QString& inn, TEgaisPartyForm form);
QString EgaisShortNameNeed(const QString& name);

// name as a participant's short name: whole where it fits, else cut to
// kEgaisShortNameMax characters.
QString EgaisShortName(const QString& name);
