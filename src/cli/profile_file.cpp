/*
 * Applies the "CLI" section of a profile to the settings: each key is upper-cased and looked up in
 * the option table, and its value goes through ApplyOptionValue.
 */
#include "cli/profile_file.h"

#include "cli/option_table.h"
#include "settings/preferences_file.h"

namespace quorvel {

namespace {

// Strips every quote at either end, paired or not: ""a" becomes a, and a text of quotes alone
// becomes empty.
QString StripOuterQuotes(QString text)
{
    while (text.startsWith(u'"')) text.remove(0, 1);
    while (text.endsWith(u'"')) text.chop(1);
    return text;
}

}  // namespace

bool ApplyProfileFile(const QString& fileName, AppSettings& s, QString* refused)
{
    if (refused) refused->clear();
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
            // The older options take every value here: their flags whatever
            // follows them, empty numbers as 0.
            const QString why = ApplyOptionValue(*row, value, s);
            // Keys taken before the refused one stay applied in `s`, and the result is still true.
            if (!why.isEmpty()) {
                if (refused) *refused = why;
                break;
            }
        }
    }
    file.Close();
    return true;
}

}  // namespace quorvel
