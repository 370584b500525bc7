#pragma once
// The nine Preferences pages as data: one row per control, panels that a
// dependency rule shows one at a time, and the table of dependency rules.
// Rows name their setting by group and key; the settings table holds the rest.

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace quorvel {

struct SettingRow;

enum class ControlKind {
    Choice,        // drop-down of catalogue entries; stores the index
    Check,         // 1 when checked
    Number,        // digits-only field with a unit list beside it
    SliderSpin,    // slider with spin box, the slider optionally offset
    GammaSpin,     // slider and spin in hundredths, shown with two decimals
    ColourButton,  // swatch button with a read-only hex field
    ColourList,    // colour entries of a list setting, with "..."
    FontList,      // font names of a list setting, with "..."
    BitDepth,      // "Auto" and the format's bit depths
    FormatList,    // the supported input or output formats
    Text,          // stored through CleanText
    PictureText,   // text field with "..." that offers the picture requester
    Date,          // date and time with the mask "%yyyy/%mm/%dd %hh:%ii"
    Language,      // the single fixed entry "English"; stores "en"
    ThemeList,     // the theme registry's themes
};

struct PageRow {
    const char* label = nullptr;       // key in the catalogue group "Preferences"
    ControlKind kind = ControlKind::Choice;
    const char* group = nullptr;       // the setting; nullptr: the row stores nothing
    const char* key = nullptr;
    const char* entries = nullptr;     // choice entries, catalogue keys joined by "|"
    int min = 0;                       // spin box range
    int max = 0;
    int offset = 0;                    // slider = spin value + offset
    const char* unit = nullptr;        // a unit list with this one entry
    const char* unitKey = nullptr;     // a "Pixels"/"Percent" unit list editing this setting (same group)
    const char* listKey = nullptr;     // list setting of a colour or font list (same group)
    const char* sizeKey = nullptr;     // font list: the number row its requester sets to the size
    const char* styleKey = nullptr;    // font list: the choice row its requester sets to the style
    const char* format = nullptr;      // bit-depth list: the format
    bool hidden = false;               // built, never shown
};

struct PagePanel {
    const char* name;                  // format extension, or "solid", "text", "picture"
    std::span<const PageRow> rows;
    int contentHeight = 0;             // > 0: the panel scrolls over this height
};

struct PreferencesPage {
    const char* name;                  // catalogue key of the list entry and the header
    std::span<const PageRow> rows;     // the rows above any panel
    std::span<const PagePanel> panels;
    int contentHeight = 0;             // > 0: the whole page scrolls over this height
};

enum class PageIndex { General, Interface, Input, Output, Transform, Adjustment, Frame, Watermark, Advanced };
inline constexpr int PageCount = 9;

std::span<const PreferencesPage> PreferencesPages();

// The setting a row edits (nullptr when it stores nothing), its unit setting and list setting.
const SettingRow* RowSetting(const PageRow& row);
const SettingRow* RowUnitSetting(const PageRow& row);
const SettingRow* RowListSetting(const PageRow& row);
// Catalogue keys of the choice entries; one entry for a fixed unit.
QStringList RowEntries(const PageRow& row);

enum class RuleEffect {
    Enable,           // the target rows are enabled while the controller's value is listed
    Show,             // the target rows or panels are shown while the value is listed
    ShowFormatPanel,  // only the panel named by the selected format is shown
};

struct DependencyRule {
    const char* group;                 // controlling setting
    const char* key;
    RuleEffect effect;
    std::vector<int> values = {};         // controller values (index or check state) that turn the targets on
    std::vector<const char*> rows = {};   // target rows by setting key (same group as the targets' page rows)
    const char* rowGroup = nullptr;    // group of the target rows; the controller's when nullptr
    std::vector<const char*> panels = {}; // target panels by name
    PageIndex page = PageIndex::General;  // page whose panels are meant
};

std::span<const DependencyRule> DependencyRules();
bool RuleTargetsOn(const DependencyRule& rule, int value);
std::vector<const SettingRow*> RuleTargetRows(const DependencyRule& rule);

// Every row of the pages, panels included, with its page index.
struct RowRef {
    int page;
    const PagePanel* panel;  // nullptr: a row of the page itself
    const PageRow* row;
};
std::vector<RowRef> AllPageRows();

}  // namespace quorvel
