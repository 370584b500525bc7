#pragma once
// Value rules of the Preferences dialog, free of widgets so tests reach them
// without a QApplication.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

struct AppSettings;

// Leading and trailing spaces go, then every TAB, CR and LF.
QString CleanText(const QString& text);

// A catalogue colour name for the named colours, else "Color #RRGGBB".
QString ColourName(const QString& hex);

// Optional sign, then digits; 0 when there are none. Saturates at the int range.
int32_t LeadingInteger(const QString& text);

// A spin box edit: the leading integer, clamped to the range.
int32_t ClampedSpinValue(const QString& text, int32_t min, int32_t max);

// Gamma travels in hundredths, 1..999.
inline constexpr int GammaMin = 1;
inline constexpr int GammaMax = 999;
// From the setting: NaN gives 100, everything else is clamped before rounding.
int GammaHundredthsFromSetting(float gamma);
// From the typed text: read as a decimal number, times 100, rounded, clamped.
int GammaHundredthsFromText(const QString& text);
QString GammaText(int hundredths);  // "1.50"
float GammaFromHundredths(int hundredths);

// 1 when any of the colour adjustments does something.
int8_t ColourCorrectionFlag(int brightness, int contrast, int gammaHundredths, bool invert);
// The flag the stored adjustments call for ("Do Image Color Correction").
int8_t ColourCorrectionFlag(const AppSettings& s);

// The entries of a list setting joined by ",", trimmed.
QStringList SplitListSetting(const QString& list);
// Index of the entry with this colour value, or -1.
int FindColourEntry(const QStringList& entries, uint32_t colour);
// Index of the entry equal to the name (trimmed, exact), or -1.
int FindFontEntry(const QStringList& entries, const QString& name);
// The first entry equal to the name with letter case ignored, or -1.
int FindFontEntryIgnoringCase(const QStringList& entries, const QString& name);
// The list setting with one more entry after a ",".
QString AppendListEntry(const QString& list, const QString& entry);

// A colour or font list offers at most this many distinct entries; the list
// setting keeps every entry it holds. The lists are walked, never split, so a
// long one costs no memory.
inline constexpr int ShownListMax = 256;
struct ShownColours {
    std::vector<uint32_t> colours;  // the first distinct colours, in list order
    int selected = -1;              // the entry with the wanted colour, or -1
};
// A wanted colour listed only past the first `max` is offered after them.
ShownColours ShownColourEntries(const QString& list, uint32_t wanted, int max = ShownListMax);
struct ShownFonts {
    QStringList names;  // the first distinct names (trimmed, exact), in list order
    int selected = -1;  // the name equal to the wanted one, else one equal with letter case ignored, or -1
};
ShownFonts ShownFontEntries(const QString& list, const QString& wanted, int max = ShownListMax);
// Whether any entry of the list has this colour, or is this name (trimmed, exact).
bool ListHoldsColour(const QString& list, uint32_t colour);
bool ListHoldsFont(const QString& list, const QString& name);

// Style flags of the font requester: regular 0, bold 256, italic 512, bold italic 768;
// underline 4 and strikeout 8 match no entry. The style list index, or -1.
int FontStyleIndexFromFlags(int flags);

// The bit-depth list: "Auto" then the depths. Index to select (0 for "Auto",
// -1 for none) and the value stored for an index.
int BitDepthIndex(const std::vector<int>& depths, int32_t setting);
int32_t BitDepthValue(const std::vector<int>& depths, int index);

// Themes offered on the "Interface" page.
struct ThemeEntry {
    QString id;
    QString displayName;
};
// Ascending by id with letter case ignored; nameless themes left out.
std::vector<ThemeEntry> ThemeChoices(const std::vector<ThemeEntry>& registry);

enum class InterfaceChange { None, Toolbar, Theme };
InterfaceChange InterfaceChangeFor(int shownSize, int32_t uiSize, const QString& shownTheme,
                                   const QString& uiTheme);

// The date field shows minutes; a value whose minute is unchanged keeps its seconds.
int32_t StoredDate(int32_t original, int32_t shownMinutes);

}  // namespace quorvel
