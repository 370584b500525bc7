// What opening Preferences costs with long list settings, measured as the peak
// resident size of a child process (this binary started again in its
// measuring mode), so nothing else the tests allocate counts.

#include "gui/preferences_dialog.h"

#include "engine/host/format_table.h"
#include "settings/app_settings.h"
#include "settings/settings_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif

namespace quorvel::test {

namespace {

#ifdef QV_ADDRESS_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// VmHWM or VmRSS of this process in KiB, from /proc/self/status.
long StatusKib(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

}  // namespace

int PreferencesPeakChild(const QString& configPath)
{
    // A dialog that grew with the lists again ends here, not in the machine's swap.
    const rlimit space{rlim_t{4} << 30, rlim_t{4} << 30};
    if (setrlimit(RLIMIT_AS, &space) != 0) return 5;
    AppSettings s;
    s.settingsFilePath = configPath;
    if (!LoadSettings(s, {1920, 1080})) return 2;
    FormatTable formats;
    BuildInputFormats(formats);
    BuildOutputFormats(formats);
    const long loaded = StatusKib("VmHWM");
    // From here the peak counts the opening alone (clear_refs 5 resets it to the resident size).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return 4;
    clear.close();
    const long before = StatusKib("VmHWM");
    {
        PreferencesHooks hooks = DefaultPreferencesHooks();
        hooks.save = [](const AppSettings&) { return true; };
        // The Watermark page, where the long lists are.
        PreferencesDialog d(s, formats, {}, hooks, static_cast<int>(PageIndex::Watermark));
        d.FillPreferences();
        d.show();
        if (!QTest::qWaitForWindowExposed(&d)) return 3;
        QCoreApplication::processEvents();
        d.OkButton()->click();
    }
    std::printf("loaded %ld before %ld opened %ld\n", loaded, before, StatusKib("VmHWM"));
    return 0;
}

namespace {

// A list of `count` distinct colours, as the dialog's "..." would grow it.
QString ColourList(int count, int salt)
{
    QString list;
    list.reserve(count * 7);
    for (int i = 0; i < count; ++i) {
        if (i) list += u',';
        list += QStringLiteral("%1").arg((i * 2654435761u + salt) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    }
    return list;
}

struct Peak {
    long loadedKib = -1;  // the peak once the settings are read
    long beforeKib = -1;  // resident just before the dialog opens
    long openedKib = -1;  // the peak while it opens, fills, shows and stores
};

Peak MeasureOpening(const QString& config)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--preferences-peak"), config});
    Peak peak;
    if (!child.waitForFinished(240000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        ADD_FAILURE() << "the measuring child failed: " << child.exitCode() << " "
                      << child.readAllStandardError().toStdString();
        return peak;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("loaded (\\d+) before (\\d+) opened (\\d+)")).match(QString::fromLatin1(child.readAllStandardOutput()));
    if (!m.hasMatch()) {
        ADD_FAILURE() << "the measuring child printed no figures";
        return peak;
    }
    peak.loadedKib = m.captured(1).toLong();
    peak.beforeKib = m.captured(2).toLong();
    peak.openedKib = m.captured(3).toLong();
    return peak;
}

TEST(PreferencesMemory, LongColourAndFontListsKeepTheDialogSmall)
{
    // Shadow memory, red zones and the quarantine make the sizes say nothing of the build's.
    if (kSanitized) GTEST_SKIP() << "resident sizes are not measured under AddressSanitizer";
    TempDir dir;
    struct Case {
        const char* name;
        int colours;  // entries of "Font Colors" and of "Back Colors"
        int fonts;    // extra entries of "Fonts"
        bool whole;   // the whole process stays under 100 MiB too
    };
    const Case cases[] = {
        {"stock lists", 0, 0, true},
        {"150,000 colours each", 150000, 0, true},
        {"150,000 colours each and 150,000 fonts", 150000, 150000, true},
        // Near the 64 MiB the reader accepts: the settings alone hold more than
        // 100 MiB of text, so only the opening's own cost is bounded.
        {"4,200,000 colours each", 4200000, 0, false},
    };
    long stockKib = -1;
    for (const Case& c : cases) {
        AppSettings s;
        ResetSettings(s, false, {1920, 1080});
        s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
        if (c.colours) {
            s.fontColors = ColourList(c.colours, 1);
            s.backColors = ColourList(c.colours, 7);
        }
        for (int i = 0; i < c.fonts; ++i) s.fonts += QStringLiteral(",Face %1").arg(i);
        ASSERT_TRUE(SaveSettings(s));
        const Peak peak = MeasureOpening(s.settingsFilePath);
        ASSERT_GT(peak.openedKib, 0) << c.name;
        const long openingKib = peak.openedKib - peak.beforeKib;
        std::printf("%s: peak %ld KiB once read; opening Preferences %ld KiB more, to %ld KiB\n", c.name,
                    peak.loadedKib, openingKib, std::max(peak.loadedKib, peak.openedKib));
        if (stockKib < 0) stockKib = openingKib;
        // Long lists cost the opening little more than the stock ones.
        EXPECT_LT(openingKib - stockKib, 16 * 1024) << c.name;
        if (c.whole) {
            EXPECT_LT(std::max(peak.loadedKib, peak.openedKib), 100 * 1024) << c.name;
        }
    }
}

}  // namespace

}  // namespace quorvel::test
