// Fuzz target: bytes as the settings file "config.ini". The settings read
// from it are saved, and what was saved must read back as the same settings
// and save again as the same bytes. Built for libFuzzer with clang, or with a
// replay main that runs a corpus (the regression test).

#include "settings/app_settings.h"
#include "settings/format_lists.h"
#include "settings/preferences_file.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace quorvel;

namespace {

// Each run saves twice and every save syncs: in memory where there is a place for it.
QString ScratchTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QFileInfo(shm).isDir() ? shm : QDir::tempPath()) + QStringLiteral("/quorvel-fuzz-XXXXXX");
}

struct Harness {
    QTemporaryDir dir{ScratchTemplate()};
    QString path = dir.filePath(QStringLiteral("config.ini"));
};

Harness& TheHarness()
{
    static Harness h;
    return h;
}

QByteArray ReadBack(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) __builtin_trap();
    return f.readAll();
}

bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;  // a zero's sign is not kept
}

// Rows a save keeps: not the ones only read, those of formats this build does
// not list, nor the window's place unless kept; the layout version is written
// as the current one.
bool Saved(const AppSettings& s, const SettingRow& row)
{
    if (!row.written) return false;
    if (row.inputFormat && !SupportedInputFormats().contains(QLatin1String(row.inputFormat))) return false;
    if (row.outputFormat && !SupportedOutputFormats().contains(QLatin1String(row.outputFormat))) return false;
    const auto version = std::get_if<int32_t AppSettings::*>(&row.field);
    if (version && *version == &AppSettings::cfg) return false;
    return std::strcmp(row.group, "Window") != 0 || s.saveWindowPosition == 1;
}

void ExpectSame(const AppSettings& a, const AppSettings& b)
{
    for (const SettingRow& row : SettingsTable()) {
        if (!Saved(a, row)) continue;
        bool same;
        if (IsTextSetting(row)) same = SettingText(a, row) == SettingText(b, row);
        else if (row.type == SettingType::Float) same = SameFloat(SettingFloat(a, row), SettingFloat(b, row));
        else same = SettingNumber(a, row) == SettingNumber(b, row);
        if (!same) {
            std::fprintf(stderr, "round trip changed [%s] %s\n", row.group, row.key);
            std::abort();
        }
    }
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
    AppSettings first;
    first.settingsFilePath = h.path;
    if (!LoadSettings(first)) __builtin_trap();  // a regular file below the cap always reads
    if (!SaveSettings(first)) __builtin_trap();
    const QByteArray saved = ReadBack(h.path);
    if (static_cast<uint64_t>(saved.size()) > PreferencesFile::MaxFileBytes) __builtin_trap();

    AppSettings second;
    second.settingsFilePath = h.path;
    if (!LoadSettings(second)) __builtin_trap();
    ExpectSame(first, second);
    if (!SaveSettings(second)) __builtin_trap();
    if (ReadBack(h.path) != saved) {
        std::fprintf(stderr, "a second save wrote other bytes\n");
        std::abort();
    }
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
