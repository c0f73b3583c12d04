#pragma once
// egais/page/: the EGAIS page of the main window, its tabs and the page's
// list queries; the page's window and tabs are in forms/.
//
// What the EGAIS page does without a window: binding the page to the
// transport module of the organisation or subdivision, the first-run offers,
// loading the waiting documents, and the helpers every tab of the page uses
// (re-reading a list, marking a waybill or a document read, deleting a
// waybill). The page (forms/main_egais) derives from it and does the
// window's part in the virtual operations.
#include <QString>
#include <array>
#include <functional>

#include "core/datamodule.h"
#include "core/settings.h"
#include "services/program_settings.h"  // HelpSiteUrl

class TUTM;
struct TOrg;

// The addresses the page offers to open in the browser when the transport
// module cannot be reached or does not tell its FSRAR id.
inline constexpr TSettingKey kSettingEgaisDutyUrl{"SYSTEM", "EGAIS", "DUTY_URL"};
inline constexpr TSettingKey kSettingUtmVideoUrl{"SYSTEM", "EGAIS", "UTM_VIDEO_URL"};
// The instruction video of the outgoing waybills tab.
inline constexpr TSettingKey kSettingTtnRVideoUrl{"SYSTEM", "EGAIS", "TTNR_VIDEO_URL"};
QString EgaisDutyUrl();
QString UtmVideoUrl();
QString TtnRVideoUrl();
// The first-run offers, asked once per FSRAR id: EGAIS/TTN_INIT/<id>, EGAIS/RESTS_INIT/<id>.
extern const char kEgaisTtnInit[];
extern const char kEgaisRestsInit[];

// The page's five lists, in the order the subdivision change reopens them.
enum TEgaisList { elTtn, elTtnR, elTts, elCheque, elMu, elCount };
Tdm::TListQuery& EgaisList(TEgaisList list);

class TEgaisPageModel {
 public:
  // utm and org give the transport client and the current organisation
  // record (both may come to be after the page).
  TEgaisPageModel(std::function<TUTM&()> utm, std::function<const TOrg&()> org);
  virtual ~TEgaisPageModel() = default;
  TEgaisPageModel(const TEgaisPageModel&) = delete;
  TEgaisPageModel& operator=(const TEgaisPageModel&) = delete;

  // The page's subdivision (empty: the organisation itself).
  QString PodrId;
  // The row each list comes back to after a refresh (cheques included) and
  // the row each document grid was last filled for.
  std::array<QString, elCount> Remembered;
  std::array<QString, elCount> FilledFor;
  // Set by "Загрузить" and by the first showing: say so when nothing waits.
  bool Announce = true;

  // Binds the page to the transport module and loads what waits there.
  void ReadUtm(bool keepPodr);
  // Makes the subdivision current and reopens the five lists.
  void SetEgaisPodr(const QString& id);
  // Re-reads the list and returns to its remembered row.
  void RefreshEgaisDataset(TEgaisList list);
  void MarkTtnRead(TEgaisList list);
  void MarkUtmDocRead(TEgaisList list, const QString& docId);
  // A waybill row of a document grid opened.
  void MarkWaybillRead(TEgaisList list, const QString& ttnId);
  void DeleteTtn(TEgaisList list);
  // "Очистить УТМ": True when the module was emptied.
  bool ClearUtm();

  TUTM& Utm() const { return utm_(); }
  const TOrg& Org() const { return org_(); }

 protected:
  // The window's part.
  virtual void PodrChosen(const QString& /*id*/) {}
  virtual void SetEgaisOffline(bool /*offline*/) {}
  // After a list was re-read: its grid follows the list's row and the tab
  // refreshes its buttons and document grid.
  virtual void ListRefreshed(TEgaisList /*list*/) {}
  // The organisation's FSRAR id was stored from the transport module.
  virtual void OrgFsrarIdStored(const QString& /*fsrarId*/) {}
  virtual void OpenBrowser(const QString& /*url*/) {}

 private:
  // Steps of ReadUtm: whether the module is the page's, and a stop without
  // the closing words when the settings are at fault.
  enum TBinding { bBound, bUnbound, bStop };
  TBinding BindToModule(bool keepPodr, const QString& expected, bool manyUtm);
  void StoreFsrarIdOnOrg(const QString& fsrarId);
  void FirstRunOffers(const QString& fsrarId);
  bool LoadIncoming();
  std::function<TUTM&()> utm_;
  std::function<const TOrg&()> org_;
};

// The load question for the waiting documents; empty when nothing waits.
struct TIncomingCounts;
QString IncomingQuestion(const TIncomingCounts& counts);
