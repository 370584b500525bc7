#pragma once
// The Preferences dialog: nine pages built from the page tables, one row
// object per control (gui/preferences_rows.h) filled from and stored into
// AppSettings, and the dependency rules bound to the rows they name.

#include "gui/preferences_pages.h"
#include "gui/preferences_rows.h"
#include "gui/preferences_values.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <span>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace quorvel {

// The requesters Qt offers, and SaveSettings.
PreferencesHooks DefaultPreferencesHooks();

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(AppSettings& settings, const FormatTable& formats, std::vector<ThemeEntry> themes,
                      PreferencesHooks hooks, int startPage, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    void FillPreferences();
    void StorePreferences();
    void ShowPreferencesPage(int index);

    // Tests reach the rows through these.
    const PreferenceRow* Row(const QString& group, const QString& key) const;
    const std::vector<std::unique_ptr<PreferenceRow>>& Rows() const { return rows_; }
    // What binding these rules to the rows finds wrong: a missing row, or a
    // controller without the value its effect reads. Empty for DependencyRules().
    QStringList RuleProblems(std::span<const DependencyRule> rules) const;
    QWidget* Panel(PageIndex page, const QString& name) const;
    QWidget* PageWidget(int index) const;
    QScrollArea* ScrollerOf(PageIndex page, const QString& panel = {}) const;
    QListWidget* PageList() const { return pageList_; }
    QLabel* Header() const { return header_; }
    QPushButton* DefaultsButton() const { return defaultsButton_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    int CurrentPage() const { return currentPage_; }
    InterfaceChange PendingChange() const { return change_; }

    void PressOk();
    void PressDefaults();

private:
    struct PanelWidgets {
        int page;
        const PagePanel* panel;
        QWidget* widget;
        QScrollArea* scroller;
    };

    // A rule with the rows and panels it reads and changes.
    struct BoundRule {
        const DependencyRule* rule = nullptr;
        const PreferenceRow* source = nullptr;     // the controlling row, as one of these:
        const RuleValueRow* controller = nullptr;  // Enable and Show
        const FormatListRow* formats = nullptr;    // ShowFormatPanel
        std::vector<PreferenceRow*> targets;
        std::vector<const PanelWidgets*> panels;    // of the rule's page; all of them for ShowFormatPanel
    };

    QWidget* BuildPage(int index);
    int BuildRows(QWidget* parent, std::span<const PageRow> rows, int page, int top);
    std::vector<BoundRule> BindRules(std::span<const DependencyRule> rules, QStringList& problems) const;
    void RunDependencyRules();
    void StoreRows(AppSettings& s) const;
    InterfaceChange ChangeAgainst(const AppSettings& s) const;

    AppSettings& s_;
    std::vector<ThemeEntry> themes_;
    PreferencesHooks hooks_;
    RowContext context_;
    int startPage_;
    int currentPage_ = 0;
    InterfaceChange change_ = InterfaceChange::None;

    QListWidget* pageList_ = nullptr;
    QLabel* header_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<QWidget*> pageWidgets_;
    std::vector<QScrollArea*> pageScrollers_;
    std::vector<std::unique_ptr<PreferenceRow>> rows_;
    std::vector<PanelWidgets> panels_;
    std::vector<BoundRule> rules_;
    QPushButton* defaultsButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Opens the dialog over `owner` at startPage, unless `open` holds one: that
// one is raised. `open` holds the dialog until it closes and must outlive it
// (the window holds both).
PreferencesDialog* OpenPreferencesDialog(QPointer<PreferencesDialog>& open, QWidget* owner, AppSettings& settings,
                                         const FormatTable& formats, std::vector<ThemeEntry> themes,
                                         PreferencesHooks hooks, int startPage);

}  // namespace quorvel
