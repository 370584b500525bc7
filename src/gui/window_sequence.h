#pragma once
// The window run from the data folder to the saved settings.

#include "gui/main_window.h"

namespace quorvel {

// Resolves the data folder, loads "config.ini", builds the catalogue, the
// images and the theme, opens the main window and runs it until it closes;
// then stores the geometry and writes the settings back. A given input file
// (a relative name against the current directory) goes into the input field
// once the window is up, as if typed there.
int RunWindowSequence(WindowRecords records, const QString& inputFile = {});

// Runs the window's events until the user quits (the close box, Alt+X, or a
// termination signal).
void RunEventLoop();

// Folder and file name of the settings of a window run.
QString WindowSettingsFilePath();

// SIGTERM, SIGHUP and SIGINT as a close request of `window` (nullptr: none).
void CloseOnTerminationSignals(MainWindow* window);
// Whether such a signal has come: nothing new is asked or shown after it.
bool ShutdownRequested();
// Readable while a signal waits to be handled (-1 before they are caught):
// work that blocks the window's thread polls it to end early.
int TerminationSignalDescriptor();

}  // namespace quorvel
