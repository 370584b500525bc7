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
// Replays every file of the folders given, as the regression test does.
int main(int argc, char** argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        QDir folder(QString::fromLocal8Bit(argv[i]));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) return 1;
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            ++runs;
        }
    }
    std::printf("replayed %d inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
#endif
