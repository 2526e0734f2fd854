#pragma once
// The fixed tables of the language folders and the readers of the card's text files.
// Everything here is plain code without widgets, so the card tool, the tests and the
// fuzz targets use the same readers as the terminal.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

struct Language {
    std::string_view name;       // the value kept in the configuration file
    std::string_view code;       // folder under "Languages"
    std::string_view stringFile; // below the storage root
    int labelNumber;             // string number of the language's own name
};

inline constexpr int kLanguageCount = 13;
inline constexpr std::array<Language, kLanguageCount> kLanguages = {{
    {"English", "EN", "Languages\\EN\\EnglishStrings.txt", 477},
    {"Bulgarian", "BG", "Languages\\BG\\BulgarianStrings.txt", 473},
    {"Czech", "CS", "Languages\\CS\\CzechStrings.txt", 474},
    {"Danish", "DA", "Languages\\DA\\DanishStrings.txt", 475},
    {"Dutch", "NL", "Languages\\NL\\DutchStrings.txt", 476},
    {"French", "FR", "Languages\\FR\\FrenchStrings.txt", 478},
    {"German", "DE", "Languages\\DE\\GermanStrings.txt", 479},
    {"Hungarian", "HU", "Languages\\HU\\HungarianStrings.txt", 480},
    {"Polish", "PL", "Languages\\PL\\PolishStrings.txt", 481},
    {"Portuguese", "PT", "Languages\\PT\\PortugueseStrings.txt", 482},
    {"Romanian", "RO", "Languages\\RO\\RomanianStrings.txt", 483},
    {"Russian", "RU", "Languages\\RU\\RussianStrings.txt", 484},
    {"Spanish", "ES", "Languages\\ES\\SpanishStrings.txt", 485},
}};

// The language whose folder and files an index uses: anything outside 1 to 12 is English.
inline const Language& languageOf(int index)
{
    return kLanguages[(index >= 1 && index <= 12) ? index : 0];
}

inline constexpr const char* kConfigurationFile = "TervelLangConfig.txt";
inline constexpr std::size_t kConfigurationReadLimit = 200;

// String file: lines 1 to 1000 become string numbers 1 to 1000.
inline constexpr int kStringEntries = 1000;
inline constexpr std::size_t kStringFileReadLimit = 32768;
// Warning files: lines become entries 0 to 999; entry 1000 stays empty.
inline constexpr int kWarningEntries = 1001;
inline constexpr int kWarningLines = 1000;
inline constexpr std::size_t kWarningFileReadLimit = 26000;
inline constexpr std::size_t kWarningHelpReadLimit = 16384;

inline constexpr int kStoredLineLength = 150;  // characters kept of each line
inline constexpr int kLineBufferLength = 1000; // characters collected before the cut
inline constexpr int kFetchedTextLength = 100;
inline constexpr int kFetchedWarningLength = 149;

inline constexpr int kWarningTables = 9;
inline constexpr std::array<std::string_view, kWarningTables> kWarningFiles = {
    "WarningsDIO.txt", "WarningsFH1.txt", "WarningsFH2.txt", "WarningsFH3.txt", "WarningsFH4.txt",
    "WarningsFH5.txt", "WarningsFH6.txt", "WarningsMIO.txt", "WarningsMC.txt",
};

// Table of a node id: 1 Display I/O, 2 to 7 Fan/Heater #1 to #6, 14 Main I/O, 15 Moisture
// Control. The Fan/Heater Interfaces (8 to 13) and anything else have none (-1).
inline constexpr int warningTableOfNode(int node)
{
    if (node == 1)
        return 0;
    if (node >= 2 && node <= 7)
        return node - 1;
    if (node == 14)
        return 7;
    if (node == 15)
        return 8;
    return -1;
}

// Node number in the warning help file names: all Fan/Heaters share the files of #1.
inline constexpr int warningFileNode(int node)
{
    return (node >= 2 && node <= 7) ? 2 : node;
}

inline constexpr int kButtonBitmapCount = 78; // entry 0 is a place holder
inline constexpr std::array<std::string_view, kButtonBitmapCount> kButtonBitmapNames = {
    "PLACE HOLDER",
    "GRAPHIC_001_MAIN_TIMERS_BUTTON.BMP",
    "GRAPHIC_002_MAIN_TEMP_BUTTON.BMP",
    "GRAPHIC_003_MAIN_SETUP_BUTTON.BMP",
    "GRAPHIC_004_MAIN_VIEW_BUTTON.BMP",
    "GRAPHIC_005_MAIN_MC_BUTTON.BMP",
    "GRAPHIC_006_MAIN_AUTO_START_BUTTON.BMP",
    "GRAPHIC_007_LOAD_DELAY_BUTTON.BMP",
    "GRAPHIC_008_FAN_DELAY_BUTTON.BMP",
    "GRAPHIC_009_COOL_DOWN_TIMER_BUTTON.BMP",
    "GRAPHIC_010_OOG_TIMER_BUTTON.BMP",
    "GRAPHIC_011_UNLOAD_DELAY_BUTTON.BMP",
    "GRAPHIC_012_PLENUM_6_SP_BUTTON.BMP",
    "GRAPHIC_013_PLENUM_5_SP_BUTTON.BMP",
    "GRAPHIC_014_PLENUM_4_SP_BUTTON.BMP",
    "GRAPHIC_015_PLENUM_3_SP_BUTTON.BMP",
    "GRAPHIC_016_PLENUM_2_SP_BUTTON.BMP",
    "GRAPHIC_017_PLENUM_1_SP_BUTTON.BMP",
    "GRAPHIC_018_GRAIN_SP_BUTTON.BMP",
    "GRAPHIC_019_PLENUM_HI_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_020_PLENUM_LO_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_021_GRAIN_HI_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_022_GRAIN_LO_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_023_DRYING_MODE_BUTTON.BMP",
    "GRAPHIC_024_MC_SETUP_BUTTON.BMP",
    "GRAPHIC_025_UNLOAD_PARAMS_BUTTON.BMP",
    "GRAPHIC_026_TEMP_MANAGER_BUTTON.BMP",
    "GRAPHIC_027_BURNER_MODE_BUTTON.BMP",
    "GRAPHIC_028_CALIB_MOIST_SENSOR_BUTTON.BMP",
    "GRAPHIC_029_EXTENDED_SETUP_BUTTON.BMP",
    "GRAPHIC_030_DIAGNOSTICS_BUTTON.BMP",
    "GRAPHIC_031_BURNER_DIFF_BUTTON.BMP",
    "GRAPHIC_032_PRINTER_SETUP_BUTTON.BMP",
    "GRAPHIC_033_MRR_BUTTON.BMP",
    "GRAPHIC_034_SAMPLER_SETUP_BUTTON.BMP",
    "GRAPHIC_035_BPH_CALIB_BUTTON.BMP",
    "GRAPHIC_036_SET_DATE_TIME_BUTTON.BMP",
    "GRAPHIC_037_TEMP_SCALE_BUTTON.BMP",
    "GRAPHIC_038_DRYER_MODEL_BUTTON.BMP",
    "GRAPHIC_039_DATA_LOGGER_BUTTON.BMP",
    "GRAPHIC_040_USER_DEFAULTS_BUTTON.BMP",
    "GRAPHIC_041_SCREEN_EXIT_BUTTON.BMP",
    "GRAPHIC_042_TABLE_VIEW_BUTTON.BMP",
    "GRAPHIC_043_GRAPH_VIEW_BUTTON.BMP",
    "GRAPHIC_044_OWNERS_MANUAL_BUTTON.BMP",
    "GRAPHIC_045_HISTORY_BUTTON.BMP",
    "GRAPHIC_046_SYSTEM_INFO_BUTTON.BMP",
    "GRAPHIC_047_SOFTWARE_VERSION_BUTTON.BMP",
    "GRAPHIC_048_AS_GRAIN_SELECT_MENU_BUTTON.BMP",
    "GRAPHIC_049_AS_MOISTURE_SETTINGS_MENU_BUTTON.BMP",
    "GRAPHIC_050_AS_CORN_BUTTON.BMP",
    "GRAPHIC_051_AS_SOYBEAN_BUTTON.BMP",
    "GRAPHIC_052_AS_WHEAT_BUTTON.BMP",
    "GRAPHIC_053_AS_BARLEY_BUTTON.BMP",
    "GRAPHIC_054_AS_RICE_BUTTON.BMP",
    "GRAPHIC_055_AS_CANOLA_BUTTON.BMP",
    "GRAPHIC_056_AS_FLAX_BUTTON.BMP",
    "GRAPHIC_057_AS_HEMP_BUTTON.BMP",
    "GRAPHIC_058_AS_MILO_BUTTON.BMP",
    "GRAPHIC_059_AS_PISTACHIO_BUTTON.BMP",
    "GRAPHIC_060_AS_RYE_BUTTON.BMP",
    "GRAPHIC_061_AS_OATS_BUTTON.BMP",
    "GRAPHIC_062_AS_BEGIN_BUTTON.BMP",
    "GRAPHIC_063_CLEAR_BATCH_COUNT_BUTTON.BMP",
    "GRAPHIC_064_GRAPH_MOIST_IN_BUTTON.BMP",
    "GRAPHIC_065_GRAPH_GRAIN_TEMP_IN_BUTTON.BMP",
    "GRAPHIC_066_GRAPH_MOIST_OUT_BUTTON.BMP",
    "GRAPHIC_067_GRAPH_TEMP_OUT_BUTTON.BMP",
    "GRAPHIC_068_GRAPH_DRYER_TEMP_BUTTON.BMP",
    "GRAPHIC_069_GRAPH_METER_ROLLS_BUTTON.BMP",
    "GRAPHIC_070_PLENUM_2_LO_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_071_PLENUM_2_HI_TEMP_SP_BUTTON.BMP",
    "GRAPHIC_072_WARNING_HELP_BUTTON.BMP",
    "GRAPHIC_073_AUTO_START_SETUP_BUTTON.BMP",
    "GRAPHIC_074_REAR_DISCHARGE_IMAGE_1.BMP",
    "GRAPHIC_075_REAR_DISCHARGE_IMAGE_2.BMP",
    "GRAPHIC_076_REAR_DISCHARGE_IMAGE_3.BMP",
    "GRAPHIC_077_REAR_DISCHARGE_IMAGE_4.BMP",
};

// The screen help files read with readHelpFile.
inline constexpr std::array<std::string_view, 13> kScreenHelpFiles = {
    "PlenumDiffHelp.txt",
    "DiagnosticScreenHelp.txt",
    "CheckLightOutputsHelp.txt",
    "MoistSensorCalibHelp.txt",
    "BphCalibHelp.txt",
    "DryingModeSelectionHelp.txt",
    "McExtendedSetupHelp.txt",
    "PlenumTempManagerHelp.txt",
    "SelectDryingCriteriaHelp.txt",
    "AvailableDryingModesHelp.txt",
    "NoDryingCriteriaSelectedHelp.txt",
    "AutoStartFinishedMessageF.txt",
    "AutoStartFinishedMessageC.txt",
};

// Reads at most maxBytes from the start of a host file; nothing when it cannot be opened
// or is not a regular file (a pipe, a link, a folder: said once on standard error).
std::optional<QByteArray> readFilePrefix(const std::string& hostPathName, std::size_t maxBytes);

// A Windows bitmap file read the same way (at most kBitmapReadLimit bytes); a null
// image when it cannot be read or decoded.
constexpr std::size_t kBitmapReadLimit = 16u << 20;
QImage loadBitmapFile(const std::string& hostPathName);

// Walks UTF-16LE text lines from byte offset 2 (the byte-order mark is skipped unchecked).
// A CR ends a line's text, a LF stores it (an LF without CR ends it too); a last line
// without LF is not stored. Lines are collected in a buffer of 1000 characters and
// stored cut to 150 (and at a NUL character), into entries[firstEntry], ... for at most
// maxLines lines; `entries` must hold firstEntry + maxLines strings. Entries beyond the
// last line keep what they held. Returns the number of lines stored.
int parseTextLines(const QByteArray& bytes, QString* entries, int firstEntry, int maxLines);

// The lines of a warning help text as its list shows them: read from offset 2, CR ends
// a line's text, TAB becomes four blanks, LF ends a line, a last line without LF is not
// shown.
QStringList parseWarningHelpLines(const QByteArray& bytes);

// A screen help text as it stands: the bytes as UTF-16LE characters (a leading
// byte-order mark stays), an odd last byte dropped, ending at the first NUL character.
QString decodeHelpText(const QByteArray& bytes);

// The code at the start of a warning text line ("0E05 ...": node 14, warning 5). A
// character that is not a digit 0-9 or A-F (or is missing) counts as 0.
struct WarningCode {
    int node = 0;
    int warningId = 0;
};
WarningCode parseWarningCode(const QString& warningText);

} // namespace text
