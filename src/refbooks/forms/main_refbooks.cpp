#include "refbooks/forms/main_refbooks.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "core/datamodule.h"
#include "refbooks/forms/goodsedit.h"
#include "shell/forms/hint.h"
#include "shell/forms/main.h"
#include "shell/users.h"

void LocateId(TListQuery& q, const QString& id) {
  q.First();
  const int row = q.RowOf(QStringLiteral("id"), id);
  if (row >= 0) q.MoveTo(row);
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
  if (q.Active()) return;
  q.SetParam(QStringLiteral("org"), orgId.isEmpty() ? QVariant() : QVariant(orgId));
  q.Open();
}

// ---------------------------------------------------------------------------

TPageRekvizity::TPageRekvizity(TMainForm* main) : TMainPage(main, QStringLiteral("tpRekvizity")) {}

void TPageRekvizity::Refresh() {
  const QString org = Main()->Org.ID;
  TListQuery& podr = dm->ListQuery(QStringLiteral("sqPodr"));
  TListQuery& lic = dm->ListQuery(QStringLiteral("sqLic"));
  OpenOrgList(podr, org);
  OpenOrgList(lic, org);
  const bool right = HasRight(RightOrg);
  EnableWidgets(Main(), {"btnAddPodr", "btnAddLic"}, !org.isEmpty() && right);
  EnableWidgets(Main(), {"btnEditPodr", "btnDeletePodr", "btnMovePodr"}, !podr.IsEmpty() && right);
  EnableWidgets(Main(), {"btnEditLic", "btnDeleteLic"}, !lic.IsEmpty() && right);
}

void TPageRekvizity::btnSaveOrgClick() {}

// ---------------------------------------------------------------------------

TPageRefList::TPageRefList(TMainForm* main, const QString& name, const QString& listName, QStringList buttons)
    : TMainPage(main, name), listName_(listName), buttons_(std::move(buttons)) {}

void TPageRefList::Refresh() {
  const bool rows = OpenList(dm->ListQuery(listName_), LocateId, false);
  for (const QString& b : buttons_)
    if (auto* w = Main()->findChild<QWidget*>(b)) w->setEnabled(rows);
}

TPagePostav::TPagePostav(TMainForm* main)
    : TPageRefList(main, QStringLiteral("tpPostav"), QStringLiteral("sqPostav"),
                   {"btnEditPostav", "btnDeletePostav", "btnFindPostav", "btnMergePostav"}) {}

TPageProizv::TPageProizv(TMainForm* main)
    : TPageRefList(main, QStringLiteral("tpProizv"), QStringLiteral("sqProizv"),
                   {"btnEditProizv", "btnDeleteProizv", "btnFindProizv", "btnMergeProizv"}) {}

TPageDocs::TPageDocs(TMainForm* main) : TMainPage(main, QStringLiteral("tpDocs")) {}

// ---------------------------------------------------------------------------

TPageGoods::TPageGoods(TMainForm* main) : TMainPage(main, QStringLiteral("tpGoods")) {
  // The goods card, reached from the goods page until the page has its own list.
  auto* row = new QHBoxLayout(this);
  for (const bool add : {true, false}) {
    auto* b = new QPushButton(add ? QStringLiteral("Добавить товар") : QStringLiteral("Изменить товар"), this);
    b->setObjectName(add ? QStringLiteral("btnGoodsCardAdd") : QStringLiteral("btnGoodsCardEdit"));
    connect(b, &QPushButton::clicked, this, [this, add] {
      QString id = add ? QString() : GoodsLocateId;
      if (!add && id.isEmpty()) return;
      if (EditGoodsCard(id, CurrentGroupId)) GoodsLocateId = id;
    });
    row->addWidget(b, 0, Qt::AlignTop);
  }
  row->addStretch(1);
}

void TPageGoods::Refresh() {
  // Unlike the other lists, the goods list returns to its remembered row on
  // every refresh.
  EnableWidgets(Main(), {"btnEditGoods", "btnDeleteGoods", "btnFindGoods", "btnMergeGoods"},
                OpenList(dm->ListQuery(QStringLiteral("sqGoods")), GoodsLocateId, true));
  ShowHintPage(19, false);
}
