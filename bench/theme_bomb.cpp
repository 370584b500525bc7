// Time and peak memory of loading a theme whose picture entries are zip bombs:
// writes the archives (1 GiB of zeros per bomb entry by default), then loads
// each one with every flag set, as start-up does.
//   quorvel_theme_bomb <folder> [GiB]

#include "core/image_registry.h"
#include "gui/themes.h"
#include "settings/app_settings.h"
#include "theme_zip.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace quorvel;

namespace {

long PeakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [GiB]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    const uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1) << 30;
    const QByteArray cfg = test::CrLfText({"[Theme]", "Name = Bomb", "[Buttons]", "Convert = convert", "[Icons]",
                                           "Convert = convert", "Help = help"});
    const auto zeros = [](uint64_t, QByteArray& piece) { piece.fill('\0'); };
    const auto write = [&](const QString& id, const std::string& name) {
        const QString path = folder + id + ".zip";
        if (!QFileInfo::exists(path) && !test::WriteZipStream(path, {{"theme.cfg", cfg}}, name, size, zeros)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        return path;
    };
    write("bomb", "convert_16.png");
    // The same bomb whose central directory and local header claim 100 bytes.
    {
        const QString liar = folder + "liar.zip";
        if (!QFileInfo::exists(liar)) {
            QFile in(folder + "bomb.zip");
            in.open(QIODevice::ReadOnly);
            QByteArray bytes = in.readAll();
            test::PatchZipStatedSize(bytes, "convert_16.png", 100);
            QFile out(liar);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
    }
    // A "theme.cfg" of that size: the text, then zeros; one real picture beside it.
    {
        const QString path = folder + "cfgbomb.zip";
        const auto text = [&](uint64_t at, QByteArray& piece) {
            piece.fill('\0');
            if (at == 0) piece.replace(0, cfg.size(), cfg);
        };
        if (!QFileInfo::exists(path) &&
            !test::WriteZipStream(path, {{"convert_16.png", test::SolidPng(16, 16, Qt::red)}}, "theme.cfg", size, text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    ImageRegistries registries;
    FillImageRegistryKeys(registries);
    const ThemeRegistry themes = DiscoverThemes(folder);
    std::printf("peak before loading: %ld KiB\n", PeakKiB());
    for (const char* id : {"bomb", "liar", "cfgbomb"}) {
        AppSettings settings;
        settings.uiTheme = QString::fromLatin1(id);
        settings.uiSize = 2;
        ThemeImages images;
        const auto start = std::chrono::steady_clock::now();
        const bool opened = LoadThemeImages(settings, themes, folder, registries, images, kAllThemeImages);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-8s archive %8lld bytes: opened %d, pictures replaced %zu, %.2f ms, peak %ld KiB\n", id,
                    static_cast<long long>(QFileInfo(folder + id + ".zip").size()), opened, images.size(), ms,
                    PeakKiB());
    }
    return 0;
}
