#pragma once
// The self-update: the version check with the vendor service, the download
// and check of the program package, the hand-over to a helper that puts the
// new executable in place once the program has ended, and the release notes
// embedded in the program.
//
// Nothing downloaded is kept unless its SHA-256 digest matches the one the
// service publishes beside the package ("<package>.sha256"). With an https
// service address every update request stays on https, redirects included.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The build number the service answers when an update must be installed.
constexpr int kCriticalBuild = 999;

// The service's current build. False when it does not answer, answers with
// an HTTP error or with anything but a decimal integer.
[[nodiscard]] bool GetServerVersion(int& build);
// 0 nothing to do (a new database, no answer, no newer build), 1 a newer
// build, 2 a critical one.
int CheckForUpdate();
// The current version as the service words it, for the settings form.
[[nodiscard]] bool GetSiteVersion(QString& text);

// The folder the packages are unpacked into (ProgramFolder + "update/") and
// the executable's name there and in the packages.
QString UpdateFolder();
QString UpdateExecutableName();

// Fetches, checks and unpacks the new executable into the update folder: the
// LZMA package first, the ZIP package when that fails. error (when given)
// gets the reasons of a failure, one line per route.
[[nodiscard]] bool DownloadUpdate(QString* error = nullptr);
// The two routes.
[[nodiscard]] bool DownloadUpdate7z(QString* error = nullptr);
[[nodiscard]] bool DownloadUpdateZip(QString* error = nullptr);

// True when published (the text of a ".sha256" file: 64 hex digits, then
// anything after a blank) names the SHA-256 digest of package.
[[nodiscard]] bool PackageDigestMatches(const QByteArray& package, const QByteArray& published);

// Writes the archive's executable entry (UpdateExecutableName, at the top of
// the archive) to destination, under a temporary name renamed when whole.
// Every other entry is left in the archive. False with error when the entry
// is missing, unreadable, larger than maxSize, not a regular file (a link)
// or not a program of this platform (an ELF file like the running one).
[[nodiscard]] bool ExtractUpdateExecutable(const QByteArray& zip, const QString& destination, QString& error,
                                           qint64 maxSize);

// The helper that replaces the executable after the program ends: a
// detached sh running a fixed script, with the pause, the new executable,
// the running one and the old build number as its arguments.
struct TUpdateCommand {
  QString program;
  QStringList arguments;
};
TUpdateCommand UpdateHelperCommand();

// The start-up's update step: asks the service, offers or forces the update,
// downloads it and starts the replacement. False when the program must end
// here (a critical update refused, or the new copy is on its way).
bool OfferUpdate();

// Release notes: the embedded resources named by build numbers.
QList<int> ReleaseNoteBuilds();  // ascending
// The notes newer than the build of the replaced copy (the second argument
// of the command line), ascending; empty when there is no such argument.
QList<int> UpdateNewsBuilds(const QStringList& args);
// The notes' HTML, each followed by "<br>"; a missing note is skipped.
QString ReleaseNotesText(const QList<int>& builds);
// The page of the release-note window for that text.
QString ReleaseNotesPage(const QString& text);
