#pragma once
// One class per control kind of the Preferences pages: each builds its
// widgets, fills them from the settings, stores them back and, when a
// dependency rule may name it, offers the value the rule reads. One factory
// makes them from a page row and its setting row.

#include "gui/preferences_pages.h"
#include "gui/preferences_values.h"

#include <QIcon>
#include <QSpinBox>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QColor;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quorvel {

struct AppSettings;
struct FormatTable;
struct SettingRow;

// A text of the catalogue group "Preferences".
QString PreferencesText(const char* key);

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

// What the rows use of the dialog; it outlives them.
struct RowContext {
    AppSettings& settings;        // a list grows here at once when "..." adds an entry
    const FormatTable& formats;
    const PreferencesHooks& hooks;
    const std::vector<ThemeEntry>& themes;  // the offered ones
    QWidget* requesterParent = nullptr;
};

class PreferenceRow;

// Finds the rows that other rows link to once all are built.
class RowFinder {
public:
    explicit RowFinder(const std::vector<std::unique_ptr<PreferenceRow>>& rows) : rows_(rows) {}
    PreferenceRow* Find(const SettingRow* setting) const;
    PreferenceRow* Find(const char* group, const char* key) const;

private:
    const std::vector<std::unique_ptr<PreferenceRow>>& rows_;
};

// A row: its label and controls in one container widget.
class PreferenceRow {
public:
    PreferenceRow(const PageRow& row, const SettingRow* setting, int page, const RowContext& context);
    virtual ~PreferenceRow();
    PreferenceRow(const PreferenceRow&) = delete;
    PreferenceRow& operator=(const PreferenceRow&) = delete;

    // The container at `top` in parent, with the label tied to the control.
    void Build(QWidget* parent, int top);
    // Checks the settings the page row names and links to the rows it names;
    // the problems found, empty when the tables are sound.
    virtual QStringList Link(const RowFinder& rows);
    virtual void Fill(AppSettings& s) = 0;
    virtual void Store(AppSettings& s) const = 0;

    const PageRow& Row() const { return row_; }
    const SettingRow* Setting() const { return setting_; }  // nullptr: the row stores nothing
    int Page() const { return page_; }
    QWidget* Container() const { return container_; }
    QLabel* Label() const { return label_; }
    QWidget* Control() const { return control_; }  // the control tied to the label

protected:
    // Builds the controls into the container and returns the one tied to the label.
    virtual QWidget* BuildControls(QWidget* container) = 0;
    template <class W>
    W* Place(W* widget, int x, int width) const;
    QPushButton* DotsButton(QWidget* container, int x) const;
    QString AccessibleName() const;

    const PageRow& row_;
    const SettingRow* setting_;
    const int page_;
    const RowContext& context_;

private:
    QWidget* container_ = nullptr;
    QLabel* label_ = nullptr;
    QWidget* control_ = nullptr;
};

// A row whose value a dependency rule may read: an index or a check state.
class RuleValueRow {
public:
    virtual ~RuleValueRow() = default;
    virtual int RuleValue() const = 0;
    // Calls run on every change of the value, while context lives.
    virtual void WhenRuleValueChanges(QObject* context, std::function<void()> run) const = 0;
};

// A drop-down list of 200 pixels.
class ListRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    QComboBox* Combo() const { return combo_; }

protected:
    QWidget* BuildControls(QWidget* container) override;
    QComboBox* combo_ = nullptr;
};

class ChoiceRow : public ListRow, public RuleValueRow {
public:
    using ListRow::ListRow;
    QStringList Link(const RowFinder& rows) override;  // may store nothing
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    int RuleValue() const override;
    void WhenRuleValueChanges(QObject* context, std::function<void()> run) const override;

protected:
    QWidget* BuildControls(QWidget* container) override;
};

class LanguageRow : public ListRow {
public:
    using ListRow::ListRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    QWidget* BuildControls(QWidget* container) override;
};

class ThemeRow : public ListRow {
public:
    using ListRow::ListRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    QWidget* BuildControls(QWidget* container) override;
};

class BitDepthRow : public ListRow {
public:
    using ListRow::ListRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    std::vector<int> depths_;
};

// The supported input or output formats; a format panel rule reads the chosen one.
class FormatListRow : public ListRow {
public:
    using ListRow::ListRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    QString SelectedFormat() const;
    void WhenFormatChanges(QObject* context, std::function<void()> run) const;

protected:
    QWidget* BuildControls(QWidget* container) override;
};

class CheckRow : public PreferenceRow, public RuleValueRow {
public:
    using PreferenceRow::PreferenceRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    int RuleValue() const override;
    void WhenRuleValueChanges(QObject* context, std::function<void()> run) const override;
    QCheckBox* Check() const { return check_; }

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    QCheckBox* check_ = nullptr;
};

class NumberRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    QLineEdit* Edit() const { return edit_; }
    QComboBox* Unit() const { return unit_; }

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    QLineEdit* edit_ = nullptr;
    QComboBox* unit_ = nullptr;
};

// A slider with a spin box beside it.
class SpinRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    QSlider* Slider() const { return slider_; }
    SettlingSpinBox* Spin() const { return spin_; }

protected:
    QWidget* BuildSpin(QWidget* container, bool gamma);
    QSlider* slider_ = nullptr;
    SettlingSpinBox* spin_ = nullptr;
};

class SliderSpinRow : public SpinRow {
public:
    using SpinRow::SpinRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    QWidget* BuildControls(QWidget* container) override { return BuildSpin(container, false); }
};

class GammaRow : public SpinRow {
public:
    using SpinRow::SpinRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    QWidget* BuildControls(QWidget* container) override { return BuildSpin(container, true); }
};

class ColourButtonRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    QPushButton* Button() const { return button_; }
    QLineEdit* Edit() const { return edit_; }

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    void Pick();
    void Show(uint32_t colour);
    QPushButton* button_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// The entries of a list setting, with "..." to add one.
class EntryListRow : public ListRow {
public:
    using ListRow::ListRow;
    QStringList Link(const RowFinder& rows) override;  // the list setting too
    QPushButton* Button() const { return button_; }

protected:
    QWidget* BuildControls(QWidget* container) override;
    virtual void Pick() = 0;
    const SettingRow* list_ = nullptr;  // the list setting
    QPushButton* button_ = nullptr;
};

class ColourListRow : public EntryListRow {
public:
    using EntryListRow::EntryListRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    void Pick() override;

private:
    void AddEntry(uint32_t colour);
};

class FontListRow : public EntryListRow {
public:
    using EntryListRow::EntryListRow;
    // The size and style rows the requester sets.
    QStringList Link(const RowFinder& rows) override;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;

protected:
    void Pick() override;

private:
    NumberRow* size_ = nullptr;
    ChoiceRow* style_ = nullptr;
};

class TextRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    QLineEdit* Edit() const { return edit_; }

protected:
    QWidget* BuildControls(QWidget* container) override;
    QLineEdit* edit_ = nullptr;
};

// A text field whose "..." offers the picture requester.
class PictureTextRow : public TextRow {
public:
    using TextRow::TextRow;
    QPushButton* Button() const { return button_; }

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    QPushButton* button_ = nullptr;
};

class DateRow : public PreferenceRow {
public:
    using PreferenceRow::PreferenceRow;
    void Fill(AppSettings& s) override;
    void Store(AppSettings& s) const override;
    QDateTimeEdit* Date() const { return date_; }

protected:
    QWidget* BuildControls(QWidget* container) override;

private:
    QDateTimeEdit* date_ = nullptr;
    int32_t filled_ = 0;
};

// The row class of the page row's control kind.
std::unique_ptr<PreferenceRow> MakePreferenceRow(const PageRow& row, int page, const RowContext& context);

}  // namespace quorvel
