#pragma once
// The list of recent output folders kept in "Recent Out Folders", without widgets.

#include "settings/app_settings.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// Field index + 1 of the tab-separated list, trimmed; empty when there is none.
QString RecentOutFolderAt(const AppSettings& s, int index);
// One folder when the paths agree once each ends with "/": letter case counts.
bool SameOutFolder(const QString& a, const QString& b);
// Puts folder first, keeps at most "Out Folders Number" folders, each once;
// false (and nothing changed) for an empty folder.
bool AddRecentOutFolder(AppSettings& s, const QString& folder);

struct OutputFolderListPlan {
    bool keep = true;   // the list stays as it is (no recent folders)
    QStringList items;
    int selected = 0;
};
// What FillOutputFolderList shows: the recent folders, outputFolder selected when listed.
OutputFolderListPlan PlanOutputFolderList(const AppSettings& s, const QString& outputFolder);

// The folder an accepted input file gives an empty output field: the job's
// input argument, else the file's own folder with its trailing "/".
QString OutputFolderForInput(const QString& inputArgument, const QString& path);
// Where the folder requester starts: the folder part of the list's text, else the job's folder.
QString OutputFolderRequesterStart(const QString& listText, const QString& outputFolder);

}  // namespace quorvel
