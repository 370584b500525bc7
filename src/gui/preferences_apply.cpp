/*
 * Runs the window's rebuild steps in a fixed order for the kind of change, skipping steps that are
 * not set.
 */
#include "gui/preferences_apply.h"

namespace quorvel {

void ApplyInterfaceChange(InterfaceChange& change, const InterfaceRebuild& w, int outputFormatIndex,
                          int outFoldersNumber)
{
    auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (change == InterfaceChange::Toolbar) {
        if (w.loadThemeImages) w.loadThemeImages(false, false, true);
        call(w.buildToolbar);
        call(w.relayout);
    } else if (change == InterfaceChange::Theme) {
        // Images load first, so the parts built after them can use the new ones.
        if (w.loadThemeImages) w.loadThemeImages(true, true, true);
        call(w.buildMenus);
        call(w.buildToolbar);
        call(w.buildFieldButtons);
        call(w.refreshThemedGadgets);
        call(w.relayout);
    }
    // The list steps below run for None too; a negative format index keeps the selection.
    change = InterfaceChange::None;
    if (w.hasOutputFormatList && w.hasOutputFormatList() && w.selectOutputFormat && outputFormatIndex >= 0)
        w.selectOutputFormat(outputFormatIndex);
    if (w.outputFolderEntries && w.fillOutputFolderList && w.outputFolderEntries() != outFoldersNumber)
        w.fillOutputFolderList();
}

}  // namespace quorvel
