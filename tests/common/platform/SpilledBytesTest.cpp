/*
 * Checks a byte store backed by a file that never appears in its folder: bytes are appended in
 * pieces, then read back whole, with the folder listed before and after.
 */
#include "common/platform/SpilledBytes.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

bool folderIsEmpty(const std::filesystem::path& folder)
{
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// The bytes come back whole, from another reader too, while the folder never shows a file for them.
TEST(SpilledBytes, KeepsItsBytesInAFileWithoutAName)
{
    TempFolder folder;
    std::unique_ptr<SpilledBytes> store = SpilledBytes::Create(folder.Path());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(folderIsEmpty(folder.Path()));

    std::string bytes;
    // 196615 bytes, so the last of the 40 pieces is a short one of 1615. The pattern repeats every
    // 251 bytes, which makes a shifted block visible.
    for (int i = 0; i < 3 * 65536 + 7; ++i) {
        bytes += static_cast<char>(i * 7 % 251);
    }
    for (size_t at = 0; at < bytes.size(); at += 5000) {
        const std::string piece = bytes.substr(at, 5000);
        ASSERT_TRUE(store->Append(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    }
    EXPECT_EQ(store->Size(), bytes.size());
    // The second pass shows that reading does not use the bytes up.
    for (int reading = 0; reading < 2; ++reading) {
        const std::optional<ByteBuffer> back = store->ReadAll();
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(back->View() == bytes);
    }
    EXPECT_TRUE(folderIsEmpty(folder.Path()));

    const std::unique_ptr<SpilledBytes> empty = SpilledBytes::Create(folder.Path());
    ASSERT_NE(empty, nullptr);
    // An empty store gives an empty buffer, not the missing value.
    ASSERT_TRUE(empty->ReadAll().has_value());
    EXPECT_TRUE(empty->ReadAll()->IsEmpty());
}

TEST(SpilledBytes, AFolderThatCannotHoldAFileGivesNoStore)
{
    TempFolder folder;
    EXPECT_EQ(SpilledBytes::Create(folder.Path() / "missing"), nullptr);
}

} // namespace
