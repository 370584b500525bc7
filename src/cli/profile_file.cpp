/*
 * Looks up each key of the CLI section, upper-cased, in the option table and hands its value to
 * ApplyOptionValue, which writes into the caller's settings. Keys without a profile row are
 * skipped.
 */
#include "cli/profile_file.h"

#include "cli/option_table.h"
#include "settings/preferences_file.h"

namespace quorvel {

namespace {

// Strips every quote at either end, not just one pair, so a value made only of quotes becomes
// empty; inner quotes stay.
QString StripOuterQuotes(QString text)
{
    while (text.startsWith(u'"')) text.remove(0, 1);
    while (text.endsWith(u'"')) text.chop(1);
    return text;
}

}  // namespace

bool ApplyProfileFile(const QString& fileName, AppSettings& s)
{
    if (fileName.isEmpty()) return false;
    PreferencesFile file;
    if (!file.OpenForReading(fileName)) return false;
    if (file.SelectSection(QStringLiteral("CLI"))) {
        file.ExamineKeys();
        while (file.NextKey()) {
            const OptionRow* row = FindOption(file.KeyName().toUpper(), OptionScope::Profile);
            if (!row) continue;
            QString value = file.KeyValue();
            if (row->profileStripsQuotes) value = StripOuterQuotes(value);
            // Every value is taken here: flags whatever follows them, empty numbers as 0.
            ApplyOptionValue(*row, value, s);
        }
    }
    file.Close();
    return true;
}

}  // namespace quorvel
