#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TreeListEx.h"
#include "common/report/ReportViewer.h"
#include "core/LoginSession.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A clinic's day by mouse and keyboard against the scripted clinic, as a new desk user does it: log in by SMS
// code; the doctor receives a waiting visit, writes its chief complaint and diagnosis, adds two fee items and
// three herbs through their searches, sets the doses and finishes, then finishes a second visit with nothing to
// charge; the charge desk takes the money by hand: it settles the first visit with a discount chosen from the
// list, a second patient's from her package (too many uses refused first), looks at a third patient's checkout and
// settles the visit with nothing on it; the pharmacy dispenses and prints the three sheets; the day's list and the
// visit's history show it paid; a package's delete box on the patients page takes Enter as 取消. Every step is a
// click where the control is drawn or keys to the focused widget, and every check reads what a person sees there
// or what the clinic received. Each step's picture is kept as <size>-TheWholeDay-<nn>-<step>.png, and the time
// from the click to the first grabbed frame that shows its effect is printed as a table (reported, not asserted).

namespace {

constexpr const char* kOwner = "13800138000";
constexpr const char* kVisit = "MZ20261217010";
constexpr const char* kPatient = "何秀珍";
// A visit the doctor finishes with nothing to charge.
constexpr const char* kEmptyVisit = "MZ20261217011";
constexpr const char* kEmptyPatient = "林婉清";
// A patient with packages for 针灸 (K05: 2 + 0 uses, K06: 5 + 3) and one without any.
constexpr const char* kMemberVisit = "MZ20261217008";
constexpr const char* kMember = "赵丽华";
constexpr const char* kOtherVisit = "MZ20261217007";
constexpr const char* kOther = "吴俊杰";

struct StepTime
{
    std::string step;
    qint64 ms;
};

class ClinicDayScreen : public ScreenClinicFixture
{
protected:
    OutpatientPage& outpatient() const { return PageOf<OutpatientPage>(*window); }
    ChargePage& charge() const { return PageOf<ChargePage>(*window); }
    PharmacyPage& pharmacy() const { return PageOf<PharmacyPage>(*window); }

    static QPoint global(QWidget* target, QPoint local) { return target->mapToGlobal(local); }

    // The row of a card list whose first text is the patient's name.
    static int rowOf(const AdvancedGridEx& grid, const char* name)
    {
        for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(name)) {
                return row;
            }
        }
        return -1;
    }
    // The row of a grid whose cell (row, column 0, element 0) reads `caption`.
    static int rowWithCaption(const AdvancedGridEx& grid, const char* caption) { return rowOf(grid, caption); }

    QPoint cellOnScreen(AdvancedGridEx& grid, int row, int column)
    {
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
        EXPECT_TRUE(at.has_value()) << "cell " << row << "," << column << " is not in view";
        return at ? global(GridInspector::MouseTarget(grid), *at) : QPoint();
    }
    QPoint elementOnScreen(AdvancedGridEx& grid, int row, int column, int element)
    {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        EXPECT_TRUE(at.has_value()) << "element " << row << "," << column << "," << element << " is not in view";
        return at ? global(GridInspector::MouseTarget(grid), *at) : QPoint();
    }

    // Turns the wheel over the outpatient form until `target` (its on-screen rectangle, asked again after every
    // notch) lies inside the form's visible part.
    void scrollFormTo(const std::function<QRect()>& target)
    {
        const QRect view = onScreen("滚动布局框EX_门诊_中间布局");
        for (int notch = 0; notch < 40; ++notch) {
            const QRect now = target();
            if (now.top() >= view.top() && now.bottom() <= view.bottom()) {
                return;
            }
            wheelAt(view.center(), now.bottom() > view.bottom() ? 1 : -1);
            QTest::qWait(20);
        }
        ADD_FAILURE() << "the form does not scroll its part into view";
    }

    // Acts (clicks or keys), then grabs the screen until `area` shows a change from the picture before the act
    // and `done` holds: the time is the step's, the picture goes to <size>-TheWholeDay-<nn>-<step>.png.
    QImage step(const std::string& name,
                const QRect& area,
                const std::function<void()>& act,
                const std::function<bool()>& done,
                int waitMs = 10000)
    {
        const QImage before = ScreenShots::Grab();
        QElapsedTimer clock;
        clock.start();
        act();
        QImage picture;
        bool shown = false;
        while (!shown && clock.elapsed() < waitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (!done()) {
                continue;
            }
            picture = ScreenShots::Grab();
            shown = changedPixels(before, picture, area) > 40;
        }
        const qint64 ms = shown ? clock.elapsed() : -1;
        m_times.push_back({name, ms});
        char number[8];
        std::snprintf(number, sizeof number, "%02zu", m_times.size());
        ScreenShots::Save(picture.isNull() ? ScreenShots::Grab() : picture,
                          sizeName() + "-TheWholeDay-" + number + "-" + name);
        EXPECT_TRUE(shown) << "step " << name << ": nothing changed on the screen";
        return picture;
    }

    static int changedPixels(const QImage& before, const QImage& after, const QRect& area)
    {
        if (before.size() != after.size()) {
            return area.width() * area.height();
        }
        const QRect inside = area.intersected(after.rect());
        int changed = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += 2) {
            for (int x = inside.left(); x <= inside.right(); x += 2) {
                changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
            }
        }
        return changed;
    }

    void printTimes() const
    {
        std::printf("\n%s screen %dx%d: time from the click to the first frame that shows its effect\n",
                    "TheWholeDay",
                    screenW,
                    screenH);
        for (const StepTime& t : m_times) {
            std::printf("  %-34s %6lld ms%s\n",
                        t.step.c_str(),
                        static_cast<long long>(t.ms),
                        t.ms >= 100 ? "   (not under 100 ms)" : "");
        }
        std::fflush(stdout);
    }

    // How many requests of that type the clinic has received so far.
    int received(const std::string& type) const
    {
        int count = 0;
        for (const std::string& line : clinic->ConsoleLines()) {
            count += line == "收到 " + type ? 1 : 0;
        }
        return count;
    }
    bool consoleHas(const std::string& piece) const
    {
        for (const std::string& line : clinic->ConsoleLines()) {
            if (line.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // A timed notice with that text drawn on the screen over the control of that layout name.
    bool noticeOver(const char* text, const char* layoutName) const
    {
        const std::vector<QRect> drawn = noticesOver(text, layoutName);
        return std::any_of(drawn.begin(), drawn.end(), [&](const QRect& notice) {
            return QRect(0, 0, screenW, screenH).contains(notice);
        });
    }

    // Where the drop-down arrow of a combo is drawn.
    QPoint comboArrow(const char* layoutName) const
    {
        auto* combo = qobject_cast<QComboBox*>(control(layoutName).Widget());
        if (combo == nullptr) {
            ADD_FAILURE() << layoutName << " is no combo";
            return {};
        }
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect arrow =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        return combo->mapToGlobal(arrow.center());
    }
    // Where item `row` of a combo's open list is drawn; nothing while the list is not open.
    std::optional<QPoint> listItem(const char* layoutName, int row) const
    {
        const auto* combo = qobject_cast<QComboBox*>(control(layoutName).Widget());
        const QAbstractItemView* list = combo != nullptr ? combo->view() : nullptr;
        if (list == nullptr || !list->isVisible() || row >= combo->count()) {
            return std::nullopt;
        }
        const QRect item = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->mapToGlobal(item.center());
    }

    static std::string pdfText(const QString& path)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        if (!process.waitForFinished(20000)) {
            return {};
        }
        std::string text = process.readAllStandardOutput().toStdString();
        std::erase(text, ' ');
        return text;
    }

    std::vector<StepTime> m_times;
};

TEST_F(ClinicDayScreen, TheWholeDay)
{
    showWindow();
    ASSERT_FALSE(HasFatalFailure());
    // The window has the keyboard, as a window manager gives it to the window a person works in.
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return control("编辑框EX_登录账号").Widget()->isVisible(); }, lookUpPromisedMs()));
    const QRect everything(0, 0, screenW, screenH);

    // --- log in by SMS code -------------------------------------------------------------------------------
    clickAt(onScreen("编辑框EX_登录账号").center());
    typeKeys(kOwner);
    const QRect mode = onScreen("标签EX_忘记密码");
    step(
        "sms-code-asked",
        onScreen("信息框_首页_提示框").united(mode),
        [&] { clickAt(mode.center() + QPoint(mode.width() / 4, 0)); },
        [&] { return clinic->LogOnCode(kOwner).has_value() && control("信息框_首页_提示框").GetVisual(); });
    const std::optional<std::string> code = clinic->LogOnCode(kOwner);
    ASSERT_TRUE(code.has_value());
    // The notice has the keyboard while it is open: a key typed then does not reach the account box under it, and
    // Enter closes the notice.
    typeKeys("9");
    EXPECT_EQ(shown("编辑框EX_登录账号"), kOwner);
    step(
        "sms-notice-closed",
        onScreen("信息框_首页_提示框"),
        [&] { pressKey(Qt::Key_Return); },
        [&] { return !control("信息框_首页_提示框").GetVisual(); });
    EXPECT_EQ(shown("编辑框EX_登录账号"), kOwner);
    clickAt(onScreen("编辑框EX_登录密码").center());
    typeKeys(code->c_str());
    step(
        "home-after-log-in",
        everything,
        [&] { clickAt(onScreen("按钮EX_登录账号").center()); },
        [&] { return LoginSession::loggedIn == 1 && received("outpatient_100") > 0; });
    ASSERT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(received("logon"), 1);

    // --- 门诊: receive the waiting visit ------------------------------------------------------------------------
    OutpatientPage& o = outpatient();
    step(
        "outpatient-list",
        onScreen("分组框EX_门诊_左侧布局"),
        [&] { clickPage(1); },
        [&] { return GridInspector::RowCount(o.waitingListGrid) == 12; });
    const int waiting = rowOf(o.waitingListGrid, kPatient);
    ASSERT_GE(waiting, 0);
    EXPECT_EQ(GridInspector::ElementText(o.waitingListGrid, waiting, 0, 3), Text("待诊"));
    step(
        "visit-received",
        onScreen("滚动布局框EX_门诊_中间布局"),
        [&] { clickAt(cellOnScreen(o.waitingListGrid, waiting, 0)); },
        [&] { return o.inConsultationStamp.GetVisual() && GridInspector::RowCount(o.form.recordModuleGrid) > 0; });
    EXPECT_EQ(GridInspector::ElementText(o.waitingListGrid, waiting, 0, 3), Text("正在接诊"));
    EXPECT_EQ(o.form.patientNameBox.GetAttribute(EditBoxEx::kText).ToText(), Text(kPatient));
    EXPECT_GE(received("outpatient_1008"), 1);

    // 主诉 and 诊断: a click on the module's text, then typing.
    AdvancedGridEx& modules = o.form.recordModuleGrid;
    // The chief complaint offers its symptom words in a panel under it, or above it on a shorter screen, over what
    // lies there (诊断 at 1280x800): the person closes it with Esc or its 关 闭 before clicking 诊断.
    const auto writeRecord = [&](const std::string& prefix, const char* complaint, const char* diagnosis, bool escape) {
        struct Module
        {
            const char* caption;
            const char* text;
            const char* name;
        };
        for (const Module& m : {Module{"主诉", complaint, "complaint"}, Module{"诊断", diagnosis, "diagnosis"}}) {
            const int row = rowWithCaption(modules, m.caption);
            ASSERT_GE(row, 0) << m.caption;
            scrollFormTo([&] { return QRect(cellOnScreen(modules, row, 1), QSize(1, 1)); });
            step(
                prefix + "module-" + m.name + "-open",
                onScreen("分组框EX_门诊页面_中间_病历区域"),
                [&] { clickAt(cellOnScreen(modules, row, 1)); },
                [&] { return o.form.recordModuleEdit.GetVisual(); });
            typeText(m.text);
            EXPECT_EQ(GridInspector::ElementText(modules, row, 1, 0), Text(m.text)) << m.caption;
            if (std::string(m.caption) == "主诉") {
                ASSERT_TRUE(o.form.symptomPickPanel.GetVisual());
                if (escape) {
                    pressKey(Qt::Key_Escape);
                } else {
                    clickAt(onScreen("按钮Ex_门诊_关闭辅助输入").center());
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return !o.form.symptomPickPanel.GetVisual(); }, lookUpPromisedMs()));
                // Closed with Esc, the keys stay in the complaint.
                EXPECT_EQ(GridInspector::ElementText(modules, row, 1, 0), Text(m.text)) << m.caption;
            }
        }
    };
    writeRecord("", "头痛三天，恶寒发热", "感冒（风寒束表证）", true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(GridInspector::ElementText(modules, rowWithCaption(modules, "主诉"), 1, 0), Text("头痛三天，恶寒发热"));

    // Two fee items, each through its search: a click on the empty row, the typed name, then Enter takes the first
    // match and the next empty row takes the keys.
    AdvancedGridEx& items = o.fees.itemGrid;
    for (const char* searched : {"挂号", "针灸"}) {
        const bool first = std::string(searched) == "挂号";
        const int entry = GridInspector::RowCount(items) - 1;
        // The grid shows every row down to its entry row, above the prescription's bar: nothing to scroll to.
        EXPECT_EQ(GridInspector::RowsInView(items), std::make_pair(0, entry)) << searched;
        EXPECT_LE(QRect(cellOnScreen(items, entry, 1), QSize(1, 1)).bottom()
                      + GridInspector::RowHeight(items, entry) / 2,
                  onScreen("分组框EX_处方医嘱标题").top())
            << searched;
        if (first) {
            scrollFormTo([&] { return QRect(cellOnScreen(items, entry, 1), QSize(1, 1)); });
            clickAt(cellOnScreen(items, entry, 1));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.fees.itemEntryEdit.GetVisual(); }, lookUpPromisedMs()));
        const int searches = received("outpatient_1014");
        step(
            std::string("fee-search-") + (std::string(searched) == "挂号" ? "registration" : "acupuncture"),
            onScreen("高级表格EX_门诊_搜索诊疗项目表"),
            [&] { typeText(searched); },
            [&] {
                // Until its reply the list still shows the last search's rows with none picked.
                return received("outpatient_1014") > searches && GridInspector::RowCount(o.fees.itemPickerGrid) > 1
                       && GridInspector::CurrentRow(o.fees.itemPickerGrid) >= 1;
            });
        step(
            std::string("fee-picked-") + (std::string(searched) == "挂号" ? "registration" : "acupuncture"),
            onScreen("高级表格EX_门诊_诊疗项目表"),
            [&] { pressKey(Qt::Key_Return); },
            [&] { return GridInspector::RowCount(items) == entry + 2; });
    }
    EXPECT_EQ(GridInspector::ElementText(items, 1, 1, 0), Text("医生挂号费"));
    EXPECT_EQ(GridInspector::ElementText(items, 2, 1, 0), Text("针灸"));

    // Three herbs: typed with Enter, typed with an arrow and Enter, and a double click in the pick list.
    AdvancedGridEx& tiles = o.prescription.prescriptionGrid;
    scrollFormTo([&] { return onScreen("高级表格EX_门诊_中药处方"); });
    clickAt(elementOnScreen(tiles, 0, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.prescription.herbEntryEdit.GetVisual(); }, lookUpPromisedMs()));
    AdvancedGridEx& picker = o.prescription.herbPickerGrid;
    const auto herbSearch = [&](const char* name, const char* typed) {
        const int searches = received("outpatient_1002");
        step(
            std::string("herb-search-") + name,
            onScreen("高级表格EX_门诊_中药处方")
                .united(QRect(onScreen("高级表格EX_门诊_中药处方").bottomLeft(), QSize(700, 300))),
            [&] { typeText(typed); },
            [&] {
                // The list shows the last search's rows, none picked, until its reply is in: a key before it would
                // move in rows the reply then replaces.
                return received("outpatient_1002") > searches && GridInspector::RowCount(picker) > 1
                       && picker.GetVisual() && GridInspector::CurrentRow(picker) >= 1;
            });
    };
    const auto herbDose = [&](const char* name, const char* dose) {
        typeKeys(dose);
        step(
            std::string("herb-dose-") + name,
            onScreen("高级表格EX_门诊_中药处方"),
            [&] { pressKey(Qt::Key_Return); },
            [&] {
                return o.consultation.herbLines.size() >= 1
                       && GridInspector::ElementText(tiles, 0, static_cast<int>(o.consultation.herbLines.size()) - 1, 1)
                              == Text(dose);
            });
    };
    herbSearch("huangqi", "黄");
    step(
        "herb-picked-huangqi",
        onScreen("高级表格EX_门诊_中药处方"),
        [&] { pressKey(Qt::Key_Return); },
        [&] { return GridInspector::ElementText(tiles, 0, 0, 0) == Text("黄芪"); });
    herbDose("huangqi", "15");
    herbSearch("shudihuang", "黄");
    pressKey(Qt::Key_Down);
    step(
        "herb-picked-shudihuang",
        onScreen("高级表格EX_门诊_中药处方"),
        [&] { pressKey(Qt::Key_Return); },
        [&] { return GridInspector::ElementText(tiles, 0, 1, 0) == Text("熟地黄"); });
    herbDose("shudihuang", "10");
    herbSearch("gancao", "甘草");
    step(
        "herb-picked-gancao",
        onScreen("高级表格EX_门诊_中药处方"),
        [&] { doubleClickAt(cellOnScreen(picker, 1, 1)); },
        [&] { return GridInspector::ElementText(tiles, 0, 2, 0) == Text("甘草"); });
    herbDose("gancao", "6");
    ASSERT_EQ(o.consultation.herbLines.size(), 3u);

    // The doses: the box selected whole and typed over, with the usage row and its total in view (on a narrower
    // screen the total stands on a line under the row).
    scrollFormTo([&] { return onScreen("分组框EX_19"); });
    clickAt(onScreen("编辑框EX_门诊_方剂数量").center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    step(
        "doses-set",
        onScreen("分组框EX_门诊页面_中间_处方区域"),
        [&] { typeKeys("7"); },
        [&] {
            return o.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText() == Text("¥  25.06 元");
        });
    // 30 + 80 for the items and 7 × (15 × 0.12 + 10 × 0.13 + 6 × 0.08) for the herbs.
    EXPECT_EQ(o.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("135.06"));

    // 完成接诊 and its confirmation.
    step(
        "finish-asked",
        everything,
        [&] { clickAt(onScreen("按钮EX_门诊_完成接诊").center()); },
        [&] { return o.finishConfirmBox.GetVisual(); });
    const int finishes = received("outpatient_1007");
    step(
        "visit-finished",
        everything,
        [&] { clickAt(onScreen("按钮EX_门诊_提示框_确认完成接诊").center()); },
        [&] { return o.awaitingPaymentStamp.GetVisual() && received("outpatient_1007") > finishes; });
    EXPECT_EQ(visitStatus(kVisit), "待收");
    EXPECT_TRUE(consoleHas(std::string("finished ") + kVisit));

    // A second visit, finished with its record only: it has nothing to charge. Its confirmation takes Enter.
    const int emptyRow = rowOf(o.waitingListGrid, kEmptyPatient);
    ASSERT_GE(emptyRow, 0);
    step(
        "empty-visit-received",
        onScreen("滚动布局框EX_门诊_中间布局"),
        [&] { clickAt(cellOnScreen(o.waitingListGrid, emptyRow, 0)); },
        [&] {
            return o.inConsultationStamp.GetVisual() && GridInspector::RowCount(o.form.recordModuleGrid) > 0
                   && o.form.patientNameBox.GetAttribute(EditBoxEx::kText).ToText() == Text(kEmptyPatient);
        });
    writeRecord("empty-", "咽干口渴两天", "燥证（肺燥证）", false);
    ASSERT_FALSE(HasFatalFailure());
    step(
        "empty-finish-asked",
        everything,
        [&] { clickAt(onScreen("按钮EX_门诊_完成接诊").center()); },
        [&] { return o.finishConfirmBox.GetVisual(); });
    const int emptyFinishes = received("outpatient_1007");
    step(
        "empty-visit-finished",
        everything,
        [&] { pressKey(Qt::Key_Return); },
        [&] { return !o.finishConfirmBox.GetVisual() && received("outpatient_1007") > emptyFinishes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return visitStatus(kEmptyVisit) == "待收"; }, lookUpPromisedMs()));

    // --- 收费: the visit's lines and amount --------------------------------------------------------------------
    ChargePage& c = charge();
    step(
        "charge-queue",
        onScreen("分组框EX_收费_左侧布局"),
        [&] { clickPage(2); },
        [&] { return rowOf(c.chargeQueueGrid, kPatient) >= 0 && rowOf(c.chargeQueueGrid, kEmptyPatient) >= 0; });
    const auto openSheet = [&](const std::string& name, const char* patient, const std::function<bool()>& filled) {
        const int row = rowOf(c.chargeQueueGrid, patient);
        ASSERT_GE(row, 0) << patient;
        step(
            name,
            onScreen("滚动布局框EX_收费_中间布局").united(onScreen("分组框EX_收费_中间_操作区域")),
            [&] { clickAt(cellOnScreen(c.chargeQueueGrid, row, 0)); },
            [&] {
                return shown("编辑框EX_收费_患者姓名") == patient && c.chargeDetailGrid.LockCount() == 0 && filled();
            });
    };
    openSheet("charge-sheet", kPatient, [&] { return c.chargeDetailGrid.GetItemCount() == 6; });
    EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "135.06");
    EXPECT_EQ(GridInspector::ElementText(c.chargeDetailGrid, 1, 2, 0), Text("医生挂号费"));
    EXPECT_EQ(GridInspector::ElementText(c.chargeDetailGrid, 5, 2, 0), Text("甘草"));
    EXPECT_EQ(GridInspector::ElementText(c.chargeDetailGrid, 3, 6, 0), Text("12.60"));
    EXPECT_EQ(shown("标签EX_收费_剂数"), "剂数：7 剂");
    EXPECT_FALSE(c.arrearsLabel.GetVisual());

    // The checkout opens at what is to be received: nothing received yet, all of it to come.
    const auto openCheckout = [&](const std::string& name, const std::function<bool()>& ready) {
        const int lookups = received("outpatient_2003");
        step(
            name,
            everything,
            [&] { clickAt(onScreen("按钮EX_收费_收费").center()); },
            [&] { return c.checkout.checkoutPopup.GetVisual() && received("outpatient_2003") > lookups && ready(); });
    };
    const auto clickMethod = [&](const std::string& name, int row, int column, const char* caption) {
        step(
            name,
            onScreen("信息框_收费_弹窗_收费"),
            [&] { clickAt(elementOnScreen(c.checkoutGrid, row, column, 0)); },
            [&] {
                return *caption == '\0'
                           ? !c.checkout.paymentMethodButton.GetVisual()
                           : c.checkout.paymentMethodButton.GetVisual() && shown("按钮EX_收费_提示方式") == caption;
            });
    };
    // Keys typed into the amount received (or the uses to deduct), over what it holds.
    const auto typeReceived = [&](const std::string& name, const char* keys, const char* change) {
        clickAt(onScreen("编辑框EX_收费_实收金额").center());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        step(
            name,
            onScreen("信息框_收费_弹窗_收费"),
            [&] { typeKeys(keys); },
            [&] { return shown("编辑框EX_收费_实收金额") == keys && shown("编辑框EX_收费_找回金额") == change; });
    };
    const auto chooseFromList =
        [&](const std::string& name, const char* combo, int row, const std::function<bool()>& chosen) {
            clickAt(comboArrow(combo));
            std::optional<QPoint> item;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (item = listItem(combo, row)).has_value(); }, lookUpPromisedMs()))
                << "the list of " << combo << " does not open";
            shot(name + "-list-open");
            step(
                name, onScreen("信息框_收费_弹窗_收费"), [&] { clickAt(*item); }, chosen);
        };
    const auto settle = [&](const std::string& name, const std::function<bool()>& settled) {
        step(
            name, everything, [&] { clickAt(onScreen("按钮EX_收费_完成收费").center()); }, settled);
    };
    // A refused settlement: its notice is drawn over the amounts and the checkout stays. That the clinic received
    // nothing shows once it has answered the next settlement: it has received one more, not two.
    const auto settleRefused = [&](const std::string& name, const char* why) {
        settle(name, [&] { return noticeOver(why, "分组框EX_26"); });
        EXPECT_TRUE(noticeOver(why, "分组框EX_26")) << why;
        EXPECT_TRUE(c.checkout.checkoutPopup.GetVisual());
    };

    openCheckout("checkout-open", [] { return true; });
    EXPECT_EQ(shown("标签EX_76"), "应收金额：¥ 135.06 元");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "135.06");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-135.06");
    // The member's packages, then WeChat: a method click leaves the amount received empty.
    clickMethod("checkout-member-account", 0, 0, "");
    EXPECT_EQ(shown("标签EX_75"), "套餐次数");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "");
    clickMethod("checkout-wechat", 0, 1, "微信支付");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "135.06");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-135.06");
    // 完成收费 with nothing received is refused.
    const int settlements = received("outpatient_2002");
    settleRefused("nothing-received", "请先输入实收金额！");
    EXPECT_EQ(visitStatus(kVisit), "待收");

    // A discount chosen from the list with the mouse: 9.0 takes 13.51 off at once.
    chooseFromList("discount-chosen", "组合框EX_收费_折扣", 3, [&] {
        return shown("组合框EX_收费_折扣") == "9.0" && shown("标签Ex_收费_优惠金额") == "13.51";
    });
    EXPECT_EQ(shown("标签Ex_收费_优惠金额"), "13.51");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "121.55");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-121.55");
    typeReceived("received-typed", "121.55", "0.00");
    settle("charge-settled", [&] {
        return !c.checkout.checkoutPopup.GetVisual() && c.chargePaidStamp.GetVisual()
               && received("outpatient_2002") > settlements;
    });
    EXPECT_EQ(received("outpatient_2002"), settlements + 1);
    // The clinic received one settlement, the discounted amount paid in full, and took it.
    const std::vector<Json::Value> paid = clinic->Received("outpatient_2002");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["medical_record_number"].asString(), kVisit);
    EXPECT_EQ(paid[0]["payment_method"].asString(), "微信支付");
    EXPECT_EQ(paid[0]["payment_status"].asString(), "已收");
    EXPECT_EQ(paid[0]["actual_received_amount"].asString(), "121.55");
    EXPECT_EQ(paid[0]["unpaid_amount"].asString(), "0.00");
    EXPECT_EQ(paid[0]["project_1"].asString(), "");
    EXPECT_EQ(visitStatus(kVisit), "已收");
    EXPECT_TRUE(consoleHas(std::string("settled ") + kVisit + ": 已收 by 微信支付"));
    EXPECT_EQ(clinicRecord("visits", "medical_record_number", kVisit)["actual_received_amount"].asString(), "121.55");

    // --- 收费: a member pays from her package -------------------------------------------------------------------
    openSheet("member-sheet", kMember, [&] { return c.chargeDetailGrid.GetItemCount() == 10; });
    EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "186.80");
    // Her checkout opens at her own amount: none of the last patient's figures, and no discount.
    openCheckout("member-checkout-open", [] { return true; });
    EXPECT_EQ(shown("组合框EX_收费_折扣"), "10.0");
    EXPECT_EQ(shown("标签Ex_收费_优惠金额"), "0.00");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "186.80");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-186.80");
    clickMethod("member-account", 0, 0, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.packageCombo.ItemCount() == 2; }, lookUpPromisedMs()));
    chooseFromList("member-package-chosen", "组合框EX_收费_选择套餐", 0, [&] {
        return shown("编辑框EX_收费_应收金额") == "2（+0）";
    });
    EXPECT_EQ(shown("组合框EX_收费_选择套餐"), "针灸");
    EXPECT_EQ(shown("标签EX_80"), "扣费次数");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "1");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "1.00");
    // 99 uses of the two it holds: refused with the reason.
    typeReceived("member-too-many-uses", "99", "-97.00");
    const int memberSettlements = received("outpatient_2002");
    settleRefused("member-uses-refused", "套餐剩余次数不足，请核对扣费次数！");
    EXPECT_EQ(visitStatus(kMemberVisit), "待收");
    EXPECT_EQ(clinicRecord("packages", "ID", "K05")["recharge_amount"].asString(), "2");
    typeReceived("member-one-use", "1", "1.00");
    settle("member-settled", [&] {
        return !c.checkout.checkoutPopup.GetVisual() && c.chargePaidStamp.GetVisual()
               && received("outpatient_2002") > memberSettlements;
    });
    EXPECT_EQ(received("outpatient_2002"), memberSettlements + 1);
    // One settlement of hers reached the clinic: one use, from the package chosen.
    const std::vector<Json::Value> twoPaid = clinic->Received("outpatient_2002");
    ASSERT_EQ(twoPaid.size(), 2u);
    const Json::Value& fromPackage = twoPaid.back();
    EXPECT_EQ(fromPackage["medical_record_number"].asString(), kMemberVisit);
    EXPECT_EQ(fromPackage["payment_method"].asString(), "会员账号");
    EXPECT_EQ(fromPackage["payment_status"].asString(), "已收");
    EXPECT_EQ(fromPackage["actual_received_amount"].asString(), "1");
    // One use is left on the package: nothing is owed.
    EXPECT_EQ(fromPackage["unpaid_amount"].asString(), "0.00");
    EXPECT_EQ(fromPackage["phone_number"].asString(), "13957183360");
    EXPECT_NE(fromPackage["package_description"].asString().find(R"("ID":"K05")"), std::string::npos);
    EXPECT_EQ(visitStatus(kMemberVisit), "已收");
    EXPECT_TRUE(consoleHas(std::string("settled ") + kMemberVisit + ": 已收 by 会员账号"));
    EXPECT_EQ(clinicRecord("packages", "ID", "K05")["recharge_amount"].asString(), "1.00");
    EXPECT_EQ(clinicRecord("packages", "ID", "K05")["gift_amount"].asString(), "0.00");
    EXPECT_EQ(clinicRecord("packages", "ID", "K06")["recharge_amount"].asString(), "5");

    // --- 收费: the next patient, who has no package -----------------------------------------------------------
    openSheet("other-sheet", kOther, [&] { return shown("编辑框EX_收费_收费金额") == "84.10"; });
    // The checkout opens as the member's closed, paying from a package, but shows none of her counts.
    openCheckout("other-checkout-open", [&] { return shown("编辑框EX_收费_扣费账号") == "17767105832"; });
    EXPECT_FALSE(noticeOver("套餐剩余次数不足，请核对扣费次数！", "分组框EX_26"))
        << "the member's refusal shows on the next patient's checkout";
    EXPECT_EQ(shown("标签EX_75"), "套餐次数");
    for (const char* box :
         {"编辑框EX_收费_应收金额", "编辑框EX_收费_实收金额", "编辑框EX_收费_找回金额", "组合框EX_收费_选择套餐"}) {
        EXPECT_EQ(shown(box), "") << box;
    }
    EXPECT_EQ(c.checkout.packageCombo.ItemCount(), 0);
    clickMethod("other-alipay", 0, 2, "支付宝");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "84.10");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "-84.10");
    typeReceived("other-received-typed", "100", "15.90");
    // Closed with Escape and opened again on the same bill: the checkout holds what was chosen and typed.
    step(
        "other-checkout-closed",
        everything,
        [&] { pressKey(Qt::Key_Escape); },
        [&] { return !c.checkout.checkoutPopup.GetVisual() && !c.checkout.checkoutFilter.GetVisual(); });
    step(
        "other-checkout-again",
        everything,
        [&] { clickAt(onScreen("按钮EX_收费_收费").center()); },
        [&] { return c.checkout.checkoutPopup.GetVisual(); });
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "84.10");
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "100");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "15.90");
    step(
        "other-left-unpaid",
        everything,
        [&] { pressKey(Qt::Key_Escape); },
        [&] { return !c.checkout.checkoutPopup.GetVisual(); });
    EXPECT_EQ(visitStatus(kOtherVisit), "待收");

    // --- 收费: the visit with nothing to charge is shown empty, and settled --------------------------------------
    openSheet("empty-sheet", kEmptyPatient, [&] {
        return c.chargeWorkArea.GetVisual() && shown("标签EX_197") == "该患者没有需要收费的项目！";
    });
    // The notice over the bar, once it has faded in.
    ExuiControl& noticeBar = control("分组框EX_收费_顶部提示框");
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeBar.GetVisual() && noticeBar.GetTransparency() == 255; },
                                lookUpPromisedMs()));
    QImage last;
    ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return std::exchange(last, screen) == screen; }, 2000, &last);
    shot("empty-sheet-notice");
    EXPECT_FALSE(c.chargeHintLabel.GetVisual());
    EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "0.00");
    EXPECT_EQ(c.chargeDetailGrid.GetItemCount(), 1);
    EXPECT_TRUE(c.checkoutButton.GetVisual());
    // The notice over the bar goes before the cashier clicks 收费 under it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control("分组框EX_收费_顶部提示框").GetVisual(); }, 15000));
    openCheckout("empty-checkout-open", [] { return true; });
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "0.00");
    clickMethod("empty-waived", 1, 2, "免单");
    typeReceived("empty-received-typed", "0.00", "0.00");
    const int emptySettlements = received("outpatient_2002");
    settle("empty-settled",
           [&] { return !c.checkout.checkoutPopup.GetVisual() && received("outpatient_2002") > emptySettlements; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return visitStatus(kEmptyVisit) == "已收"; }, lookUpPromisedMs()));
    EXPECT_TRUE(consoleHas(std::string("settled ") + kEmptyVisit + ": 已收 by 免单"));
    // Nothing of the third patient's checkout, which was closed unpaid, reached the clinic.
    EXPECT_EQ(clinic->Received("outpatient_2002").size(), 3u);
    EXPECT_EQ(clinic->Received("outpatient_2002").back()["actual_received_amount"].asString(), "0.00");

    // --- 药房: dispense ---------------------------------------------------------------------------------------
    PharmacyPage& p = pharmacy();
    step(
        "pharmacy-queue",
        onScreen("分组框EX_药房_左侧布局"),
        [&] { clickPage(3); },
        [&] { return rowOf(p.pharmacyQueueGrid, kPatient) >= 0; });
    const int toDispense = rowOf(p.pharmacyQueueGrid, kPatient);
    EXPECT_EQ(GridInspector::ElementText(p.pharmacyQueueGrid, toDispense, 0, 3), Text("待发药"));
    step(
        "pharmacy-sheet",
        onScreen("滚动布局框EX_药房_中间布局"),
        [&] { clickAt(cellOnScreen(p.pharmacyQueueGrid, toDispense, 0)); },
        [&] { return p.pharmacyDetailGrid.GetItemCount() == 4 && p.dispenseButton.GetVisual(); });
    EXPECT_EQ(GridInspector::ElementText(p.pharmacyDetailGrid, 1, 2, 0), Text("黄芪"));
    step(
        "dispense-asked",
        everything,
        [&] { clickAt(onScreen("按钮EX_药房_发药").center()); },
        [&] { return p.confirmBox.GetVisual(); });
    step(
        "dispensed",
        everything,
        [&] { clickAt(onScreen("按钮EX_药房_提示框_确认发药").center()); },
        [&] { return !p.confirmBox.GetVisual() && p.dispensedStamp.GetVisual(); });
    EXPECT_EQ(visitStatus(kVisit), "已发药");
    EXPECT_TRUE(consoleHas(std::string("dispensed ") + kVisit));

    // --- the three sheets, printed to PDF from the print window (it closes itself once all are printed) -----
    // The notice "发药完成！" lies over the bar with the print button until it has faded: the person waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control("分组框EX_药房_顶部提示框").GetVisual(); }, 15000));
    step(
        "print-window",
        everything,
        [&] { clickAt(onScreen("按钮EX_药房_打印表").center()); },
        [&] { return window->printWindow && window->printWindow->IsOpen(); });
    PrintWindow& printing = *window->printWindow;
    PrintWindowForm& form = *printing.Form();
    form.SetCountdownStepForTesting(50);
    QTemporaryDir folder;
    std::vector<QString> pdfs;
    // The system's print dialog is replaced by one that prints to a PDF file, as "print to file" does.
    form.viewer->SetPrintDialog([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        pdfs.push_back(folder.filePath(QString::number(pdfs.size() + 1) + QStringLiteral(".pdf")));
        printer.setOutputFileName(pdfs.back());
        return true;
    });
    const QRect printArea(form.mapToGlobal(QPoint(0, 0)), form.size());
    for (QCheckBox* tick : {form.printRecordCheck, form.printPrescriptionCheck, form.printBillCheck}) {
        ASSERT_TRUE(everything.contains(tick->mapToGlobal(tick->rect().center())));
        clickAt(tick->mapToGlobal(tick->rect().center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tick->isChecked(); }, lookUpPromisedMs()));
    }
    step(
        "sheets-printed",
        printArea,
        [&] { clickAt(form.printButton->mapToGlobal(form.printButton->rect().center())); },
        [&] { return pdfs.size() == 3 && !printing.IsOpen(); },
        20000);
    ASSERT_EQ(pdfs.size(), 3u);
    const std::string record = pdfText(pdfs[0]);
    const std::string prescription = pdfText(pdfs[1]);
    const std::string bill = pdfText(pdfs[2]);
    EXPECT_NE(record.find("头痛三天，恶寒发热"), std::string::npos) << record;
    EXPECT_NE(record.find("感冒（风寒束表证）"), std::string::npos) << record;
    EXPECT_NE(prescription.find("黄芪"), std::string::npos) << prescription;
    EXPECT_NE(prescription.find("共7剂"), std::string::npos) << prescription;
    EXPECT_NE(bill.find("接诊医生：王若兰"), std::string::npos) << bill;
    EXPECT_NE(bill.find("针灸"), std::string::npos) << bill;
    // The herb fee's row: one prescription at 25.06, total 25.06.
    EXPECT_NE(bill.find("中药材费用125.0625.06-"), std::string::npos) << bill;

    // --- the day's list and the visit's history ----------------------------------------------------------------
    step(
        "outpatient-list-after",
        onScreen("分组框EX_门诊_左侧布局"),
        [&] { clickPage(1); },
        [&] {
            const int row = rowOf(o.waitingListGrid, kPatient);
            return row >= 0 && GridInspector::ElementText(o.waitingListGrid, row, 0, 3) == Text("已发药");
        });
    const int done = rowOf(o.waitingListGrid, kPatient);
    step(
        "history-list",
        onScreen("树形列表框EX_门诊_病历列表"),
        [&] { clickAt(cellOnScreen(o.waitingListGrid, done, 0)); },
        [&] { return GridInspector::ItemCount(o.visitHistoryTree) >= 2; });
    TreeListEx& tree = o.visitHistoryTree;
    const std::optional<QPoint> summary = GridInspector::ItemPoint(tree, 0);
    ASSERT_TRUE(summary.has_value());
    step(
        "history-record",
        onScreen("树形列表框EX_门诊_病历列表"),
        [&] { doubleClickAt(global(GridInspector::MouseTarget(tree), *summary)); },
        [&] { return GridInspector::ItemHeight(tree, 1) > 50; });
    bool paidShown = false;
    bool dateShown = false;
    for (int element = 0; element < 80; ++element) {
        const Text text = GridInspector::ElementText(tree, 1, element);
        paidShown = paidShown || text == Text("已收：¥ 135.06");
        dateShown = dateShown || text == Text("就诊时间：2026-12-17");
    }
    EXPECT_TRUE(paidShown);
    EXPECT_TRUE(dateShown);

    // --- 患者: a key pressed in passing never deletes a patient's package ---------------------------------------
    PatientsPage& patients = PageOf<PatientsPage>(*window);
    step(
        "patients-list",
        everything,
        [&] { clickAt(ScreenKeys::BarItem(control("工具条EX_综合导航"), QStringLiteral("患者"))); },
        [&] { return rowOf(patients.patientListGrid, kMember) >= 0; });
    const int memberRow = rowOf(patients.patientListGrid, kMember);
    step(
        "member-profile",
        everything,
        [&] { clickAt(cellOnScreen(patients.patientListGrid, memberRow, 0)); },
        [&] { return GridInspector::RowCount(patients.patientPackageGrid) == 4; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }, 15000));
    step(
        "member-packages",
        everything,
        [&] { clickAt(ScreenKeys::BarItem(control("工具条EX_患者_管理区_患者档案"), QStringLiteral("会员套餐"))); },
        [&] { return patients.patientPackageGrid.Widget()->isVisible(); });
    step(
        "package-delete-asked",
        everything,
        [&] { clickAt(elementOnScreen(patients.patientPackageGrid, 1, 4, 3)); },
        [&] { return control("信息框_患者_删除会员套餐").GetVisual(); });
    // Enter in the box whose first button deletes is its 取消: the box goes and the package stays.
    step(
        "package-delete-enter",
        everything,
        [&] { pressKey(Qt::Key_Return); },
        [&] { return !control("信息框_患者_删除会员套餐").GetVisual(); });
    EXPECT_EQ(GridInspector::RowCount(patients.patientPackageGrid), 4);
    EXPECT_EQ(received("outpatient_4009"), 0);
    EXPECT_FALSE(clinicRecord("packages", "ID", "K04").isNull());
    printTimes();
}

} // namespace
