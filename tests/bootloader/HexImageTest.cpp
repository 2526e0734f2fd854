#include "tests/bootloader/BootTestSupport.h"
#include "bootloader/HexImage.h"
#include "bootloader/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using boot::HexImage;
using boot::parseIntelHex;
using boottest::hexFile;
using boottest::hexRecord;

namespace {

HexImage parse(const std::string& text)
{
    return parseIntelHex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Data of extended address records: the upper 16 bits of the address, high byte first. kEla1 puts
// the following records at 0x10000, kEla16 at 0x100000.
const uint8_t kEla0[2] = {0x00, 0x00};
const uint8_t kEla1[2] = {0x00, 0x01};
const uint8_t kEla2[2] = {0x00, 0x02};
const uint8_t kEla16[2] = {0x00, 0x10};
const uint8_t kEla17[2] = {0x00, 0x11};
const uint8_t kData4[4] = {0xDE, 0xAD, 0xBE, 0xEF};
// No data, address 0, type 01. The checksum makes the byte sum zero modulo 256, so it is 0x100 -
// 0x01 = 0xFF.
const std::string kEnd = ":00000001FF\r\n";

std::vector<uint8_t> bytes32()
{
    std::vector<uint8_t> v(32);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(0xA0 + i);
    return v;
}

// One row of the table. Rows with ok set use length and bytes, the others only error.
struct Case {
    const char* name;
    std::string text;
    bool ok;
    size_t length;                    // image length when ok
    // Spot checks only; offsets not listed here are not compared.
    std::map<size_t, uint8_t> bytes;  // offsets checked when ok
    const char* error;                // part of the refusal when not ok
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    c.push_back({"page 1 maps to offset 0",
                 hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0x0010, 0, kData4) + ":00000001FF\r\n",
                 true, 0x14, {{0x00, 0xFF}, {0x0F, 0xFF}, {0x10, 0xDE}, {0x13, 0xEF}}, ""});
    c.push_back({"no extended address: addresses are offsets",
                 hexRecord(4, 0x0100, 0, kData4) + ":00000001FF\r\n", true, 0x104, {{0x100, 0xDE}}, ""});
    c.push_back({"second page lands after the first",
                 hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0, 0, kData4) + hexRecord(2, 0, 4, kEla2)
                     + hexRecord(4, 0x0002, 0, kData4) + kEnd,
                 true, 0x10006, {{0x0, 0xDE}, {0x10002, 0xDE}, {0x10005, 0xEF}, {0x4, 0xFF}}, ""});
    c.push_back({"a file cut off before its end record is refused",
                 hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0, 0, kData4), false, 0, {},
                 "line 2: the file ends without its end record"});
    c.push_back({"records after the end record are ignored",
                 hexRecord(4, 0, 0, kData4) + ":00000001FF\r\n" + hexRecord(4, 0x200, 0, kData4), true, 4, {}, ""});
    c.push_back({"lower-case digits read as hexadecimal",
                 hexRecord(2, 0, 4, kEla1, true) + hexRecord(4, 0x00ab, 0, kData4, true) + kEnd, true, 0xAF,
                 {{0xAB, 0xDE}, {0xAC, 0xAD}, {0xAD, 0xBE}, {0xAE, 0xEF}}, ""});
    c.push_back({"a data record with a wrong checksum is refused",
                 hexRecord(4, 0, 0, kData4) + ":04000400DEADBEEF00\r\n" + kEnd, false, 0, {},
                 "line 2: record checksum wrong"});
    c.push_back({"a skipped record with a wrong checksum is refused too",
                 hexRecord(4, 0, 0, kData4) + ":0400000500010000F7\r\n" + kEnd, false, 0, {}, "line 2: record checksum"});
    c.push_back({"an end record with a wrong checksum is refused", hexRecord(4, 0, 0, kData4) + ":00000001FE\r\n",
                 false, 0, {}, "line 2: record checksum"});
    c.push_back({"a start linear address record is skipped",
                 ":0400000500010000F6\r\n" + hexRecord(4, 0, 0, kData4) + kEnd, true, 4, {}, ""});
    c.push_back({"a start segment address record refuses the file",
                 hexRecord(4, 0, 0, kData4) + ":0400000300000000F9\r\n" + kEnd, false, 0, {},
                 "line 2: start segment address record (type 03)"});
    c.push_back({"an extended segment address record refuses the file",
                 ":020000021000EC\r\n" + hexRecord(4, 0, 0, kData4) + kEnd, false, 0, {},
                 "line 1: extended segment address record (type 02)"});
    c.push_back({"two records for the same bytes refuse the file",
                 hexRecord(4, 0, 0, kData4) + hexRecord(4, 0x10, 0, kData4) + hexRecord(2, 0x11, 0, kData4) + kEnd,
                 false, 0, {}, "line 3: data overlaps an earlier record"});
    c.push_back({"the same bytes through another extended address refuse the file",
                 hexRecord(2, 0, 4, kEla2) + hexRecord(4, 0, 0, kData4) + hexRecord(2, 0, 4, kEla1) +
                     hexRecord(4, 0xFFFE, 0, kData4) + kEnd,
                 false, 0, {}, "line 4: data overlaps"});
    c.push_back({"records that touch without overlapping are fine",
                 hexRecord(4, 0, 0, kData4) + hexRecord(4, 4, 0, kData4) + kEnd, true, 8, {{4, 0xDE}}, ""});
    c.push_back({"text between records is ignored", "junk\r\n" + hexRecord(4, 0, 0, kData4) + "\r\n\r\n  " + kEnd, true,
                 4, {}, ""});
    c.push_back({"extended address 0 then data is below the image",
                 hexRecord(2, 0, 4, kEla0) + hexRecord(4, 0x0000, 0, kData4) + kEnd, false, 0, {},
                 "below the program start"});
    c.push_back({"extended address 0 followed by page 1 is fine",
                 hexRecord(2, 0, 4, kEla0) + hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0, 0, kData4) + kEnd, true, 4, {},
                 ""});
    c.push_back({"page 16 still fits under the ceiling",
                 hexRecord(2, 0, 4, kEla16) + hexRecord(4, 0xFFFC, 0, kData4) + kEnd, true, boot::kImageCeiling,
                 {{boot::kImageCeiling - 1, 0xEF}}, ""});
    c.push_back({"a record crossing the ceiling is refused",
                 hexRecord(2, 0, 4, kEla16) + hexRecord(4, 0xFFFE, 0, kData4), false, 0, {}, "beyond the 1 MB"});
    c.push_back({"page 17 is beyond the ceiling, not folded onto page 1",
                 hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0, 0, kData4) + hexRecord(2, 0, 4, kEla17)
                     + hexRecord(4, 0, 0, kData4),
                 false, 0, {}, "beyond the 1 MB"});
    c.push_back({"a record cut short is refused", hexRecord(4, 0, 0, kData4) + ":0400100000AABB", false, 0, {},
                 "line 2: record cut short"});
    c.push_back({"a header cut short is refused", ":0400", false, 0, {}, "cut short"});
    c.push_back({"a character that is no digit is refused", ":04000000DEADBGEF00\r\n" + kEnd, false, 0, {},
                 "no hexadecimal digit"});
    c.push_back({"an extended address without its address is refused", ":0100000400FB\r\n" + kEnd, false, 0, {},
                 "without its address"});
    c.push_back({"a file without data is refused", ":00000001FF\r\n", false, 0, {}, "no program data"});
    c.push_back({"an empty file is refused", "", false, 0, {}, "without its end record"});
    return c;
}

} // namespace

TEST(HexImage, TableOfFiles)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const HexImage image = parse(c.text);
        ASSERT_EQ(image.ok, c.ok) << image.error;
        if (!c.ok) {
            // A refusal leaves no partial image behind that a caller could send by mistake.
            EXPECT_TRUE(image.bytes.empty());
            EXPECT_NE(image.error.find(c.error), std::string::npos) << image.error;
            continue;
        }
        EXPECT_TRUE(image.error.empty());
        ASSERT_EQ(image.bytes.size(), c.length);
        for (const auto& [offset, value] : c.bytes)
            EXPECT_EQ(image.bytes[offset], value) << "offset " << offset;
    }
}

// Ties the image size to the upload: 2048 bytes divided by the block size must give eight, so a
// block is 256 bytes.
TEST(HexImage, FirstTwoKilobytesOfSecondPageGiveEightBlocks)
{
    const auto data = boottest::randomBytes(2048, 7);
    const HexImage image = parse(hexFile(data, 0x10000));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.bytes, data);
    EXPECT_EQ(image.bytes.size() / boot::kBlockSize, 8u);
}

TEST(HexImage, GapsAreErasedFlashAndLengthIsHighestAddressPlusOne)
{
    // Four bytes at 0 and four at 0x400 give a length of 0x404; everything from offset 4 to 0x3FF
    // has to be 0xFF.
    const std::string text =
        hexRecord(2, 0, 4, kEla1) + hexRecord(4, 0x0000, 0, kData4) + hexRecord(4, 0x0400, 0, kData4) + kEnd;
    const HexImage image = parse(text);
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.bytes.size(), 0x404u);
    EXPECT_TRUE(std::all_of(image.bytes.begin() + 4, image.bytes.begin() + 0x400, [](uint8_t b) { return b == 0xFF; }));
}

TEST(HexImage, UpperAndLowerCaseFilesGiveTheSameImage)
{
    // With 32 bytes to a record, 5000 bytes make 156 full records and a last one of 8, so a short
    // final record is covered as well.
    const auto data = boottest::randomBytes(5000, 11);
    const HexImage upper = parse(hexFile(data, 0x10000, 32, false));
    const HexImage lower = parse(hexFile(data, 0x10000, 32, true));
    ASSERT_TRUE(upper.ok && lower.ok);
    EXPECT_EQ(upper.bytes, data);
    EXPECT_EQ(lower.bytes, data);
}

TEST(HexImage, WholeMegabyteImage)
{
    // The largest image allowed fills pages 1 to 16 completely, so this crosses every page
    // boundary and ends exactly at the ceiling.
    const auto data = boottest::randomBytes(boot::kImageCeiling, 3);
    const HexImage image = parse(hexFile(data, 0x10000, 32));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.bytes, data);
}

TEST(HexImage, NullTextIsRefused)
{
    // The length is not zero, so the refusal has to come from a check of the pointer itself.
    const HexImage image = parseIntelHex(nullptr, 100);
    EXPECT_FALSE(image.ok);
}
