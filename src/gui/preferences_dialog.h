#pragma once
// The Preferences dialog: nine pages built from the page tables, filled from
// and stored into AppSettings by one routine per control kind.

#include "gui/preferences_pages.h"
#include "gui/preferences_values.h"

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QSpinBox>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;

namespace quorvel {

struct AppSettings;
struct FormatTable;
struct SettingRow;

// What the font requester reports.
struct FontChoice {
    QString family;
    int pointSize = 0;
    int styleFlags = 0;  // bold 256, italic 512, underline 4, strikeout 8
};

// The dialog's ways out to requesters and to the window; tests replace them.
struct PreferencesHooks {
    std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)> pickColour;
    std::function<std::optional<FontChoice>(const QString& family, int pointSize, QWidget* parent)> pickFont;
    std::function<void(QLineEdit* field)> selectImage;
    std::function<bool(const QString& title, const QString& text)> askQuestion;  // true for Yes
    std::function<bool(const AppSettings&)> save;                               // SaveSettings by default
    std::function<void(InterfaceChange)> applyInterfaceChange;
    QIcon formatIcon;  // the "New" menu icon beside each format
};

// The requesters Qt offers, and SaveSettings.
PreferencesHooks DefaultPreferencesHooks();

// A spin box that lets any text be typed and settles it when editing ends:
// the leading integer clamped to the range, or for gamma hundredths shown
// with two decimals.
class SettlingSpinBox : public QSpinBox {
    Q_OBJECT
public:
    SettlingSpinBox(bool gamma, QWidget* parent);
    bool IsGamma() const { return gamma_; }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;

private:
    bool gamma_;
};

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(AppSettings& settings, const FormatTable& formats, std::vector<ThemeEntry> themes,
                      PreferencesHooks hooks, int startPage, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    void FillPreferences();
    void StorePreferences();
    void ShowPreferencesPage(int index);

    // The widgets of one row; tests and the dependency rules reach rows through it.
    struct RowWidgets {
        const PageRow* row = nullptr;
        int page = 0;
        QWidget* container = nullptr;  // label and controls
        QLabel* label = nullptr;
        QWidget* control = nullptr;    // the control tied to the label
        QComboBox* combo = nullptr;
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
        QComboBox* unit = nullptr;
        QSlider* slider = nullptr;
        SettlingSpinBox* spin = nullptr;
        QPushButton* button = nullptr;  // colour swatch or "..."
        QDateTimeEdit* date = nullptr;
        int32_t filledDate = 0;
    };
    const RowWidgets* Row(const QString& group, const QString& key) const;
    const std::vector<RowWidgets>& Rows() const { return rows_; }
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

    QWidget* BuildPage(int index);
    int BuildRows(QWidget* parent, std::span<const PageRow> rows, int page, int top);
    void BuildControl(RowWidgets& w, QWidget* container);
    void FillRow(RowWidgets& w);
    void StoreRow(const RowWidgets& w);
    void RunDependencyRules();
    void PickColourForButton(RowWidgets* w);
    void PickColourForList(RowWidgets* w);
    void PickFont(RowWidgets* w);
    void SetSwatch(QPushButton* button, uint32_t colour);
    void AddColourEntry(QComboBox* combo, uint32_t colour);
    RowWidgets* MutableRow(const SettingRow* setting);
    InterfaceChange ChangeAgainst(const AppSettings& s) const;

    AppSettings& s_;
    const FormatTable& formats_;
    std::vector<ThemeEntry> themes_;
    bool themesInstalled_;
    PreferencesHooks hooks_;
    int startPage_;
    int currentPage_ = 0;
    InterfaceChange change_ = InterfaceChange::None;

    QListWidget* pageList_ = nullptr;
    QLabel* header_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<QWidget*> pageWidgets_;
    std::vector<QScrollArea*> pageScrollers_;
    std::vector<RowWidgets> rows_;
    std::vector<PanelWidgets> panels_;
    QPushButton* defaultsButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// What the main window must rebuild after the dialog stored the settings;
// none whenever the dialog is not storing.
InterfaceChange& PendingInterfaceChange();

// The page the next opening shows; reset to 0 once used.
int& PreferencesStartPage();

// Opens the dialog over `owner` unless one is open already; the open one otherwise.
PreferencesDialog* OpenPreferencesDialog(QWidget* owner, AppSettings& settings, const FormatTable& formats,
                                         std::vector<ThemeEntry> themes, PreferencesHooks hooks);
PreferencesDialog* OpenPreferencesDialogInstance();
// Hides and destroys the dialog and gives the owner the focus back.
void ClosePreferences(PreferencesDialog* dialog, QWidget* owner);

}  // namespace quorvel
