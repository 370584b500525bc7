/*
 * Checks that reloading the interface theme reaches the icons of a live main window. The fixture
 * writes two single-colour archives, red (complete) and blue (no Help), and builds the window over
 * built-in pictures of a third colour, so one centre pixel tells where an icon came from. A test
 * edits the settings record, calls ReloadInterfaceTheme and reads the icons back. The reload takes
 * no settings argument: it sees the edit through the record the window was built with, so the edit
 * has to come first.
 */
#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "gui/built_in_images.h"
#include "gui/commands.h"
#include "gui/interface_theme.h"
#include "gui/main_window.h"
#include "settings/app_settings.h"
#include "test_support.h"
#include "theme_zip.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace quorvel {
namespace {

using test::CrLfText;
using test::SolidPng;

// A theme whose every picture is one colour; `without` has no line and no picture.
std::vector<test::ZipEntry> SolidTheme(QColor colour, const std::string& without = {})
{
    ImageRegistries r;
    FillImageRegistryKeys(r);
    std::vector<std::string> lines = {"[Theme]", "Name = Solid", "[Buttons]"};
    // Button lines add no pictures of their own: the files come from the menu loop below, so a
    // button finds one when the menu registry holds the same key.
    for (const auto& [key, n] : r.buttonImages) lines.push_back(key.toStdString() + " = " + key.toLower().toStdString());
    lines.push_back("[Icons]");
    std::vector<test::ZipEntry> entries;
    for (const auto& [key, n] : r.menuIcons) {
        // Skips the line and the pictures together, so the theme says nothing at all about this
        // key.
        if (key.toStdString() == without) continue;
        lines.push_back(key.toStdString() + " = " + key.toLower().toStdString());
        for (int px : {16, 24, 32, 48, 64})
            entries.push_back({key.toLower().toStdString() + "_" + std::to_string(px) + ".png", SolidPng(px, px, colour)});
    }
    entries.push_back({"theme.cfg", CrLfText(lines)});
    return entries;
}

// Reads the centre pixel, (8, 8) at the default edge, and forces its alpha to 255 so that it
// compares equal to qRgb() values. A null icon or image gives 0, which no opaque colour equals.
QRgb IconColour(const QIcon& icon, int edge = 16)
{
    if (icon.isNull()) return 0;
    const QImage image = icon.pixmap(edge, edge).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) | 0xff000000u;
}

// The largest size an icon offers.
int IconEdge(const QIcon& icon)
{
    int edge = 0;
    for (const QSize& s : icon.availableSizes()) edge = std::max(edge, s.width());
    return edge;
}

// Counts resize events without consuming them: returning false lets the watched object still
// handle each one.
struct ResizeCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Resize;
        return false;
    }
};

// Differs from pure red, pure blue and the 0 of a missing icon, so a built-in picture cannot be
// mistaken for any of them.
const QRgb kBuiltin = qRgb(0, 0, 1);

// The window is built over the records declared before it. Being the last member, it is destroyed
// first, while those records still exist.
class ThemeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings(settings, false);
        settings.uiTheme = QStringLiteral("red");
        settings.uiSize = 2;
        FillImageRegistryKeys(registries);
        // Needs the keys filled in just above. Each number gets a 16-pixel picture and a 32-pixel
        // one for 2x screens, both in the built-in colour.
        for (const auto* reg : {&registries.buttonImages, &registries.menuIcons, &registries.toolbarIcons})
            for (const auto& [key, n] : *reg) {
                QImage i(16, 16, QImage::Format_ARGB32);
                i.fill(kBuiltin);
                images.byNumber[n].normal = i;
                images.byNumber[n].doubled = i.scaled(32, 32);
            }
        ASSERT_TRUE(test::WriteZip(folder() + "red.zip", SolidTheme(Qt::red)));
        ASSERT_TRUE(test::WriteZip(folder() + "blue.zip", SolidTheme(Qt::blue, "Help")));
        // Runs after both archives are written, since a theme has to be on disk to be found.
        themes = DiscoverThemes(folder());
        window = std::make_unique<MainWindow>(WindowRecords{settings, job, formats, registries, images});
        // The lists need rows, because the theme test reads the icon of each item.
        window->OutputFolderList()->addItem(QStringLiteral("/tmp/a/"));
        window->OutputFolderList()->addItem(QStringLiteral("/tmp/b/"));
        window->OutputFormatList()->addItem(QStringLiteral("DDS"));
    }
    QString folder() const { return dir.path() + u'/'; }
    // Searches the current toolbar on each call, because a reload may replace the toolbar and its
    // actions. Gives null when no action carries the command.
    QAction* ToolbarAction(int command) const
    {
        for (QAction* a : window->MainToolbar()->actions())
            if (a->data().toInt() == command) return a;
        return nullptr;
    }

    test::TempDir dir;
    AppSettings settings;
    ConversionJob job;
    FormatTable formats;
    ImageRegistries registries;
    InterfaceImages images;
    ThemeRegistry themes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ThemeWindow, ThemeChangeGivesEveryGadgetItsNewIcon)
{
    // Proves the starting state, so that red afterwards can only come from the reload.
    ASSERT_EQ(IconColour(window->ConvertButton()->icon()), kBuiltin);
    ReloadInterfaceTheme(*window, ThemeReload::Theme, themes, folder());
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(IconColour(window->ConvertButton()->icon()), red);
    for (int i = 0; i < window->OutputFolderList()->count(); ++i)
        EXPECT_EQ(IconColour(window->OutputFolderList()->itemIcon(i)), red) << i;
    EXPECT_EQ(IconColour(window->OutputFormatList()->itemIcon(0)), red);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(IconColour(window->FieldButton(i)->actions().at(0)->icon()), red) << i;
    ASSERT_NE(window->MenuAction(CmdPreferences), nullptr);
    EXPECT_EQ(IconColour(window->MenuAction(CmdPreferences)->icon()), red);
    ASSERT_NE(ToolbarAction(CmdPreferences), nullptr);
    // The theme's 32-pixel picture, and its 64-pixel one for a 2x screen.
    EXPECT_TRUE(ToolbarAction(CmdPreferences)->icon().availableSizes().contains(QSize(32, 32)));
    // UI size 2 means 32 pixels, so the twice-size form is 64, the largest picture in the archive.
    EXPECT_EQ(IconEdge(ToolbarAction(CmdPreferences)->icon()), 64);
    EXPECT_EQ(IconColour(ToolbarAction(CmdPreferences)->icon(), 64), red);
    // The built-in twice-size picture no longer shows through at 32 pixels.
    EXPECT_EQ(IconColour(window->MenuAction(CmdPreferences)->icon(), 32), red);

    // Blue lacks "Help": the red one stays, every other icon turns blue.
    settings.uiTheme = QStringLiteral("blue");
    ReloadInterfaceTheme(*window, ThemeReload::Theme, themes, folder());
    EXPECT_EQ(IconColour(window->ConvertButton()->icon()), qRgb(0, 0, 255));
    EXPECT_EQ(IconColour(window->MenuAction(CmdPreferences)->icon()), qRgb(0, 0, 255));
    ASSERT_NE(window->MenuAction(CmdManual), nullptr);
    EXPECT_EQ(IconColour(window->MenuAction(CmdManual)->icon()), red);

    // The built-in icons chosen (an empty id): no theme's picture stays, not even red's "Help".
    settings.uiTheme.clear();
    ReloadInterfaceTheme(*window, ThemeReload::Theme, themes, folder());
    InterfaceImages builtIn;
    // The expected icons come from a separate load of the real built-in pictures, not from
    // kBuiltin.
    ASSERT_EQ(LoadBuiltInImages(registries, builtIn), 0);
    EXPECT_EQ(settings.uiTheme, QString());
    EXPECT_EQ(IconColour(window->ConvertButton()->icon()),
              IconColour(builtIn.Icon(registries.buttonImages, QStringLiteral("Convert"))));
    EXPECT_EQ(IconColour(window->MenuAction(CmdManual)->icon()),
              IconColour(builtIn.Icon(registries.menuIcons, QStringLiteral("Help"))));
    // Without this, the comparison above would also pass if the built-in picture happened to have
    // a red centre.
    EXPECT_NE(IconColour(window->MenuAction(CmdManual)->icon()), red);
}

TEST_F(ThemeWindow, SizeChangeRebuildsOnlyTheToolbar)
{
    ReloadInterfaceTheme(*window, ThemeReload::Theme, themes, folder());
    QAction* menuBefore = window->MenuAction(CmdPreferences);
    QToolBar* toolbarBefore = window->MainToolbar();
    ResizeCounter resized;
    // Installed after the first reload, so the filter starts watching with the toolbar rebuild.
    window->installEventFilter(&resized);
    settings.uiTheme = QStringLiteral("blue");  // a theme change the toolbar reload must not apply to menus
    settings.uiSize = 4;
    ReloadInterfaceTheme(*window, ThemeReload::Toolbar, themes, folder());
    // The same pointer means the menu was not rebuilt; the red icon below means it was not
    // repainted either.
    EXPECT_EQ(window->MenuAction(CmdPreferences), menuBefore);
    EXPECT_EQ(IconColour(window->MenuAction(CmdPreferences)->icon()), qRgb(255, 0, 0));
    EXPECT_NE(window->MainToolbar(), toolbarBefore);
    EXPECT_EQ(window->MainToolbar()->iconSize(), QSize(64, 64));
    ASSERT_NE(ToolbarAction(CmdPreferences), nullptr);
    // At UI size 4 the toolbar uses 64 pixels and the archive has no 128, so no larger form is on
    // offer.
    EXPECT_EQ(IconEdge(ToolbarAction(CmdPreferences)->icon()), 64);
    EXPECT_EQ(IconColour(ToolbarAction(CmdPreferences)->icon(), 64), qRgb(0, 0, 255));
    EXPECT_EQ(IconColour(window->ConvertButton()->icon()), qRgb(255, 0, 0));
    // No event loop runs here, so a queued resize is delivered by hand. One resize in total must
    // have reached the filter.
    QCoreApplication::sendPostedEvents(window.get(), QEvent::Resize);
    EXPECT_EQ(resized.count, 1);
}

TEST_F(ThemeWindow, AThemeWithoutArchiveFallsBackAndSaysSo)
{
    settings.uiTheme = QStringLiteral("gone");
    // No archive has the id "gone", so the reload has to pick another theme and write its id back
    // into the settings.
    ReloadInterfaceTheme(*window, ThemeReload::Theme, themes, folder());
    EXPECT_EQ(settings.uiTheme, QStringLiteral("red"));  // "red" sorts after "blue"
    EXPECT_EQ(IconColour(window->ConvertButton()->icon()), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace quorvel
