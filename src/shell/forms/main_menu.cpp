/*
 * Builds the main window's header and side menu from two tables, MenuGroups for the groups and
 * menu_ for the entries, and handles clicks, hovering, folding and highlighting in them. Widgets
 * and table rows are tied by object name: the builders set the names and the handlers search by
 * them, so a name changed on one side breaks the link. menu_ must be filled before BuildMenu, and
 * SetButtonGlyphs needs both builders done because it looks the buttons up. A click on an entry
 * passes through EntryOf to an action or a notebook page, and HighlightMenu then marks the row of
 * the page shown.
 */
#include "shell/forms/main.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/forms/rmk.h"
#include "services/forms/hint.h"

// A menu entry or group caption: a label that reacts to clicks and hover.
class TMenuLabel : public QLabel {
 public:
  TMenuLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
  }
  // Each handler is optional and runs after QLabel's own handling. Plain functions in place of
  // signals let the class do without Q_OBJECT.
  std::function<void()> OnClick, OnDoubleClick, OnEnter, OnLeave;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QLabel::mousePressEvent(e);
    if (OnClick) OnClick();
  }
  // Qt sends the second press of a fast pair here and not to mousePressEvent, so a double click
  // gives one OnClick and then one OnDoubleClick.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QLabel::mouseDoubleClickEvent(e);
    if (OnDoubleClick) OnDoubleClick();
  }
  void enterEvent(QEnterEvent* e) override {
    QLabel::enterEvent(e);
    if (OnEnter) OnEnter();
  }
  void leaveEvent(QEvent* e) override {
    QLabel::leaveEvent(e);
    if (OnLeave) OnLeave();
  }
};

namespace {

// The menu's pale yellow ($B9EEFF in the BGR notation of the design) and the
// highlight of the current entry.
const QColor kMenuColor(255, 238, 185);
// Must differ from kMenuColor and kCaptionColor: HighlightMenu recognises the lit row by this
// colour alone.
const QColor kMenuHighlight(255, 255, 255);
const QColor kCaptionColor(244, 214, 138);
const QColor kHeadColor(220, 230, 241);

// Equal to the caption height, so a folded group in the text column shows just its caption row.
constexpr int kCollapsedHeight = 25;
constexpr int kCaptionHeight = 25;
constexpr int kRowHeight = 23;
constexpr int kIconButton = 24;

// Without autoFillBackground a child widget would not paint the palette's Window colour. The
// colour is kept in the palette and not in a style sheet because HighlightMenu reads it back from
// there.
void SetPanelColor(QWidget* w, const QColor& c) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// An empty name leaves the panel unnamed, for panels that no handler has to look up.
QFrame* MakePanel(QWidget* parent, const QString& name, const QColor& color) {
  auto* f = new QFrame(parent);
  if (!name.isEmpty()) f->setObjectName(name);
  SetPanelColor(f, color);
  return f;
}


// The menu's groups: one panel in the text column (a caption row with its
// expand button, then the entries) and one in the icon column.
struct TMenuGroupRow {
  // A foldable group needs a caption, both expand buttons and a height above 0: its text button is
  // created inside the caption row, and unfolding sets the panels to exactly this height.
  const char* textPanel;
  const char* iconPanel;
  const char* captionName;  // nullptr: no caption row
  const char* caption;
  const char* textExpand;  // the expand buttons of both columns; nullptr: the group does not fold
  const char* iconExpand;
  int height;  // expanded height; 0: as its content
};

// The position in this table is the group number that TMenuRow::group and GroupOrg refer to, so
// inserting or reordering rows moves entries to other groups.
const TMenuGroupRow MenuGroups[] = {
    {"Panel7", "Panel1", "Label_choice_org1", "Наши организации", nullptr, nullptr, 0},
    {"Panel21", "Panel2", "st_ExpandMenu2", "Декларации", "btnExpandMenu2", "btnExpandMenu6", 72},
    {"Panel22", "Panel3", "st_ExpandMenu3", "Справочники", "btnExpandMenu3", "btnExpandMenu7", 96},
    {"Panel23", "Panel25", "st_ExpandMenu4", "Первичные документы", "btnExpandMenu4", "btnExpandMenu8", 128},
    {"Panel24", "Panel26", "st_ExpandMenu5", "Отчеты и обработки", "btnExpandMenu5", "btnExpandMenu9", 142},
    {"Panel47", "Panel48", nullptr, nullptr, nullptr, nullptr, 0},
};

// The entry a menu widget (label, button or the organisation caption) belongs to.
const TMenuRow* EntryOf(const QList<TMenuRow>& menu, const QString& widgetName) {
  // The first match wins, and the result points into the caller's list, so it lasts only as long
  // as that list stays unchanged. The organisation caption is resolved by a second call under
  // another name, which cannot recurse further.
  for (const TMenuRow& e : menu)
    if (widgetName == QLatin1String(e.label) || widgetName == QLatin1String(e.textButton) ||
        widgetName == QLatin1String(e.iconButton))
      return &e;
  // The organisations' caption chooses another organisation.
  if (widgetName == QLatin1String(MenuGroups[GroupOrg].captionName))
    return EntryOf(menu, QStringLiteral("Label_choice_org"));
  return nullptr;
}

// The pictures of the frame's own buttons; the menu entries give theirs.
const QList<std::pair<const char*, const char*>>& FramePictures() {
  // Each name here must belong to a button made by BuildHead or BuildMenu, since SetButtonGlyphs
  // throws on a missing one. The expand buttons start with arrow-up because the groups are built
  // unfolded.
  static const QList<std::pair<const char*, const char*>> pics = {
      {"btnMenuOpen", "plus"},         {"btnMenuClose", "minus"},       {"btnSettings", "settings"},
      {"btnHelp", "big_info"},         {"btnExpandMenu2", "arrow-up"},  {"btnExpandMenu3", "arrow-up"},
      {"btnExpandMenu4", "arrow-up"},  {"btnExpandMenu5", "arrow-up"},  {"btnExpandMenu6", "arrow-up"},
      {"btnExpandMenu7", "arrow-up"},  {"btnExpandMenu8", "arrow-up"},  {"btnExpandMenu9", "arrow-up"},
      {"btnRMK", "cashRegister"},      {"btnHistory", "history"},       {"btnMessages", "big_messages"},
  };
  return pics;
}

}  // namespace

QIcon TMainForm::ResourceIcon(const QString& name) {
  QPixmap pm;
  pm.loadFromData(LoadResource(name));
  return pm.isNull() ? QIcon() : QIcon(pm);
}

void TMainForm::BuildHead() {
  HeadPanel = new QFrame(this);
  HeadPanel->setObjectName(QStringLiteral("HeadPanel"));
  SetPanelColor(HeadPanel, kHeadColor);
  HeadPanel->setFixedHeight(52);
  auto* l = new QHBoxLayout(HeadPanel);
  l->setContentsMargins(8, 4, 8, 4);
  l->setSpacing(6);
  // The object name given here is what SetButtonGlyphs later uses to find the button and set its
  // icon.
  auto makeButton = [this](const char* name, const QString& hint) {
    auto* b = new QToolButton(HeadPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(42, 42);
    return b;
  };
  btnMessages = makeButton("btnMessages", QStringLiteral("Сообщения"));
  lbOrg = new TMenuLabel(QString(), HeadPanel);
  lbOrg->setObjectName(QStringLiteral("lbOrg"));
  QFont f = lbOrg->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  lbOrg->setFont(f);
  lbOrg->setStyleSheet(QStringLiteral("color: #1f3b5a;"));
  btnHelp = makeButton("btnHelp", QStringLiteral("Информация"));
  btnSettings = makeButton("btnSettings", QStringLiteral("Настройки программы"));
  btnRMK = makeButton("btnRMK", QStringLiteral("Работа с онлайн-кассой"));
  btnHistory = makeButton("btnHistory", QStringLiteral("История изменений"));
  l->addWidget(btnMessages);
  l->addSpacing(6);
  l->addWidget(lbOrg, 1);
  for (auto* b : {btnHelp, btnSettings, btnRMK, btnHistory}) l->addWidget(b);

  // The cast is valid because lbOrg, declared as a QLabel, was created above as a TMenuLabel.
  auto* org = static_cast<TMenuLabel*>(lbOrg);
  org->OnEnter = [this] { MenuLabelMouseEnter(lbOrg); };
  org->OnLeave = [this] { MenuLabelMouseLeave(lbOrg); };
  connect(btnMessages, &QToolButton::clicked, this, &TMainForm::btnMessagesClick);
  connect(btnSettings, &QToolButton::clicked, this, &TMainForm::btnSettingsClick);
  connect(btnHelp, &QToolButton::clicked, this, &TMainForm::btnHelpClick);
  connect(btnRMK, &QToolButton::clicked, this, &TMainForm::btnRMKClick);
  connect(btnHistory, &QToolButton::clicked, this, &TMainForm::btnHistoryClick);
  org->OnClick = [this] { btnInfoClick(); };
}

// The button passes itself as the sender, because btnExpandMenu1Click finds the group from the
// sender's object name.
QToolButton* TMainForm::MakeExpandButton(QWidget* parent, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFixedSize(kIconButton, kIconButton - 2);
  b->setIconSize(QSize(16, 16));
  connect(b, &QToolButton::clicked, this, [this, b] { btnExpandMenu1Click(b); });
  return b;
}

// Builds both columns in one pass over the groups, so every entry gets a text row and an icon
// button, and leaves the text column showing. An entry whose group number is outside MenuGroups
// gets no widgets at all.
void TMainForm::BuildMenu() {
  MenuPanel = new QFrame(this);
  MenuPanel->setObjectName(QStringLiteral("MenuPanel"));
  SetPanelColor(MenuPanel, kMenuColor);
  auto* menuLayout = new QHBoxLayout(MenuPanel);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);

  TextPanel = MakePanel(MenuPanel, QStringLiteral("TextPanel"), kMenuColor);
  TextPanel->setFixedWidth(230);
  auto* textLayout = new QVBoxLayout(TextPanel);
  textLayout->setContentsMargins(0, 0, 0, 0);
  textLayout->setSpacing(2);
  IconPanel = MakePanel(MenuPanel, QStringLiteral("IconPanel"), kMenuColor);
  IconPanel->setFixedWidth(40);
  auto* iconLayout = new QVBoxLayout(IconPanel);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  iconLayout->setSpacing(2);
  menuLayout->addWidget(TextPanel);
  menuLayout->addWidget(IconPanel);

  for (int gi = 0; gi < int(std::size(MenuGroups)); ++gi) {
    const TMenuGroupRow& group = MenuGroups[gi];
    // The text column: a caption row with its button, then the entries.
    auto* g = MakePanel(TextPanel, QString::fromLatin1(group.textPanel), kMenuColor);
    auto* gl = new QVBoxLayout(g);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(group.captionName ? 1 : 0);
    if (group.captionName) {
      auto* head = MakePanel(g, QString(), kCaptionColor);
      head->setFixedHeight(kCaptionHeight);
      auto* hl = new QHBoxLayout(head);
      hl->setContentsMargins(6, 0, 2, 0);
      auto* cap = new TMenuLabel(QString::fromUtf8(group.caption), head);
      cap->setObjectName(QString::fromLatin1(group.captionName));
      QFont f = cap->font();
      f.setBold(true);
      cap->setFont(f);
      hl->addWidget(cap, 1);
      if (gi == GroupOrg) {
        // The organisations' group does not fold; its button folds the whole menu.
        auto* close = MakeExpandButton(head, QStringLiteral("btnMenuClose"));
        // MakeExpandButton has already connected the button to the folding handler. This drops
        // that connection and has to come before the new connect, which it would otherwise remove
        // too.
        disconnect(close, nullptr, this, nullptr);
        connect(close, &QToolButton::clicked, this, &TMainForm::btnMenuCloseClick);
        hl->addWidget(close);
        cap->OnClick = [this, cap] { MenuLabelClick(cap); };
      } else {
        hl->addWidget(MakeExpandButton(head, QString::fromLatin1(group.textExpand)));
        cap->OnClick = [this, cap] { btnExpandMenu1Click(cap); };
        // The second click of a fast pair arrives as a double click, so without this handler it
        // would be lost and the group would stay as the first click left it.
        cap->OnDoubleClick = [this, cap] { btnExpandMenu1Click(cap); };
        cap->OnEnter = [this, cap] { MenuLabelMouseEnter(cap); };
        cap->OnLeave = [this, cap] { MenuLabelMouseLeave(cap); };
      }
      gl->addWidget(head);
    }
    // These are pointers into menu_, which must not change while they are in use.
    QList<const TMenuRow*> rows;
    for (const TMenuRow& e : menu_)
      if (e.group == gi) rows << &e;
    // Entries with equal textRow keep their order in menu_. With A=2, B=1, C=1 the text column
    // shows B, C, A, while the icon column below follows menu_ and shows A, B, C.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TMenuRow* a, const TMenuRow* b) { return a->textRow < b->textRow; });
    for (const TMenuRow* e : rows) {
      const QString text = QString::fromUtf8(e->caption);
      auto* row = MakePanel(g, e->rowPanel ? QString::fromLatin1(e->rowPanel) : QString(), kMenuColor);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(4, 0, 4, 0);
      l->setSpacing(4);
      auto* btn = new QToolButton(row);
      btn->setObjectName(QString::fromLatin1(e->textButton));
      btn->setAutoRaise(true);
      btn->setFixedSize(20, 20);
      btn->setIconSize(QSize(16, 16));
      auto* label = new TMenuLabel(text, row);
      label->setObjectName(QString::fromLatin1(e->label));
      l->addWidget(btn);
      l->addWidget(label, 1);
      row->setMinimumHeight(text.contains('\n') ? 2 * kRowHeight - 4 : kRowHeight);
      gl->addWidget(row);
      label->OnClick = [this, label] { MenuLabelClick(label); };
      label->OnEnter = [this, label] { MenuLabelMouseEnter(label); };
      label->OnLeave = [this, label] { MenuLabelMouseLeave(label); };
      connect(btn, &QToolButton::clicked, this, [this, btn] { MenuLabelClick(btn); });
    }
    if (group.height > 0) g->setFixedHeight(group.height);
    textLayout->addWidget(g);

    // The icon column: the expand button (or the menu's open button), then the entries.
    auto* ig = MakePanel(IconPanel, QString::fromLatin1(group.iconPanel), kMenuColor);
    auto* il = new QVBoxLayout(ig);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    il->setAlignment(Qt::AlignTop);
    auto addIcon = [this, ig, il](const QString& name, const QString& hint) {
      auto* b = new QToolButton(ig);
      b->setObjectName(name);
      b->setToolTip(hint);
      b->setAutoRaise(true);
      b->setFixedSize(kIconButton + 8, kIconButton);
      b->setIconSize(QSize(20, 20));
      il->addWidget(b);
      il->setAlignment(b, Qt::AlignHCenter);
      return b;
    };
    if (group.iconExpand) {
      auto* b = MakeExpandButton(ig, QString::fromLatin1(group.iconExpand));
      il->addWidget(b);
      il->setAlignment(b, Qt::AlignHCenter);
    }
    if (gi == GroupOrg) {
      auto* open = addIcon(QStringLiteral("btnMenuOpen"), QString());
      connect(open, &QToolButton::clicked, this, &TMainForm::btnMenuOpenClick);
    }
    for (const TMenuRow& e : menu_) {
      if (e.group != gi) continue;
      // The tooltip shows a two-line caption on one line.
      auto* b = addIcon(QString::fromLatin1(e.iconButton), QString::fromUtf8(e.caption).replace('\n', ' '));
      connect(b, &QToolButton::clicked, this, [this, b] { MenuLabelClick(b); });
    }
    if (group.height > 0) ig->setFixedHeight(group.height);
    iconLayout->addWidget(ig);
  }
  // The stretch takes the spare height, so the groups stay packed at the top, also after some are
  // folded.
  textLayout->addStretch(1);
  iconLayout->addStretch(1);
  IconPanel->hide();
}

// Collects name and picture pairs, two for each menu entry and one for each frame button, then
// sets the icons in one loop.
void TMainForm::SetButtonGlyphs() {
  QList<std::pair<QString, QString>> pics;
  for (const TMenuRow& e : menu_) {
    pics.append({QString::fromLatin1(e.iconButton), QString::fromLatin1(e.picture)});
    pics.append({QString::fromLatin1(e.textButton), QString::fromLatin1(e.picture)});
  }
  for (const auto& [name, picture] : FramePictures())
    pics.append({QString::fromLatin1(name), QString::fromLatin1(picture)});
  for (const auto& [name, picture] : pics) {
    auto* b = findChild<QToolButton*>(name);
    // A name in the tables without a matching button stops here with an exception, so a mismatch
    // shows up when the icons are set and not as a silently blank button.
    if (!b) throw Exception(QStringLiteral("Не найден компонент ") + name);
    b->setIcon(ResourceIcon(picture));
  }
}

// Handles a click on a label, text button or icon button alike. Leaving page 0 with edited details
// first offers to write them; answering no goes on with the click and leaves the edits unwritten.
void TMainForm::MenuLabelClick(QObject* sender) {
  if (Notebook->currentIndex() == 0 && RekvChanged() &&
      AskYesNo(QStringLiteral("Изменены реквизиты организации. Записать?"))) {
    btnSaveOrgClick();
    // btnSaveOrgClick returns no result, so details that still count as changed are the sign that
    // writing failed. The click is then dropped and the user stays on the page.
    if (RekvChanged()) {
      ShowMsg(QStringLiteral("Не удалось изменить реквизиты организации"));
      return;
    }
  }
  const TMenuRow* entry = EntryOf(menu_, sender ? sender->objectName() : QString());
  if (entry && entry->action) {
    // The action may then show its page as the page's own row does.
    if (!entry->action(*context_, this)) return;
    // Clicks the first row of the same page that has no action of its own, so the nested call goes
    // on to the page switch below. With no such row the page stays as it is.
    for (const TMenuRow& e : menu_)
      if (!e.action && qstrcmp(e.page, entry->page) == 0) {
        MenuLabelClick(findChild<QWidget*>(QString::fromLatin1(e.label)));
        break;
      }
    return;
  }
  if (entry) {
    const int target = PageNames().indexOf(QString::fromLatin1(entry->page));
    if (entry->variant >= 0) {
      // The page shows another variant: it refreshes even when it is up.
      if (TMainPage* page = Page(QString::fromLatin1(entry->page))) page->SetMenuVariant(entry->variant);
      // SetPageIndex runs the before-show handler only when the page changes, so a new variant of
      // the page already shown needs its own refresh. The variant is set first so that either path
      // sees it.
      if (Notebook->currentIndex() == target) RefreshPage(QString());
    }
    SetPageIndex(target);
  }
  // Has to follow the page switch, as it reads the current page's name.
  HighlightMenu();
  if (CurrentPageName() == QLatin1String("tpDecls")) ShowHintPage(4, false);
}

// Clears the old highlight, then lights the first row that fits the current page. Only labels
// named "Label_..." are cleared, so an entry's label must keep that prefix. The colour test spares
// the organisation caption, which has the prefix too but its own colour.
void TMainForm::HighlightMenu() {
  for (auto* label : TextPanel->findChildren<QLabel*>()) {
    if (!label->objectName().startsWith(QLatin1String("Label_"))) continue;
    auto* parent = qobject_cast<QFrame*>(label->parentWidget());
    if (parent && parent->palette().color(QPalette::Window) == kMenuHighlight) SetPanelColor(parent, kMenuColor);
  }
  const QString page = CurrentPageName();
  const TMainPage* current = Page(page);
  const int variant = current ? current->MenuVariant() : -1;
  for (const TMenuRow& e : menu_) {
    // Rows with an action are never lit. A row with variant -1 fits whatever the page shows; with
    // rows for variants 0 and 1 and the page on 1, the first is skipped and the second lit.
    if (page != QLatin1String(e.page) || e.action || (e.variant >= 0 && e.variant != variant)) continue;
    if (auto* label = TextPanel->findChild<QLabel*>(QString::fromLatin1(e.label))) {
      if (auto* parent = qobject_cast<QFrame*>(label->parentWidget())) SetPanelColor(parent, kMenuHighlight);
      QFont f = label->font();
      // The clicked label is usually still under the mouse and underlined; the lit row drops that.
      f.setUnderline(false);
      label->setFont(f);
    }
    break;
  }
}

// The sender may be the expand button of either column or the caption. The new state is applied to
// both columns, so they agree when the user switches between them.
void TMainForm::btnExpandMenu1Click(QObject* sender) {
  const QString name = sender ? sender->objectName() : QString();
  for (int gi = 0; gi < int(std::size(MenuGroups)); ++gi) {
    const TMenuGroupRow& g = MenuGroups[gi];
    if (!g.textExpand) continue;
    const QStringList senders{QString::fromLatin1(g.textExpand), QString::fromLatin1(g.iconExpand),
                              QString::fromLatin1(g.captionName)};
    if (!senders.contains(name)) continue;
    // Each entry of a foldable group needs a rowPanel name, because findChild takes a null name as
    // matching any child.
    QStringList rows;
    for (const TMenuRow& e : menu_)
      if (e.group == gi) rows << QString::fromLatin1(e.rowPanel) << QString::fromLatin1(e.iconButton);
    // The first entry's row stands for the whole group, so a foldable group must have at least one
    // entry.
    auto* first = findChild<QWidget*>(rows.first());
    const bool collapse = first && first->isVisibleTo(this);
    for (const QString& row : rows)
      if (auto* w = findChild<QWidget*>(row)) w->setVisible(!collapse);
    // Panel22, for example, goes from 96 to 25 and back. The height is fixed, so hiding the rows
    // alone would leave an empty gap.
    for (const char* panel : {g.textPanel, g.iconPanel})
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(panel)))
        w->setFixedHeight(collapse ? kCollapsedHeight : g.height);
    // The caption's name is in the list too, but it is a label and not a QToolButton, so the
    // search skips it and just the two buttons change.
    for (const QString& s : senders)
      if (auto* b = findChild<QToolButton*>(s)) SetGroupPicture(b, !collapse);
    return;
  }
}

void TMainForm::SetGroupPicture(QToolButton* button, bool expanded) {
  button->setIcon(ResourceIcon(expanded ? QStringLiteral("arrow-up") : QStringLiteral("arrow-down")));
}

// A stored width of 0 means none was set, and the column's own width is used, 40 as fixed in
// BuildMenu. Which column is showing is also what SaveStoredLayout writes as the menu mode.
void TMainForm::btnMenuCloseClick() {
  TextPanel->hide();
  IconPanel->show();
  MenuPanel->setFixedWidth(IconPanelWidth > 0 ? IconPanelWidth : IconPanel->width());
}

// The reverse of btnMenuCloseClick; without a stored width the menu goes back to 230.
void TMainForm::btnMenuOpenClick() {
  IconPanel->hide();
  TextPanel->show();
  MenuPanel->setFixedWidth(TextPanelWidth > 0 ? TextPanelWidth : TextPanel->width());
}

// Changes a copy of the widget's font, so bold and size survive. A null sender or one that is not
// a widget is ignored.
void TMainForm::MenuLabelMouseEnter(QObject* sender) {
  if (auto* w = qobject_cast<QWidget*>(sender)) {
    QFont f = w->font();
    f.setUnderline(true);
    w->setFont(f);
  }
}

void TMainForm::MenuLabelMouseLeave(QObject* sender) {
  if (auto* w = qobject_cast<QWidget*>(sender)) {
    QFont f = w->font();
    f.setUnderline(false);
    w->setFont(f);
  }
}
