#include "settings/settings_file.h"

#include "settings/format_lists.h"
#include "settings/preferences_file.h"

#include <cstring>

namespace quorvel {

namespace {

// The row is recognised by the member it points to, not by its key text; a field of another type
// makes get_if return null, so the answer is false.
bool IsLayoutVersion(const SettingRow& row)
{
    const auto p = std::get_if<int32_t AppSettings::*>(&row.field);
    return p && *p == &AppSettings::cfg;
}

void ReadRow(const PreferencesFile& file, AppSettings& s, const SettingRow& row)
{
    const QString key = QString::fromLatin1(row.key);
    // Must come first: the value now in s is handed to the readers below as the default they
    // return for a missing key.
    ApplyAbsentDefault(s, row);
    if (IsTextSetting(row))
        SetSettingText(s, row, file.ReadString(key, SettingText(s, row)));
    else if (row.type == SettingType::Float)
        SetSettingFloat(s, row, file.ReadFloat(key, SettingFloat(s, row)));
    else
        SetSettingNumber(s, row, file.ReadInteger(key, static_cast<int32_t>(SettingNumber(s, row))));
}

void WriteRow(PreferencesFile& file, const AppSettings& s, const SettingRow& row)
{
    const QString key = QString::fromLatin1(row.key);
    // The current number is stored, not s.cfg, which still holds the number of the file that was
    // loaded. The values were upgraded on loading, so an old number would have them upgraded again
    // next time.
    if (IsLayoutVersion(row))
        file.WriteInteger(key, CurrentLayoutVersion);
    else if (IsTextSetting(row))
        file.WriteString(key, SettingText(s, row));
    else if (row.type == SettingType::Float)
        file.WriteFloat(key, SettingFloat(s, row));
    else
        file.WriteInteger(key, SettingNumber(s, row));
}

bool TaggedWith(const char* tag, const QString& format)
{
    return tag && format == QLatin1String(tag);
}

// The rows of one group, in the order the file holds them: the plain keys in
// table order, then for each listed format the keys that belong to it. Keys of
// unlisted formats are left out.
void WriteGroup(PreferencesFile& file, const AppSettings& s, std::span<const SettingRow> rows)
{
    for (const SettingRow& row : rows)
        if (row.written && !row.inputFormat && !row.outputFormat) WriteRow(file, s, row);
    for (const QString& format : SupportedInputFormats())
        for (const SettingRow& row : rows)
            if (row.written && TaggedWith(row.inputFormat, format)) WriteRow(file, s, row);
    for (const QString& format : SupportedOutputFormats())
        for (const SettingRow& row : rows)
            if (row.written && TaggedWith(row.outputFormat, format)) WriteRow(file, s, row);
}

void UpgradeOlderLayouts(AppSettings& s)
{
    if (s.cfg < 11 && !s.filenameMask.contains(QStringLiteral("%ext%"), Qt::CaseSensitive))
        s.filenameMask += QStringLiteral(".%ext%");
    // Nonzero choices move up by two, 1 to 3, while 0 stays. s.cfg is not raised here, so a second
    // call on the same struct would shift them again.
    if (s.cfg < 14 && s.rawLoadAs != 0) s.rawLoadAs += 2;
}

void ExpandCsvDelimiter(AppSettings& s)
{
    const QString word = s.csvDelimiter.toLower();
    if (word == QLatin1String("tab")) s.csvDelimiter = QStringLiteral("\t");
    else if (word == QLatin1String("space")) s.csvDelimiter = QStringLiteral(" ");
    else if (word == QLatin1String("crlf")) s.csvDelimiter = QStringLiteral("\r\n");
}

}  // namespace

bool LoadSettings(AppSettings& s, DesktopSize desktop)
{
    PreferencesFile file;
    // The program finds this file by itself: only a regular file is read, so a
    // FIFO or a device is no file (the defaults). A link to a regular file is
    // read, as dotfile managers keep it.
    const bool found = file.OpenForReading(s.settingsFilePath, LinkRule::Follow);
    if (found) {
        const char* selected = nullptr;
        for (const SettingRow& row : SettingsTable()) {
            if (!selected || std::strcmp(selected, row.group) != 0) {
                selected = row.group;
                file.SelectSection(QString::fromLatin1(row.group));
            }
            ReadRow(file, s, row);
        }
        file.Close();
    } else {
        ResetSettings(s, false, desktop);
    }
    UpgradeOlderLayouts(s);
    ExpandCsvDelimiter(s);
    return found;
}

bool SaveSettings(const AppSettings& s)
{
    PreferencesFile file;
    if (!file.Create(s.settingsFilePath)) return false;
    const std::span<const SettingRow> table = SettingsTable();
    size_t begin = 0;
    while (begin < table.size()) {
        size_t end = begin;
        while (end < table.size() && std::strcmp(table[end].group, table[begin].group) == 0) ++end;
        const QString group = QString::fromLatin1(table[begin].group);
        file.SelectSection(group);
        // The window geometry is kept only when the user asked for it.
        if (group != QLatin1String("Window") || s.saveWindowPosition == 1)
            WriteGroup(file, s, table.subspan(begin, end - begin));
        file.WriteComment(QString());
        begin = end;
    }
    // The list is written in Close, so its result tells whether the save worked; leaving this to
    // the destructor would lose the failure.
    return file.Close();
}

}  // namespace quorvel
