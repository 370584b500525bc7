#include "cli/command_line.h"
#include "core/message_catalogue.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quorvel;

TEST(Manual, NamesEveryMenuCommandWithItsKeyAndTheHelp)
{
    const QString page = QString::fromUtf8(quorvel::test::ReadFile(QStringLiteral(QUORVEL_MANUAL)));
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Tavrolin PNG to DDS 2.5 &ndash; User Manual</title>")));
    BuildMessageCatalogue();
    const struct { const char* key; const char* shortcut; } rows[] = {
        {"New", "<kbd>Ctrl+N</kbd>"}, {"Select Input File", "<kbd>Ctrl+O</kbd>"}, {"Select Output Folder", ""},
        {"Exit", "<kbd>Alt+X</kbd>, <kbd>Ctrl+Q</kbd>"}, {"Convert", "<kbd>F5</kbd>"}, {"Custom Converter", ""},
        {"Preferences", "<kbd>Ctrl+,</kbd>"}, {"Manual", "<kbd>F1</kbd>"},
        {"Send Feedback", ""}, {"Visit Homepage", ""}, {"Check For New Version", ""}, {"About", ""},
    };
    for (const auto& r : rows) {
        const QString text = CatalogueText(QStringLiteral("Menu"), QLatin1String(r.key)).toHtmlEscaped();
        const QString key = QLatin1String(r.shortcut);
        EXPECT_TRUE(page.contains(QStringLiteral("<td>%1</td><td>%2</td>").arg(text, key))) << r.key;
    }
    for (const QString& line : HelpLines(QStringLiteral("quorvel"))) {
        if (line.trimmed().isEmpty()) continue;
        EXPECT_TRUE(page.contains(line.toHtmlEscaped())) << line.toStdString();
    }
    EXPECT_TRUE(page.contains(QLatin1String("~/.config/Tavrolin/quorvel/config.ini")));
    // Well formed enough: every opened element of these kinds is closed.
    for (const char* tag : {"table", "pre", "p", "h2", "tr"}) {
        const QRegularExpression open(QStringLiteral("<%1[ >]").arg(QLatin1String(tag)));
        EXPECT_EQ(page.count(open), page.count(QStringLiteral("</%1>").arg(QLatin1String(tag)))) << tag;
    }
}
