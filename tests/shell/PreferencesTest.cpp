#include "Preferences.h"

#include "Registry.h"
#include "VolumeRoot.h"

#include "StorageTrouble.h"

#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shell::loadSettings;
using shell::preferences;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        platform::setVolumeRoot(root_.path().toStdString());
    }
    QTemporaryDir root_;
};

TEST_F(PreferencesTest, NoKeyGivesAllDefaults)
{
    preferences() = {0x3F, 3, 1, 1}; // what a previous load may have left
    loadSettings();
    EXPECT_EQ(preferences().graphTraces, 0);
    EXPECT_EQ(preferences().graphHorizontalScale, 0);
    EXPECT_EQ(preferences().dataLogSampleTime, 10);
    EXPECT_EQ(preferences().graphViewSelected, 0);
}

struct StoredCase {
    const char* value;
    uint8_t stored;
    uint8_t expected;
};

class StoredValueTest : public PreferencesTest, public ::testing::WithParamInterface<StoredCase> {};

uint8_t loadedValue(const char* name)
{
    const auto& p = preferences();
    const std::string n = name;
    if (n == shell::kGraphTracesValue)
        return p.graphTraces;
    if (n == shell::kGraphScaleValue)
        return p.graphHorizontalScale;
    if (n == shell::kSampleTimeValue)
        return p.dataLogSampleTime;
    return p.graphViewSelected;
}

TEST_P(StoredValueTest, StoredByteIsTakenOrReplaced)
{
    const StoredCase c = GetParam();
    ASSERT_TRUE(platform::registryWriteByte(c.value, c.stored));
    loadSettings();
    EXPECT_EQ(loadedValue(c.value), c.expected) << c.value << " = " << int(c.stored);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredValueTest,
                         ::testing::Values(
                             // Moisture in and moisture out only.
                             StoredCase{shell::kGraphTracesValue, 0x05, 0x05},
                             StoredCase{shell::kGraphTracesValue, 0x3F, 0x3F},
                             StoredCase{shell::kGraphTracesValue, 0xC1, 0x01},
                             StoredCase{shell::kGraphScaleValue, 0, 0}, StoredCase{shell::kGraphScaleValue, 3, 3},
                             StoredCase{shell::kGraphScaleValue, 4, 0}, StoredCase{shell::kGraphScaleValue, 7, 0},
                             StoredCase{shell::kSampleTimeValue, 1, 1}, StoredCase{shell::kSampleTimeValue, 15, 15},
                             StoredCase{shell::kSampleTimeValue, 16, 5}, StoredCase{shell::kSampleTimeValue, 20, 5},
                             StoredCase{shell::kScreenViewValue, 1, 1}, StoredCase{shell::kScreenViewValue, 0, 0},
                             StoredCase{shell::kScreenViewValue, 2, 0}, StoredCase{shell::kScreenViewValue, 0xFF, 0}),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                             return std::string(info.param.value) + "_" + std::to_string(info.param.stored);
                         });

TEST_F(PreferencesTest, SavedValuesComeBackAfterARestart)
{
    shell::saveSetting(shell::kGraphTracesValue, 0x12);
    shell::saveSetting(shell::kGraphScaleValue, 2);
    shell::saveSetting(shell::kSampleTimeValue, 15);
    shell::saveSetting(shell::kScreenViewValue, 1);
    preferences() = {};
    loadSettings();
    EXPECT_EQ(preferences().graphTraces, 0x12);
    EXPECT_EQ(preferences().graphHorizontalScale, 2);
    EXPECT_EQ(preferences().dataLogSampleTime, 15);
    EXPECT_EQ(preferences().graphViewSelected, 1);
}

TEST_F(PreferencesTest, OneMissingValueKeepsItsDefaultBesideTheOthers)
{
    shell::saveSetting(shell::kGraphScaleValue, 1);
    loadSettings();
    EXPECT_EQ(preferences().graphHorizontalScale, 1);
    EXPECT_EQ(preferences().dataLogSampleTime, 10);
    EXPECT_EQ(preferences().graphTraces, 0);
}

TEST_F(PreferencesTest, EachRootIsItsOwnPanel)
{
    shell::saveSetting(shell::kScreenViewValue, 1);
    QTemporaryDir other;
    platform::setVolumeRoot(other.path().toStdString());
    loadSettings();
    EXPECT_EQ(preferences().graphViewSelected, 0);
}

// Earlier versions wrote the file with QSettings: it reads the same, and a save keeps
// the values it did not change.
TEST_F(PreferencesTest, AFileQSettingsWroteReadsTheSameAndKeepsItsOtherValues)
{
    {
        QSettings old(QString::fromStdString(platform::registryFilePath()), QSettings::IniFormat);
        old.setValue(QStringLiteral("Software/Dav/TervelDryer/GRAPH_TRACES_ON_OFF"), 5u);
        old.setValue(QStringLiteral("Software/Dav/TervelDryer/TEMP_DATA_LOG_SAMPLE_TIME"), 20u);
        old.sync();
        ASSERT_EQ(old.status(), QSettings::NoError);
    }
    loadSettings();
    EXPECT_EQ(preferences().graphTraces, 5);
    EXPECT_EQ(preferences().dataLogSampleTime, 5); // 20 is out of range
    shell::saveSetting(shell::kScreenViewValue, 1);
    shell::saveSetting(shell::kScreenViewValue, 0); // same size, same millisecond
    EXPECT_EQ(platform::registryReadByte(shell::kScreenViewValue), std::optional<uint8_t>(0));
    EXPECT_EQ(platform::registryReadByte(shell::kGraphTracesValue), std::optional<uint8_t>(5));
    QSettings back(QString::fromStdString(platform::registryFilePath()), QSettings::IniFormat);
    EXPECT_EQ(back.value(QStringLiteral("Software/Dav/TervelDryer/TEMP_DATA_LOG_SAMPLE_TIME")).toUInt(), 20u);
}

// A card that refuses the write (here a folder in the way of the temporary file, which
// no user may write over): the value stays in force and the old file whole, the screen
// is told once, and the retry writes it once the card takes it again.
TEST_F(PreferencesTest, ARefusedSaveIsSaidOnceAndWrittenByTheRetry)
{
    shell::saveSetting(shell::kGraphScaleValue, 1);
    while (platform::takeStorageNotice()) {
    }
    const std::string blocker = platform::registryFilePath() + ".new";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
    shell::saveSetting(shell::kGraphScaleValue, 3);
    shell::saveSetting(shell::kGraphScaleValue, 2);
    EXPECT_EQ(platform::registryReadByte(shell::kGraphScaleValue), std::optional<uint8_t>(1));
    const auto notice = platform::takeStorageNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->file, platform::StoredFile::preferences);
    EXPECT_NE(platform::storageNoticeText(*notice).find("preferences"), std::string::npos);
    EXPECT_FALSE(platform::takeStorageNotice().has_value()); // once, not at every failure
    shell::retryUnsavedSettings();
    EXPECT_FALSE(platform::takeStorageNotice().has_value());
    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    shell::retryUnsavedSettings();
    EXPECT_EQ(platform::registryReadByte(shell::kGraphScaleValue), std::optional<uint8_t>(2));
    // Failing again after a success is said again.
    ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
    shell::saveSetting(shell::kGraphScaleValue, 0);
    EXPECT_TRUE(platform::takeStorageNotice().has_value());
    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
}

} // namespace
