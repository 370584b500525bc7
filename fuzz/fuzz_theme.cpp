// Fuzz target: bytes as a theme archive, read as the window reads one at
// start-up: its display name, then "theme.cfg" and the pictures it names.
// Built for libFuzzer with clang, or with a replay main that runs a corpus.

#include "core/image_registry.h"
#include "gui/themes.h"
#include "settings/app_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace quorvel;

namespace {

struct Harness {
    QTemporaryDir dir;
    QString folder = dir.path() + u'/';
    QString path = folder + QStringLiteral("fuzz.zip");
    ImageRegistries registries;
    Harness() { FillImageRegistryKeys(registries); }
};

Harness& TheHarness()
{
    static Harness h;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = TheHarness();
    {
        QFile f(h.path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const ThemeRegistry themes = DiscoverThemes(h.folder);
    if (themes.size() != 1) __builtin_trap();  // the archive is listed whether it opens or not

    AppSettings s;
    ResetSettings(s, false);
    s.uiTheme = QStringLiteral("fuzz");
    s.uiSize = size > 0 ? data[0] % 6 : 0;  // several toolbar sizes
    ThemeImages images;
    const bool loaded = LoadThemeImages(s, themes, h.folder, h.registries, images, kAllThemeImages);
    if (!loaded && !images.empty()) __builtin_trap();  // a failed load changes nothing
    for (const auto& [number, image] : images)
        if (image.isNull()) __builtin_trap();
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
