/*
 * Encodes links as QR bitmaps, then checks the result by reading it back. ReadBmp24 turns the file
 * bytes into a gray picture, and DecodeQr recovers the link from that picture, so size,
 * orientation and content are tested on the finished file. One test loads the file through QImage
 * instead, as a second reader.
 */
#include "common/exui/QrCode.h"

#include "support/ui/QrReader.h"

#include <QImage>

#include <gtest/gtest.h>
#include <string>

TEST(QrCode, FortyCharacterLinkIsVersionTenAtThreePixelsAModule)
{
    const std::string link = "https://wx.example.com/qr/abcdefghijklmn";
    ASSERT_EQ(link.size(), 40u);
    const ByteBuffer file = QrCode::ToBitmap(Text::FromUtf8(link));
    const auto picture = ReadBmp24(file);
    ASSERT_TRUE(picture);
    // A version 10 code has 17 + 4 * 10 = 57 modules a side, and 57 * 3 = 171 pixels.
    EXPECT_EQ(picture->width, 171);
    EXPECT_EQ(picture->height, 171);
    // Pixels per metre across and down.
    EXPECT_EQ(file.Data()[38] | (file.Data()[39] << 8), 2834);
    EXPECT_EQ(DecodeQr(*picture), link);
}

TEST(QrCode, DrawsWithoutQuietZoneTopRowAtTheTop)
{
    const auto picture = ReadBmp24(QrCode::ToBitmap("https://example.com/login?ticket=1"));
    ASSERT_TRUE(picture);
    const auto at = [&](int x, int y) {
        // The cast makes white compare as 255 even where the stored gray value is a signed char.
        return static_cast<unsigned char>(picture->gray[static_cast<size_t>(y * picture->width + x)]);
    };
    // The finder patterns' corner modules touch the picture's corners: no margin.
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(picture->width - 1, 0), 0);
    EXPECT_EQ(at(0, picture->height - 1), 0);
    // The horizontal timing pattern runs along module row 6 from the top: the code is not drawn upside down.
    const int modules = picture->width / 3;
    // Columns 0 to 7 and the last eight belong to the finder patterns and their separators, so the
    // loop covers just the alternating modules between them, dark at even x.
    for (int x = 8; x < modules - 8; ++x) {
        EXPECT_EQ(at(x * 3, 6 * 3), x % 2 == 0 ? 0 : 255) << x;
    }
    // Modules are 3 by 3 blocks.
    for (int y = 0; y < picture->height; y += 3) {
        for (int x = 0; x < picture->width; x += 3) {
            // Here d walks the other eight pixels of a block: d = 5 gives offset (2, 1), while d =
            // 0 would be the corner itself.
            for (int d = 1; d < 9; ++d) {
                ASSERT_EQ(at(x + d % 3, y + d / 3), at(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(QrCode, LongLinkTakesALargerVersionAndStillDecodes)
{
    std::string link = "https://example.com/bind?state=";
    // The link is now 231 bytes, too long for version 10 at level H, which holds 119.
    link += std::string(200, 'Z');
    const auto picture = ReadBmp24(QrCode::ToBitmap(Text::FromUtf8(link)));
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width, 171);
    EXPECT_EQ(picture->width % 3, 0);
    EXPECT_EQ(DecodeQr(*picture), link);
}

TEST(QrCode, CaseAndNonAsciiSurviveAsUtf8)
{
    const std::string link = "https://Example.com/登录?Ab=Cd";
    const auto picture = ReadBmp24(QrCode::ToBitmap(Text::FromUtf8(link)));
    ASSERT_TRUE(picture);
    EXPECT_EQ(DecodeQr(*picture), link);
}

TEST(QrCode, NoCodeGivesEmptyImageData)
{
    // Callers can detect failure by an empty buffer, whether the text was empty or too long.
    EXPECT_TRUE(QrCode::ToBitmap(Text()).IsEmpty());
    // Beyond the capacity of version 40 at level H.
    EXPECT_TRUE(QrCode::ToBitmap(Text::FromUtf8(std::string(1300, 'a'))).IsEmpty());
}

TEST(QrCode, PictureBoxCanLoadTheFile)
{
    const ByteBuffer file = QrCode::ToBitmap("https://example.com/x");
    QImage image;
    ASSERT_TRUE(image.loadFromData(file.Data(), static_cast<int>(file.Size())));
    // This link has 21 characters yet gives the same width as the 40-character one, so shorter
    // text does not shrink the code here.
    EXPECT_EQ(image.width(), 171);
}
