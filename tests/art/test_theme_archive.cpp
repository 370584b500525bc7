/*
 * Checks the theme archive the way a theme loader would use it: read the zip into memory, look up
 * each image key in theme.cfg, turn the value into an entry name and decode that entry.
 * ConfigValue and EntryFor repeat the loader's rules, so a change to those rules has to be made
 * here as well. ThemeArchive reads the zip once for all its tests, which only look at the shared
 * entries. The last tests check the lookup rule on known texts and decode the application icons.
 */
#include "art_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>

using namespace quorvel::test;

namespace {

// Gives the bytes of each entry under its path. An archive that cannot be opened gives an empty
// map, which the tests then report as a missing config. If a path occurs twice, the later entry
// wins.
std::map<std::string, std::string> ReadZip(const char* path)
{
    std::map<std::string, std::string> entries;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path, 16384) != ARCHIVE_OK) {
        archive_read_free(a);
        return entries;
    }
    archive_entry* entry = nullptr;
    // Stops at the end of the archive and also at the first header that gives anything but
    // ARCHIVE_OK, keeping what was read until then.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        std::string bytes;
        char buffer[8192];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
        entries[archive_entry_pathname(entry)] = bytes;
    }
    archive_read_free(a);
    return entries;
}

std::string Lower(std::string s)
{
    // The unsigned char matters: tolower is undefined for negative values other than EOF, which
    // bytes above 127 would give where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The theme loader's rule for a value: the key must start a line (after CR LF)
// inside the section, the value lies between the first and second "=".
std::string ConfigValue(const std::string& text, const std::string& section, const std::string& key)
{
    // Searched in lower case but cut from the original text, so the value keeps its case. That
    // works because Lower changes no lengths and positions fit both strings.
    const std::string t = Lower(text);
    const std::size_t a = t.find(Lower("[" + section + "]"));
    if (a == std::string::npos) return {};
    // The section ends at the next "[" wherever it stands, so a bracket inside a value would end
    // it early.
    std::size_t e = t.find('[', a + 1);
    if (e == std::string::npos) e = t.size();
    // Only the beginning of the line is compared, so a key that begins another key would also
    // match that line. The first match after the section header is taken.
    const std::size_t b = t.find(Lower("\r\n" + key), a);
    if (b == std::string::npos || !(a < b && b < e)) return {};
    const std::size_t c = t.find("\r\n", b + 1);
    // A line without a closing CR LF counts as empty and so has no value. The cut starts at the CR
    // LF before the key, which goes away with everything up to the "=".
    const std::string line = c == std::string::npos ? std::string() : text.substr(b, c - b);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    std::string value = line.substr(eq + 1);
    value = value.substr(0, value.find('='));
    // Each character is stripped once, in this order. From "\tX " the space goes first and then
    // the tab, which leaves "X".
    for (char strip : {' ', '\t', '\r', '\n'}) {
        while (!value.empty() && value.front() == strip) value.erase(0, 1);
        while (!value.empty() && value.back() == strip) value.pop_back();
    }
    return value;
}

// A value with ".png" in it is a full entry name and ignores the size. Otherwise the size is
// added, so "new" at 24 becomes "new_24.png".
std::string EntryFor(const std::string& value, int size)
{
    if (Lower(value).find(".png") != std::string::npos) return value;
    return value + "_" + std::to_string(size) + ".png";
}

class ThemeArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() { entries_ = new std::map<std::string, std::string>(ReadZip(QUORVEL_THEME_ZIP)); }
    static void TearDownTestSuite() { delete entries_; }
    static const std::map<std::string, std::string>& Entries() { return *entries_; }
    // Empty when the archive has no theme.cfg, so lookups give empty values instead of failing
    // here.
    static std::string Config()
    {
        const auto it = entries_->find("theme.cfg");
        return it == entries_->end() ? std::string() : it->second;
    }
private:
    static std::map<std::string, std::string>* entries_;
};
std::map<std::string, std::string>* ThemeArchive::entries_ = nullptr;

// One way the loader asks for pictures: which keys, from which config section and at which size.
struct Lookup {
    const char* registry;
    const char* section;
    bool buttons;  // keys of the button registry, else every key
    int size;
};

// The menu and the 16 pixel toolbar ask for the same entries. Both rows stay so that a failure
// names the place that needs the picture.
const Lookup kLookups[] = {
    {"buttons", "Buttons", true, 16},  {"menu icons", "Icons", false, 16},
    {"toolbar 16", "Icons", false, 16}, {"toolbar 24", "Icons", false, 24},
    {"toolbar 32", "Icons", false, 32}, {"toolbar 48", "Icons", false, 48},
    {"toolbar 64", "Icons", false, 64},
};

}  // namespace

TEST_F(ThemeArchive, ConfigLinesEndWithCrLf)
{
    const std::string cfg = Config();
    ASSERT_FALSE(cfg.empty());
    ASSERT_GE(cfg.size(), 2u);
    EXPECT_EQ(cfg.substr(cfg.size() - 2), "\r\n");
    // Both directions are checked, since a lone LF hides the next key from the lookup and a lone
    // CR ends no line.
    for (std::size_t i = 0; i < cfg.size(); ++i) {
        if (cfg[i] == '\n') {
            EXPECT_TRUE(i > 0 && cfg[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (cfg[i] == '\r') {
            EXPECT_TRUE(i + 1 < cfg.size() && cfg[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
}

TEST_F(ThemeArchive, DisplayNameWithinTheFirst255Bytes)
{
    // The line's closing CR LF has to fit within these bytes too, because ConfigValue gives
    // nothing for a line that is cut off.
    const std::string head = Config().substr(0, 255);
    EXPECT_EQ(ConfigValue(head, "Theme", "Name"), "Hand Drawn");
}

TEST_F(ThemeArchive, EveryLookedUpEntryExistsAndDecodesAtItsSize)
{
    for (const Lookup& l : kLookups) {
        for (const std::string& key : l.buttons ? ButtonKeys() : ImageKeys()) {
            SCOPED_TRACE(std::string(l.registry) + " " + key);
            const std::string value = ConfigValue(Config(), l.section, key);
            ASSERT_FALSE(value.empty());
            const std::string name = EntryFor(value, l.size);
            const auto it = Entries().find(name);
            ASSERT_NE(it, Entries().end()) << name;
            const Rgba png = DecodePng(it->second.data(), it->second.size());
            ASSERT_TRUE(png.ok) << name << ": " << png.error;
            // The large Convert button is named in full and is 64 x 64.
            const int expected = l.buttons && key == "Convert" ? 64 : l.size;
            EXPECT_EQ(png.width, expected) << name;
            EXPECT_EQ(png.height, expected) << name;
            // A sixth of the area must be covered: for 16 x 16 that is more than 42 pixels.
            EXPECT_GT(png.OpaquePixels(), expected * expected / 6) << name;
        }
    }
}

// Nothing in the archive that no lookup asks for: a stray entry is a misspelt name.
TEST_F(ThemeArchive, HoldsOnlyWhatTheLoaderAsksFor)
{
    // The config is not found through any lookup, so it is put in by hand. A set, because several
    // lookups ask for the same entry.
    std::set<std::string> asked = {"theme.cfg"};
    for (const Lookup& l : kLookups) {
        for (const std::string& key : l.buttons ? ButtonKeys() : ImageKeys()) {
            asked.insert(EntryFor(ConfigValue(Config(), l.section, key), l.size));
        }
    }
    for (const auto& [name, bytes] : Entries()) EXPECT_TRUE(asked.count(name)) << name;
    // With every entry known to be asked for, equal counts also mean that no asked entry is
    // missing.
    EXPECT_EQ(Entries().size(), asked.size());
}

// Each key has its own drawing at every size.
TEST_F(ThemeArchive, NoTwoKeysShareAPicture)
{
    for (int size : {16, 24, 32, 48, 64}) {
        // A fresh map for each size, so only pictures of the same size are compared.
        std::map<std::vector<std::uint8_t>, std::string> seen;
        for (const std::string& key : ImageKeys()) {
            const auto it = Entries().find(EntryFor(ConfigValue(Config(), "Icons", key), size));
            ASSERT_NE(it, Entries().end()) << key << " " << size;
            const Rgba png = DecodePng(it->second.data(), it->second.size());
            const auto [where, fresh] = seen.emplace(png.pixels, key);
            EXPECT_TRUE(fresh) << key << " looks the same as " << where->second << " at " << size;
        }
    }
}

// The lookup rule the tests above rely on, checked on texts with known answers.
TEST(ThemeConfigRule, KnownTexts)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;
    };
    // In the fifth text "Convert" exists, but only behind the "[" of the next section, so a search
    // in "Icons" must not find it. In the last one the second "=" ends the value.
    const Case cases[] = {
        {"[Theme]\r\nName = Hand Drawn\r\n", "Theme", "Name", "Hand Drawn"},
        {"[theme]\r\nname=\tX \r\n", "Theme", "Name", "X"},
        {"[Theme]\nName = LF only\n", "Theme", "Name", ""},
        {"[Theme]\r\nName = last line without CR LF", "Theme", "Name", ""},
        {"[Icons]\r\nNew = new\r\n[Buttons]\r\nConvert = c.png\r\n", "Icons", "Convert", ""},
        {"[Icons]\r\nNew = a=b\r\n", "Icons", "New", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigValue(c.text, c.section, c.key), c.value) << c.text;
}

TEST(AppIcon, EveryHicolorSizeDecodes)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string path = std::string(QUORVEL_APP_ICON_DIR) + "/quorvel_" + std::to_string(size) + ".png";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The extra parentheses around the first argument keep this from being read as a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Rgba png = DecodePng(bytes.data(), bytes.size());
        ASSERT_TRUE(png.ok) << path;
        EXPECT_EQ(png.width, size);
        EXPECT_EQ(png.height, size);
        // An application icon has to fill more than half of its square, a stricter limit than for
        // the theme pictures.
        EXPECT_GT(png.OpaquePixels(), size * size / 2) << path;
    }
}
