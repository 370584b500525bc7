/*
 * Checks which rebuild steps ApplyInterfaceChange runs for a change, and in what order. A Recorder
 * takes the window's place: its callbacks append short texts to one list, its two queries answer
 * from plain fields, and the joined list is compared with the expected text.
 */
#include "gui/preferences_apply.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorvel {
namespace {

struct Recorder {
    QStringList calls;
    bool formatList = true;
    int folders = 5;

    // The callbacks capture this, so the Recorder must outlive the returned InterfaceRebuild.
    InterfaceRebuild Window()
    {
        InterfaceRebuild w;
        w.loadThemeImages = [this](bool b, bool m, bool t) {
            calls << QStringLiteral("load %1%2%3").arg(int(b)).arg(int(m)).arg(int(t));
        };
        w.buildMenus = [this] { calls << QStringLiteral("menus"); };
        w.buildToolbar = [this] { calls << QStringLiteral("toolbar"); };
        w.buildFieldButtons = [this] { calls << QStringLiteral("fields"); };
        w.refreshThemedGadgets = [this] { calls << QStringLiteral("gadgets"); };
        w.relayout = [this] { calls << QStringLiteral("resize"); };
        w.hasOutputFormatList = [this] { return formatList; };
        w.selectOutputFormat = [this](int i) { calls << QStringLiteral("format %1").arg(i); };
        w.outputFolderEntries = [this] { return folders; };
        w.fillOutputFolderList = [this] { calls << QStringLiteral("folders"); };
        return w;
    }
};

TEST(ApplyInterfaceChange, StepsInOrderForEachChange)
{
    struct Case { InterfaceChange change; bool formatList; int folders; const char* calls; };
    const Case cases[] = {
        {InterfaceChange::None, true, 5, "format 0"},
        {InterfaceChange::None, false, 3, "folders"},
        {InterfaceChange::Toolbar, true, 5, "load 001,toolbar,resize,format 0"},
        {InterfaceChange::Theme, true, 9, "load 111,menus,toolbar,fields,gadgets,resize,format 0,folders"},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.formatList = c.formatList;
        r.folders = c.folders;
        InterfaceChange change = c.change;
        // The folder list is refilled when its count differs from the 5 passed here: 3 and 9 give
        // "folders", 5 does not. change is a local copy because the call resets it to None.
        ApplyInterfaceChange(change, r.Window(), 0, 5);
        EXPECT_EQ(r.calls.join(u','), QString::fromLatin1(c.calls)) << c.calls;
        EXPECT_EQ(change, InterfaceChange::None);
    }
}

}  // namespace
}  // namespace quorvel
