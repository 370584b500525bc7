// Recent output folders and requester filters, without a QApplication.

#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "gui/file_filters.h"
#include "gui/recent_folders.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

using namespace quorvel;

namespace {

// Tests the remembered output folders, which live in the settings as one tab-separated string with
// the newest first. Adding a folder rewrites that string within the configured number of entries,
// and the lookup by index and the plan for the list widget read it back. The later tests turn file
// formats into requester filter strings and pick a file from dropped data. Those need the message
// catalogue and the format table built first, so each of them builds its own.
class RecentFolders : public ::testing::Test {
protected:
    void SetUp() override { ResetSettings(s, false); }
    // Splitting an empty string still gives one empty item, so tests for an empty list look at the
    // setting itself.
    QStringList Listed() const { return s.recentOutFolders.split(u'\t'); }
    AppSettings s;
};

TEST_F(RecentFolders, FieldsByIndexTrimmed)
{
    // Two tabs in a row make an empty field that keeps its place, so "/d/" has index 3 and not 2.
    // An index outside the list, -1 included, gives an empty folder like the gap does.
    s.recentOutFolders = QStringLiteral(" /a/ \t/b/\t\t/d/");
    struct Case { int index; const char* folder; };
    const Case cases[] = {{0, "/a/"}, {1, "/b/"}, {2, ""}, {3, "/d/"}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(RecentOutFolderAt(s, c.index), QLatin1String(c.folder)) << c.index;
    s.recentOutFolders.clear();
    EXPECT_TRUE(RecentOutFolderAt(s, 0).isEmpty());
}

TEST_F(RecentFolders, NewestFirstEachOnceAtMostN)
{
    s.outFoldersNumber = 5;
    // An empty folder is refused with false and leaves the setting untouched, so no blank entry
    // can push out a real one.
    EXPECT_FALSE(AddRecentOutFolder(s, QString()));
    EXPECT_TRUE(s.recentOutFolders.isEmpty());
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(AddRecentOutFolder(s, QStringLiteral("/f%1/").arg(i)));
    EXPECT_EQ(Listed(), QStringList({"/f5/", "/f4/", "/f3/", "/f2/", "/f1/"}));
    AddRecentOutFolder(s, QStringLiteral("/f6/"));  // the oldest goes
    EXPECT_EQ(Listed(), QStringList({"/f6/", "/f5/", "/f4/", "/f3/", "/f2/"}));
    AddRecentOutFolder(s, QStringLiteral("/f3/"));  // moves to the front, no second copy
    EXPECT_EQ(Listed(), QStringList({"/f3/", "/f6/", "/f5/", "/f4/", "/f2/"}));
}

TEST_F(RecentFolders, OneKeepsOnlyTheNewest)
{
    // With room for one entry no separator may remain, so the whole setting equals the newest
    // path.
    s.outFoldersNumber = 1;
    AddRecentOutFolder(s, QStringLiteral("/a/"));
    AddRecentOutFolder(s, QStringLiteral("/b/"));
    EXPECT_EQ(s.recentOutFolders, QStringLiteral("/b/"));
}

TEST_F(RecentFolders, ExactPathsOnceEachEndsWithSlash)
{
    s.outFoldersNumber = 5;
    AddRecentOutFolder(s, QStringLiteral("/tmp/out/"));
    AddRecentOutFolder(s, QStringLiteral("/tmp/OUT/"));  // another folder on Linux
    EXPECT_EQ(Listed(), QStringList({"/tmp/OUT/", "/tmp/out/"}));
    // Matching ignores a missing closing slash, but the newly given text replaces the old one. The
    // entry therefore moves to the front and loses its slash.
    AddRecentOutFolder(s, QStringLiteral("/tmp/out"));  // the same folder as "/tmp/out/"
    EXPECT_EQ(Listed(), QStringList({"/tmp/out", "/tmp/OUT/"}));

    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"x", "x/", true},
        {"/a/b", "/a/b/", true},
        {"/a/b/", "/a/b/", true},
        {"/a/B/", "/a/b/", false},
        {"/a/b/", "/a/b/c/", false},
        // Different texts whose CRC-32 agree ("plumless" / "buckeroo") stay apart.
        {"plumless", "buckeroo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameOutFolder(QLatin1String(c.a), QLatin1String(c.b)), c.same) << c.a << " / " << c.b;
}

// The same pair goes through the list itself. A comparison by checksum would take the second name
// for a repeat of the first and drop it.
TEST_F(RecentFolders, CollidingChecksumsNeverMerge)
{
    s.outFoldersNumber = 5;
    AddRecentOutFolder(s, QStringLiteral("plumless"));
    AddRecentOutFolder(s, QStringLiteral("buckeroo"));
    EXPECT_EQ(Listed(), QStringList({"buckeroo", "plumless"}));
}

TEST_F(RecentFolders, ListPlanSelectsTheOutputFolder)
{
    // The plan is bound by the same number as the recording. The string below is set directly with
    // four folders, so the cut to three has to happen while planning.
    s.outFoldersNumber = 3;
    OutputFolderListPlan plan = PlanOutputFolderList(s, QStringLiteral("/a/"));
    EXPECT_TRUE(plan.keep);  // nothing recorded: the list stays as it is
    s.recentOutFolders = QStringLiteral("/a/\t/b/\t/c/\t/d/");
    plan = PlanOutputFolderList(s, QStringLiteral("/b/"));
    EXPECT_FALSE(plan.keep);
    EXPECT_EQ(plan.items, QStringList({"/a/", "/b/", "/c/"}));  // "Out Folders Number" items at most
    EXPECT_EQ(plan.selected, 1);
    EXPECT_EQ(PlanOutputFolderList(s, QStringLiteral("/B/")).selected, 0);  // exact, case-sensitive
    // "/d/" is recorded, but it is the fourth entry and falls to the limit. The selection then
    // goes to the first item, as for a folder that was never recorded.
    EXPECT_EQ(PlanOutputFolderList(s, QStringLiteral("/d/")).selected, 0);  // not listed
}

// A folder already given wins over the folder of the input file. The requester starts from the
// list text up to its last slash, so "/list/sub" opens "/list/" while "/list/sub/" opens the
// folder itself; an empty text falls back to the job's folder.
TEST_F(RecentFolders, FolderOfAnInputAndRequesterStart)
{
    EXPECT_EQ(OutputFolderForInput(QString(), QStringLiteral("/pics/a.png")), QStringLiteral("/pics/"));
    EXPECT_EQ(OutputFolderForInput(QStringLiteral("/given/"), QStringLiteral("/pics/a.png")), QStringLiteral("/given/"));
    EXPECT_EQ(OutputFolderRequesterStart(QString(), QStringLiteral("/job/")), QStringLiteral("/job/"));
    EXPECT_EQ(OutputFolderRequesterStart(QStringLiteral("/list/sub/"), QStringLiteral("/job/")), QStringLiteral("/list/sub/"));
    EXPECT_EQ(OutputFolderRequesterStart(QStringLiteral("/list/sub"), QStringLiteral("/job/")), QStringLiteral("/list/"));
}

TEST(RequesterFilters, InputFilterInQtForm)
{
    BuildMessageCatalogue();
    FormatTable table;
    BuildInputFormats(table);
    BuildOutputFormats(table);
    BuildAcceptedInputExtensions(table);
    EXPECT_EQ(BuildInputFileFilter(table),
              QStringLiteral("All Supported Files (*.png);;Portable Network Graphics (*.png);;All Files (*)"));

    // Several extensions: all in order in the first entry, each description's patterns newest first.
    table.acceptedInputExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("jpe"), QString()};
    EXPECT_EQ(BuildInputFileFilter(table),
              QStringLiteral("All Supported Files (*.jpg *.jpeg *.png *.jpe);;JPEG File (*.jpe *.jpeg *.jpg);;"
                             "Portable Network Graphics (*.png);;All Files (*)"));
}

// This filter takes no format table, so it offers bitmaps and JPEG files for a watermark even
// where the input filter lists PNG only.
TEST(RequesterFilters, WatermarkFilterInQtForm)
{
    BuildMessageCatalogue();
    EXPECT_EQ(BuildWatermarkImageFilter(),
              QStringLiteral("All Supported Files (*.png *.bmp *.rle *.dib *.jpg *.jpeg *.jpe *.jif);;"
                             "Portable Network Graphics (*.png);;Windows or OS/2 Bitmap (*.bmp *.rle *.dib);;"
                             "JPEG File (*.jpg *.jpeg *.jpe *.jif);;All Files (*)"));
}

TEST(DroppedFiles, FirstAcceptedLocalFileOrWhyNone)
{
    BuildMessageCatalogue();
    FormatTable table;
    BuildInputFormats(table);
    BuildAcceptedInputExtensions(table);
    const auto local = [](const char* path) { return QUrl::fromLocalFile(QLatin1String(path)); };
    const QUrl web(QStringLiteral("https://example.org/a.png"));
    struct Case {
        const char* name;
        QList<QUrl> urls;  // empty: plain text, no file list
        const char* path;
        DropPlan::Refusal refusal;
        const char* status;
    };
    using R = DropPlan::Refusal;
    // Only local files count. Three of them with an accepted one give a notice naming the choice,
    // while a web address beside a single local file gives none. If no local file is accepted, the
    // first one is named in the refusal, and a folder is shown without its closing slash.
    const Case cases[] = {
        {"one png", {local("/in/one.png")}, "/in/one.png", R::None, ""},
        {"upper-case extension", {local("/in/ONE.PNG")}, "/in/ONE.PNG", R::None, ""},
        {"three pngs", {local("/in/one.png"), local("/in/two.png"), local("/in/three.png")}, "/in/one.png", R::None,
         "3 files dropped, the first PNG taken: one.png"},
        {"a jpeg before the png", {local("/in/a.jpg"), local("/in/b.png")}, "/in/b.png", R::None,
         "2 files dropped, the first PNG taken: b.png"},
        {"remote first", {web, local("/in/b.png")}, "/in/b.png", R::None, ""},
        {"no png", {local("/in/a.jpg"), local("/in/c.txt")}, "", R::NotAccepted, "Not a PNG file: a.jpg"},
        {"a folder", {local("/in/pictures/")}, "", R::NotAccepted, "Not a PNG file: pictures"},
        {"remote only", {web}, "", R::NoLocalFile, "Only a PNG file can be dropped here"},
        {"plain text", {}, "", R::NoLocalFile, "Only a PNG file can be dropped here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        // Text that looks like a path is still not a file list, so it is refused like a drop
        // without local files.
        if (c.urls.isEmpty()) data.setText(QStringLiteral("/in/one.png"));
        else data.setUrls(c.urls);
        const DropPlan plan = PlanDrop(&data, table);
        EXPECT_EQ(plan.path, QLatin1String(c.path));
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(DropStatusText(plan), QLatin1String(c.status));
    }
    // A missing data object is a valid call and is answered with a refusal.
    EXPECT_EQ(PlanDrop(nullptr, table).refusal, R::NoLocalFile);
}

}  // namespace
