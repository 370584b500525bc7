// Fuzz target: bytes as a profile file, read by the INI reader and applied
// through the option table as a --profile would be. Built for libFuzzer with
// clang, or with a replay main that runs a corpus (the regression test).

#include "cli/profile_file.h"
#include "settings/app_settings.h"
#include "settings/preferences_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace quorvel;

namespace {

struct Harness {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("profile.ini"));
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
    AppSettings s;
    ResetSettings(s, false);
    if (!ApplyProfileFile(h.path, s)) __builtin_trap();  // a regular file below the cap always opens

    // The reader's other ways in, as the settings file uses them.
    PreferencesFile file;
    if (!file.OpenForReading(h.path)) __builtin_trap();
    for (const QString& section : {QString(), QStringLiteral("CLI"), QStringLiteral("Transform")}) {
        file.SelectSection(section);
        file.ExamineKeys();
        int keys = 0;
        while (file.NextKey() && keys < 1000) {
            const QString name = file.KeyName();
            (void)file.ReadInteger(name, 0);
            (void)file.ReadFloat(name, 0.0f);
            (void)file.ReadString(name, QString());
            ++keys;
        }
    }
    file.Close();
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
