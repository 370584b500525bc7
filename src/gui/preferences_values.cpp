/*
 * Converts between stored settings and the values the dialog's controls show: text, colours,
 * gamma, lists, bit depths, themes and dates. The functions keep no state between calls, so a
 * result depends on the arguments and, for colour names, on the message catalogue. Gamma is held
 * as an integer number of hundredths between reading and storing, which makes the test for a
 * neutral 100 exact. The walks over long lists share one helper that passes out views into the
 * caller's string and can stop early.
 */
#include "gui/preferences_values.h"

#include "core/message_catalogue.h"
#include "settings/app_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace quorvel {

// Edge spaces are stripped before the control characters go, so a space behind a tab stays: " \t
// a" becomes " a".
QString CleanText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    QString out = text.mid(begin, end - begin);
    out.remove(u'\t');
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QString ColourName(const QString& hex)
{
    struct Named {
        const char16_t* key;
        const char16_t* hex;
    };
    static constexpr Named kNamed[] = {
        {u"Black", u"000000"},  {u"Silver", u"C0C0C0"}, {u"Gray", u"808080"},    {u"White", u"FFFFFF"},
        {u"Maroon", u"800000"}, {u"Red", u"FF0000"},    {u"Purple", u"800080"},  {u"Fuchsia", u"FF00FF"},
        {u"Green", u"008000"},  {u"Lime", u"00FF00"},   {u"Olive", u"808000"},   {u"Yellow", u"FFFF00"},
        {u"Navy", u"000080"},   {u"Blue", u"0000FF"},   {u"Teal", u"008080"},    {u"Aqua", u"00FFFF"},
        {u"Orange", u"FF8000"}, {u"Brown", u"804000"},  {u"Violet", u"8000FF"},
    };
    const QString upper = hex.toUpper();
    const QString group = QStringLiteral("Preferences");
    // The match is on six upper-case digits without "#", so "ff8000" finds Orange. The table's
    // name is a catalogue key, not the text shown.
    for (const Named& n : kNamed) {
        if (upper == QString::fromUtf16(n.hex)) return CatalogueText(group, QString::fromUtf16(n.key));
    }
    return CatalogueText(group, QStringLiteral("Color")) + QStringLiteral(" #") + upper;
}

int32_t LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    // One above the int32 maximum, so the magnitude of the minimum, 2147483648, still fits before
    // the sign is applied. Capping at this limit after each digit also keeps the multiplication by
    // ten far inside 64 bits, however long the text.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min(limit, value * 10 + (text[i].unicode() - u'0'));
    }
    if (negative) value = -value;
    // The cap leaves one value too large: "2147483648" comes down to 2147483647, while
    // "-2147483648" passes unchanged.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Needs min <= max, as std::clamp does. Text without a leading number counts as 0 and is then
// clamped, so an empty edit in a range of 1 to 10 gives 1.
int32_t ClampedSpinValue(const QString& text, int32_t min, int32_t max)
{
    return std::clamp(LeadingInteger(text), min, max);
}

int GammaHundredthsFromSetting(float gamma)
{
    // NaN has to be caught before the clamp: its comparisons are false, so std::clamp would hand
    // it on to the rounding.
    if (std::isnan(gamma)) return 100;
    // Clamp first: rounding an out-of-range or infinite value to int is undefined.
    const double scaled = std::clamp(static_cast<double>(gamma) * 100.0, double{GammaMin}, double{GammaMax});
    return static_cast<int>(std::lround(scaled));
}

int GammaHundredthsFromText(const QString& text)
{
    bool ok = false;
    // A comma is taken as a decimal point, so "1,5" and "1.5" both give 150.
    double value = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    if (!ok) {
        // The longest leading decimal number, as a C reader takes it.
        const QString t = text.trimmed();
        // Reached when the whole text is not a number. The scan takes a sign, digits and at most
        // one point, so "1.5x" is read as 1.5 and gives 150. Text with no number, such as "abc",
        // becomes 0 and ends at GammaMin.
        qsizetype n = 0;
        bool dot = false;
        if (n < t.size() && (t[n] == u'-' || t[n] == u'+')) ++n;
        while (n < t.size() && (t[n].isDigit() || (!dot && t[n] == u'.'))) {
            if (t[n] == u'.') dot = true;
            ++n;
        }
        value = t.left(n).toDouble(&ok);
        if (!ok) value = 0.0;
    }
    if (std::isnan(value)) return 100;
    return static_cast<int>(std::lround(std::clamp(value * 100.0, double{GammaMin}, double{GammaMax})));
}

QString GammaText(int hundredths)
{
    return QString::number(hundredths / 100.0, 'f', 2);
}

float GammaFromHundredths(int hundredths)
{
    return static_cast<float>(hundredths) / 100.0f;
}

int8_t ColourCorrectionFlag(int brightness, int contrast, int gammaHundredths, bool invert)
{
    return (brightness != 0 || contrast != 0 || gammaHundredths != 100 || invert) ? 1 : 0;
}

// Goes through the hundredths, so a stored gamma of 1.003 rounds to 100 and does not set the flag
// by itself.
int8_t ColourCorrectionFlag(const AppSettings& s)
{
    return ColourCorrectionFlag(s.imageBrightness, s.imageContrast, GammaHundredthsFromSetting(s.imageGamma),
                                s.imageInvert != 0);
}

// Empty parts are kept, so "a,,b" gives three entries and an index still matches the position in
// the setting. An empty setting gives no entries, where a plain split would give one empty entry.
QStringList SplitListSetting(const QString& list)
{
    QStringList out;
    if (list.isEmpty()) return out;
    for (const QString& part : list.split(u',')) out.append(part.trimmed());
    return out;
}

// Compares parsed colour values, not spelling, and returns the first match.
int FindColourEntry(const QStringList& entries, uint32_t colour)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (HexToColour(entries[i].trimmed()) == colour) return i;
    }
    return -1;
}

int FindFontEntry(const QStringList& entries, const QString& name)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].trimmed() == name) return i;
    }
    return -1;
}

int FindFontEntryIgnoringCase(const QStringList& entries, const QString& name)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].trimmed().compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString AppendListEntry(const QString& list, const QString& entry)
{
    return list + QStringLiteral(",") + entry;
}

namespace {

// Calls f with each trimmed entry of a list setting until it returns false.
template <class F>
void ForEachListEntry(const QString& list, F&& f)
{
    // Tokenizing an empty string would still yield one empty entry, which callers would take for a
    // real one.
    if (list.isEmpty()) return;
    for (QStringView entry : QStringView(list).tokenize(u',')) {
        if (!f(entry.trimmed())) return;
    }
}

uint32_t EntryColour(QStringView entry)
{
    // A view of the list's own characters: no copy per entry.
    return HexToColour(QString::fromRawData(entry.data(), entry.size()));
}

struct ViewHash {
    size_t operator()(QStringView v) const { return qHash(v); }
};

}  // namespace

// Collects distinct colours up to max, then walks on just to find the wanted one, so the result
// can hold max + 1 entries. With max 2, a list A,A,B,C and C wanted, A and B are taken, then C is
// added and selected at index 2.
ShownColours ShownColourEntries(const QString& list, uint32_t wanted, int max)
{
    ShownColours out;
    std::unordered_set<uint32_t> seen;
    ForEachListEntry(list, [&](QStringView entry) {
        const uint32_t colour = EntryColour(entry);
        const bool full = static_cast<int>(out.colours.size()) >= max;
        if (!full && seen.insert(colour).second) {
            if (colour == wanted) out.selected = static_cast<int>(out.colours.size());
            out.colours.push_back(colour);
        } else if (full && out.selected < 0 && colour == wanted) {
            out.selected = static_cast<int>(out.colours.size());
            out.colours.push_back(colour);
        }
        // "full" was measured before any insertion above, so the walk ends at the first entry past
        // the limit once a selection exists, or later when the wanted colour turns up.
        return !full || out.selected < 0;
    });
    return out;
}

// An exact match beats one that ignores case, even when it lies past the limit. With max 1, a list
// "arial,Arial" and "Arial" wanted, "arial" is shown first, then "Arial" is appended and selected
// at index 1.
ShownFonts ShownFontEntries(const QString& list, const QString& wanted, int max)
{
    ShownFonts out;
    // The exact comparison uses the name as given; this trimmed copy serves the caseless one. A
    // wanted " Arial " therefore still finds "Arial".
    const QString loose = wanted.trimmed();
    std::unordered_set<QStringView, ViewHash> seen;
    int exact = -1;
    int caseless = -1;
    QStringView exactLater;  // found past the shown names
    QStringView caselessLater;
    ForEachListEntry(list, [&](QStringView entry) {
        const bool full = static_cast<int>(out.names.size()) >= max;
        if (!full) {
            if (!seen.insert(entry).second) return true;
            if (exact < 0 && entry == wanted) exact = static_cast<int>(out.names.size());
            if (caseless < 0 && entry.compare(loose, Qt::CaseInsensitive) == 0) caseless = static_cast<int>(out.names.size());
            out.names.append(entry.toString());
            return true;
        }
        // An exact match among the shown names cannot be outranked, so the rest of the list need
        // not be read.
        if (exact >= 0) return false;
        if (entry == wanted) {
            exactLater = entry;
            return false;
        }
        // Remembers the first caseless match past the limit, and just when no shown name has one.
        // The walk goes on because an exact match may still follow.
        if (caseless < 0 && caselessLater.isNull() && entry.compare(loose, Qt::CaseInsensitive) == 0) caselessLater = entry;
        return true;
    });
    if (exact >= 0) {
        out.selected = exact;
    } else if (!exactLater.isNull()) {
        out.selected = static_cast<int>(out.names.size());
        out.names.append(exactLater.toString());
    } else if (caseless >= 0) {
        out.selected = caseless;
    } else if (!caselessLater.isNull()) {
        out.selected = static_cast<int>(out.names.size());
        out.names.append(caselessLater.toString());
    }
    return out;
}

bool ListHoldsColour(const QString& list, uint32_t colour)
{
    bool found = false;
    ForEachListEntry(list, [&](QStringView entry) {
        // Stopping at the first hit matters for the result too: a later entry would overwrite
        // found.
        found = EntryColour(entry) == colour;
        return !found;
    });
    return found;
}

bool ListHoldsFont(const QString& list, const QString& name)
{
    bool found = false;
    ForEachListEntry(list, [&](QStringView entry) {
        found = entry == name;
        return !found;
    });
    return found;
}

int FontStyleIndexFromFlags(int flags)
{
    switch (flags) {
    case 0: return 0;
    case 256: return 1;
    case 512: return 2;
    case 768: return 3;
    default: return -1;
    }
}

// Positions are shifted by one because index 0 is "Auto". With depths 8, 16, 24 a setting of 16
// gives index 2, and BitDepthValue turns 2 back into 16.
int BitDepthIndex(const std::vector<int>& depths, int32_t setting)
{
    if (setting == 0) return 0;
    const auto it = std::find(depths.begin(), depths.end(), setting);
    return it == depths.end() ? -1 : static_cast<int>(it - depths.begin()) + 1;
}

int32_t BitDepthValue(const std::vector<int>& depths, int index)
{
    // No selection (-1) and an index past the end store 0, the same as "Auto".
    if (index <= 0 || index > static_cast<int>(depths.size())) return 0;
    return depths[static_cast<size_t>(index - 1)];
}

std::vector<ThemeEntry> ThemeChoices(const std::vector<ThemeEntry>& registry)
{
    std::vector<ThemeEntry> out;
    for (const ThemeEntry& t : registry) {
        if (!t.displayName.isEmpty()) out.push_back(t);
    }
    // Ids that differ just in letter case compare equal, and the stable sort leaves them in
    // registry order.
    std::stable_sort(out.begin(), out.end(), [](const ThemeEntry& a, const ThemeEntry& b) {
        return a.id.compare(b.id, Qt::CaseInsensitive) < 0;
    });
    return out;
}

InterfaceChange InterfaceChangeFor(int shownSize, int32_t uiSize, const QString& shownTheme,
                                   const QString& uiTheme)
{
    InterfaceChange change = InterfaceChange::None;
    if (shownSize != uiSize) change = InterfaceChange::Toolbar;
    // Checked last so that a theme change wins when both differ.
    if (shownTheme != uiTheme) change = InterfaceChange::Theme;
    return change;
}

int32_t StoredDate(int32_t original, int32_t shownMinutes)
{
    // Rounds down to the start of the minute, below zero too: 125 gives 120 and -30 gives -60. If
    // the field still shows 120, the original 125 is returned; if it shows 180, 180 is stored. The
    // 64-bit arithmetic prevents overflow near the int32 minimum.
    const int64_t originalMinute = int64_t{original} - ((int64_t{original} % 60) + 60) % 60;
    return originalMinute == shownMinutes ? original : shownMinutes;
}

}  // namespace quorvel
