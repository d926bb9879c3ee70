#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDesigner.h"
#include "common/report/ReportObject.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "support/FileBytes.h"
#include "support/UnreadableFile.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// A record-sheet template and the print settings that the desk could not read (over their bound, a FIFO, not of
// the desk's own format) are never written over: the designer's 应用 and the page setup's 确定 tell the person that
// the file could not be read, naming it, and the file keeps its bytes. The pictures of the notices are kept as
// <size>-<test>-<case>-notice.png.

namespace {

// A file the reader refused, made at `path` (its folder exists): how it is made and whether it is still as made.
struct Refused
{
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::function<bool(const std::filesystem::path&)> kept;
};

// A file of these bytes, kept when it still holds them.
Refused ofBytes(const char* name, const std::string& bytes)
{
    return {name,
            [bytes](const std::filesystem::path& path) { WriteFileBytes(path, bytes); },
            [bytes](const std::filesystem::path& path) {
                return std::filesystem::is_regular_file(path) && ReadFileBytes(path) == bytes;
            }};
}

Refused aFifo()
{
    return {"fifo",
            [](const std::filesystem::path& path) { ASSERT_TRUE(MakeUnreadableFile(path, UnreadableFile::Fifo)); },
            [](const std::filesystem::path& path) { return std::filesystem::is_fifo(path); }};
}

// `head` padded with blanks to `size` bytes.
std::string paddedTo(const std::string& head, size_t size)
{
    return head + std::string(size - head.size(), ' ');
}

class UnreadableFilesKept : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        closeReportDesigner();
        BackOfficeScreenFixture::TearDown();
    }

    static std::filesystem::path programFile(const char* relative)
    {
        return ProgramFolder::ToNative(ProgramFolder::Path() + Text(relative));
    }

    // Watches for the kit's message box: once it is drawn, keeps a picture of it, reads its title and text into
    // `told` and clicks its button where it is drawn. `before` runs once on each other modal window met first (a
    // dialog that the click opened). The watch goes once it has answered; a test that met no box ends it.
    QPointer<QTimer>
    answerNotice(const std::string& what, std::string* told, const std::function<void(QWidget&)>& before = {})
    {
        auto* watch = new QTimer(qApp);
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, what, told, before] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || !modal->windowHandle()->isExposed()) {
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || box->objectName() != QLatin1String(MessageBox::kObjectName)) {
                if (before && modal->property("answered").isNull()) {
                    modal->setProperty("answered", true);
                    before(*modal);
                }
                return;
            }
            watch->stop();
            watch->deleteLater();
            *told = box->windowTitle().toStdString() + "|" + box->text().toStdString();
            shot(what + "-notice");
            QAbstractButton* ok = box->buttons().front();
            clickAt(ok->mapToGlobal(ok->rect().center()));
        });
        watch->start();
        return watch;
    }

    // Whether the notice was answered within the bound; the watch ends either way.
    static bool noticed(const std::string& told, const QPointer<QTimer>& watch)
    {
        const bool answered = eventually([&] { return !told.empty(); });
        delete watch.data();
        return answered;
    }
};

} // namespace

// The prescription template refused as over 4 MiB, a FIFO, and not a template (the text of another program's
// report): 设计模版, then 应用 clicked where it is drawn.
TEST_F(UnreadableFilesKept, TheDesignersApplyWritesNothingOverATemplateThatCouldNotBeRead)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(barItem(window->mainNavBar, 8));
    ManagementPage& p = PageOf<ManagementPage>(*window);
    ASSERT_TRUE(eventually([&] { return p.managementPages.GetVisual(); }));
    clickDrawn(treeItem(p.managementTree, 5));
    clickDrawn(barItem(p.templateKindNavBar, 1));
    ASSERT_TRUE(eventually([&] { return printTemplateKind == Text("处方笺"); }));

    const char* const relative = "data/templates/模版_门诊_处方笺.grf";
    const std::filesystem::path file = programFile(relative);
    for (const Refused& refused :
         {ofBytes("over-4MiB",
                  paddedTo(R"({"format":"vantiro-report","version":1,"title":"大"})",
                           ReportObject::kMostTemplateBytes + 1)),
          aFifo(),
          ofBytes("not-a-template", "Object Report\r\n\tVersion='6.8.9.1'\r\n\tTitle='模版_门诊_处方笺'\r\n")}) {
        SCOPED_TRACE(refused.name);
        std::filesystem::remove(file);
        refused.make(file);
        ASSERT_FALSE(HasFatalFailure());
        // Once the designer of the case before has gone, the page under it is drawn again.
        const QPoint design = centreOf("按钮EX_管理_模版设置_设计模版");
        ASSERT_TRUE(eventually([&] { return QApplication::widgetAt(design) != nullptr; }));
        clickDrawn(design);
        ASSERT_TRUE(eventually([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }));
        ReportDesignerWindow& designerWindow = *window->reportDesigner;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designerWindow.Form()));
        QPushButton& apply = *designerWindow.designer->applyButton;
        ASSERT_TRUE(eventually([&] { return apply.isVisible(); }));

        std::string told;
        const QPointer<QTimer> watch = answerNotice(refused.name, &told);
        clickDrawn(apply.mapToGlobal(apply.rect().center()));
        const bool answered = noticed(told, watch);
        EXPECT_TRUE(refused.kept(file)) << "the template was written over: " << ReadFileBytes(file).size() << " bytes";
        ASSERT_TRUE(answered) << "应用 told nothing";
        EXPECT_EQ(told.substr(0, told.find('|')), "应用提示");
        EXPECT_NE(told.find("无法读取"), std::string::npos) << told;
        EXPECT_NE(told.find(file.string()), std::string::npos) << "the notice does not name the file: " << told;

        ASSERT_TRUE(eventually([] { return QApplication::activeModalWidget() == nullptr; }));
        designerWindow.Form()->close();
        ASSERT_TRUE(eventually([&] { return !designerWindow.IsOpen(); }));
    }
}

// config/print_settings.json refused as 65,537 bytes, a FIFO, and not JSON: 页面设置 in the print window opened on a
// visit of the charge page, then 确定 in the page setup clicked where it is drawn.
TEST_F(UnreadableFilesKept, ThePageSetupWritesNothingOverPrintSettingsThatCouldNotBeRead)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickPage(2);
    ChargePage& c = PageOf<ChargePage>(*window);
    ASSERT_TRUE(eventually([&] { return c.chargeQueueGrid.GetItemCount() == 8; }));
    clickDrawn(gridCell(c.chargeQueueGrid, 3, 0));
    ASSERT_TRUE(eventually([&] { return c.printButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; }));

    const std::filesystem::path file = programFile("config/print_settings.json");
    for (const Refused& refused : {ofBytes("65537-bytes", paddedTo(R"({"topMargin": 1, "paperWidth": 14.8})", 65537)),
                                   aFifo(),
                                   ofBytes("not-json", "paperWidth=14.8\r\ntopMargin=1\r\n")}) {
        SCOPED_TRACE(refused.name);
        std::filesystem::remove(file);
        refused.make(file);
        ASSERT_FALSE(HasFatalFailure());
        const QPoint print = centreOf("按钮EX_收费_打印表");
        ASSERT_TRUE(eventually([&] { return QApplication::widgetAt(print) != nullptr; }));
        clickDrawn(print);
        ASSERT_TRUE(eventually([&] { return window->printWindow && window->printWindow->IsOpen(); }));
        PrintWindowForm& form = *window->printWindow->Form();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        // The page setup opens over the print window; its 确定 (OK) is clicked where it is drawn.
        bool setUp = false;
        std::string told;
        const QPointer<QTimer> watch = answerNotice(refused.name, &told, [this, &setUp](QWidget& dialog) {
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr) << "the page setup has no buttons";
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            ASSERT_NE(ok, nullptr);
            setUp = true;
            clickAt(ok->mapToGlobal(ok->rect().center()));
        });
        QPushButton& pageSetup = *form.pageSetupButton;
        clickDrawn(pageSetup.mapToGlobal(pageSetup.rect().center()));
        const bool answered = noticed(told, watch);
        EXPECT_TRUE(setUp) << "the page setup did not open";
        EXPECT_TRUE(refused.kept(file)) << "the print settings were written over: " << ReadFileBytes(file).size()
                                        << " bytes";
        ASSERT_TRUE(answered) << "确定 told nothing";
        EXPECT_EQ(told.substr(0, told.find('|')), "打印提示");
        EXPECT_NE(told.find("无法读取"), std::string::npos) << told;
        EXPECT_NE(told.find(file.string()), std::string::npos) << "the notice does not name the file: " << told;

        ASSERT_TRUE(eventually([] { return QApplication::activeModalWidget() == nullptr; }));
        form.close();
        ASSERT_TRUE(eventually([&] { return !window->printWindow->IsOpen(); }));
    }
}
