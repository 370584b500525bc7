#pragma once
// The console: UTF-8 lines on standard output, the terminal title, key waits.

#include <QString>

namespace quorvel {

void OpenConsole();
// Puts back the terminal title that the first SetConsoleTitle saved.
void CloseConsole();
// Only on a terminal: saves its title on the terminal's title stack (once), then sets it.
void SetConsoleTitle(const QString& title);
void PrintLine(const QString& text);
// One UTF-8 line on standard error: what went wrong, also when stdout is quiet.
void PrintErrorLine(const QString& text);
// Waits for one key on a terminal; returns at once when standard input is not one.
void WaitForKey();

}  // namespace quorvel
