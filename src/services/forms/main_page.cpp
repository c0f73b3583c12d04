/*
 * Keeps the registries of notebook pages and menu rows, each re-sorted by position on every
 * registration, and gives pages helpers to open query lists and restore their cursor. Readers get
 * copies of the registries, so changing a returned list registers nothing.
 */
#include "services/forms/main_page.h"

#include <algorithm>

#include "core/datamodule_queries.h"

namespace {

// Built on first call, so a registration that runs during static initialisation still finds the
// list constructed.
QList<TMainPageRow>& Pages() {
  static QList<TMainPageRow> rows;
  return rows;
}

QList<TMenuRow>& Menu() {
  static QList<TMenuRow> rows;
  return rows;
}

}  // namespace

void RegisterMainPage(TMainPageRow row) {
  auto& rows = Pages();
  rows.removeIf([&](const TMainPageRow& r) { return r.name == row.name; });
  rows.append(std::move(row));
  // Rows of equal position stay in registration order; a replacement was appended, so it lands
  // behind its equals.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TMainPageRow& a, const TMainPageRow& b) { return a.position < b.position; });
}

void RegisterMenuRow(TMenuRow row) {
  auto& rows = Menu();
  rows.removeIf([&](const TMenuRow& r) { return qstrcmp(r.label, row.label) == 0; });
  rows.append(std::move(row));
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TMenuRow& a, const TMenuRow& b) { return a.position < b.position; });
}

QList<TMainPageRow> MainPageRows() { return Pages(); }
QList<TMenuRow> MenuRows() { return Menu(); }

void EnableWidgets(QWidget* root, std::initializer_list<const char*> names, bool on) {
  for (const char* n : names)
    if (auto* w = root->findChild<QWidget*>(QString::fromLatin1(n))) w->setEnabled(on);
}

void LocateId(TListQuery& q, const QString& id) {
  // One move: a grid showing the list goes straight to the row.
  const int row = q.RowOf(QStringLiteral("id"), id);
  q.MoveTo(row >= 0 ? row : 0);
}

bool OpenList(TListQuery& q, const QString& locateId, bool always) {
  bool opened = false;
  if (!q.Active()) {
    q.Open();
    opened = true;
  }
  if ((opened || always) && !locateId.isEmpty()) LocateId(q, locateId);
  return !q.IsEmpty();
}

void OpenOrgList(TListQuery& q, const QString& orgId) {
  // A list already open keeps the organisation it was opened with; it must be closed before
  // another id can take effect.
  if (q.Active()) return;
  q.SetParam(QStringLiteral("org"), orgId.isEmpty() ? QVariant() : QVariant(orgId));
  q.Open();
}
