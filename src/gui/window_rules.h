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

// What the fonts and the style need of the main window's rows; the defaults
// are what the default font needs, and give the window's own coordinates.
struct FieldMetrics {
    int textHeight = 14;   // a label's line of text
    int editHeight = 20;   // the input field that fits its text
    int listHeight = 21;   // a drop-down list that fits its text and item icon
};

// The rows of the container: each label just above its field, so a taller
// font pushes the rows down instead of under the next field.
struct MainRows {
    std::array<QRect, 3> labels;  // x and width as at creation; LayoutFor changes neither
    std::array<QRect, 3> fields;
    std::array<int, 3> fieldButtonY{};
    int convertY = 20;
    int contentHeight = 124;  // the container's height the rows need
    int noticeHeight = 20;
    int noticeBand = 40;      // below the container
};

MainRows RowsFor(const FieldMetrics& m);

struct MainLayout {
    QRect container;                  // in the window's own coordinates
    int fieldWidth = 0;               // input field and both lists
    int fieldButtonX = 0;             // inside the container
    std::array<int, 3> fieldButtonY{};
    int convertX = 0;                 // inside the container
    QRect notice;                     // in the window's own coordinates
};

// `inner`: the window's inner size (menu bar included, as Qt counts it).
MainLayout LayoutFor(QSize inner, const BarHeights& bars, const MainRows& rows = RowsFor({}));

// The fixed window height: 260, or more when a large toolbar would otherwise
// push the output-format list out of sight.
int FixedWindowHeight(const BarHeights& bars, const MainRows& rows = RowsFor({}));

// Where a stored window goes: the stored rectangle, or centred on `primary`
// when it meets none of `screens` (a monitor that is gone).
QRect PlaceStoredWindow(const QRect& stored, const std::vector<QRect>& screens, const QRect& primary);

// Where a dialog's frame goes: `wanted`, moved only as far as it must be to
// lie inside `available`; one larger than `available` is cut to its size.
QRect KeepInside(const QRect& wanted, const QRect& available);
// The inner size of a dialog whose `content` scrolls within `room`: the
// content's size where it fits, else the room, with the width or height of a
// scroll bar added for the other direction when that still fits.
QSize ScrolledSize(QSize content, QSize room, int scrollBar);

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
