/*
 * Builds the settings dialog from tables: a table row becomes a PreferenceRow that fills its
 * widgets from the settings and stores them back, and dependency rules enable, show or hide rows
 * and panels. The constructor builds the pages, links the rows, then binds and connects the rules;
 * FillPreferences has to follow before the dialog is shown. Edits stay in the widgets until OK
 * stores them in s_, saves, and passes the kind of interface change to a hook.
 * OpenPreferencesDialog does these steps in order and keeps one dialog per caller's pointer.
 */
#include "gui/preferences_dialog.h"

#include "core/message_catalogue.h"
#include "core/font_faces.h"
#include "gui/dialog_place.h"
#include "gui/font_fit.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>
#include <set>

namespace quorvel {

namespace {

constexpr int kRowHeight = 30;
constexpr int kPageWidth = 450;
constexpr int kPageHeight = 255;
// Width left for the vertical scroll bar: a scrolled page has 450 - 18 = 432 pixels for its
// content. The horizontal bar is off, so wider content would be cut off.
constexpr int kScrollBarRoom = 18;

QString Pref(const char* key)
{
    return PreferencesText(key);
}

// Null becomes an empty string, so a rule without a group or key can still be named in a problem
// text.
QString Latin1(const char* text)
{
    return QString::fromLatin1(text ? text : "");
}

}  // namespace

// ---------------------------------------------------------------- hooks

PreferencesHooks DefaultPreferencesHooks()
{
    PreferencesHooks h;
    h.pickColour = [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, parent);
        // Qt returns an invalid colour when the picker is cancelled; the caller gets no value and
        // can keep its own.
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    h.pickFont = [](const QString& family, int pointSize, QWidget* parent) -> std::optional<FontChoice> {
        const QString face = InstalledFace(family, QFontDatabase::families());
        QFont initial(face);
        // QFont takes only sizes above zero, so for 0 or less the picker starts at the font's
        // default size.
        if (pointSize > 0) initial.setPointSize(pointSize);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
        if (!ok) return std::nullopt;
        FontChoice choice;
        // A stand-in confirmed as it was offered keeps the name the list knows.
        choice.family = chosen.family().compare(face, Qt::CaseInsensitive) == 0 ? family : chosen.family();
        choice.pointSize = chosen.pointSize();
        // One bit for each style, so they combine by adding: bold and underlined gives 256 + 4 =
        // 260.
        choice.styleFlags = (chosen.bold() ? 256 : 0) | (chosen.italic() ? 512 : 0) |
                            (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0);
        return choice;
    };
    // Answers no, so PressDefaults does nothing until the caller puts a real question here.
    h.askQuestion = [](const QString&, const QString&) { return false; };
    h.save = [](const AppSettings& s) { return SaveSettings(s); };
    return h;
}

// ---------------------------------------------------------------- dialog

PreferencesDialog::PreferencesDialog(AppSettings& settings, const FormatTable& formats,
                                     std::vector<ThemeEntry> themes, PreferencesHooks hooks, int startPage,
                                     QWidget* parent)
    : QDialog(parent), s_(settings), themes_(ThemeChoices(themes)), hooks_(std::move(hooks)),
      context_{settings, formats, hooks_, themes_, this}, startPage_(startPage)
{
    setWindowTitle(Pref("Title"));
    setFixedSize(600, 350);

    pageList_ = new QListWidget(this);
    pageList_->setGeometry(5, 5, 120, 295);
    pageList_->setAccessibleName(Pref("Title"));
    // The selection stays highlighted when the list loses the focus.
    QPalette listPalette = pageList_->palette();
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, listPalette.color(QPalette::Active, QPalette::Highlight));
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         listPalette.color(QPalette::Active, QPalette::HighlightedText));
    pageList_->setPalette(listPalette);
    // Added in page order: a list row number is also the page index, and the stack below is filled
    // in the same order.
    for (const PreferencesPage& page : PreferencesPages()) pageList_->addItem(Pref(page.name));

    header_ = new QLabel(this);
    header_->setGeometry(135, 5, kPageWidth, 30);
    header_->setAutoFillBackground(true);
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    headerPalette.setColor(QPalette::WindowText, Qt::black);
    header_->setPalette(headerPalette);
    header_->setContentsMargins(8, 0, 8, 0);
    // "MS Shell Dlg" does not exist here; the default face in bold, a point above the
    // dialog's text (10 points at the default font).
    QFont headerFont = font();
    headerFont.setPointSizeF(std::max(10.0, font().pointSizeF() + 1));
    headerFont.setBold(true);
    header_->setFont(headerFont);

    pages_ = new QStackedWidget(this);
    pages_->setGeometry(135, 40, kPageWidth, kPageHeight);

    rows_.reserve(AllPageRows().size());
    for (int p = 0; p < PageCount; ++p) pages_->addWidget(BuildPage(p));
    // The tables are checked as they are bound: a broken one is a fault of this build.
    QStringList problems;
    // Linking waits until the rows of all pages exist, because the finder it gets searches the
    // whole of rows_.
    for (const auto& row : rows_) problems += row->Link(RowFinder(rows_));
    // The bound rules keep pointers into panels_ and to the rows, so neither may be added to or
    // removed from after this.
    rules_ = BindRules(DependencyRules(), problems);
    if (!problems.isEmpty()) qFatal("Preferences tables: %s", qPrintable(problems.join(QStringLiteral("; "))));
    // Every change of a controlling row runs the rules again, once per row.
    std::set<const PreferenceRow*> connected;
    for (const BoundRule& bound : rules_) {
        // A row can control several rules. RunDependencyRules goes through the whole table anyway,
        // so a second connection would only repeat the work.
        if (!connected.insert(bound.source).second) continue;
        // A rule has either controller or formats set here, by its effect; one with neither was
        // reported as a problem and ended the program above.
        auto run = [this] { RunDependencyRules(); };
        if (bound.controller) bound.controller->WhenRuleValueChanges(this, run);
        else bound.formats->WhenFormatChanges(this, run);
    }

    const QString dialogGroup = QStringLiteral("Dialog");
    defaultsButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("Defaults")), this);
    defaultsButton_->setGeometry(5, 315, 80, 25);
    okButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("OK")), this);
    // Laid out from the right edge: x is 430 here and 515 for Cancel, which leaves 5 pixels
    // between the buttons and 5 at the border.
    okButton_->setGeometry(600 - 5 - 80 - 5 - 80, 315, 80, 25);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(CatalogueText(dialogGroup, QStringLiteral("Cancel")), this);
    cancelButton_->setGeometry(600 - 5 - 80, 315, 80, 25);

    // The list reports row -1 when nothing is current, and no page belongs to that.
    connect(pageList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ShowPreferencesPage(row);
    });
    connect(okButton_, &QPushButton::clicked, this, &PreferencesDialog::PressOk);
    connect(defaultsButton_, &QPushButton::clicked, this, &PreferencesDialog::PressDefaults);
    // Cancel, Escape and the close box all end here without storing.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Drawn for the default font; one whose text needs more room grows the whole dialog alike.
    GrowPlacedWidgets(this, NeededGrowth(this));
}

// Members are destroyed before the QWidget base deletes its children, so rows_ would otherwise go
// first. A deleted child leaves its parent's list, so the base does not delete the stack again.
PreferencesDialog::~PreferencesDialog()
{
    // The widgets go before the rows their signals reach.
    delete pages_;
}

// The page's own rows come first, and its panels share the space beneath them. The panels lie on
// top of one another, so the dependency rules decide which can be seen.
QWidget* PreferencesDialog::BuildPage(int index)
{
    const PreferencesPage& page = PreferencesPages()[static_cast<size_t>(index)];
    auto* holder = new QWidget;
    holder->resize(kPageWidth, kPageHeight);
    holder->setObjectName(QString::fromLatin1(page.name));
    QWidget* content = holder;
    QScrollArea* pageScroller = nullptr;
    int width = kPageWidth;
    if (page.contentHeight > 0) {
        pageScroller = new QScrollArea(holder);
        pageScroller->setGeometry(0, 0, kPageWidth, kPageHeight);
        pageScroller->setFrameShape(QFrame::NoFrame);
        pageScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        width = kPageWidth - kScrollBarRoom;
        content = new QWidget;
        content->setFixedSize(width, page.contentHeight);
        pageScroller->setWidget(content);
    }
    pageWidgets_.push_back(holder);
    // Pushed even when null, so that the position in the vector stays the page index ScrollerOf
    // uses.
    pageScrollers_.push_back(pageScroller);

    const int top = BuildRows(content, page.rows, index, 0);
    for (const PagePanel& panel : page.panels) {
        QWidget* panelWidget = nullptr;
        QScrollArea* scroller = nullptr;
        // What the rows leave of the page: three rows end at 90, so a panel gets 255 - 90 = 165
        // pixels. A panel with a contentHeight scrolls within that.
        const int height = kPageHeight - top;
        if (panel.contentHeight > 0) {
            scroller = new QScrollArea(content);
            scroller->setGeometry(0, top, width, height);
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            panelWidget = new QWidget;
            panelWidget->setFixedSize(width - kScrollBarRoom, panel.contentHeight);
            scroller->setWidget(panelWidget);
        } else {
            panelWidget = new QWidget(content);
            panelWidget->setGeometry(0, top, width, height);
        }
        panelWidget->setObjectName(QString::fromLatin1(panel.name));
        // The panel widget has its own coordinates, so its rows start at 0 again.
        BuildRows(panelWidget, panel.rows, index, 0);
        panels_.push_back({index, &panel, panelWidget, scroller});
    }
    return holder;
}

// Stacks the rows downwards from top and returns the y just below the last one, or top itself for
// an empty list. Rows join rows_ in building order, which is also the order they are filled and
// stored in.
int PreferencesDialog::BuildRows(QWidget* parent, std::span<const PageRow> rows, int page, int top)
{
    for (const PageRow& row : rows) {
        std::unique_ptr<PreferenceRow> r = MakePreferenceRow(row, page, context_);
        r->Build(parent, top);
        rows_.push_back(std::move(r));
        top += kRowHeight;
    }
    return top;
}

const PreferenceRow* PreferencesDialog::Row(const QString& group, const QString& key) const
{
    return RowFinder(rows_).Find(FindSetting(group, key));
}

QWidget* PreferencesDialog::Panel(PageIndex page, const QString& name) const
{
    for (const PanelWidgets& p : panels_) {
        if (p.page == static_cast<int>(page) && name == QLatin1String(p.panel->name)) return p.widget;
    }
    return nullptr;
}

// An empty panel name asks for the page's own scroller. Null means either that the page or panel
// does not scroll or that no such panel exists.
QScrollArea* PreferencesDialog::ScrollerOf(PageIndex page, const QString& panel) const
{
    if (panel.isEmpty()) return pageScrollers_[static_cast<size_t>(page)];
    for (const PanelWidgets& p : panels_) {
        if (p.page == static_cast<int>(page) && panel == QLatin1String(p.panel->name)) return p.scroller;
    }
    return nullptr;
}

QWidget* PreferencesDialog::PageWidget(int index) const
{
    // An index out of range throws std::out_of_range.
    return pageWidgets_.at(static_cast<size_t>(index));
}

// Turns table rules into direct pointers to rows and panels. A problem is noted and binding goes
// on, so one pass reports them together; the result is fit to run only if problems stayed empty.
std::vector<PreferencesDialog::BoundRule> PreferencesDialog::BindRules(std::span<const DependencyRule> rules,
                                                                      QStringList& problems) const
{
    const RowFinder finder(rows_);
    std::vector<BoundRule> out;
    for (const DependencyRule& rule : rules) {
        const QString name = Latin1(rule.group) + u'/' + Latin1(rule.key);
        BoundRule bound;
        bound.rule = &rule;
        const PreferenceRow* controller = finder.Find(rule.group, rule.key);
        bound.source = controller;
        if (rule.effect == RuleEffect::ShowFormatPanel) {
            // The cast gives null both for a missing row and for one of another kind, so one check
            // covers both.
            bound.formats = dynamic_cast<const FormatListRow*>(controller);
            if (!bound.formats) problems.append(name + QStringLiteral(": no format list row"));
        } else {
            bound.controller = dynamic_cast<const RuleValueRow*>(controller);
            if (!bound.controller) problems.append(name + QStringLiteral(": no row with a rule value"));
        }
        for (const SettingRow* target : RuleTargetRows(rule)) {
            PreferenceRow* row = finder.Find(target);
            if (row) bound.targets.push_back(row);
            else problems.append(name + QStringLiteral(": a target row is missing"));
        }
        for (const PanelWidgets& p : panels_) {
            if (p.page != static_cast<int>(rule.page)) continue;
            const bool named = std::any_of(rule.panels.begin(), rule.panels.end(),
                                           [&](const char* n) { return qstrcmp(p.panel->name, n) == 0; });
            // A format rule takes all panels of its page, since RunDependencyRules picks among
            // them by format name; other rules take only the panels they name.
            if (named || rule.effect == RuleEffect::ShowFormatPanel) bound.panels.push_back(&p);
        }
        // For a rule that finds panels by name, three named and two found gives 2 < 3, a problem.
        if (bound.panels.size() < rule.panels.size()) problems.append(name + QStringLiteral(": a target panel is missing"));
        out.push_back(std::move(bound));
    }
    return out;
}

// Binds only to collect the problems and drops the result, so the rules the dialog runs stay as
// they are.
QStringList PreferencesDialog::RuleProblems(std::span<const DependencyRule> rules) const
{
    QStringList problems;
    BindRules(rules, problems);
    return problems;
}

// Evaluates the whole table in order on each change. Where two rules set the same state of one
// target, the later one decides.
void PreferencesDialog::RunDependencyRules()
{
    for (const BoundRule& bound : rules_) {
        // For a scrolling panel the scroll area is switched, as hiding only its content would
        // leave an empty frame over the other panels.
        auto show = [](const PanelWidgets* p, bool on) {
            (p->scroller ? static_cast<QWidget*>(p->scroller) : p->widget)->setVisible(on);
        };
        if (bound.formats) {
            const QString format = bound.formats->SelectedFormat();
            // At most the panels named like the selected format show; a format without a panel
            // leaves the space empty.
            for (const PanelWidgets* p : bound.panels) show(p, format == QLatin1String(p->panel->name));
            continue;
        }
        const bool on = RuleTargetsOn(*bound.rule, bound.controller->RuleValue());
        // Effects other than Enable work through visibility, and a row marked hidden stays hidden
        // even when its rule is on.
        for (PreferenceRow* t : bound.targets) {
            if (bound.rule->effect == RuleEffect::Enable) t->Container()->setEnabled(on);
            else t->Container()->setVisible(on && !t->Row().hidden);
        }
        for (const PanelWidgets* p : bound.panels) show(p, on);
    }
}

void PreferencesDialog::FillPreferences()
{
    for (const auto& row : rows_) row->Fill(s_);
    // Run by hand, so the first state does not depend on a row reporting a change while it is
    // filled.
    RunDependencyRules();
    // A start page outside the range, such as -1, opens the first page.
    const int start = startPage_ >= 0 && startPage_ < PageCount ? startPage_ : 0;
    pageList_->setCurrentRow(start);
    // Called directly as well, because the list sends no signal when the row was already current.
    ShowPreferencesPage(start);
}

void PreferencesDialog::StoreRows(AppSettings& s) const
{
    for (const auto& row : rows_) {
        // Rows without a setting have nothing to write and are passed over.
        if (row->Setting()) row->Store(s);
    }
}

InterfaceChange PreferencesDialog::ChangeAgainst(const AppSettings& s) const
{
    // The settings as the dialog shows them, against s.
    AppSettings shown = s;
    // Storing into a copy leaves s untouched, and fields without a row stay equal on both sides.
    StoreRows(shown);
    return InterfaceChangeFor(shown.uiSize, s.uiSize, shown.uiTheme, s.uiTheme);
}

void PreferencesDialog::StorePreferences()
{
    // Must come before the store: afterwards s_ would already hold the shown values and no change
    // would be found.
    change_ = ChangeAgainst(s_);
    StoreRows(s_);
    // Derived from the settings, so it is worked out after the rows have written theirs.
    s_.doImageColorCorrection = ColourCorrectionFlag(s_);
}

void PreferencesDialog::ShowPreferencesPage(int index)
{
    if (index < 0 || index >= PageCount) return;
    currentPage_ = index;
    header_->setText(Pref(PreferencesPages()[static_cast<size_t>(index)].name));
    pages_->setCurrentIndex(index);
    // The list's signal leads back here, so the row is set only if it differs; this keeps both in
    // step when the call did not come from the list.
    if (pageList_->currentRow() != index) pageList_->setCurrentRow(index);
}

// The new values are in s_ and saved before the interface hook runs, so a rebuild can read them.
// The dialog closes last.
void PreferencesDialog::PressOk()
{
    StorePreferences();
    if (hooks_.save) hooks_.save(s_);
    if (hooks_.applyInterfaceChange) hooks_.applyInterfaceChange(change_);
    change_ = InterfaceChange::None;
    accept();
}

void PreferencesDialog::PressDefaults()
{
    const QString msg = QStringLiteral("Msg");
    // Without a question hook, or on a no, the dialog stays open with its edits.
    if (!hooks_.askQuestion ||
        !hooks_.askQuestion(CatalogueText(msg, QStringLiteral("Reset to Defaults")),
                            CatalogueText(msg, QStringLiteral("Ask reset to defaults"))))
        return;
    DesktopSize desktop;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) desktop = {screen->size().width(), screen->size().height()};
    ResetSettings(s_, false, desktop);
    change_ = ChangeAgainst(s_);
    if (hooks_.save) hooks_.save(s_);
    if (hooks_.applyInterfaceChange) hooks_.applyInterfaceChange(change_);
    change_ = InterfaceChange::None;
    // Leaves without StorePreferences, which would write the widgets' values over the defaults
    // just set.
    accept();
}

// ---------------------------------------------------------------- opening

namespace {

// Hides and destroys the dialog and gives the owner the focus back.
void ClosePreferences(QPointer<PreferencesDialog>& open, PreferencesDialog* dialog, QWidget* owner)
{
    dialog->hide();
    // This runs inside the dialog's own finished signal, so deletion waits for the event loop
    // instead of destroying the sender.
    dialog->deleteLater();
    // Cleared now, since the QPointer would empty itself only on the later deletion and a
    // reopening before that would raise the dying dialog. A pointer to another dialog is left
    // alone.
    if (open == dialog) open = nullptr;
    if (owner) {
        owner->activateWindow();
        owner->setFocus();
    }
}

}  // namespace

PreferencesDialog* OpenPreferencesDialog(QPointer<PreferencesDialog>& open, QWidget* owner, AppSettings& settings,
                                         const FormatTable& formats, std::vector<ThemeEntry> themes,
                                         PreferencesHooks hooks, int startPage)
{
    // With a dialog already open, the other arguments are ignored, the start page included.
    if (open) {
        open->raise();
        open->activateWindow();
        return open.data();
    }
    auto* dialog = new PreferencesDialog(settings, formats, std::move(themes), std::move(hooks), startPage, owner);
    // Modal to the window, as disabling it would be; the window gets the focus back.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->FillPreferences();
    // Accept and reject both end in finished. The slot is captured by reference and must outlive
    // the dialog; the owner is held in a QPointer, which turns null if the window goes first.
    QObject::connect(dialog, &QDialog::finished, dialog, [&open, dialog, owner = QPointer<QWidget>(owner)] {
        ClosePreferences(open, dialog, owner);
    });
    open = dialog;
    if (owner) PlaceOver(dialog, owner);
    dialog->show();
    dialog->activateWindow();
    // The arrow keys can then change pages at once.
    dialog->PageList()->setFocus();
    return dialog;
}

}  // namespace quorvel
