#pragma once
// What the main window rebuilds after the Preferences dialog has stored the
// settings. The steps are the window's; this file fixes their order.

#include "gui/preferences_values.h"

#include <functional>

namespace quorvel {

struct InterfaceRebuild {
    std::function<void(bool buttons, bool menus, bool toolbar)> loadThemeImages;
    std::function<void()> buildMenus;
    std::function<void()> buildToolbar;
    std::function<void()> buildFieldButtons;
    std::function<void()> refreshThemedGadgets;
    std::function<void()> relayout;                     // one resize event to the window
    std::function<bool()> hasOutputFormatList;
    std::function<void(int)> selectOutputFormat;        // the dialog's position in the list
    std::function<int()> outputFolderEntries;
    std::function<void()> fillOutputFolderList;
};

// Runs the rebuild for `change`, then the two list steps; the change is then none.
void ApplyInterfaceChange(InterfaceChange& change, const InterfaceRebuild& window, int outputFormatIndex,
                          int outFoldersNumber);

}  // namespace quorvel
