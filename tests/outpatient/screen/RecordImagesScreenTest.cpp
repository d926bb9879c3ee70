#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "core/replies/RecordHistory.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "support/clinic/ClinicData.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"
#include "support/ui/UiBounds.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <json/writer.h>
#include <string>

// The record images of a visit as a doctor sees them, against the scripted clinic: the record lists sixty scans of
// 2048 by 2048 pixels; the images page lists the first twenty at the size of their cards, the doctor scrolls to
// the last, enlarges one, saves one and deletes one.

namespace {

constexpr const char* kRecord = "MZ20261217008";
constexpr const char* kPatient = "赵丽华";
constexpr int kScans = 60;

std::string pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A scan: a light page with a dark band, so that the card shows where its picture lies.
std::string scanOf(int number)
{
    QImage image(2048, 2048, QImage::Format_RGB32);
    image.fill(QColor(236, 228, 214));
    for (int y = 600 + number; y < 1400; ++y) {
        for (int x = 200; x < 1848; ++x) {
            image.setPixel(x, y, qRgb(90, 60, 50));
        }
    }
    return pngOf(image);
}

std::string scanPath(int number)
{
    return "/record-images/scan-" + std::to_string(number) + ".png";
}

class RecordImagesScreen : public BackOfficeScreenFixture
{
protected:
    RecordImagesScreen()
    {
        // The clinic's data with the visit's record listing every scan.
        std::string error;
        std::optional<ClinicData> data = ClinicData::Load(ClinicData::DefaultPath(), &error);
        EXPECT_TRUE(data.has_value()) << error;
        std::string links;
        for (int i = 0; i < kScans; ++i) {
            LoopbackHttpResponse scan;
            scan.headers = {"Content-Type: image/png"};
            scan.body = scanOf(i % 8);
            images.Serve(scanPath(i), scan);
            links += (i == 0 ? "" : "|") + images.Url(scanPath(i));
        }
        for (Json::Value& visit : data->Root()["visits"]) {
            if (visit["medical_record_number"].asString() == kRecord) {
                visit["images"] = links;
            }
        }
        std::ofstream(folder.Path() / "clinic_data.json")
            << Json::writeString(Json::StreamWriterBuilder(), data->Root());
    }

    ClinicOptions clinicOptions() const override
    {
        ClinicOptions options = ScreenClinicFixture::clinicOptions();
        options.dataFile = (folder.Path() / "clinic_data.json").string();
        options.imageHost = images.Url("");
        return options;
    }

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }
    AdvancedGridEx& list() const { return page().recordImageGrid; }

    static int rowOf(const AdvancedGridEx& grid, const char* name)
    {
        for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(name)) {
                return row;
            }
        }
        return -1;
    }

    bool everyPictureIn() const
    {
        for (int row = 0; row < GridInspector::RowCount(list()); ++row) {
            if (!GridInspector::ElementHasImage(list(), row, 0, 1)) {
                return false;
            }
        }
        return GridInspector::RowCount(list()) > 0;
    }

    static QWidget* openBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
                return widget;
            }
        }
        return nullptr;
    }

    // Clicks at `global`; the message box the click opens (inside its own loop) is looked at by `look` and
    // closed by a click on its button "确认", where it is drawn.
    void clickAndAnswerBox(QPoint global, const std::function<void()>& look)
    {
        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            QWidget* box = openBox();
            if (seen || box == nullptr) {
                return;
            }
            for (const QPushButton* button : box->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text() == QStringLiteral("确认")) {
                    seen = true;
                    look();
                    clickAt(button->mapToGlobal(button->rect().center()));
                    return;
                }
            }
        });
        watch.start();
        clickDrawn(global);
        EXPECT_TRUE(eventually([&] { return seen && openBox() == nullptr; }));
    }

    TempFolder folder;
    LoopbackHttpServer images;
};

TEST_F(RecordImagesScreen, TheFirstTwentyScansAreListedSmallEnlargedSavedAndDeleted)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(barItem(window->mainNavBar, 1));
    ASSERT_TRUE(eventually([&] { return rowOf(page().waitingListGrid, kPatient) >= 0; }));
    clickDrawn(gridCell(page().waitingListGrid, rowOf(page().waitingListGrid, kPatient), 0));
    ASSERT_TRUE(eventually([&] { return page().consultation.currentRecordNumber == Text(kRecord); }));
    ASSERT_TRUE(eventually([&] { return page().consultation.recordImageUrls.size() == kMostRecordImages; }));

    // The images page: twenty cards, each picture kept at the size of its card.
    const int64_t before = UiBounds::LiveHeapBytes();
    clickDrawn(barItem(page().outpatientSubNavBar, 3));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(list()) == static_cast<int>(kMostRecordImages); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return everyPictureIn(); }, 60000));
    const double heldMb = static_cast<double>(UiBounds::LiveHeapBytes() - before) / (1024.0 * 1024.0);
    std::printf("twenty scans of 2048 by 2048 pixels listed: the heap holds %.1f MB more\n", heldMb);
    std::fflush(stdout);
    EXPECT_LT(heldMb, 100.0);
    shot("list");

    // Scrolled to its end by the wheel, the list ends with the twentieth scan.
    const int last = static_cast<int>(kMostRecordImages) - 1;
    // (The list lies one pixel above its page's edge, so it is not whole there: its middle is.)
    const QPoint over = onScreen("高级表格Ex_病历图像表").center();
    for (int turn = 0; turn < 400 && GridInspector::RowsInView(list()).second < last; ++turn) {
        wheelAt(over, 3);
    }
    for (int turn = 0; turn < 20; ++turn) {
        wheelAt(over, 3);
    }
    ASSERT_EQ(GridInspector::RowsInView(list()).second, last);
    shot("list-end");

    // A double click on the last card's picture enlarges it; its mark closes it.
    doubleClickAt(gridElement(list(), last, 0, 1));
    ASSERT_TRUE(eventually([&] { return page().images.imageViewer.GetVisual(); }));
    shot("enlarged");
    clickDrawn(centreOf(page().images.imageViewerClose));
    EXPECT_TRUE(eventually([&] { return !page().images.imageViewer.GetVisual(); }));

    // "下载影像" of the last card saves the file as fetched.
    clickAndAnswerBox(gridElement(list(), last, 0, 4), [&] { shot("saved"); });
    std::ifstream saved(keys.Folder() / "data" / "image" / "scan-19.png", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()) == scanOf(19 % 8));

    // Its bin asks first; confirmed, the clinic drops the scan and the list takes in the next one.
    const Text dropped = page().consultation.recordImageUrls[static_cast<size_t>(last)];
    clickDrawn(gridElement(list(), last, 0, 3));
    ASSERT_TRUE(eventually([&] { return page().images.imageDeleteBox.GetVisual(); }));
    shot("delete-asked");
    clickDrawn(centreOf(page().images.imageDeleteConfirmButton));
    ASSERT_TRUE(eventually([&] { return !page().images.imageDeleteBox.GetVisual(); }));
    EXPECT_EQ(page().consultation.recordImageUrls.size(), kMostRecordImages);
    EXPECT_EQ(
        std::count(page().consultation.recordImageUrls.begin(), page().consultation.recordImageUrls.end(), dropped), 0);
    EXPECT_EQ(page().consultation.recordImageUrls.back(), Text::FromUtf8(images.Url(scanPath(20))));
}

} // namespace
