#include "refbooks/doc_journal.h"

#include "core/misc_dates.h"

TSqlText DocKindCondition(int docKind) {
  switch (docKind) {
    case 1:
      return TSqlText(QStringLiteral(" AND TIP=0"), {});
    case 2:
      return TSqlText(QStringLiteral(" AND TIP=2"), {});
    case 3:
      return TSqlText(QStringLiteral(" AND TIP IN (1, 3, 4, 5, 6, 7)"), {});
    default:
      return TSqlText(QString(), {});
  }
}

void OpenDocJournal(TListQuery& q, int docKind, const QString& orgId, const TDocJournalFilter& f) {
  TSqlText tip = DocKindCondition(docKind);
  if (!f.FilterOn) {
    Tdm::SetSqlVariantMacros(q, QStringLiteral("--main--"), {QStringLiteral("org"), QStringLiteral("tip")},
                             {NullIfEmpty(orgId), tip});
  } else {
    if ((docKind == 0 || docKind == 3) && f.cbFilterTip)
      tip = TSqlText(QStringLiteral(" AND TIP =%1").arg(f.FilterTip), {});
    const bool postavOn = (docKind == 0 || docKind == 1) && f.cbFilterPostav;
    QString variant = QStringLiteral("--filter--");
    QStringList names = {"org", "date1", "date2", "d_filter", "pd_filter", "p_filter", "podr", "postav", "tip"};
    QList<TMacroValue> values = {NullIfEmpty(f.FilterOrg),
                                 DateToUnix(f.DateEdit1),
                                 DateToUnix(f.DateEdit2),
                                 f.cbFilterPeriod ? 1 : 0,
                                 f.cbFilterPodr ? 1 : 0,
                                 postavOn ? 1 : 0,
                                 NullIfEmpty(f.FilterPodrId),
                                 NullIfEmpty(f.FilterPostavId),
                                 tip};
    if (f.cbFilterGoods) {
      variant = QStringLiteral("--filter-goods--");
      names << QStringLiteral("goods");
      values << NullIfEmpty(f.FilterGoodsId);
    } else if (f.cbFilterGroup) {
      variant = QStringLiteral("--filter-group--");
      names << QStringLiteral("group");
      values << NullIfEmpty(f.FilterGroupId == QStringLiteral("Вне групп") ? QString() : f.FilterGroupId);
    }
    Tdm::SetSqlVariantMacros(q, variant, names, values);
  }
  q.Open();
}

QString DocJournalState(int docKind, bool filterOn) {
  static const char* names[] = {"Все документы.", "Закупки.", "Продажи.", "Прочие."};
  return QString::fromUtf8(names[docKind >= 0 && docKind <= 3 ? docKind : 0]) +
         (filterOn ? QStringLiteral(" Есть отбор") : QStringLiteral(" Отбора нет"));
}
