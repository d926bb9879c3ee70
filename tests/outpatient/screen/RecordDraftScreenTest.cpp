#include "common/IniFile.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramLog.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <json/value.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a doctor types reaches the clinic whatever the record draft (data/waiting_list_chart.ini) holds: a draft
// grown over a year of visits, a folder where the draft should be, a draft no longer written; and a finished
// visit opened again and saved keeps every module's text. By clicks and keys on the real screen against the
// scripted clinic, reading what the clinic received.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kDraftNotice = "本机病历草稿";

class RecordDraftScreen : public OutpatientScreenFixture
{
protected:
    void TearDown() override
    {
        ProgramLog::SetSinkForTesting({});
        OutpatientScreenFixture::TearDown();
    }

    std::filesystem::path programFile(const char* relative) const { return keys.Folder() / relative; }

    void writeProgramFile(const char* relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(programFile(relative).parent_path());
        std::ofstream(programFile(relative), std::ios::binary) << bytes;
    }

    static std::string readBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The program's log lines from now on.
    void keepLog()
    {
        ProgramLog::SetSinkForTesting([this](std::string_view line) {
            const std::lock_guard lock(m_logMutex);
            m_log.emplace_back(line);
        });
    }
    bool logged(const std::string& piece)
    {
        const std::lock_guard lock(m_logMutex);
        for (const std::string& line : m_log) {
            if (line.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    int moduleRow(const char* caption)
    {
        AdvancedGridEx& modules = page().form.recordModuleGrid;
        for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
            if (GridInspector::ElementText(modules, row, 0, 0) == Text(caption)) {
                return row;
            }
        }
        return -1;
    }

    // A click on the module's text where it is drawn, then the text typed; a symptom panel that opens is closed as
    // a person closes it.
    void writeModule(const char* caption, const char* text)
    {
        OutpatientPage& p = page();
        AdvancedGridEx& modules = p.form.recordModuleGrid;
        const int row = moduleRow(caption);
        ASSERT_GE(row, 0) << "no module " << caption;
        scrollFormTo([&] { return QRect(cellOnScreen(modules, row, 1), QSize(1, 1)); }, caption);
        clickAt(cellOnScreen(modules, row, 1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.form.recordModuleEdit.GetVisual() && p.form.recordModuleEdit.Widget()->hasFocus(); },
            lookUpPromisedMs()))
            << caption;
        typeText(text);
        ASSERT_EQ(GridInspector::ElementText(modules, row, 1, 0).ToUtf8(), text) << caption;
        if (p.form.symptomPickPanel.GetVisual()) {
            clickAt(onScreen("按钮Ex_门诊_关闭辅助输入").center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !p.form.symptomPickPanel.GetVisual(); }, lookUpPromisedMs()));
        }
    }

    // The record the clinic keeps for the visit, as the last finish or save sent it.
    Json::Value sentRecord(const char* number) const
    {
        return ParseJsonObject(TextMember(clinicRecord("visits", "medical_record_number", number), "record"))
            .value_or(Json::Value(Json::objectValue));
    }

    // The finish of her visit carried the 主诉 and 诊断 typed, under the template's modules.
    void expectTypedRecordSent() const
    {
        const Json::Value record = sentRecord(kHerVisit);
        EXPECT_EQ(TextMember(record, "module_list"), "发病日期-主诉-望闻问切-辨证-诊断-");
        EXPECT_EQ(TextMember(record, "chief_complaint"), "头痛三天恶寒");
        EXPECT_EQ(TextMember(record, "diagnosis"), "感冒风寒");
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

    // A click on the button of that layout name where it is drawn; its question is answered by a click on "确认"
    // where that is drawn.
    void clickAndConfirm(const char* layoutName)
    {
        bool answered = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            // Clicked again while it stays open: a click before the window system has drawn it reaches nothing.
            QWidget* box = openBox();
            if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
                return;
            }
            for (const QPushButton* button : box->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text() == QStringLiteral("确认")) {
                    answered = true;
                    clickAt(button->mapToGlobal(button->rect().center()));
                    return;
                }
            }
        });
        watch.start();
        clickAt(onScreen(layoutName).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered && openBox() == nullptr; }, lookUpPromisedMs()))
            << layoutName << ": its question was not answered";
    }

    // The draft notices open now.
    static std::vector<Notification::Shown> draftNotices()
    {
        std::vector<Notification::Shown> found;
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.Contains(Text(kDraftNotice))) {
                found.push_back(shown);
            }
        }
        return found;
    }

    // Keeps every draft notice shown while it lives, whether or not it has timed out since: typing into a draft
    // that is refused can take longer than a notice stays.
    class DraftNoticeWatch : public QObject
    {
    public:
        DraftNoticeWatch() { qApp->installEventFilter(this); }
        ~DraftNoticeWatch() override { qApp->removeEventFilter(this); }

        const std::vector<Notification::Shown>& Seen() const { return m_seen; }

        // A notice is shown before it is listed as open: its words are read from its panel.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::Show || watched->objectName() != QStringLiteral("exuiNotification")) {
                return false;
            }
            const auto* panel = qobject_cast<QWidget*>(watched);
            const auto labels = panel ? panel->findChildren<QLabel*>() : QList<QLabel*>();
            const QLabel* text = panel ? panel->findChild<QLabel*>(QStringLiteral("exuiNotificationText")) : nullptr;
            if (text && text->text().contains(QString::fromUtf8(kDraftNotice))) {
                const QString title = labels.size() > 1 && labels.front() != text ? labels.front()->text() : QString();
                m_seen.push_back(
                    {0, Text::FromUtf8(title.toStdString()), Text::FromUtf8(text->text().toStdString()), Text()});
            }
            return false;
        }

    private:
        std::vector<Notification::Shown> m_seen;
    };

    // With the draft made unusable by `spoil`, the visit is opened, written and finished by clicks: the person is
    // told once, and the clinic gets the record the form shows.
    void unusableDraftIsToldAndTheRecordGoesWhole(const std::function<void()>& spoil, const std::string& what)
    {
        spoil();
        const DraftNoticeWatch watch;
        openHerVisit();
        ASSERT_FALSE(HasFatalFailure());
        writeModule("主诉", "头痛三天恶寒");
        ASSERT_FALSE(HasFatalFailure());
        // The notice came with the opening or the first keys, and still shows.
        shot(what + "-notice");
        writeModule("诊断", "感冒风寒");
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Notification::Shown> told = watch.Seen();
        ASSERT_EQ(told.size(), 1u) << "the person is told once, not on every keystroke";
        EXPECT_EQ(told.front().title.ToUtf8(), "门诊操作");
        EXPECT_TRUE(told.front().text.Contains(Text("data/waiting_list_chart.ini"))) << told.front().text.ToUtf8();
        finishByClicks(kHerVisit);
        ASSERT_FALSE(HasFatalFailure());
        expectTypedRecordSent();
    }

private:
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// 540 visits' drafts from before, 1.07 MB, over the bound of a settings file: the visit typed now reaches the
// clinic whole, and the old draft is kept beside the new one.
TEST_F(RecordDraftScreen, AVisitTypedOverALargeOldDraftReachesTheClinicWhole)
{
    std::string old;
    for (int visit = 0; visit < 540; ++visit) {
        char number[32];
        std::snprintf(number, sizeof number, "MZ2026%04d%03d", 101 + visit / 30, visit % 30 + 1);
        std::string section = std::string("[") + number + "]\r\nmodule_list=发病日期-主诉-望闻问切-辨证-诊断-\r\n";
        section += "主诉=头痛三天，恶寒发热，鼻塞流清涕，咳嗽痰白\r\n诊断=感冒（风寒束表证）\r\n";
        section += "project_2=";
        for (int herb = 0; herb < 19; ++herb) {
            section += R"({"ID":"H00)" + std::to_string(10 + herb)
                       + R"(","price_per_unit":"0.12","qty":"10","sale_unit":"克","tcmname":"黄芪","tisane":""}//)";
        }
        old += Text::FromUtf8(section + "\r\n").ToAnsi();
    }
    ASSERT_GT(old.size(), 1048576u);
    ASSERT_LT(old.size(), 1100000u);
    writeProgramFile("data/waiting_list_chart.ini", old);
    keepLog();

    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    writeModule("主诉", "头痛三天恶寒");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("诊断", "感冒风寒");
    ASSERT_FALSE(HasFatalFailure());
    shot("typed");
    finishByClicks(kHerVisit);
    ASSERT_FALSE(HasFatalFailure());

    expectTypedRecordSent();
    // Nothing went wrong that the doctor has to know of.
    EXPECT_TRUE(draftNotices().empty());
    // The old draft is kept beside, byte for byte, the log says so, and the new one holds no finished visit.
    const std::string aside = readBytes(programFile("data/waiting_list_chart.ini.too-large"));
    EXPECT_TRUE(aside == old) << aside.size() << " bytes kept aside of " << old.size();
    EXPECT_TRUE(logged("moved aside as data/waiting_list_chart.ini.too-large"));
    EXPECT_LT(std::filesystem::file_size(programFile("data/waiting_list_chart.ini")), 4096u);
    EXPECT_EQ(readBytes(programFile("data/waiting_list_chart.ini")).find(kHerVisit), std::string::npos);
}

// A draft of 10,000 small sections from a version that never pruned it (150 KB, within the bound): a click on her
// visit opens it without the window standing still (each section compared with every name to drop took three
// minutes), the draft keeps her visit and the nineteen begun last, and what she types is drafted.
TEST_F(RecordDraftScreen, AVisitOpensAtOnceOverADraftOfTenThousandSections)
{
    std::string draft;
    for (int section = 0; section < 10000; ++section) {
        char lines[32];
        std::snprintf(lines, sizeof lines, "[S%05d]\r\nk=v\r\n", section);
        draft += lines;
    }
    writeProgramFile("data/waiting_list_chart.ini", draft);
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());

    OutpatientPage& p = page();
    const auto clicked = std::chrono::steady_clock::now();
    clickAt(cellOnScreen(p.waitingListGrid, kHeXiuzhen, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.consultation.currentRecordNumber == Text(kHerVisit) && !p.scrollRelayPanel.GetVisual()
                   && p.inConsultationStamp.GetVisual() && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
        },
        lookUpPromisedMs()))
        << "her visit did not open";
    // The wait cannot end while the window stands still: the time it took tells.
    const auto took = std::chrono::steady_clock::now() - clicked;
    EXPECT_LT(took, std::chrono::seconds(10))
        << "the visit took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms to open";
    writeModule("主诉", "头痛三天恶寒");
    ASSERT_FALSE(HasFatalFailure());
    shot("opened");

    const Text draftFile = Text::FromUtf8(programFile("data/waiting_list_chart.ini").string());
    const std::optional<std::vector<Text>> sections = IniFile::Sections(draftFile);
    ASSERT_TRUE(sections.has_value());
    EXPECT_LE(sections->size(), 20u);
    std::vector<Text> expected;
    for (int section = 9981; section < 10000; ++section) {
        expected.push_back(Text::FromUtf8("S0" + std::to_string(section)));
    }
    expected.push_back(Text(kHerVisit));
    EXPECT_EQ(*sections, expected);
    EXPECT_EQ(IniFile::Read(draftFile, kHerVisit, "主诉"), Text("头痛三天恶寒"));
    EXPECT_TRUE(draftNotices().empty());
}

// A folder where the draft should be: it can be neither read nor written.
TEST_F(RecordDraftScreen, AFolderInPlaceOfTheDraftIsToldAndTheRecordGoesWhole)
{
    unusableDraftIsToldAndTheRecordGoesWhole(
        [&] { std::filesystem::create_directories(programFile("data/waiting_list_chart.ini")); }, "folder");
    EXPECT_TRUE(std::filesystem::is_directory(programFile("data/waiting_list_chart.ini")));
}

// A draft just under its bound, another visit's long text in it: the first writes take it past the bound, and the
// draft can be written no more.
TEST_F(RecordDraftScreen, ADraftThatCanBeWrittenNoMoreIsToldAndTheRecordGoesWhole)
{
    unusableDraftIsToldAndTheRecordGoesWhole(
        [&] {
            const std::string head = Text("[MZ20261216001]\r\nmodule_list=主诉-\r\n主诉=").ToAnsi();
            std::string bytes = head + std::string(1048540 - head.size() - 2, 'a') + "\r\n";
            writeProgramFile("data/waiting_list_chart.ini", bytes);
        },
        "no-more");
}

// A finished visit opened again, sent back to waiting and saved: every module keeps its text, one of the template's
// own among them.
TEST_F(RecordDraftScreen, AFinishedVisitReopenedAndSavedKeepsEveryModulesText)
{
    writeProgramFile("config/Template_medical_record.ini",
                     Text("[发病日期]\r\nstate=1\r\n[主诉]\r\nstate=1\r\n[望闻问切]\r\nstate=1\r\n"
                          "[既往史]\r\nstate=0\r\n[现病史]\r\nstate=0\r\n[过敏史]\r\nstate=0\r\n"
                          "[辨证]\r\nstate=1\r\n[诊断]\r\nstate=1\r\n[备注]\r\nstate=1\r\n[治法]\r\nstate=0\r\n"
                          "[方药]\r\nstate=0\r\n")
                         .ToAnsi());
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    writeModule("主诉", "头痛三天恶寒");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("诊断", "感冒风寒");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("备注", "三日后复诊");
    ASSERT_FALSE(HasFatalFailure());
    finishByClicks(kHerVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(sentRecord(kHerVisit), "备注"), "三日后复诊");

    // Another visit, then hers again: stored, waiting for the charge desk.
    OutpatientPage& p = page();
    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    clickAt(cellOnScreen(p.waitingListGrid, kHeXiuzhen, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.consultation.currentRecordNumber == Text(kHerVisit) && p.awaitingPaymentStamp.GetVisual()
                   && GridInspector::RowCount(p.form.recordModuleGrid) == 6;
        },
        lookUpPromisedMs()));
    shot("reopened");
    clickAndConfirm("按钮EX_门诊_修改");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultationOpenButton.GetVisual(); }, lookUpPromisedMs()));
    const size_t saves = clinic->Received("outpatient_1009").size();
    clickAndConfirm("按钮EX_门诊_保存退出接诊");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1009").size() > saves; }, lookUpPromisedMs()));

    const Json::Value save = clinic->Received("outpatient_1009").back();
    EXPECT_EQ(TextMember(save, "medical_record_number"), kHerVisit);
    const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value(Json::objectValue));
    EXPECT_EQ(TextMember(record, "module_list"), "发病日期-主诉-望闻问切-辨证-诊断-备注-");
    EXPECT_EQ(TextMember(record, "chief_complaint"), "头痛三天恶寒");
    EXPECT_EQ(TextMember(record, "diagnosis"), "感冒风寒");
    EXPECT_EQ(TextMember(record, "备注"), "三日后复诊");
}

} // namespace
