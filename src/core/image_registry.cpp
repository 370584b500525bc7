/*
 * Copies a fixed table of image keys and numbers into three maps, one for each place an image is
 * shown. The shared registries start empty, so FillImageRegistryKeys has to run on them before a
 * key can be found.
 */
#include "core/image_registry.h"

namespace quorvel {

namespace {

struct RegistryRow {
    const char* key;
    int button;  // 0: not in that registry (0 and 1 belong to unkeyed images)
    int menu;
    int toolbar;
};

const RegistryRow kRows[] = {
    {"Convert", 2, 18, 42},       {"InFiles", 3, 7, 31},         {"InFolder", 4, 8, 32},
    {"New", 0, 5, 29},            {"Add", 0, 6, 30},             {"OutFolder", 0, 9, 33},
    {"OutFormat", 0, 10, 34},     {"FavFolder", 0, 11, 35},      {"ImportFiles", 0, 12, 36},
    {"ExportFiles", 0, 13, 37},   {"Exit", 0, 14, 38},           {"Copy", 0, 15, 39},
    {"Delete", 0, 16, 40},        {"SelectAll", 0, 17, 41},      {"Error", 0, 19, 43},
    {"Preferences", 0, 20, 44},   {"CustomConverter", 0, 21, 45}, {"Help", 0, 22, 46},
    {"Email", 0, 25, 49},         {"Web", 0, 26, 50},            {"Updates", 0, 27, 51},
    {"About", 0, 28, 52},
};

}  // namespace

ImageRegistries& Registries()
{
    static ImageRegistries registries;
    return registries;
}

void FillImageRegistryKeys(ImageRegistries& r)
{
    for (const RegistryRow& row : kRows) {
        const QString key = QString::fromLatin1(row.key);
        // Button number 0 adds no entry, so a key such as New is absent from buttonImages rather
        // than mapped to 0. Filling again resets the table's keys and leaves other keys alone.
        if (row.button) r.buttonImages[key] = row.button;
        r.menuIcons[key] = row.menu;
        r.toolbarIcons[key] = row.toolbar;
    }
}

}  // namespace quorvel
