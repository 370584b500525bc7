#pragma once
// The window face as start-up sees it: a module with one entry point. This
// header includes no widget; the executable and the module both read it.

#include "core/image_registry.h"
#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// The process-wide records as one side of the module boundary sees them. The
// module refuses to run when its view differs from the executable's: it would
// then work on copies that start-up never filled.
struct SharedRecords {
    const void* settings = nullptr;
    const void* formats = nullptr;
    const void* catalogue = nullptr;
    const void* registries = nullptr;
    friend bool operator==(const SharedRecords&, const SharedRecords&) = default;
};

inline SharedRecords RecordsInUse()
{
    return {&Settings(), &Formats(), &Catalogue(), &Registries()};
}

enum class WindowFaceMode { MainWindow, UninstallDialog, ScreenshotMode };

struct WindowFaceRequest {
    WindowFaceMode mode = WindowFaceMode::MainWindow;
    QString screenshotFolder;
    QString windowInput;  // MainWindow: a file for the input field (--window FILE)
    int argc = 0;
    char** argv = nullptr;
    SharedRecords records;  // the executable's view, RecordsInUse()
};

// The module's table, returned by its entry point.
struct WindowFaceFunctions {
    // Runs the requested face and returns the exit code (always 0).
    int (*runFace)(const WindowFaceRequest*);
    // The module's view of the records.
    SharedRecords (*records)();
};

inline constexpr const char* WindowFaceModule = "libquorvel_gui.so";
// Name of the module's entry point, an extern "C" function returning the table.
inline constexpr const char* WindowFaceEntryPoint = "quorvel_window_face_functions";

}  // namespace quorvel
