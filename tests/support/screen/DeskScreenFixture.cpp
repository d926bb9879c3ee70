/*
 * Works the charge desk and the pharmacy by clicks and keys on what is drawn. openVisit shows the
 * window, waits for the log-in, chooses the page and opens a visit through pickAndWait and
 * clickRow. openCheckout, clickMethod, typeInto and choosePackage go on from a visit open at the
 * charge desk, and checkoutByWeChat runs the first three in order. The waits end on what the page
 * or the clinic shows, within lookUpPromisedMs. A failed ASSERT leaves only the helper it stands
 * in, so a caller that goes on must ask HasFatalFailure first.
 */
#include "support/screen/DeskScreenFixture.h"

#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/IniFile.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/KeyHold.h"
#include "common/platform/ProgramFolder.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/PageOf.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPoint>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <optional>

ClinicOptions DeskScreenFixture::clinicOptions() const
{
    ClinicOptions options;
    options.weChatScanDelay = std::chrono::milliseconds(0);
    return options;
}

void DeskScreenFixture::SetUp()
{
    ScreenClinicFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // create_directories accepts a folder that is already there, so it does not matter whether the
    // base class made it.
    std::filesystem::create_directories(keys.Folder() / "config");
    ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
}

ChargePage& DeskScreenFixture::charge() const
{
    return PageOf<ChargePage>(*window);
}

PharmacyPage& DeskScreenFixture::pharmacy() const
{
    return PageOf<PharmacyPage>(*window);
}

// The values fill DeskControls strictly in the order of its members. Most neighbours are plain
// strings, so two swapped entries still compile and point a test at the wrong control; a new
// member needs its place in both lists. The grid pointers lead into the live page and are good
// only as long as it is.
DeskControls DeskScreenFixture::deskControls(bool charging) const
{
    if (charging) {
        ChargePage& c = charge();
        return {2,
                &c.chargeQueueGrid,
                &c.chargeDetailGrid,
                &chargeQueueRows,
                "outpatient_2000",
                "outpatient_2001",
                "编辑框EX_收费_患者姓名",
                "编辑框EX_收费_医嘱事项",
                "标签EX_收费_剂数",
                "编辑框EX_收费_收件人",
                "标签EX_收费_提示中间布局",
                "分组框EX_收费_顶部提示框",
                "标签EX_197"};
    }
    PharmacyPage& p = pharmacy();
    return {3,
            &p.pharmacyQueueGrid,
            &p.pharmacyDetailGrid,
            &dispensingQueueRows,
            "outpatient_3000",
            "outpatient_3001",
            "编辑框EX_药房_患者姓名",
            "编辑框EX_药房_医嘱事项",
            "标签EX_药房_剂数",
            "编辑框EX_药房_收件人",
            "标签EX_药房_提示中间布局",
            "分组框EX_药房_顶部提示框",
            "标签EX_194"};
}

void DeskScreenFixture::clickRow(AdvancedGridEx& grid, int row)
{
    const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, 0);
    ASSERT_TRUE(at.has_value());
    clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
}

void DeskScreenFixture::openVisit(int page, AdvancedGridEx& queue, AdvancedGridEx& sheet, int row)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    clickPage(page);
    // The count must be exactly 8, so a queue still being filled does not pass, and neither does
    // one with a visit more or less.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.GetItemCount() == 8; }, lookUpPromisedMs()));
    pickAndWait(queue, sheet, row);
}

void DeskScreenFixture::pickAndWait(AdvancedGridEx& queue, AdvancedGridEx& sheet, int row)
{
    clickRow(queue, row);
    // What the person did while the sheet came (the click's own release) has been served too.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet.GetItemCount() > 1 && sheet.LockCount() == 0 && !KeyHold::KeysWait(); },
                        lookUpPromisedMs()));
}

void DeskScreenFixture::openCheckout()
{
    // Counted before the click, because the clinic keeps what it received earlier: after one
    // earlier lookup, only a second one ends the wait.
    const size_t lookups = clinic->Received("outpatient_2003").size();
    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return charge().checkout.checkoutPopup.GetVisual() && clinic->Received("outpatient_2003").size() > lookups;
        },
        lookUpPromisedMs()));
}

void DeskScreenFixture::clickMethod(int column)
{
    AdvancedGridEx& grid = charge().checkoutGrid;
    const std::optional<QPoint> at = GridInspector::ElementPoint(grid, 0, column, 0);
    ASSERT_TRUE(at.has_value());
    clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
}

void DeskScreenFixture::typeInto(const char* layoutName, const char* keys)
{
    // The click gives the box the focus and Ctrl+A selects its text, so the first key typed
    // replaces it. The parameter `keys` hides the fixture's own `keys` that SetUp uses.
    clickAt(onScreen(layoutName).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(keys);
}

void DeskScreenFixture::checkoutByWeChat(const char* received)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 6);
    ASSERT_FALSE(HasFatalFailure());
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    clickMethod(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "微信支付"; }, lookUpPromisedMs()));
    typeInto("编辑框EX_收费_实收金额", received);
    // Compared as text, so `received` must be spelled as the box shows it: "84.1" does not match
    // "84.10".
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_实收金额") == received; }, lookUpPromisedMs()));
}

void DeskScreenFixture::allArrived()
{
    // A decoction method: it has no reply and waits for nothing, so it leaves at once, after every request before it.
    const size_t before = clinic->Received("outpatient_1005").size();
    Request_outpatient_1005(Text("arrived"), Text());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1005").size() > before; }, lookUpPromisedMs()));
}

void DeskScreenFixture::choosePackage(int index)
{
    auto* combo = qobject_cast<QComboBox*>(charge().checkout.packageCombo.Widget());
    ASSERT_NE(combo, nullptr);
    QStyleOptionComboBox option;
    // initFrom fills in only what widgets have in common. Whether the combo is editable is added
    // by hand, since a style may place the arrow differently for it.
    option.initFrom(combo);
    option.editable = combo->isEditable();
    clickAt(combo->mapToGlobal(
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).center()));
    const QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list != nullptr && list->isVisible(); }, lookUpPromisedMs()));
    // visualRect answers in the coordinates of the list's viewport, so the viewport does the
    // mapping to the screen.
    clickAt(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(index, 0)).center()));
}
