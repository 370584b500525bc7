#pragma once
// The main window's size, layout and geometry rules as plain values, so that
// tests check them without a window.

#include "settings/app_settings.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

namespace quorvel {

inline constexpr int MinimumWindowWidth = 510;
inline constexpr int WindowHeight = 260;

// Heights measured right after each bar is built.
struct BarHeights {
    int menu = 0;
    int toolbar = 0;
    int status = 0;
};

struct MainLayout {
    QRect container;                  // in the window's own coordinates
    int fieldWidth = 0;               // input field and both lists
    int fieldButtonX = 0;             // inside the container
    std::array<int, 3> fieldButtonY{};
    int convertX = 0;                 // inside the container
    QRect notice;                     // in the window's own coordinates
};

// `inner`: the window's inner size (menu bar included, as Qt counts it).
MainLayout LayoutFor(QSize inner, const BarHeights& bars);

// The fixed window height: 260, or more when a large toolbar would otherwise
// push the output-format list out of sight.
int FixedWindowHeight(const BarHeights& bars);

// Where a stored window goes: the stored rectangle, or centred on `primary`
// when it meets none of `screens` (a monitor that is gone).
QRect PlaceStoredWindow(const QRect& stored, const std::vector<QRect>& screens, const QRect& primary);

enum class WindowState { Normal, Maximized, Minimized };

struct ClosingWindow {
    WindowState state = WindowState::Normal;
    QPoint framePosition{};  // outer frame on the desktop
    QSize inner{};           // client area with the menu bar
    bool positionKnown = true;  // false where the platform cannot tell (Wayland)
};

// The shutdown rule for "IsMaximized", "X", "Y", "Width" and "Height", and
// "Out Folders History" 0 emptying "Recent Out Folders".
void StoreClosingWindow(AppSettings& s, const ClosingWindow& w);

}  // namespace quorvel
