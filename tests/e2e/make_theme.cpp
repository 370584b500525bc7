// Writes theme archives for the tests that run the real binary:
//   make_theme <zip> solid <rrggbb> <display name>  every picture of one colour
//   make_theme <zip> bomb <MiB>                     "convert" pictures inflating to MiB of zeros

#include "core/image_registry.h"
#include "theme_zip.h"

#include <QColor>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quorvel;

int main(int argc, char** argv)
{
    // Both kinds need three arguments; the display name is optional and falls back to "Test".
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <zip> solid <rrggbb> <name> | bomb <MiB>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::string kind = argv[2];
    ImageRegistries r;
    FillImageRegistryKeys(r);
    std::vector<std::string> lines = {"[Theme]", std::string("Name = ") + (argc > 4 ? argv[4] : "Test"), "[Buttons]"};
    // Each key points to its own lower-case form, which is also the stem of the picture names, as
    // in "convert_16.png".
    for (const auto& [key, n] : r.buttonImages) lines.push_back(key.toStdString() + " = " + key.toLower().toStdString());
    lines.push_back("[Icons]");
    for (const auto& [key, n] : r.menuIcons) lines.push_back(key.toStdString() + " = " + key.toLower().toStdString());
    std::vector<test::ZipEntry> entries = {{"theme.cfg", test::CrLfText(lines)}};
    if (kind == "solid") {
        const QColor colour(QStringLiteral("#") + QString::fromLatin1(argv[3]));
        for (const auto& [key, n] : r.menuIcons)
            for (int px : {16, 24, 32, 48, 64})
                entries.push_back({key.toLower().toStdString() + "_" + std::to_string(px) + ".png",
                                   test::SolidPng(px, px, colour)});
        return test::WriteZip(path, entries) ? 0 : 1;
    }
    if (kind == "bomb") {
        // MiB to bytes: 3 << 20 is 3145728. Text that is no number gives 0.
        const uint64_t size = std::strtoull(argv[3], nullptr, 10) << 20;
        // Overwrites the piece at the size it already has, so the writer must size it first; the
        // offset does not matter for zeros.
        const auto zeros = [](uint64_t, QByteArray& piece) { piece.fill('\0'); };
        return test::WriteZipStream(path, entries, "convert_16.png", size, zeros) ? 0 : 1;
    }
    // An unknown kind writes nothing and returns 2 like a usage error, while 1 means that writing
    // failed.
    return 2;
}
