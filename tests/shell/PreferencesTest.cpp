/*
 * Drives the loading and saving of four one-byte settings against a real file below a temporary
 * volume root. The fixture gives each test an empty root; a test then stores bytes through
 * saveSetting or registryWriteByte and looks at the result in the shared preferences() object
 * after loadSettings, or straight in the file with registryReadByte. A value that is absent and
 * one that is out of range are separate cases with their own replacements. The later tests put a
 * pipe, links or a folder in the way of the file and check what is read, replaced, refused and
 * tried again.
 */
#include "shell/Preferences.h"

#include "platform/Registry.h"
#include "platform/VolumeRoot.h"

#include "platform/StorageTrouble.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shell::loadSettings;
using shell::preferences;

// The volume root and preferences() are global and outlive a test, so a test that depends on old
// memory contents has to set them itself.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against an
        // unusable directory.
        ASSERT_TRUE(root_.isValid());
        platform::setVolumeRoot(root_.path().toStdString());
    }
    QTemporaryDir root_;
};

TEST_F(PreferencesTest, NoKeyGivesAllDefaults)
{
    // None of these bytes is 0 or 10, so the four checks hold only if loadSettings overwrites
    // every field even when there is no file.
    preferences() = {0x3F, 3, 1, 1}; // what a previous load may have left
    loadSettings();
    EXPECT_EQ(preferences().graphTraces, 0);
    EXPECT_EQ(preferences().graphHorizontalScale, 0);
    EXPECT_EQ(preferences().dataLogSampleTime, 10);
    EXPECT_EQ(preferences().graphViewSelected, 0);
}

// One row: the value's name, the byte put in the file, and the byte expected in memory after
// loading.
struct StoredCase {
    const char* value;
    uint8_t stored;
    uint8_t expected;
};

// Takes the temporary root from the fixture and GetParam from the interface, so each row runs with
// its own empty file.
class StoredValueTest : public PreferencesTest, public ::testing::WithParamInterface<StoredCase> {};

// Finds the field that belongs to a stored name. A name that matches none of the three comparisons
// falls through to graphViewSelected, so a further setting needs its own branch here.
uint8_t loadedValue(const char* name)
{
    const auto& p = preferences();
    // Comparing as std::string compares the text; two const char pointers would compare addresses.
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
    // Goes to the registry directly, so out-of-range bytes such as 0xC1 reach the file for
    // loadSettings to deal with.
    ASSERT_TRUE(platform::registryWriteByte(c.value, c.stored));
    loadSettings();
    EXPECT_EQ(loadedValue(c.value), c.expected) << c.value << " = " << int(c.stored);
}

// Traces keep their low six bits: 0xC1 & 0x3F is 0x01. A scale above 3 becomes 0, a view other
// than 0 or 1 becomes 0, and a sample time of 16 or more becomes 5, which is not the 10 used when
// the value is absent.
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
                             // GoogleTest needs unique names, so two rows with the same value name
                             // and stored byte would clash.
                             return std::string(info.param.value) + "_" + std::to_string(info.param.stored);
                         });

TEST_F(PreferencesTest, SavedValuesComeBackAfterARestart)
{
    shell::saveSetting(shell::kGraphTracesValue, 0x12);
    shell::saveSetting(shell::kGraphScaleValue, 2);
    shell::saveSetting(shell::kSampleTimeValue, 15);
    shell::saveSetting(shell::kScreenViewValue, 1);
    // Clears the memory copy, which stands in for the restart: 0x12, 2, 15 and 1 can now come only
    // from the file.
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
    // Moves to a root without a settings file, so the 1 saved a moment ago under the first root
    // must not show up.
    platform::setVolumeRoot(other.path().toStdString());
    loadSettings();
    EXPECT_EQ(preferences().graphViewSelected, 0);
}

TEST_F(PreferencesTest, KeepsQSettingsLayoutSoOlderFilesStillCount)
{
    {
        // The enclosing block matters: the QSettings destructor writes the file, and the read
        // after the block needs it on disk.
        QSettings old(QString::fromStdString(platform::registryFilePath()), QSettings::IniFormat);
        old.setValue(QStringLiteral("Software/Dav/TervelDryer/GRAPH_TRACES_ON_OFF"), 5u);
        // An unrelated key, there to prove that the two byte writes below keep entries they do not
        // know.
        old.setValue(QStringLiteral("Other/Key"), QStringLiteral("kept"));
    }
    EXPECT_EQ(platform::registryReadByte(shell::kGraphTracesValue), std::optional<uint8_t>(5));
    ASSERT_TRUE(platform::registryWriteByte(shell::kSampleTimeValue, 15));
    ASSERT_TRUE(platform::registryWriteByte(shell::kGraphTracesValue, 7));
    QSettings after(QString::fromStdString(platform::registryFilePath()), QSettings::IniFormat);
    EXPECT_EQ(after.value(QStringLiteral("Software/Dav/TervelDryer/GRAPH_TRACES_ON_OFF")).toUInt(), 7u);
    EXPECT_EQ(after.value(QStringLiteral("Software/Dav/TervelDryer/TEMP_DATA_LOG_SAMPLE_TIME")).toUInt(), 15u);
    EXPECT_EQ(after.value(QStringLiteral("Other/Key")).toString(), QStringLiteral("kept"));
}

TEST_F(PreferencesTest, APlantedPipeOrLinkIsNeitherWaitedForNorWrittenThrough)
{
    namespace fs = std::filesystem;
    QTemporaryDir outside;
    const fs::path victim = fs::path(outside.path().toStdString()) / "victim.ini";
    // In this format the first part of the key path is the section and the rest is joined by
    // backslashes. The stream is a temporary, closed at the end of the statement. A scale of 3 is
    // in range, so following the link later would visibly give 3.
    std::ofstream(victim) << "[Software]\nDav\\TervelDryer\\GRAPH_HORIZONTAL_SCALE=3\n";
    const fs::path ini = platform::registryFilePath();
    fs::create_directories(ini.parent_path());

    // A pipe with a writer: a plain open would wait for good.
    ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
    // The read end has to be opened first: a non-blocking open for writing fails on a pipe that
    // has no reader.
    const int r = ::open(ini.c_str(), O_RDONLY | O_NONBLOCK), w = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK);
    loadSettings();
    EXPECT_EQ(preferences().graphHorizontalScale, 0);
    EXPECT_TRUE(platform::registryWriteByte(shell::kGraphScaleValue, 2));
    // symlink_status looks at the entry itself, so this shows that the pipe was replaced and not
    // written into.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ini)));
    ::close(r);
    ::close(w);

    // A link to a file outside: read as missing, replaced by a file of the root.
    fs::remove(ini);
    fs::create_symlink(victim, ini);
    EXPECT_EQ(platform::registryReadByte(shell::kGraphScaleValue), std::nullopt);
    EXPECT_TRUE(platform::registryWriteByte(shell::kSampleTimeValue, 1));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ini)));

    // The whole folder a link outside: nothing is written there.
    fs::remove_all(ini.parent_path());
    fs::create_symlink(outside.path().toStdString(), ini.parent_path());
    // The file's own name is no link here, but its folder is, so the write has to be refused
    // rather than redirected.
    EXPECT_FALSE(platform::registryWriteByte(shell::kSampleTimeValue, 5));
    // The one entry is victim.ini; a settings file or a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path().toStdString()), fs::directory_iterator()), 1);
    std::ifstream in(victim);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Software]\nDav\\TervelDryer\\GRAPH_HORIZONTAL_SCALE=3\n");
}

// A card that refuses the write (here a folder in the way of the temporary file, which
// no user may write over): the value stays in force and the old file whole, the screen
// is told once, and the retry writes it once the card takes it again.
TEST_F(PreferencesTest, ARefusedSaveIsSaidOnceAndWrittenByTheRetry)
{
    shell::saveSetting(shell::kGraphScaleValue, 1);
    // Notices are kept globally, so any left from earlier are drained before the count of one
    // below can mean anything.
    while (platform::takeStorageNotice()) {
    }
    const std::string blocker = platform::registryFilePath() + ".new";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
    shell::saveSetting(shell::kGraphScaleValue, 3);
    // A second refused save replaces the first one's value: the retry further down must write 2,
    // not 3.
    shell::saveSetting(shell::kGraphScaleValue, 2);
    EXPECT_EQ(platform::registryReadByte(shell::kGraphScaleValue), std::optional<uint8_t>(1));
    const auto notice = platform::takeStorageNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->file, platform::StoredFile::preferences);
    EXPECT_NE(platform::storageNoticeText(*notice).find("preferences"), std::string::npos);
    EXPECT_FALSE(platform::takeStorageNotice().has_value()); // once, not at every failure
    shell::retryUnsavedSettings();
    // A retry that fails while the folder is still in the way adds no second notice.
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
