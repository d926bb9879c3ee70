#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "core/replies/RecordHistory.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordImageFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"
#include "support/ui/QrReader.h"
#include "support/ui/TestImages.h"
#include "support/ui/UiBounds.h"

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <json/value.h>
#include <set>
#include <string>

// The record images of the outpatient page: the upload code, the list the clinic announces after the phone's
// upload (its pictures served by a loopback HTTP server), saving, deleting and enlarging a picture; and links
// that try to escape data/image or to hold the window.

namespace {

std::string bytesOf(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG file of `width` by `height` pixels.
std::string pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A PNG of `width` by `height` pixels in black and white columns one pixel wide: fitted into a smaller box it
// turns grey, shown at its own size (or blown up) its columns stay apart.
std::string stripesOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const QRgb colour = x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int y = 0; y < height; ++y) {
            image.setPixel(x, y, colour);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

uint32_t crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A small PNG whose header claims 40000 by 40000 pixels: 6.4 GB once decoded.
std::string pngBomb()
{
    std::string png = pngOf(8, 8);
    auto put32 = [&png](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            png[at + static_cast<size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFFu);
        }
    };
    put32(16, 40000);
    put32(20, 40000);
    put32(29, crc32(png.substr(12, 17)));
    return png;
}

LoopbackHttpResponse response(int status, const std::string& header, const std::string& body)
{
    LoopbackHttpResponse answer;
    answer.status = status;
    answer.headers = {header};
    answer.body = body;
    return answer;
}

LoopbackHttpResponse png(const std::string& body)
{
    return response(200, "Content-Type: image/png", body);
}

class RecordImages : public ClinicWindowFixture
{
protected:
    RecordImages()
        : ClinicWindowFixture("images")
    {}

    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        m_tongue = bytesOf(SolidPng(24, QColor(200, 90, 90)));
        m_pulse = bytesOf(SolidPng(32, QColor(90, 90, 200)));
        images.Serve("/record-images/tongue.png", png(m_tongue));
        images.Serve("/record-images/pulse.png", png(m_pulse));
        clinicImageHost = images.Url("");
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& text, const TextArray&) {
            messages.push_back(title.ToUtf8() + "|" + text.ToUtf8());
            return 0;
        });
    }

    void TearDown() override
    {
        MessageBox::SetTestAnswerer({});
        ClinicWindowFixture::TearDown();
    }

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }
    AdvancedGridEx& grid() const { return page().recordImageGrid; }

    void clickElement(int32_t row, int32_t element)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, 0, element, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid(), args);
    }
    bool pictureIn(int32_t row) const { return GridInspector::ElementHasImage(grid(), row, 0, 1); }
    bool fetchesDone() { return page().images.Fetches().Running() == 0; }

    // Logs in and opens the ninth visit of the waiting list, MZ20261217009.
    void openVisitNine()
    {
        startProgram();
        logInBySms();
        ControlEventArgs nav;
        nav.values[0] = 1;
        window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &window->mainNavBar, nav);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().waitingListGrid) == 12; }));
        ControlEventArgs pick;
        pick.values = {8, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &page().waitingListGrid, pick);
        ASSERT_EQ(page().consultation.currentRecordNumber, Text("MZ20261217009"));
    }

    LoopbackHttpServer images;
    std::string m_tongue;
    std::string m_pulse;
    std::vector<std::string> messages;
};

TEST_F(RecordImages, UploadedImagesAreListedSavedDeletedAndEnlarged)
{
    openVisitNine();
    ASSERT_FALSE(HasFatalFailure());

    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page().form.uploadButton, {});
    EXPECT_TRUE(page().images.uploadCodeLabel.GetVisual());
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page().uploadCodePicture.HasPicture(); }));
    EXPECT_FALSE(page().images.uploadCodeLabel.GetVisual());
    const auto code = ReadBmp24(page().uploadCodePicture.GetAttribute(PictureBoxEx::kImage).ToBin());
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(DecodeQr(*code), "https://clinic.vantiro.example/upload?medical_record_number=MZ20261217009");
    // Drawn at its own size, 3 pixels a module, in the middle of its 180-pixel square: no module is stretched.
    EXPECT_EQ(page().uploadCodePicture.GetWidth(), code->width);
    EXPECT_EQ(page().uploadCodePicture.GetHeight(), code->height);
    EXPECT_EQ(code->width % 3, 0);
    EXPECT_EQ(page().uploadCodePicture.GetLeft(), 80 + (180 - code->width) / 2);

    // The phone uploads two pictures; the clinic announces them and the images page shows them.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(grid()) == 2; }));
    EXPECT_FALSE(page().uploadWindow.GetVisual());
    EXPECT_EQ(page().outpatientSubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 3);
    EXPECT_TRUE(page().outpatientSubNavBar.GetButtonSelected(3));
    EXPECT_FALSE(page().outpatientSubNavBar.GetButtonSelected(0));
    EXPECT_EQ(page().consultation.recordImageUrls,
              (TextArray{Text::FromUtf8(images.Url("/record-images/tongue.png")),
                         Text::FromUtf8(images.Url("/record-images/pulse.png"))}));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return pictureIn(0) && pictureIn(1); }));
    EXPECT_EQ(GridInspector::ElementText(grid(), 1, 0, 4), Text("下载影像"));
    // The caption is drawn: an opaque black, not the transparent ARGB 0.
    EXPECT_EQ(GridInspector::ElementColour(grid(), 1, 0, 4), 0xFF000000u);
    EXPECT_TRUE(GridInspector::ElementHasImage(grid(), 1, 0, 3));

    // Saved as the file the link names, with the bytes as fetched.
    clickElement(0, 4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "下载提示|下载成功！数据存放在程序所在文件中（“data/image”文件夹中）");
    EXPECT_EQ(fileBytes(keys.Folder() / "data" / "image" / "tongue.png"), m_tongue);

    // Enlarged by a double click, closed by its mark.
    ControlEventArgs twice;
    twice.values = {1, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &grid(), twice);
    EXPECT_TRUE(page().images.imageViewer.GetVisual());
    EXPECT_TRUE(page().images.imageViewer.HasPicture());
    EXPECT_TRUE(page().images.imageViewerClose.GetVisual());
    window->ServeControlEvent(ControlEventKind::PictureBoxClicked, &page().images.imageViewerClose, {});
    EXPECT_FALSE(page().images.imageViewer.GetVisual());

    // Deleted once confirmed: the box shows the picture and closes with the clinic's answer.
    clickElement(1, 3);
    EXPECT_TRUE(page().images.imageDeleteBox.GetVisual());
    EXPECT_TRUE(page().images.imageDeletePreview.HasPicture());
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page().images.imageDeleteConfirmButton, {});
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(grid()) == 1; }));
    EXPECT_FALSE(page().images.imageDeleteBox.GetVisual());
    EXPECT_EQ(page().consultation.recordImageUrls,
              (TextArray{Text::FromUtf8(images.Url("/record-images/tongue.png"))}));
    std::string kept;
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& visit : state.Data().Root()["visits"]) {
            if (visit["medical_record_number"].asString() == "MZ20261217009") {
                kept = visit["images"].asString();
            }
        }
    });
    EXPECT_EQ(kept, images.Url("/record-images/tongue.png"));
}

// The upload link of a record other than the open one (a slow reply for a visit opened before) is not shown: a phone
// scanning it would put its pictures into that record.
TEST_F(RecordImages, AnUploadLinkOfAnotherRecordIsNotShown)
{
    openVisitNine();
    ASSERT_FALSE(HasFatalFailure());
    page().uploadWindow.SetVisual(true);
    page().images.uploadCodeLabel.SetVisual(true);
    const uint64_t before = RequestsInFlight::OnTheConnection().LastId();
    Request_outpatient_1017(Text("MZ20261217010"));
    // Its reply has been read once it is no longer on its way.
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_1017", before); }));
    EXPECT_FALSE(page().uploadCodePicture.HasPicture());
    EXPECT_TRUE(page().images.uploadCodeLabel.GetVisual());
}

// The list keeps each picture at the size of its card; the enlarged view decodes the file again at its own size,
// so that what a doctor enlarges is sharp, and lets the large picture go when it closes.
TEST_F(RecordImages, TheEnlargedViewShowsThePictureAtItsOwnSize)
{
    startProgram();
    images.Serve("/record-images/stripes.png", png(stripesOf(800, 600)));
    page().consultation.currentRecordNumber = Text("MZ20261217009");
    page().consultation.recordImageUrls = {Text::FromUtf8(images.Url("/record-images/stripes.png"))};
    page().images.FillRecordImageGrid();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return pictureIn(0); }));
    EXPECT_EQ(page().images.PictureOf(0)->image->size(), QSize(425, 318));

    ControlEventArgs twice;
    twice.values = {0, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &grid(), twice);
    PictureBoxEx& viewer = page().images.imageViewer;
    ASSERT_TRUE(viewer.GetVisual());
    // Along a row through the middle, the picture's columns come apart once the view has the file's own pixels.
    const auto columnsShown = [&viewer] {
        const QImage shown = ExuiInspector::Grab(viewer);
        int changes = 0;
        int last = 0;
        for (int x = 0; x < shown.width(); ++x) {
            const int grey = qGray(shown.pixel(x, shown.height() / 2));
            const int now = grey < 64 ? -1 : grey > 192 ? 1 : 0;
            changes += now != 0 && last != 0 && now != last ? 1 : 0;
            last = now != 0 ? now : last;
        }
        return changes;
    };
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return columnsShown() > 400; })) << columnsShown();

    window->ServeControlEvent(ControlEventKind::PictureBoxClicked, &page().images.imageViewerClose, {});
    EXPECT_FALSE(viewer.GetVisual());
    EXPECT_FALSE(viewer.HasPicture());
}

TEST_F(RecordImages, AnAnnouncedListAppliesOnlyToTheOpenRecord)
{
    startProgram();
    const struct
    {
        const char* open;
        const char* named;
        bool applied;
    } cases[] = {{"MZ1", "MZ2", false}, {"", "MZ1", false}, {"", "", false}, {"MZ1", "MZ1", true}, {"MZ1", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open) + " / " + c.named);
        page().ResetConsultationForm();
        page().uploadWindow.SetVisual(true);
        page().consultation.currentRecordNumber = Text(c.open);
        JsonObject reply;
        reply.SetString("type", "outpatient_1018");
        reply.SetString("state", "1");
        reply.SetString("medical_record_number", c.named);
        reply.SetString("images", Text::FromUtf8(images.Url("/record-images/tongue.png")));
        page().images.OnReply_outpatient_1018(ServerReply::FromText(reply.ToText()));
        EXPECT_EQ(GridInspector::RowCount(grid()), c.applied ? 1 : 0);
        EXPECT_EQ(page().consultation.recordImageUrls.size(), c.applied ? 1u : 0u);
        EXPECT_EQ(page().uploadWindow.GetVisual(), !c.applied);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return fetchesDone(); }));
    }
}

TEST_F(RecordImages, HostileLinksNeitherEscapeDataImageNorHoldTheWindow)
{
    startProgram();
    images.Serve("/a/..%2F..%2Fescape.png", png(m_tongue));
    images.Serve("/moved.png", response(302, "Location: " + images.Url("/record-images/pulse.png"), ""));
    images.Serve("/to-file.png", response(302, "Location: file:///etc/hostname", ""));
    images.Serve("/oversized.png", png(std::string(3u * 1024u * 1024u, 'x')));
    LoopbackHttpResponse endless = png(std::string(1024u * 1024u, 'x'));
    endless.stallAfter = 100;
    images.Serve("/endless.png", endless);
    LoopbackHttpResponse silent;
    silent.neverAnswer = true;
    images.Serve("/silent.png", silent);
    images.Serve("/bomb.png", png(pngBomb()));
    images.Serve("/large.png", png(pngOf(1000, 1000)));

    RecordImageFetches::Limits limits;
    limits.connect = std::chrono::milliseconds(2000);
    limits.stall = std::chrono::milliseconds(1000);
    limits.total = std::chrono::milliseconds(3000);
    limits.maxBytes = 1024u * 1024u;
    // A picture of a million pixels is a bomb for a decoder allowed less.
    limits.maxPixels = 1000 * 1000 - 1;
    limits.workers = 10;
    page().images.Fetches().SetLimits(limits);

    const char* const links[] = {"/a/..%2F..%2Fescape.png",
                                 "/moved.png",
                                 "/to-file.png",
                                 "/oversized.png",
                                 "/endless.png",
                                 "/silent.png",
                                 "/bomb.png",
                                 "/large.png"};
    TextArray urls;
    for (const char* link : links) {
        urls.Add(Text::FromUtf8(images.Url(link)));
    }
    urls.Add(Text("file:///etc/hostname"));
    urls.Add(Text("ftp://127.0.0.1/x.png"));
    page().consultation.currentRecordNumber = Text("MZ20261217009");
    page().consultation.recordImageUrls = urls;

    // The list is there at once; the links come in on their own time.
    const auto before = std::chrono::steady_clock::now();
    page().images.FillRecordImageGrid();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_EQ(GridInspector::RowCount(grid()), static_cast<int>(urls.size()));
    EXPECT_GT(page().images.Fetches().Running(), 0u);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return fetchesDone(); }, 10000));
    // The results already queued are handled.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return pictureIn(0) && pictureIn(1); }));
    for (int32_t row = 2; row < static_cast<int32_t>(urls.size()); ++row) {
        SCOPED_TRACE(urls[static_cast<size_t>(row)].ToUtf8());
        EXPECT_FALSE(pictureIn(row));
    }

    // Saving stays inside data/image; a link with no picture saves nothing and says so.
    std::set<std::filesystem::path> before_files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(keys.Folder())) {
        before_files.insert(entry.path());
    }
    clickElement(0, 4);
    clickElement(2, 4);
    clickElement(8, 4);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "下载提示|下载成功！数据存放在程序所在文件中（“data/image”文件夹中）");
    EXPECT_EQ(messages[1], "下载提示|该影像尚未加载完成或无法加载，请稍后再试。");
    EXPECT_EQ(messages[2], messages[1]);
    std::vector<std::filesystem::path> added;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(keys.Folder())) {
        if (before_files.count(entry.path()) == 0 && entry.is_regular_file()) {
            added.push_back(entry.path());
        }
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], keys.Folder() / "data" / "image" / "___2F.._2Fescape.png");
    EXPECT_EQ(fileBytes(added[0]), m_tongue);
}

TEST(RecordImageFile, ASavedNameIsACleanedLastPathSegment)
{
    const struct
    {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/uploads/MZ1/tongue.png", "tongue.png"},
        {"http://h/a/../../etc/passwd", "passwd"},
        {"http://h/a/..%2F..%2Fx.png", "___2F.._2Fx.png"},
        {"http://h/a\\..\\..\\b.png", "b.png"},
        {"http://h/.bashrc", "_bashrc"},
        {"http://h/..", "__"},
        {"http://h/", "image"},
        {"http://h/a.png?next=/../../y#/z", "a.png"},
        {"http://h/舌象 1.png", "___1.png"},
        {"file:///etc/hostname", "hostname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RecordImageFile::SavedName(Text(c.url)), Text(c.name));
    }
    const Text longName = RecordImageFile::SavedName(Text("http://h/") + Text::FromUtf8(std::string(300, 'a')));
    EXPECT_EQ(longName.Length(), RecordImageFile::kMaxNameLength);
}

TEST(RecordImageFetches, PicturesAreDecodedWithinTheirLimitsToTheSizeTheyAreShown)
{
    RecordImageFetches::Limits limits;
    const auto decode = [&limits](const std::string& bytes) {
        return RecordImageFetches::Decode(ByteBuffer(std::string_view(bytes)), 425, 524, limits);
    };
    EXPECT_EQ(decode(pngBomb()), nullptr);
    EXPECT_EQ(decode("not a picture"), nullptr);
    // A picture larger than its card is fitted into it as it is decoded, its proportions kept; a smaller one is
    // kept as it is.
    const struct
    {
        int width;
        int height;
        QSize kept;
    } cases[] = {{16, 16, {16, 16}}, {3000, 100, {425, 14}}, {100, 3000, {17, 524}}, {2048, 2048, {425, 425}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto image = decode(pngOf(c.width, c.height));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), c.kept);
    }
    // Decoded whole (it fits the box) it takes 4 MB, more than the decoder may; it has more pixels than allowed.
    const ByteBuffer large(pngOf(1000, 1000));
    limits.allocationLimitMb = 2;
    EXPECT_EQ(RecordImageFetches::Decode(large, 1000, 1000, limits), nullptr);
    EXPECT_NE(RecordImageFetches::Decode(large, 425, 524, limits), nullptr);
    limits.maxPixels = 1000 * 1000 - 1;
    EXPECT_EQ(RecordImageFetches::Decode(large, 425, 524, limits), nullptr);
}

// However many links an announced list holds, the open record keeps the first twenty, each picture at the size
// of its card: a list of sixty links to a picture of 2048 by 2048 pixels (16 MB decoded whole) leaves the heap
// well under 100 MB above where it was.
TEST_F(RecordImages, AListOfManyLargePicturesKeepsFewAndSmallOnes)
{
    startProgram();
    images.Serve("/record-images/large.png", png(pngOf(2048, 2048)));
    page().consultation.currentRecordNumber = Text("MZ20261217009");
    Text links;
    for (int i = 0; i < 60; ++i) {
        links += Text::FromUtf8(images.Url("/record-images/large.png")) + "|";
    }
    JsonObject reply;
    reply.SetString("type", "outpatient_1018");
    reply.SetString("state", "1");
    reply.SetString("images", links);
    const int64_t before = UiBounds::LiveHeapBytes();
    page().images.OnReply_outpatient_1018(ServerReply::FromText(reply.ToText()));
    ASSERT_EQ(GridInspector::RowCount(grid()), static_cast<int>(kMostRecordImages));
    ASSERT_EQ(page().consultation.recordImageUrls.size(), kMostRecordImages);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return fetchesDone(); }, 60000));
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] {
            for (int32_t row = 0; row < static_cast<int32_t>(kMostRecordImages); ++row) {
                if (page().images.PictureOf(row) == nullptr) {
                    return false;
                }
            }
            return true;
        },
        10000));
    const int64_t grown = UiBounds::LiveHeapBytes() - before;
    std::printf("twenty pictures of 2048 by 2048 pixels kept: the live heap grew by %lld KiB\n",
                static_cast<long long>(grown / 1024));
    EXPECT_LT(grown, int64_t{100} * 1024 * 1024);
    const RecordImageFetches::Picture* kept = page().images.PictureOf(0);
    EXPECT_EQ(kept->image->size(), QSize(425, 425));
    // The file as fetched is still there to be saved.
    clickElement(0, 4);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "下载提示|下载成功！数据存放在程序所在文件中（“data/image”文件夹中）");
    EXPECT_EQ(fileBytes(keys.Folder() / "data" / "image" / "large.png"), pngOf(2048, 2048));
}

} // namespace
