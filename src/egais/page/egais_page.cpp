/*
 * Ties the page's document lists to the organisation or subdivision that the transport module
 * serves, loads incoming documents and keeps the read marks of waybills and their documents.
 * ReadUtm is the main path: it works out the expected FSRAR id, lets BindToModule compare it with
 * the module's, hands the owner to the client, loads, and refreshes the lists. SetEgaisPodr
 * changes the subdivision for all lists at once. The methods share PodrId and, per list,
 * Remembered (the row to return to) and FilledFor. Changes to waybills and documents end in
 * RefreshEgaisDataset, which reads the list again.
 */
#include "egais/page/egais_page.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "services/errorreport.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

// Names of the flags that FirstRunOffers stores per FSRAR id; renaming one would make its offer
// appear again for modules already asked.
const char kEgaisTtnInit[] = "TTN_INIT";
const char kEgaisRestsInit[] = "RESTS_INIT";

QString EgaisDutyUrl() { return TSettings::GetValue(kSettingEgaisDutyUrl, QStringLiteral("https://egais.ru/support")); }

QString UtmVideoUrl() { return TSettings::GetValue(kSettingUtmVideoUrl, VendorSiteUrl + QStringLiteral("/zorny/video/utm")); }

QString TtnRVideoUrl() {
  return TSettings::GetValue(kSettingTtnRVideoUrl, VendorSiteUrl + QStringLiteral("/zorny/video/ttn-return"));
}

TListQuery& EgaisList(TEgaisList list) {
  // Indexed by TEgaisList, so the names must follow the order of that enum. elCount itself is not
  // a valid argument.
  static const char* const names[elCount] = {ListName::sqUtm_ttn, ListName::sqUtm_ttn_r, ListName::sqUtm_tts,
                                             ListName::sqUtm_cheque, ListName::sqUtm_mu};
  return dm->ListQuery(QString::fromLatin1(names[list]));
}

// An empty result means there is nothing to load, which LoadIncoming relies on. Tickets alone get
// their own wording. Two waybills and three tickets give "ТТН: 2, квитанций: 3" between the
// opening and the question.
QString IncomingQuestion(const TIncomingCounts& c) {
  if (c.WayBills <= 0 && c.Registrations <= 0 && c.Tickets <= 0 && c.Acts <= 0 && c.Repeals <= 0) return QString();
  if (c.WayBills <= 0 && c.Registrations <= 0 && c.Acts <= 0 && c.Repeals <= 0)
    return Format(QStringLiteral("Во входящих документах %d квитанций. Загрузить?\r\nПрограмма сохраняет только "
                                 "квитанции, имеющие отношение к документам. Содержимое остальных квитанций можно "
                                 "видеть на закладке УТМ"),
                  {c.Tickets});
  QString q = QStringLiteral("Во входящих документах ");
  const std::pair<int, const char*> parts[] = {{c.WayBills, "ТТН: %d, "},
                                               {c.Registrations, "справок 2: %d, "},
                                               {c.Tickets, "квитанций: %d, "},
                                               {c.Acts, "актов поставщиков: %d, "},
                                               {c.Repeals, "отзывов ТТН: %d, "}};
  for (const auto& [count, text] : parts)
    if (count > 0) q += Format(QString::fromUtf8(text), {count});
  // Drops the trailing ", ". The first check guarantees at least one positive count, so the
  // opening words are not cut.
  q.chop(2);
  return q + QStringLiteral(". Загрузить?");
}

TEgaisPageModel::TEgaisPageModel(std::function<TUTM&()> utm, std::function<const TOrg&()> org)
    : utm_(std::move(utm)), org_(std::move(org)) {}

// keepPodr says that the subdivision was chosen by hand and must stay; otherwise a single module
// may switch the page to the subdivision it belongs to. The early returns leave before any
// loading.
void TEgaisPageModel::ReadUtm(bool keepPodr) {
  ClearMessages();
  bool loaded = false;
  QString expected;
  const TOrg& org = Org();
  const bool manyUtm = TSettings::GetBool(kSettingManyUtm, false);

  if (TSettings::GetBool(kSettingNoUtm, false)) {
    SetEgaisOffline(true);
    return;
  }
  auto podrFsrarId = [&] {
    return dm->GetFirstValueFmt(QStringLiteral("SELECT fsrar_id FROM podr WHERE org=%s AND id=%s"),
                                {org.ID, PodrId}, QString());
  };
  if (manyUtm) {
    // One transport module per FSRAR id: its address comes from the settings.
    expected = PodrId.isEmpty() ? org.FSRAR_ID : podrFsrarId();
    QString host, port;
    if (!expected.isEmpty() && !TSettings::GetUtmAddress(expected, host, port))
      ShowMsgFmt(QStringLiteral("Не указаны настройки УТМ для FSRAR_ID %s. Укажите их в настройках программы!"),
                 expected);
    // Covers two cases: no FSRAR id to look up, which passes without a message, and an id without
    // an address, reported just above.
    if (host.isEmpty()) {
      SetEgaisOffline(true);
      return;
    }
    // The same client is pointed at another module here, so the id kept from the former address is
    // dropped before the new address is set.
    Utm().FsrarId.clear();
    Utm().SetHostPort(host, port);
  } else if (keepPodr) {
    // Without keepPodr expected stays empty, and BindToModule finds the owner from the module's
    // own id.
    expected = PodrId.isEmpty() ? org.FSRAR_ID : podrFsrarId();
  }

  // Binding may change PodrId through SetEgaisPodr, so the client's owner is set only after it.
  // bStop has already told the user and set the page offline.
  const TBinding binding = BindToModule(keepPodr, expected, manyUtm);
  if (binding == bStop) return;
  const bool bound = binding == bBound;
  if (bound) {
    // The owner of what the client stores and sends from now on.
    Utm().Org = org;
    Utm().PodrId = PodrId;
    // A subdivision reports under its own KPP and address; the other details remain those of the
    // organisation.
    if (!PodrId.isEmpty()) {
      Utm().Org.KPP = dm->GetFirstValueFmt(QStringLiteral("SELECT kpp FROM podr WHERE id=%s"), {PodrId}, QString());
      Utm().Org.ADDRESS =
          dm->GetFirstValueFmt(QStringLiteral("SELECT address FROM podr WHERE id=%s"), {PodrId}, QString());
    }
    // A 10-digit INN belongs to a legal entity; sole proprietors have 12 digits and get no offers.
    if (org.INN.size() == 10) FirstRunOffers(Utm().GetFsrarId());
    loaded = LoadIncoming();
    // Loading can add documents, so the lists are read after it. With Remembered emptied each
    // opens on its first row. The cheque list is left out of both loops.
    for (TEgaisList l : {elTtn, elTtnR, elTts, elMu}) Remembered[l].clear();
    for (TEgaisList l : {elTtn, elTtnR, elTts, elMu}) RefreshEgaisDataset(l);
  }

  ShowMessages(loaded ? QStringLiteral("Загрузка завершена!") : QString());
  SetEgaisOffline(!bound);
  // Announce holds for one reading: LoadIncoming has used it by now, and later readings stay quiet
  // about an empty inbox unless it is set again.
  Announce = false;
  for (QString& id : FilledFor) id.clear();
}

// bBound means that the module serves the current choice, with PodrId possibly changed on the way.
// bUnbound lets ReadUtm go on to show the messages and set the page offline. bStop makes it return
// at once.
TEgaisPageModel::TBinding TEgaisPageModel::BindToModule(bool keepPodr, const QString& expected, bool manyUtm) {
  if (!Utm().CheckConnection()) {
    ShowMessagesFmt(QStringLiteral("УТМ ЕГАИС по адресу %s не доступен!"), Utm().GetURL(QString()));
    if (AskYesNo(QStringLiteral("Перейти на страницу дежурной службы ЕГАИС?"))) OpenBrowser(EgaisDutyUrl());
    return bUnbound;
  }
  const QString utmId = Utm().GetFsrarId();
  if (utmId.isEmpty()) {
    ShowMessages(QStringLiteral("Не удалось определить FSRAR_ID УТМ ЕГАИС. Возможно, УТМ установлена "
                                "неправильно, попробуйте переустановить УТМ ЕГАИС!"));
    if (AskYesNo(QStringLiteral("Открыть интернет-видео с инструкцией по установке УТМ ЕГАИС?")))
      OpenBrowser(UtmVideoUrl());
    return bUnbound;
  }
  if (utmId == expected) return bBound;
  // With several modules the address was looked up for this very id, so a different answer points
  // to the settings and no other owner is searched for.
  if (manyUtm) {
    ShowMsgFmt(QStringLiteral("Неверно указаны настройки УТМ для FSRAR_ID %s. Укажите их в настройках программы!"),
               expected);
    SetEgaisOffline(true);
    return bStop;
  }
  const TOrg& org = Org();
  // An organisation's own row carries an empty podr_id, so SetEgaisPodr below then selects the
  // organisation itself. The first row decides.
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT id AS org_id, '' AS podr_id FROM org WHERE fsrar_id=\"%s\" "
                                              "UNION ALL SELECT org, id FROM podr WHERE fsrar_id=\"%s\""),
                               {utmId, utmId});
  if (!q->IsEmpty()) {
    if (q->Field(0).AsString() != org.ID) {
      const QString name =
          dm->GetFirstValueFmt(QStringLiteral("SELECT name FROM org WHERE id=%s"), {q->Field(0).AsString()}, QString());
      ShowMessagesFmt(QStringLiteral("УТМ ЕГАИС на этом компьютере настроен на организацию %s, текущая организация %s"),
                      name, org.NAME + QStringLiteral(" ИНН ") + org.INN);
      return bUnbound;
    }
    // A subdivision chosen by hand is not the one of this module.
    if (keepPodr) return bUnbound;
    SetEgaisPodr(q->Field(1).AsString());
    return bBound;
  }
  // An id nobody carries yet: stored where the user says.
  if (!AskYesNoFmt(QStringLiteral("FSRAR_ID ЕГАИС %s. Нет организаций и подразделений с таким FSRAR_ID!\r\n"
                                  "Занести его в реквизиты организации?"),
                   utmId))
    return bUnbound;
  // The KPP tells whether the id goes to the organisation or a subdivision. If the organisation
  // has 770101001, typing that stores the id on it, while 770102001 looks for a subdivision with
  // that KPP. An organisation without a KPP takes the id without being asked.
  const QString kpp =
      org.KPP.isEmpty() ? QString() : InputText(QStringLiteral("КПП организации или подразделения"), QString());
  if (org.KPP.isEmpty() || kpp == org.KPP) {
    StoreFsrarIdOnOrg(utmId);
    return bBound;
  }
  if (kpp.isEmpty()) return bUnbound;
  const QString podr = dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\""),
                                            {org.ID, kpp}, QString());
  if (podr.isEmpty()) {
    ShowMsg(QStringLiteral("Не найдено подразделение с таким КПП"));
    return bUnbound;
  }
  dm->ExecSQLFmt(QStringLiteral("UPDATE podr SET fsrar_id=\"%s\" WHERE id=%s"), {utmId, podr}, true);
  SetEgaisPodr(podr);
  return bBound;
}

// Once the id belongs to the organisation, the subdivision is cleared, which also reloads all
// lists for it.
void TEgaisPageModel::StoreFsrarIdOnOrg(const QString& fsrarId) {
  dm->ExecSQLFmt(QStringLiteral("UPDATE org SET fsrar_id=\"%s\" WHERE id=%s"), {fsrarId, Org().ID}, true);
  OrgFsrarIdStored(fsrarId);
  SetEgaisPodr(QString());
}

// Makes at most one offer per reading. While the waybill count stays "0", the first reading offers
// to fetch waybills, the next to update the rests, and later ones offer nothing. The flag is set
// whatever the answer, so a refusal is not asked about again for this FSRAR id.
void TEgaisPageModel::FirstRunOffers(const QString& fsrarId) {
  const QString count = dm->GetFirstValueFmt(QStringLiteral("SELECT count(*) FROM utm_ttn WHERE org=%s AND podr=%s"),
                                             {Org().ID, NullIfEmpty(PodrId)}, QString());
  const QString egais = QStringLiteral("EGAIS");
  auto done = [&](const char* flag) { return TSettings::GetBool(egais, QString::fromLatin1(flag), fsrarId, false); };
  auto setDone = [&](const char* flag) {
    TSettings::SetValue(egais, QString::fromLatin1(flag), fsrarId, QStringLiteral("1"));
  };
  if (count == QLatin1String("0") && !done(kEgaisTtnInit)) {
    if (AskYesNo(QStringLiteral("Рекомендуем запустить процедуру повторного получения ТТН для заполнения информации о "
                                "марочной продукции. Процедура будет выполняться в фоновом режиме"))) {
      Utm().EnqueueQuery(QStringLiteral("queryrests_v2"), QStringLiteral("ttn"));
    } else {
      ShowMsg(QStringLiteral("Запустить процедуру позднее можно нажав кнопку Запросить ТТН на закладке ТТН входящие"));
    }
    setDone(kEgaisTtnInit);
  } else if (!done(kEgaisRestsInit)) {
    if (AskYesNo(QStringLiteral("Рекомендуем запустить процедуру актуализации остатков марочной продукции. Процедура "
                                "будет выполняться в фоновом режиме"))) {
      Utm().EnqueueQuery(QStringLiteral("queryrests_v2"), QString());
    } else {
      ShowMsg(QStringLiteral("Запустить процедуру можно нажав кнопку Актуализировать на закладке Марочный учет"));
    }
    setDone(kEgaisRestsInit);
  }
}

// True means that processing was run, not that every document was stored; ReadUtm picks its
// closing message by it.
bool TEgaisPageModel::LoadIncoming() {
  TIncomingCounts counts;
  Utm().CountIncoming(counts);
  const QString question = IncomingQuestion(counts);
  if (question.isEmpty()) {
    if (Announce) ShowMsg(QStringLiteral("Нет входящих документов!"));
    return false;
  }
  if (!AskYesNo(question)) return false;
  // When cleaning is switched off in the settings, the second question is not asked and deletion
  // stays false.
  const bool deletion = !TSettings::GetBool(kSettingDontCleanUtm, false) &&
                        AskYesNo(QStringLiteral("Удалять данные из УТМ в случае успешной загрузки?"));
  Utm().ProcessIncoming(deletion);
  return true;
}

// PodrId is set before PodrChosen and the refreshes, so they see the new choice. Each list is
// closed before its macros change, so that the refresh opens it with the new SQL instead of
// reopening the old one.
void TEgaisPageModel::SetEgaisPodr(const QString& id) {
  PodrId = id;
  PodrChosen(id);
  for (int l = 0; l < elCount; ++l) {
    TListQuery& q = EgaisList(TEgaisList(l));
    q.Close();
    Tdm::SetSqlVariantMacros(q, QStringLiteral("--main--"), {QStringLiteral("org"), QStringLiteral("podr")},
                             {NullIfEmpty(Org().ID), NullIfEmpty(id)});
    RefreshEgaisDataset(TEgaisList(l));
  }
}

void TEgaisPageModel::RefreshEgaisDataset(TEgaisList list) {
  // A commit leaves the rows read before as they were: the list is read
  // again, so what changed shows.
  TListQuery& q = EgaisList(list);
  if (q.Active())
    q.Reopen();
  else
    q.Open();
  // One move: the grid and its row handlers go straight to the remembered row.
  const int row = Remembered[list].isEmpty() ? -1 : q.RowOf(QStringLiteral("id"), Remembered[list]);
  // -1 stands both for nothing remembered and for a remembered row that is no longer in the list;
  // either way the first row is taken.
  q.MoveTo(row >= 0 ? row : 0);
  FilledFor[list].clear();
  ListRefreshed(list);
}

// Works on the current row and leaves without a write or a refresh when there is none or it is
// already read, so repeated calls on a read waybill cost no database access.
void TEgaisPageModel::MarkTtnRead(TEgaisList list) {
  TListQuery& q = EgaisList(list);
  if (q.IsEmpty() || q.Eof() || q.FieldByName(QStringLiteral("new")).AsInteger() != 1) return;
  dm->ExecSQLFmt(QStringLiteral("UPDATE utm_ttn SET new=0 WHERE id=%s"), {q.FieldByName(QStringLiteral("id")).AsString()},
                 true);
  RefreshEgaisDataset(list);
}

void TEgaisPageModel::MarkWaybillRead(TEgaisList list, const QString& ttnId) {
  dm->ExecSQLFmt(QStringLiteral("UPDATE utm_ttn SET new=0 WHERE id=%s"), {ttnId}, true);
  RefreshEgaisDataset(list);
}

// Clears the document's unread flag and, once its owner has no unread documents left, the owner's
// new_docs, both in one unit of work so that they cannot drift apart. The statements inside pass
// false as the last argument, unlike the single updates elsewhere, and Commit finishes them
// together.
void TEgaisPageModel::MarkUtmDocRead(TEgaisList list, const QString& docId) {
  // The owner of the document: its table, the link column and the list
  // whose row it is.
  struct TOwner {
    const char* table;
    const char* link;
  };
  try {
    TUnitOfWork work;
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_doc SET new=0 WHERE id=%s"), {docId}, false);
    // A list without an owner table here, such as the cheques, leaves this null; then only the
    // document itself is marked.
    TOwner owner{nullptr, nullptr};
    if (list == elTts) owner = {"utm_tts", "tts"};
    else if (list == elTtn || list == elTtnR) owner = {"utm_ttn", "ttn"};
    else if (list == elMu) owner = {"utm_mu", "mu"};
    if (owner.table) {
      const QString table = QString::fromLatin1(owner.table), link = QString::fromLatin1(owner.link);
      const bool ttn = list != elTts && list != elMu;
      // Returns one row per document of the owner, the owner's id repeated in column 0. It runs
      // after the update above, so the document just read already counts as read. For waybills a
      // third column, inout, is added; %s is left for OpenSQLFmt to fill.
      TQueryPtr q = dm->OpenSQLFmt(
          QStringLiteral("SELECT %1.id, utm_doc.new%2 FROM %1 INNER JOIN utm_doc ON %1.id=utm_doc.%3 "
                         "WHERE %1.new_docs=1 AND %1.id=(SELECT %3 FROM utm_doc WHERE id=%s)")
              .arg(table, ttn ? QStringLiteral(", utm_ttn.inout") : QString(), link),
          {docId});
      if (!q->IsEmpty()) {
        const QString ownerId = q->Field(0).AsString();
        bool unread = false;
        // An owner with three documents, two of them unread, keeps new_docs=1 after the first is
        // read, and gets 0 after the second.
        for (q->First(); !q->Eof(); q->Next()) unread = unread || q->Field(1).AsString() == QLatin1String("1");
        // The loop ran to the end, and the inout field below has to be read from a row.
        q->First();
        if (list == elTts) Remembered[elTts] = ownerId;
        else if (list == elMu) Remembered[elMu] = ownerId;
        else Remembered[q->Field(2).AsInteger() < 2 ? elTtn : elTtnR] = ownerId;
        if (!unread)
          dm->ExecSQLFmt(QStringLiteral("UPDATE %1 SET new_docs=0 WHERE id=%s").arg(table), {ownerId}, false);
      }
    }
    work.Commit();
  } catch (const std::exception& e) {
    ShowMsg(QStringLiteral("Не удалось изменить статус документа:") + QString::fromUtf8(e.what()));
    SendErrorReport(e, QString());
  }
  // Also runs after a failure, so that the list shows what is really stored.
  RefreshEgaisDataset(list);
}

void TEgaisPageModel::DeleteTtn(TEgaisList list) {
  if (!AskYesNo(QStringLiteral("Удалить документ?"))) return;
  TListQuery& q = EgaisList(list);
  if (q.IsEmpty() || q.Eof()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  const QString id = q.FieldByName(QStringLiteral("id")).AsString();
  // Stands for "not deleted" until the commit clears it, so any refusal below ends in a message.
  QString error = QStringLiteral("Есть документы, созданные на основании этого. Удаление невозможно!");
  {
    // The waybill goes with its marks and documents, or nothing goes.
    TUnitOfWork work;
    // Rows that refer to the waybill go before the waybill itself. A refused delete stops the
    // chain, and leaving the block without Commit gives up the earlier deletes too.
    dm->ExecSQLFmt(QStringLiteral("DELETE FROM ttn_marks WHERE ttn=%s"), {id}, false);
    if (dm->ExecDelete(dm->FormatSQL(QStringLiteral("DELETE FROM utm_doc WHERE ttn=%s"), {id}), error, false) &&
        dm->ExecDelete(dm->FormatSQL(QStringLiteral("DELETE FROM utm_ttn WHERE id=%s"), {id}), error, false)) {
      work.Commit();
      error.clear();
    }
  }
  // The message comes after the block, so the unit of work is not held open while the user reads
  // it.
  if (!error.isEmpty()) ShowMsg(error);
  RefreshEgaisDataset(list);
}

// True only when the module's documents were deleted; a refusal and a failed deletion both give
// false, and neither shows a message here.
bool TEgaisPageModel::ClearUtm() {
  if (!AskYesNo(QStringLiteral("Очистить данные УТМ (перед очисткой обязательно загрузите новые документы)?")))
    return false;
  if (!Utm().DeleteAllDocuments()) return false;
  ShowMsg(QStringLiteral("УТМ очищен!"));
  return true;
}
