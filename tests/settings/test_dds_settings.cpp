// The DDS output settings in config.ini: an older file without them takes
// the defaults (DevIL's DXT1, as before); a saved choice comes back.

#include "settings/app_settings.h"
#include "settings/settings_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

TEST(DdsSettings, AnOlderFileKeepsTodaysOutputAndAChoiceIsKept)
{
    TempDir dir;
    AppSettings s;
    s.settingsFilePath = dir.file(QStringLiteral("config.ini"));
    WriteFile(s.settingsFilePath, "\xEF\xBB\xBF\r\n[General]\r\nCFG = 17\r\n; \r\n[Output]\r\nFormat = dds\r\nDDS BPP = 0\r\n; \r\n");
    // Values a previous run left in the record must not survive the load.
    s.ddsFormat = 7;
    s.ddsQuality = 0;
    s.ddsColorSpace = 1;
    s.ddsHeader = 1;
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.ddsFormat, static_cast<int8_t>(DdsFormatChoice::Devil));
    EXPECT_EQ(s.ddsQuality, static_cast<int8_t>(DdsQualityChoice::Normal));
    EXPECT_EQ(s.ddsColorSpace, static_cast<int8_t>(DdsColorSpaceChoice::Srgb));
    EXPECT_EQ(s.ddsHeader, static_cast<int8_t>(DdsHeaderChoice::Auto));

    s.ddsFormat = static_cast<int8_t>(DdsFormatChoice::Bc7);
    s.ddsQuality = static_cast<int8_t>(DdsQualityChoice::Best);
    s.ddsColorSpace = static_cast<int8_t>(DdsColorSpaceChoice::Linear);
    s.ddsHeader = static_cast<int8_t>(DdsHeaderChoice::Dx10);
    ASSERT_TRUE(SaveSettings(s));
    AppSettings back;
    back.settingsFilePath = s.settingsFilePath;
    ASSERT_TRUE(LoadSettings(back));
    EXPECT_EQ(back.ddsFormat, s.ddsFormat);
    EXPECT_EQ(back.ddsQuality, s.ddsQuality);
    EXPECT_EQ(back.ddsColorSpace, s.ddsColorSpace);
    EXPECT_EQ(back.ddsHeader, s.ddsHeader);
}
