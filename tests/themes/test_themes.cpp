/*
 * Tests the path from a folder of zip archives to the pictures the interface shows: finding
 * themes, reading an archive within its limits, decoding PNGs and filling the numbered picture
 * map. Most tests build entries in memory, write them as a zip, load them through the fixture and
 * look at the marks in the pictures. A mark holds theme and size, so a picture that was kept,
 * scaled or taken from the wrong theme shows up. Pictures stay in the map between loads until
 * SetUp puts the built-in ones back, which is why loops over cases call it again.
 */
#include "gui/commands.h"
#include "gui/theme_png.h"
#include "gui/themes.h"
#include "settings/app_settings.h"
#include "test_support.h"
#include "theme_zip.h"
#include "time_limit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::CrLfText;
using test::SolidPng;
using test::TempDir;
using test::WriteZip;
using test::ZipEntry;

// The edges each icon is drawn in, used as the suffix of the entry name, such as help_32.png. UI
// sizes 0 to 4 pick them for the toolbar in this order.
constexpr int kSizes[] = {16, 24, 32, 48, 64};

// Every picture tells where it came from: red is the theme's tag, green the
// size it was drawn for, blue 200 (built-in pictures have blue 1).
QColor Mark(int tag, int pixels) { return QColor(tag, pixels, 200); }

// The settings ThemeEntries builds from; its parameters set all but the name.
struct ThemeRecipe {
    int tag = 10;
    std::vector<std::string> without;  // keys with no picture and no line
    bool lfOnly = false;
    std::string name = "Theme";
};

// Builds a theme with theme.cfg first and then five pictures for each menu key that is not left
// out. With 22 menu keys a full theme has 1 + 22 * 5 = 111 entries. Button keys get a line but no
// files, as they share the menu pictures of the same name.
std::vector<ZipEntry> ThemeEntries(int tag = 10, std::vector<std::string> without = {}, bool lfOnly = false)
{
    ThemeRecipe recipe;
    recipe.tag = tag;
    recipe.without = std::move(without);
    recipe.lfOnly = lfOnly;
    ImageRegistries r;
    FillImageRegistryKeys(r);
    const auto skipped = [&](const QString& k) {
        return std::find(recipe.without.begin(), recipe.without.end(), k.toStdString()) != recipe.without.end();
    };
    std::vector<std::string> lines = {"[Theme]", "Name = " + recipe.name, "[Buttons]"};
    for (const auto& [key, n] : r.buttonImages)
        if (!skipped(key)) lines.push_back(key.toStdString() + " = " + key.toLower().toStdString());
    lines.push_back("[Icons]");
    std::vector<ZipEntry> entries;
    for (const auto& [key, n] : r.menuIcons) {
        if (skipped(key)) continue;
        // Written without spaces around the equals sign, unlike the button lines: later cases
        // search the text for "Help=help" and would find nothing otherwise.
        lines.push_back(key.toStdString() + "=" + key.toLower().toStdString());
        for (int px : kSizes)
            entries.push_back({key.toLower().toStdString() + "_" + std::to_string(px) + ".png",
                               SolidPng(px, px, Mark(recipe.tag, px))});
    }
    QByteArray cfg = CrLfText(lines);
    // Rewrites the finished text, so this form differs from the normal one in its line ends alone.
    if (recipe.lfOnly) cfg.replace("\r\n", "\n");
    // The place at the front matters: cases below drop or move theme.cfg by taking the first
    // entry.
    entries.insert(entries.begin(), {"theme.cfg", cfg});
    return entries;
}

// Holds one picture map that loads write into and the marks are read from. The folder lives as
// long as the test, so archives installed earlier stay there when SetUp runs again.
class Themes : public ::testing::Test {
protected:
    // Also called inside loops to start each case from built-in pictures. It sets the UI size back
    // to 2, so a case with another size must set it afterwards. It leaves uiTheme and the files on
    // disk alone.
    void SetUp() override
    {
        FillImageRegistryKeys(registries);
        for (const auto* reg : {&registries.buttonImages, &registries.menuIcons, &registries.toolbarIcons})
            for (const auto& [key, n] : *reg) images[n] = Builtin();
        settings.uiSize = 2;
    }
    // Eight pixels wide, a size no theme here draws, and with a blue of 1 where the marks have
    // 200.
    static QImage Builtin()
    {
        QImage i(8, 8, QImage::Format_ARGB32);
        i.fill(QColor(0, 0, 1));
        return i;
    }
    QString folder() const { return dir.path() + u'/'; }
    // A failed assertion leaves this helper but not the test that called it, which runs on with
    // the failure recorded.
    void Install(const QString& id, const std::vector<ZipEntry>& entries)
    {
        ASSERT_TRUE(WriteZip(folder() + id + QStringLiteral(".zip"), entries));
    }
    // Searches the folder anew on each call, so an archive installed just before is found. The
    // load may change settings.uiTheme when it falls back, and tests read the setting afterwards
    // to see that.
    bool Load(const QString& theme, ThemeFlags flags, const ThemeArchiveCaps& caps = {})
    {
        settings.uiTheme = theme;
        return LoadThemeImages(settings, DiscoverThemes(folder()), folder(), registries, images, flags, caps);
    }
    // (tag, pixels) of the picture under `number`; (0, 8) for a built-in one.
    std::pair<int, int> Source(int number) const
    {
        const QImage& i = images.at(number);
        const QColor c = i.pixelColor(0, 0);
        // Blue alone decides whether the picture is built in, since theme marks have 200 there.
        if (c.blue() == 1) return {0, i.width()};
        // Green holds the size the picture was drawn for, so a picture that was scaled fails here
        // even when its tag is right.
        EXPECT_EQ(c.green(), i.width());
        return {c.red(), i.width()};
    }
    // Counts pictures that are no longer built in, whichever theme they came from. A complete
    // theme gives 3 buttons + 22 menu icons + 22 toolbar icons = 47.
    int ChangedCount() const
    {
        int n = 0;
        for (const auto& [number, image] : images) n += image.pixelColor(0, 0).blue() != 1;
        return n;
    }

    TempDir dir;
    AppSettings settings;
    ImageRegistries registries;
    ThemeImages images;
};

// A 2x screen gets the theme's picture of twice the edge when the archive has
// one (16 and 24 here: their _32 and _48), never a scaled or a wrong-sized one.
TEST_F(Themes, TwiceSizePicturesWhereTheArchiveHasThem)
{
    std::vector<ZipEntry> entries = ThemeEntries(10);
    // "help_32.png" drawn 40 pixels wide is no twice-size form of help_16.
    for (ZipEntry& e : entries) {
        // The mark still says 32 while the picture is 40 wide, so the name and the mark fit and
        // the real size is what rules it out.
        if (e.name == "help_32.png") e.data = SolidPng(40, 40, Mark(10, 32));
    }
    Install(QStringLiteral("a"), entries);
    ImageRegistries& r = registries;
    const int convertMenu = r.menuIcons.at(QStringLiteral("Convert"));
    const int convertToolbar = r.toolbarIcons.at(QStringLiteral("Convert"));
    const int convertButton = r.buttonImages.at(QStringLiteral("Convert"));
    // Twice the toolbar's edge for each UI size: 16 gives 32, 24 gives 48 and 32 gives 64, while
    // 48 and 64 would need 96 and 128, which the archive lacks.
    const struct {
        int uiSize;
        int toolbarTwice;  // edge of the toolbar's 2x form, 0: none
    } cases[] = {{0, 32}, {1, 48}, {2, 64}, {3, 0}, {4, 0}};
    for (const auto& c : cases) {
        settings.uiSize = c.uiSize;
        settings.uiTheme = QStringLiteral("a");
        // Fresh maps for each case: a twice-size toolbar picture left over from UI size 2 would
        // hide that sizes 3 and 4 have none.
        ThemeImages twice;
        ThemeImages loaded;
        ASSERT_TRUE(LoadThemeImages(settings, DiscoverThemes(folder()), folder(), r, loaded, kAllThemeImages, {}, &twice));
        ASSERT_TRUE(twice.count(convertMenu)) << c.uiSize;
        EXPECT_EQ(twice.at(convertMenu).size(), QSize(32, 32));
        EXPECT_EQ(twice.at(convertMenu).pixelColor(0, 0), Mark(10, 32));
        EXPECT_EQ(twice.count(convertToolbar), c.toolbarTwice ? 1u : 0u) << c.uiSize;
        if (c.toolbarTwice) {
            EXPECT_EQ(twice.at(convertToolbar).width(), c.toolbarTwice);
        }
        // Menu icons are 16 pixels at any UI size, so Help would need help_32.png, which is 40
        // wide here.
        EXPECT_EQ(twice.count(r.menuIcons.at(QStringLiteral("Help"))), 0u) << "a wrong-sized picture";
        EXPECT_EQ(twice.count(convertButton), 1u) << "the button's 16 has its 32";
    }
}

TEST_F(Themes, FlagsChooseTheRegistriesAndSizes)
{
    Install(QStringLiteral("a"), ThemeEntries(10));
    struct Case {
        const char* what;
        ThemeFlags flags;
        int uiSize;
        std::pair<int, int> button, menu, toolbar;  // Convert in each registry
        int changed;
    };
    // Buttons and menu icons are 16 pixels whatever the UI size; the toolbar alone follows it. An
    // unknown UI size such as 9 gives the toolbar 16 pixels. The last column adds up the
    // registries that were asked for.
    const Case cases[] = {
        {"all three", kAllThemeImages, 2, {10, 16}, {10, 16}, {10, 32}, 3 + 22 + 22},
        {"buttons only", {.buttons = true}, 2, {10, 16}, {0, 8}, {0, 8}, 3},
        {"menu icons only", {.menuIcons = true}, 2, {0, 8}, {10, 16}, {0, 8}, 22},
        {"toolbar at UI Size 4", {.toolbarIcons = true}, 4, {0, 8}, {0, 8}, {10, 64}, 22},
        {"toolbar at UI Size 0", {.toolbarIcons = true}, 0, {0, 8}, {0, 8}, {10, 16}, 22},
        {"toolbar at an unknown UI Size", {.toolbarIcons = true}, 9, {0, 8}, {0, 8}, {10, 16}, 22},
    };
    for (const Case& c : cases) {
        // Must come before the size is set, as it puts the UI size back to 2. It also clears away
        // the pictures of the case before.
        SetUp();
        settings.uiSize = c.uiSize;
        EXPECT_TRUE(Load(QStringLiteral("a"), c.flags)) << c.what;
        // Numbers 2, 18 and 42 are Convert as a button, in the menu and in the toolbar.
        EXPECT_EQ(Source(2), c.button) << c.what;
        EXPECT_EQ(Source(18), c.menu) << c.what;
        EXPECT_EQ(Source(42), c.toolbar) << c.what;
        EXPECT_EQ(ChangedCount(), c.changed) << c.what;
    }
}

TEST_F(Themes, SizeChangeReloadsOnlyTheToolbarFrom64)
{
    Install(QStringLiteral("a"), ThemeEntries(10));
    ASSERT_TRUE(Load(QStringLiteral("a"), kAllThemeImages));
    EXPECT_EQ(Source(46), std::make_pair(10, 32));
    // The menu pictures are replaced by marked copies, which must survive.
    QImage menuBefore = images.at(22);
    settings.uiSize = 4;
    ASSERT_TRUE(Load(QStringLiteral("a"), {.toolbarIcons = true}));
    for (const auto& [key, n] : registries.toolbarIcons) EXPECT_EQ(Source(n), std::make_pair(10, 64)) << key.toStdString();
    for (const auto& [key, n] : registries.menuIcons) EXPECT_EQ(Source(n), std::make_pair(10, 16)) << key.toStdString();
    // A QImage keeps its cache key while it shares the same untouched data. Reading the menu
    // picture again would give equal pixels but another key, so this catches a needless reload
    // that the colours cannot show.
    EXPECT_EQ(images.at(22).cacheKey(), menuBefore.cacheKey());
}

TEST_F(Themes, MissingPictureKeepsThePreviousTheme)
{
    Install(QStringLiteral("a"), ThemeEntries(10));
    Install(QStringLiteral("b"), ThemeEntries(20, {"Help"}));
    ASSERT_TRUE(Load(QStringLiteral("a"), kAllThemeImages));
    // No SetUp in between, so whatever theme b does not supply is still there from theme a.
    ASSERT_TRUE(Load(QStringLiteral("b"), kAllThemeImages));
    EXPECT_EQ(Source(46), std::make_pair(10, 32));  // toolbar Help still a's
    EXPECT_EQ(Source(22), std::make_pair(10, 16));  // menu Help still a's
    EXPECT_EQ(Source(44), std::make_pair(20, 32));  // Preferences from b
    // A theme that lacks some pictures still counts as loaded, so the setting stays on it.
    EXPECT_EQ(settings.uiTheme, QStringLiteral("b"));
}

TEST_F(Themes, AnIdWithoutArchiveFallsBackToTheThemeFoundLast)
{
    Install(QStringLiteral("alpha"), ThemeEntries(10));
    Install(QStringLiteral("beta"), ThemeEntries(20));
    // Ids are looked up among the themes found, not followed as paths. "../alpha" therefore does
    // not reach alpha; like any id without an archive it ends at beta, the last in sorted order.
    const QString ids[] = {QStringLiteral("missing"), QStringLiteral("../alpha"), QStringLiteral("sub/alpha"),
                           QStringLiteral("..")};
    for (const QString& id : ids) {
        SetUp();
        EXPECT_TRUE(Load(id, kAllThemeImages)) << id.toStdString();
        EXPECT_EQ(settings.uiTheme, QStringLiteral("beta")) << id.toStdString();
        // Number 2 is the Convert button: tag 20 shows that the pictures came from beta, not just
        // that the setting changed.
        EXPECT_EQ(Source(2), std::make_pair(20, 16)) << id.toStdString();
    }
    // An empty id is the built-in icons, a choice of its own: nothing replaces them.
    SetUp();
    EXPECT_FALSE(Load(QString(), kAllThemeImages));
    EXPECT_EQ(settings.uiTheme, QString());
    EXPECT_EQ(ChangedCount(), 0);
}

TEST_F(Themes, NoThemesInstalledKeepsSettingAndPictures)
{
    // The folder is empty, so there is no theme to fall back to, and the chosen id stays in the
    // settings as it was.
    EXPECT_FALSE(Load(QStringLiteral("missing"), kAllThemeImages));
    EXPECT_EQ(settings.uiTheme, QStringLiteral("missing"));
    EXPECT_EQ(ChangedCount(), 0);
    settings.uiTheme = QStringLiteral("x");
    // The same with an empty list and a folder that does not exist.
    EXPECT_FALSE(LoadThemeImages(settings, {}, dir.path() + QStringLiteral("/nothing/"), registries, images,
                                 kAllThemeImages));
    EXPECT_EQ(ChangedCount(), 0);
}

// Archives whose content is wrong in one way; each names what must still load.
struct ContentCase {
    const char* what;
    // A function rather than a list, so that the entries and their PNGs are built when the test
    // reaches the case and not while the program starts.
    std::function<std::vector<ZipEntry>()> entries;
    // What the load returns. It can be true with no picture changed: an archive that opens but has
    // no usable theme.cfg still counts.
    bool opens;
    int changed;  // pictures replaced with all three flags
};

// Works on its own copy of the list. A name that no entry has leaves the list as it was.
std::vector<ZipEntry> WithReplaced(std::vector<ZipEntry> entries, const std::string& name, QByteArray data)
{
    for (ZipEntry& e : entries)
        if (e.name == name) e.data = std::move(data);
    return entries;
}

// Lets a case edit the text of theme.cfg in place and leaves the pictures as they are.
std::vector<ZipEntry> WithConfig(std::vector<ZipEntry> entries, const std::function<void(QByteArray&)>& edit)
{
    for (ZipEntry& e : entries)
        if (e.name == "theme.cfg") edit(e.data);
    return entries;
}

// A whole PNG followed by 1 MiB of padding. The picture's own bytes push the entry over the limit,
// while its header stays well formed and small.
QByteArray OverOneMiB()
{
    QByteArray png = SolidPng(16, 16, Mark(10, 16));
    png.append(QByteArray(1024 * 1024, 'x'));
    return png;
}

// At UI size 2 help_32.png feeds the toolbar's Help and nothing else, so losing it gives 47 - 1 =
// 46. The menu's Help comes from help_16.png. Losing the Help line takes both, which gives 45.
const ContentCase kContentCases[] = {
    {"complete", [] { return ThemeEntries(); }, true, 47},
    {"LF line ends: no values, no pictures", [] { return ThemeEntries(10, {}, true); }, true, 0},
    {"no theme.cfg", [] {
         // The first entry is theme.cfg. Without it no key names a picture, though the archive
         // itself still opens.
         auto e = ThemeEntries();
         e.erase(e.begin());
         return e;
     }, true, 0},
    {"an entry that does not decode", [] { return WithReplaced(ThemeEntries(), "help_32.png", "not a png"); },
     true, 46},
    {"a truncated PNG", [] {
         // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep a readable
         // size but no complete picture data.
         return WithReplaced(ThemeEntries(), "help_32.png", SolidPng(32, 32, Mark(10, 32)).left(40));
     }, true, 46},
    {"a PNG over 512 pixels wide", [] {
         // One pixel past the limit in width alone; the height of 1 keeps the data tiny.
         return WithReplaced(ThemeEntries(), "help_32.png", SolidPng(513, 1, Mark(10, 32)));
     }, true, 46},
    {"an entry over 1 MiB", [] { return WithReplaced(ThemeEntries(), "help_32.png", OverOneMiB()); }, true, 46},
    {"an empty entry", [] { return WithReplaced(ThemeEntries(), "help_32.png", {}); }, true, 46},
    {"entry names are case-sensitive", [] {
         auto e = ThemeEntries();
         for (ZipEntry& z : e)
             if (z.name == "help_32.png") z.name = "Help_32.png";
         return e;
     }, true, 46},
    {"theme.cfg is read up to 64 KiB", [] {
         return WithConfig(ThemeEntries(), [](QByteArray& cfg) {
             // Cuts out the Help line and puts it back behind 64 KiB of spaces. The search finds
             // the line break before the line, so the text starts at at + 2. Counting the length
             // from at adds 2, which takes in the line's own break: "Help=help" is 9 characters
             // and 11 are cut.
             const qsizetype at = cfg.indexOf("\r\nHelp=");
             const QByteArray line = cfg.mid(at + 2, cfg.indexOf("\r\n", at + 2) - at);
             cfg.remove(at + 2, line.size());
             cfg.append(QByteArray(64 * 1024, ' ') + "\r\n" + line);
         });
     }, true, 45},
    {"theme.cfg after the pictures", [] {
         auto e = ThemeEntries();
         // Moves the first entry, theme.cfg, to the end. The full 47 shows that pictures stored
         // before it are still found.
         std::rotate(e.begin(), e.begin() + 1, e.end());
         return e;
     }, true, 47},
    {"a picture named twice, before and after theme.cfg: the first one", [] {
         std::vector<ZipEntry> e = ThemeEntries();
         // Copies the good picture before the one in the list is spoiled, then puts the copy in
         // front of theme.cfg. A reader that took the later entry would lose the toolbar's Help
         // and give 46.
         ZipEntry first = *std::find_if(e.begin(), e.end(), [](const ZipEntry& z) { return z.name == "help_32.png"; });
         e = WithReplaced(e, "help_32.png", "not a png");
         e.insert(e.begin(), first);
         return e;
     }, true, 47},
    {"a value naming a complete entry", [] {
         // The value already carries its extension, so it names the entry as it stands, capital
         // letters included. One picture then serves both Help icons.
         auto e = WithConfig(ThemeEntries(), [](QByteArray& cfg) { cfg.replace("Help=help", "Help=Pic.PNG"); });
         e.push_back({"Pic.PNG", SolidPng(20, 20, Mark(10, 20))});
         return e;
     }, true, 47},
};

TEST_F(Themes, ArchiveContentRules)
{
    for (const ContentCase& c : kContentCases) {
        SetUp();
        const QString id = QStringLiteral("t");
        // Each case reuses the id, so the archive of the case before is removed and the new one is
        // written from nothing.
        QFile::remove(folder() + id + QStringLiteral(".zip"));
        Install(id, c.entries());
        EXPECT_EQ(Load(id, kAllThemeImages), c.opens) << c.what;
        EXPECT_EQ(ChangedCount(), c.changed) << c.what;
    }
}

TEST_F(Themes, AFullEntryNameIsUsedAtEverySize)
{
    auto e = WithConfig(ThemeEntries(), [](QByteArray& cfg) { cfg.replace("Help=help", "Help=Pic.PNG"); });
    e.push_back({"Pic.PNG", SolidPng(20, 20, Mark(10, 20))});
    Install(QStringLiteral("t"), e);
    ASSERT_TRUE(Load(QStringLiteral("t"), kAllThemeImages));
    // Numbers 22 and 46 are Help in the menu and in the toolbar. Both show the 20-pixel picture,
    // where the sized names would have given 16 and 32.
    EXPECT_EQ(Source(22), std::make_pair(10, 20));
    EXPECT_EQ(Source(46), std::make_pair(10, 20));
}

// Damaged archives change nothing at all.
TEST_F(Themes, DamagedArchivesChangeNothing)
{
    Install(QStringLiteral("good"), ThemeEntries());
    // The damaged files are cut from a real archive, which also stays in the folder as a theme
    // that could be fallen back to.
    const QByteArray good = test::ReadFile(folder() + QStringLiteral("good.zip"));
    struct Case { const char* what; QByteArray bytes; };
    const Case cases[] = {
        {"truncated to half", good.left(good.size() / 2)},
        {"last byte gone", good.left(good.size() - 1)},
        {"not a zip", QByteArray(4096, 'z')},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        SetUp();
        test::WriteFile(folder() + QStringLiteral("bad.zip"), c.bytes);
        EXPECT_FALSE(Load(QStringLiteral("bad"), kAllThemeImages)) << c.what;
        EXPECT_EQ(ChangedCount(), 0) << c.what;
        // A damaged archive is still a theme that was found, so its id is kept and the good theme
        // does not step in.
        EXPECT_EQ(settings.uiTheme, QStringLiteral("bad")) << c.what;
    }
}

// The archives are found, not named: a FIFO (with no writer a plain open waits
// for ever), a folder or a link at an archive's name is no theme, even a link
// to a good archive.
TEST_F(Themes, OnlyRegularFilesAreRead)
{
    Install(QStringLiteral("good"), ThemeEntries());
    const QByteArray pipe = QFile::encodeName(folder() + QStringLiteral("pipe.zip"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("dir.zip")));
    ASSERT_TRUE(QFile::link(folder() + QStringLiteral("good.zip"), folder() + QStringLiteral("link.zip")));
    // Ends the whole program after 20 seconds, so a load that blocks on the FIFO becomes a
    // failure.
    test::TimeLimit limit(20);
    for (const char* id : {"pipe", "dir", "link"}) {
        SetUp();
        // Unlike an id with nothing at its name, these do not fall back to the good theme: the
        // load fails and the setting stays.
        EXPECT_FALSE(Load(QString::fromLatin1(id), kAllThemeImages)) << id;
        EXPECT_EQ(settings.uiTheme, QString::fromLatin1(id));
        EXPECT_EQ(ChangedCount(), 0) << id;
        // With no file it may read, the display name is the id itself.
        EXPECT_EQ(ThemeDisplayName(folder(), QString::fromLatin1(id)), QString::fromLatin1(id));
    }
    const ThemeRegistry found = DiscoverThemes(folder());
    EXPECT_EQ(found.count(QStringLiteral("pipe")), 0u);
    EXPECT_EQ(found.count(QStringLiteral("link")), 0u);
    EXPECT_EQ(found.count(QStringLiteral("good")), 1u);
}

TEST_F(Themes, TooManyEntriesChangeNothing)
{
    auto entries = ThemeEntries();
    for (int i = 0; i < 20; ++i) entries.push_back({"pad" + std::to_string(i), "x", true});
    Install(QStringLiteral("crowded"), entries);
    ThemeArchiveCaps caps;
    // The limit is inclusive. A full theme of 111 entries plus 20 of padding makes 131: a cap of
    // 130 refuses it and a cap of 131 loads it whole.
    caps.entries = entries.size() - 1;
    EXPECT_FALSE(Load(QStringLiteral("crowded"), kAllThemeImages, caps));
    EXPECT_EQ(ChangedCount(), 0);
    caps.entries = entries.size();
    EXPECT_TRUE(Load(QStringLiteral("crowded"), kAllThemeImages, caps));
    EXPECT_EQ(ChangedCount(), 47);
}

TEST_F(Themes, TheDefaultEntryCapIsAFewThousand)
{
    std::vector<ZipEntry> entries = ThemeEntries();
    // The real theme is complete and comes first, so the number of entries is the one reason to
    // refuse it. The next test pins the exact limit at 4,096.
    for (int i = 0; i < 5000; ++i) entries.push_back({"pad" + std::to_string(i), "x", true});
    Install(QStringLiteral("crowded"), entries);
    EXPECT_FALSE(Load(QStringLiteral("crowded"), kAllThemeImages));
    EXPECT_EQ(ChangedCount(), 0);
}

// A zip file of `count` empty stored entries whose end records state `stated`
// entries (zip64 records when asked or once that passes 65,535), written byte by byte:
// the writer would take as long as the reader once did.
QByteArray EmptyEntriesZip(uint64_t count, uint64_t stated, bool zip64 = false)
{
    QByteArray zip, directory;
    // Appends the low bytes of a number, lowest first, as zip stores them: 0x04034b50 in 4 bytes
    // becomes 50 4B 03 04.
    const auto put = [](QByteArray& to, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) to.append(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    for (uint64_t i = 0; i < count; ++i) {
        const QByteArray name = "e" + QByteArray::number(i);
        // Taken before the local header is written, because the directory record has to point at
        // that header's first byte.
        const uint64_t offset = static_cast<uint64_t>(zip.size());
        put(zip, 0x04034b50, 4), put(zip, 20, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0x21, 2);
        put(zip, 0, 4), put(zip, 0, 4), put(zip, 0, 4), put(zip, static_cast<uint64_t>(name.size()), 2), put(zip, 0, 2);
        zip += name;
        // The matching directory record is collected apart, since the directory must follow all
        // the local entries in one block.
        put(directory, 0x02014b50, 4), put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0x21, 2), put(directory, 0, 4), put(directory, 0, 4);
        put(directory, 0, 4), put(directory, static_cast<uint64_t>(name.size()), 2), put(directory, 0, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4), put(directory, offset, 4);
        directory += name;
    }
    // The start has to be read before the directory is appended; afterwards the size of the file
    // would point past it.
    const uint64_t start = static_cast<uint64_t>(zip.size()), size = static_cast<uint64_t>(directory.size());
    zip += directory;
    const bool wide = zip64 || stated > 0xFFFF;
    if (wide) {
        // The locator written after the zip64 record refers back to this position.
        const uint64_t end64 = static_cast<uint64_t>(zip.size());
        put(zip, 0x06064b50, 4), put(zip, 44, 8), put(zip, 45, 2), put(zip, 45, 2), put(zip, 0, 4), put(zip, 0, 4);
        put(zip, stated, 8), put(zip, stated, 8), put(zip, size, 8), put(zip, start, 8);
        put(zip, 0x07064b50, 4), put(zip, 0, 4), put(zip, end64, 8), put(zip, 1, 4);
    }
    // The short end record has 16 bits for the count. 0xFFFF there sends the reader to the zip64
    // record, which holds the stated number.
    const uint64_t shortCount = wide ? 0xFFFF : stated;
    put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2), put(zip, shortCount, 2), put(zip, shortCount, 2);
    put(zip, size, 4), put(zip, start, 4), put(zip, 0, 2);
    return zip;
}

// The entry cap once came only after the reader had loaded the whole central
// directory: 600,000 empty entries took seconds and over a hundred MiB. The
// bound on the time is far from both: refused, it takes a few milliseconds.
TEST(ThemeArchive, EntryCapComesBeforeTheCentralDirectory)
{
    TempDir dir;
    struct Case { uint64_t count, stated; bool opens; bool zip64 = false; };
    // 4,096 entries open and 4,097 do not, with or without zip64 records. The true count decides:
    // 4,096 entries stated as 10 open, while 600,000 stated as 10 are refused.
    const Case cases[] = {
        {4096, 4096, true}, {4097, 4097, false}, {70000, 70000, false}, {600000, 600000, false},
        // The reader walks the directory to its end, whatever count it states.
        {4096, 10, true}, {600000, 10, false}, {600000, 4000, false},
        {3, 3, true, true}, {4097, 4097, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " stated as " + std::to_string(c.stated));
        const QString path = dir.file(QStringLiteral("many.zip"));
        test::WriteFile(path, EmptyEntriesZip(c.count, c.stated, c.zip64));
        QElapsedTimer timer;
        // Started after the file is written, so the bound covers the reading alone.
        timer.start();
        const ThemeArchive archive = ReadThemeArchive(path, nullptr);
        const qint64 millis = timer.elapsed();
        EXPECT_EQ(archive.opened, c.opens);
        // Refused from its end records: far below the seconds it took to read them all.
        if (c.count == 600000) {
            EXPECT_LT(millis, 1000);
        }
    }
}

// A deflated entry far larger than its cap: honest sizes are skipped unread,
// lying sizes are cut off at the cap.
TEST_F(Themes, BombsAndLyingSizesLeaveTheirPicturesAlone)
{
    // Supplies the entry's content piece by piece, so the 64 MiB never have to sit in memory at
    // once.
    const auto zeros = [](uint64_t, QByteArray& piece) { piece.fill('\0'); };
    const uint64_t big = 64ull << 20;
    auto theme = ThemeEntries();
    // Takes the real picture out, so the bomb is the one entry with that name.
    std::erase_if(theme, [](const ZipEntry& e) { return e.name == "help_32.png"; });
    const QString bomb = folder() + QStringLiteral("bomb.zip");
    ASSERT_TRUE(test::WriteZipStream(bomb, theme, "help_32.png", big, zeros));
    // Confirms that the entry really was compressed: 64 MiB of zeros must fit in a file below 1
    // MiB.
    EXPECT_LT(QFileInfo(bomb).size(), 1 << 20);
    EXPECT_TRUE(Load(QStringLiteral("bomb"), kAllThemeImages));
    EXPECT_EQ(ChangedCount(), 46);
    // Toolbar Help keeps its built-in picture, while the other 46 load from the same archive.
    EXPECT_EQ(Source(46), std::make_pair(0, 8));

    // For help_16.png the stated field is no size but a switch: 0 means one byte more than the
    // true size and 1 means one byte less.
    struct Lie { const char* what; std::string entry; uint32_t stated; int changed; };
    const Lie lies[] = {
        {"the bomb claims 100 bytes", "help_32.png", 100, 46},
        {"a picture claims one byte more", "help_16.png", 0, 45},
        {"a picture claims one byte less", "help_16.png", 1, 45},
    };
    QByteArray zip = test::ReadFile(bomb);
    // Builds the picture again to learn its unpacked size. If that is 100 bytes, the two lies
    // state 101 and 99.
    const qsizetype help16 = SolidPng(16, 16, Mark(10, 16)).size();
    for (const Lie& lie : lies) {
        SetUp();
        QByteArray patched = zip;
        const uint32_t stated = lie.entry == "help_16.png"
                                    ? static_cast<uint32_t>(help16 + (lie.stated == 0 ? 1 : -1))
                                    : lie.stated;
        ASSERT_TRUE(test::PatchZipStatedSize(patched, lie.entry, stated)) << lie.what;
        test::WriteFile(folder() + QStringLiteral("liar.zip"), patched);
        Load(QStringLiteral("liar"), kAllThemeImages);
        // The bomb is in each of these archives, so toolbar Help is lost every time. A wrong size
        // for help_16.png costs menu Help as well: 47 - 2 = 45.
        EXPECT_EQ(ChangedCount(), lie.changed) << lie.what;
        EXPECT_EQ(Source(22), lie.entry == "help_16.png" ? std::make_pair(0, 8) : std::make_pair(10, 16)) << lie.what;
    }
}

TEST(ThemeDiscovery, ListsZipFilesByIdWithDisplayNames)
{
    TempDir dir;
    const QString f = dir.path() + u'/';
    // Section and key are in lower case here and the name is still found.
    ASSERT_TRUE(WriteZip(f + "b.zip", {{"theme.cfg", CrLfText({"[theme]", "name = Hand Drawn"})}}));
    ASSERT_TRUE(WriteZip(f + "a.zip", {{"theme.cfg", CrLfText({"[Theme]", "Other = 1"})}}));
    ASSERT_TRUE(WriteZip(f + "lf.zip", {{"theme.cfg", "[Theme]\nName = Hand Drawn\n"}}));
    // Left out of the expected list: the extension has to be lower case.
    ASSERT_TRUE(WriteZip(f + "upper.ZIP", {{"theme.cfg", CrLfText({"[Theme]", "Name = U"})}}));
    test::WriteFile(f + "broken.zip", "not a zip at all");
    test::WriteFile(f + "empty.zip", "");
    test::WriteFile(f + "notes.txt", "x");
    ASSERT_TRUE(QDir(f).mkdir("folder.zip"));
    // The name within the first 255 bytes only.
    QByteArray late = CrLfText({"[Theme]", "Pad = " + std::string(260, 'p'), "Name = Late"});
    ASSERT_TRUE(WriteZip(f + "late.zip", {{"theme.cfg", late}}));
    // The padding comes after the name here, so a long theme.cfg does no harm by itself.
    QByteArray early = CrLfText({"[Theme]", "Name = Early", "Pad = " + std::string(300, 'p')});
    ASSERT_TRUE(WriteZip(f + "early.zip", {{"theme.cfg", early}}));

    const ThemeRegistry themes = DiscoverThemes(f);
    // An archive that opens but yields no name is listed with an empty one. A file that is no zip
    // is listed under its id. Folders and other extensions do not appear.
    const ThemeRegistry expected = {
        {"a", ""}, {"b", "Hand Drawn"}, {"broken", "broken"}, {"early", "Early"},
        {"empty", "empty"}, {"late", ""}, {"lf", ""},
    };
    EXPECT_EQ(themes, expected);
    // The last id in sorted order is the one a missing theme falls back to.
    EXPECT_EQ(themes.rbegin()->first, QStringLiteral("lf"));
    EXPECT_TRUE(DiscoverThemes(f + "none/").empty());
}

TEST(ThemeDiscovery, FolderBesideTheExecutableElseTheInstalledOne)
{
    TempDir dir;
    const QString bin = dir.path() + QStringLiteral("/usr/bin/");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The installed folder is the answer even though it does not exist here; the test creates
    // nothing under share.
    EXPECT_EQ(ThemeFolderFor(bin), dir.path() + QStringLiteral("/usr/share/quorvel/gfx/"));
    ASSERT_TRUE(QDir().mkpath(bin + "gfx"));
    EXPECT_EQ(ThemeFolderFor(bin), bin + QStringLiteral("gfx/"));
}

TEST(ThemePng, DecodesWithinTheHeaderCap)
{
    struct Case { int w, h; bool decodes; };
    // Each side may reach 512 on its own account: 513 by 1 is refused although it has far fewer
    // pixels than 512 by 512.
    const Case cases[] = {{1, 1, true}, {512, 512, true}, {513, 1, false}, {1, 513, false}, {64, 32, true}};
    for (const Case& c : cases) {
        const QImage i = DecodeThemePng(SolidPng(c.w, c.h, QColor(1, 2, 3, 128)));
        EXPECT_EQ(!i.isNull(), c.decodes) << c.w << "x" << c.h;
        if (!c.decodes) continue;
        EXPECT_EQ(i.size(), QSize(c.w, c.h));
        EXPECT_EQ(i.format(), QImage::Format_ARGB32);
        // Reads the far corner, so a partly decoded picture fails, and checks that the
        // half-transparent alpha survives.
        EXPECT_EQ(i.pixelColor(c.w - 1, c.h - 1), QColor(1, 2, 3, 128));
    }
    // A correct signature is not enough when no valid header follows it.
    EXPECT_TRUE(DecodeThemePng(QByteArray("\x89PNG\r\n\x1a\n garbage")).isNull());
    EXPECT_TRUE(DecodeThemePng({}).isNull());
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// The default theme as the build packs it.
TEST(DefaultTheme, HandDrawnReplacesEveryPicture)
{
    // Looks beside the built program, so the packed theme must have been built before this test
    // runs.
    const QString folder = QFileInfo(test::BinaryPath()).absolutePath() + QStringLiteral("/gfx/");
    const ThemeRegistry themes = DiscoverThemes(folder);
    ASSERT_EQ(themes.count(QStringLiteral("handdrawn")), 1u);
    EXPECT_EQ(themes.at(QStringLiteral("handdrawn")), QStringLiteral("Hand Drawn"));
    ImageRegistries registries;
    FillImageRegistryKeys(registries);
    for (int uiSize = 0; uiSize < 5; ++uiSize) {
        AppSettings settings;
        settings.uiTheme = QStringLiteral("handdrawn");
        settings.uiSize = uiSize;
        // Starts empty, unlike the fixture's map, so the count of 47 proves that each number was
        // filled by the theme itself.
        ThemeImages images;
        ASSERT_TRUE(LoadThemeImages(settings, themes, folder, registries, images, kAllThemeImages));
        EXPECT_EQ(images.size(), 3u + 22u + 22u);
        const int px = UiIconSize(uiSize);
        for (const auto& [key, n] : registries.toolbarIcons) EXPECT_EQ(images[n].size(), QSize(px, px)) << key.toStdString();
        for (const auto& [key, n] : registries.menuIcons) EXPECT_EQ(images[n].size(), QSize(16, 16)) << key.toStdString();
        // The button pictures keep their sizes at all five UI sizes: 64 pixels for Convert and 16
        // for InFiles.
        EXPECT_EQ(images[registries.buttonImages.at(QStringLiteral("Convert"))].size(), QSize(64, 64));
        EXPECT_EQ(images[registries.buttonImages.at(QStringLiteral("InFiles"))].size(), QSize(16, 16));
    }
}

}  // namespace
}  // namespace quorvel
