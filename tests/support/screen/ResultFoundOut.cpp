/*
 * Plays a table row's steps against the desk's window and reads back what the screen says. The
 * Person functions wrap their arguments in a PersonStep without acting yet; run then calls the
 * steps in order on the fixture, whose methods click, type, wait or look at grids and notices. A
 * fatal failure leaves just the function it occurs in, so callers ask HasFatalFailure before they
 * go on. SetUp keeps PressGuard's timings, which outlive a single test, and TearDown puts them
 * back.
 */
#include "support/screen/ResultFoundOut.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/screen/ScreenKeys.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr const char* kOwner = "13800138000";

// The connection watchdog looks every 5 s and counts 5 s down before it connects again.
constexpr int kReconnectMs = 5000 + 5000;
constexpr int kMarginMs = 3000;

// Gives null when the control is no grid: clickCell then fails the test, rowCount gives -1 and
// cellText an empty string.
AdvancedGridEx* gridOf(ExuiControl& control)
{
    return dynamic_cast<AdvancedGridEx*>(&control);
}

} // namespace

void ResultFoundOutScreen::SetUp()
{
    ScreenClinicFixture::SetUp();
    m_storingBound = PressGuard::ReplyBound();
    m_rechecks = PressGuard::RecheckTimes();
}

void ResultFoundOutScreen::TearDown()
{
    // The clinic is null when it could not be started, and TearDown runs then too. What it holds
    // is let go while it still exists, because the fixture's TearDown destroys it.
    if (clinic) {
        clinic->ReleaseHeld();
    }
    ScreenClinicFixture::TearDown();
    if (m_storingBound.count() > 0) {
        PressGuard::SetReplyBound(m_storingBound);
    }
    if (!m_rechecks.empty()) {
        PressGuard::SetRecheckTimes(m_rechecks);
    }
}

// With a look-up bound of 8000, for example, this gives 10000 + 8000 + 3000 = 21000 ms. The
// bound's count is added as it stands, so the sum holds while LookUpBound counts in milliseconds.
int ResultFoundOutScreen::foundOutWithinMs()
{
    return kReconnectMs + static_cast<int>(RequestsInFlight::LookUpBound().count()) + kMarginMs;
}

void ResultFoundOutScreen::logInAsOwner()
{
    showWindow();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return control("按钮EX_登录账号").GetVisual(); }, 5000));
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
}

void ResultFoundOutScreen::run(const std::vector<PersonStep>& steps)
{
    for (const PersonStep& step : steps) {
        step(*this);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The caption's place in the list is the page number given to clickPage, so 收费 is page 2.
// noticePanelOf counts pages the same way, so a change of order here has to be followed there.
void ResultFoundOutScreen::choosePage(const char* caption)
{
    // The main navigation's items, in their order: the index of each is its page's.
    static const char* const kPages[] = {"首页", "门诊", "收费", "药房", "患者", "统计", "库存", "采购", "管理"};
    const auto found = std::find_if(
        std::begin(kPages), std::end(kPages), [&](const char* page) { return std::string(page) == caption; });
    ASSERT_NE(found, std::end(kPages)) << "no navigation item " << caption;
    const int index = static_cast<int>(found - std::begin(kPages));
    clickPage(index);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == index; }, 5000))
        << "page " << caption << " was not shown";
}

void ResultFoundOutScreen::clickCell(const char* gridLayoutName, int row, int column)
{
    AdvancedGridEx* grid = gridOf(control(gridLayoutName));
    ASSERT_NE(grid, nullptr) << gridLayoutName << " is no grid";
    // The point is in the coordinates of the grid's mouse target, so that widget maps it to the
    // screen below. It is checked first, as a cell that is not drawn has none.
    const std::optional<QPoint> at = GridInspector::CellPoint(*grid, row, column);
    ASSERT_TRUE(at.has_value()) << gridLayoutName << ": cell " << row << "," << column << " is not drawn";
    clickAt(GridInspector::MouseTarget(*grid)->mapToGlobal(*at));
}

std::string ResultFoundOutScreen::cellText(const char* gridLayoutName, int row, int column, int element) const
{
    const AdvancedGridEx* grid = gridOf(control(gridLayoutName));
    if (grid == nullptr || row < 0 || row >= GridInspector::RowCount(*grid)) {
        return std::string();
    }
    return GridInspector::ElementText(*grid, row, column, element).ToUtf8();
}

// -1 tells a control that is no grid from a grid without rows, which gives 0.
int ResultFoundOutScreen::rowCount(const char* gridLayoutName) const
{
    const AdvancedGridEx* grid = gridOf(control(gridLayoutName));
    return grid == nullptr ? -1 : GridInspector::RowCount(*grid);
}

void ResultFoundOutScreen::clickAnswering(const char* layoutName, const char* caption)
{
    // Made before the click, as the box is opened and closed inside it, and kept to the end of the
    // function, while left-over events are handled.
    const BoxAnswerer answer(*this, caption);
    clickAt(onScreen(layoutName).center());
    // The box a click opens runs its loop inside the click; it has been answered once the click returns.
    QTest::qWait(0);
}

void ResultFoundOutScreen::waitFor(const std::function<bool()>& shows, const std::string& what, int ms)
{
    // Never less than what the program promises an answer within.
    ASSERT_TRUE(QTest::qWaitFor(shows, std::max(ms, lookUpPromisedMs()))) << what;
}

namespace {

// The pages with a notice panel of their own (门诊, 收费, 药房, 患者), by page: the panel and its words.
const std::pair<const char*, const char*>* noticePanelOf(int page)
{
    // In page order from 门诊, page 1: page 3 takes entry 2, that of 药房. Page 0 and the pages from 5
    // on get null.
    static const std::pair<const char*, const char*> kPanels[] = {{"分组框EX_门诊_顶部提示框", "标签EX_195"},
                                                                  {"分组框EX_收费_顶部提示框", "标签EX_197"},
                                                                  {"分组框EX_药房_顶部提示框", "标签EX_194"},
                                                                  {"分组框EX_患者_顶部提示框", "标签EX_30"}};
    return page >= 1 && page <= 4 ? &kPanels[page - 1] : nullptr;
}

} // namespace

bool ResultFoundOutScreen::emptyNoticeShown() const
{
    const auto* panel = noticePanelOf(window->CurrentPage());
    if (panel == nullptr) {
        return false;
    }
    const ExuiControl& box = control(panel->first);
    return box.GetVisual() && box.GetTransparency() > 0 && shown(panel->second).empty();
}

std::vector<std::string> ResultFoundOutScreen::noticesShown() const
{
    std::vector<std::string> shownNow;
    if (const auto* panel = noticePanelOf(window->CurrentPage())) {
        const ExuiControl& box = control(panel->first);
        if (box.GetVisual() && box.GetTransparency() > 0 && !shown(panel->second).empty()) {
            shownNow.push_back(shown(panel->second));
        }
    }
    // Hidden windows are in this list too, so both the window and the notice must be visible.
    // Equal words in two notices give two entries.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (const QFrame* notice : top->findChildren<QFrame*>(QStringLiteral("exuiNotification"))) {
            const auto* label = notice->findChild<QLabel*>(QStringLiteral("exuiNotificationText"));
            if (notice->isVisible() && label != nullptr) {
                shownNow.push_back(label->text().toStdString());
            }
        }
    }
    return shownNow;
}

bool ResultFoundOutScreen::pageSays(const std::string& words) const
{
    const QString wanted = QString::fromStdString(words);
    if (const auto* panel = noticePanelOf(window->CurrentPage())) {
        const ExuiControl& box = control(panel->first);
        // The words must match in full and the panel must have reached 255, while noticesShown and
        // emptyNoticeShown count it from anything above 0. Without a match, the windows' notices
        // are still looked through.
        if (box.GetVisual() && box.GetTransparency() == 255 && shown(panel->second) == words) {
            return true;
        }
    }
    // A page without a panel, or a window of its own, shows a notice at its top.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) {
            continue;
        }
        for (const QFrame* notice : top->findChildren<QFrame*>(QStringLiteral("exuiNotification"))) {
            const auto* label = notice->findChild<QLabel*>(QStringLiteral("exuiNotificationText"));
            if (notice->isVisible() && label != nullptr && label->text() == wanted) {
                return true;
            }
        }
    }
    return false;
}

FoundOutCase InTransitRow(const char* name, const char* type, const char* listType)
{
    // Fields not named keep their defaults, so done is true and the step lists are empty until the
    // row fills them in.
    return FoundOutCase{.name = name, .type = type, .listType = listType};
}

namespace Person {

// The steps made from a char pointer keep the pointer, not a copy of the text, so the text must
// live until the step has run, as a string literal does.
PersonStep GoTo(const char* caption)
{
    return [caption](ResultFoundOutScreen& t) { t.choosePage(caption); };
}

PersonStep Click(const char* layoutName)
{
    // The control's place is asked for when the step runs, not when the table is built, as earlier
    // steps may change the screen.
    return [layoutName](ResultFoundOutScreen& t) { t.clickAt(t.onScreen(layoutName).center()); };
}

PersonStep ClickCell(const char* gridLayoutName, int row, int column)
{
    return [=](ResultFoundOutScreen& t) { t.clickCell(gridLayoutName, row, column); };
}

PersonStep ClickAnswering(const char* layoutName, const char* caption)
{
    return [=](ResultFoundOutScreen& t) { t.clickAnswering(layoutName, caption); };
}

PersonStep Keys(const char* ascii)
{
    return [ascii](ResultFoundOutScreen& t) { t.typeKeys(ascii); };
}

PersonStep Type(const char* utf8)
{
    return [utf8](ResultFoundOutScreen& t) { t.typeText(utf8); };
}

PersonStep Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return [=](ResultFoundOutScreen& t) { t.pressKey(key, modifiers); };
}

PersonStep WaitFor(std::string what, std::function<bool(ResultFoundOutScreen&)> shows, int ms)
{
    // The text and the condition are moved into the step, which owns them. The inner lambda can
    // refer to them because waitFor is done with it before the step returns.
    return [what = std::move(what), shows = std::move(shows), ms](ResultFoundOutScreen& t) {
        t.waitFor([&] { return shows(t); }, what, ms);
    };
}

} // namespace Person
