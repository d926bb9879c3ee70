/*
 * Lays out the home page from the screen's size and switches it between its two states.
 * FillHomePage first places the controls of both states and rebuilds the tile grid with zeros, and
 * only then looks at LoginSession: logged out it stops there, logged in it swaps the visible
 * panels and sends requests 100 and 101 for the tiles and the chart. Later lines read back widths
 * and lefts set earlier, so their order matters.
 */
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <algorithm>
#include <array>

// The home page: before log-in the log-in panels over the update notes, after it the day's tiles, the revenue
// chart and the right column. Every size follows the screen, not the window.

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBindBlue = 0xFF0088FF;
constexpr int32_t kTileRowHeight = 100;

// The order is shared with OnReply_outpatient_100, which writes its values by row and column
// alone: a caption moved here without its figure would show another tile's number.
const std::array<std::array<const char*, 5>, 2> kTileCaptions = {{
    {"待接诊", "待收费", "待发药", "门诊量", "库存预警"},
    {"已接诊", "已收费", "已发药", "处方量", "欠费金额"},
}};

// The revenue area ends 15 pixels above the foot of the page (the screen less the 80-pixel navigation bar),
// so that the chart and its axis are drawn whole on every screen; the chart keeps its margins inside it.
void fitRevenueAreaToPage(ExuiControl& area, ExuiControl& chart, int32_t screenHeight)
{
    constexpr int32_t kPageTop = 80;
    // Repeats the top FillHomePage gives revenueArea; the two change together, or the area's foot
    // leaves its 15-pixel margin.
    constexpr int32_t kAreaTop = 325;
    constexpr int32_t kBottomMargin = 15;
    constexpr int32_t kChartTop = 50;
    constexpr int32_t kChartBottomMargin = 20;
    // On a screen 1080 high the area gets 1080 - 80 - 325 - 15 = 660 and the chart 590. Below a
    // height of 620 the floor of 200 takes over: the chart keeps 130, and the area runs past its
    // margin.
    const int32_t height = std::max<int32_t>(screenHeight - kPageTop - kAreaTop - kBottomMargin, 200);
    ControlSetHeight(area, height);
    ControlSetHeight(chart, height - kChartTop - kChartBottomMargin);
}

// The last column holds the warnings, stock and money owed, hence red. OnReply_outpatient_100
// repeats both colours as literals, so they change together.
uint32_t tileColour(int32_t column)
{
    return column == 4 ? kRed : kBlack;
}

} // namespace

void rg_ExuiQiDongChuangKou::FillHomePage()
{
    const int32_t w = screenWidth;
    const int32_t h = screenHeight;

    ControlSetVisual(mainNavBar, 0);
    ControlSetVisual(homeBottomNotice, 1);

    ControlSetRect(homeBottomNotice, (w - 800) / 2, h - 220, 800, 100);
    // A fifth of the height, plus a third of what the other four fifths leave beside a 450-pixel
    // panel, less 30: at 1080 that is 216 + 138 - 30 = 324.
    const int32_t panelTop = h / 5 + ((4 * h) / 5 - 450) / 3 - 30;
    for (GroupBoxEx* panel : {&accountLoginPanel, &qrLoginPanel, &registrationPanel}) {
        ControlSetRect(*panel, (w - 400) / 2, panelTop, 400, 450);
    }
    ControlSetLeft(updatePanel, (w - ControlGetWidth(updatePanel)) / 2);
    ControlSetTop(updatePanel, (h - ControlGetHeight(updatePanel)) / 3);
    ControlSetRect(homeBrowser, 0, 0, w, 45);
    ControlSetTop(clinicInfoBox, 10);
    ControlSetLeft(clinicInfoBox, w - ControlGetWidth(clinicInfoBox) - 15);
    ControlSetTop(wechatAccountBox, 210);
    ControlSetLeft(wechatAccountBox, w - ControlGetWidth(wechatAccountBox) - 15);
    ControlSetTop(customerServiceBox, 330);
    ControlSetLeft(customerServiceBox, w - ControlGetWidth(customerServiceBox) - 15);
    // The 45 is three gaps of 15: left of the area, between it and the right column, and right of
    // that column.
    const int32_t areaWidth = w - ControlGetWidth(clinicInfoBox) - 45;
    ControlSetTop(todaySummaryArea, 10);
    ControlSetLeft(todaySummaryArea, 15);
    ControlSetWidth(todaySummaryArea, areaWidth);
    ControlSetTop(revenueArea, 325);
    ControlSetLeft(revenueArea, 15);
    ControlSetWidth(revenueArea, areaWidth);
    // Each button is placed from the one to its right, so the year comes first, once the area's
    // width is set. In an area 1500 wide the lefts are 1415, 1346, 1277, 1208 and 1139.
    ControlSetLeft(revenueYearButton, ControlGetWidth(revenueArea) - 85);
    ControlSetLeft(revenueMonthButton, ControlGetLeft(revenueYearButton) - 69);
    ControlSetLeft(revenueWeekButton, ControlGetLeft(revenueMonthButton) - 69);
    ControlSetLeft(revenueYesterdayButton, ControlGetLeft(revenueWeekButton) - 69);
    ControlSetLeft(revenueTodayButton, ControlGetLeft(revenueYesterdayButton) - 69);
    ControlSetWidth(revenueChart, ControlGetWidth(revenueArea) - 30);
    fitRevenueAreaToPage(revenueArea, revenueChart, h);
    ControlSetLeft(homeVisitGrid, 10);
    ControlSetWidth(homeVisitGrid, ControlGetWidth(todaySummaryArea) - 20);

    // The tiles: ten cells of a button face, a caption and a value.
    const int32_t u = ControlGetWidth(homeVisitGrid) / 5 - 2;
    // Caption and value widths stand about two to one. With a grid 1510 wide, u is 300, c2 193 and
    // c1 96, so the value ends at 289, just inside the button's right edge at 290.
    const int32_t c2 = (2 * (u - 10)) / 3;
    const int32_t c1 = (u - 10) / 3;
    ControlLockUpdate(homeVisitGrid);
    DeleteColumn_AdvancedGridEx(homeVisitGrid, -1, 0);
    DeleteItem_AdvancedGridEx(homeVisitGrid, -1, 0);
    for (int32_t column = 0; column < 5; ++column) {
        InsertColumn_AdvancedGridEx(homeVisitGrid, -1, 1, 100);
        ControlInsertElement(homeVisitGrid, column, -1, 3);
        ControlSetElementAttribute_Button(homeVisitGrid, column, 0, 10, 10, u - 20, 80, elementSkin510, ByteBuffer());
        ControlSetElementAttribute_Text(homeVisitGrid, column, 1, 30, 20, c2, 60, fontYaHei18, 1);
        ControlSetElementAttribute_Text(homeVisitGrid, column, 2, c2, 20, c1, 60, fontYaHei18, 4);
        SetColumnAttribute_AdvancedGridEx(homeVisitGrid, column, u);
    }
    ControlUnlockUpdate(homeVisitGrid);
    for (size_t row = 0; row < kTileCaptions.size(); ++row) {
        const int32_t index = InsertItem_AdvancedGridEx(homeVisitGrid, -1, 1, 0, kTileRowHeight);
        SetItemHeight_AdvancedGridEx(homeVisitGrid, index, kTileRowHeight);
        for (int32_t column = 0; column < 5; ++column) {
            const uint32_t colour = tileColour(column);
            ControlSetElementData_Button(homeVisitGrid, kCellElement, index, column, 0, 0, 0, 0, Text(), colour);
            ControlSetElementData_Text(homeVisitGrid,
                                       kCellElement,
                                       index,
                                       column,
                                       1,
                                       0,
                                       0,
                                       0,
                                       Text(kTileCaptions[row][static_cast<size_t>(column)]),
                                       colour);
            ControlSetElementData_Text(homeVisitGrid, kCellElement, index, column, 2, 0, 0, 0, Text("0"), colour);
        }
    }
    ControlSetRect(updateNotesButton, (w - 200) / 2, 5, 200, 35);

    // Logged out, the page is laid out but asks the server for nothing.
    if (LoginSession::loggedIn != 1) {
        return;
    }
    ControlSetVisual(mainNavBar, 1);
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{
             &homeBottomNotice, &accountLoginPanel, &qrLoginPanel, &registrationPanel, &updatePanel}) {
        ControlSetVisual(*control, 0);
    }
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{
             &clinicInfoBox, &wechatAccountBox, &customerServiceBox, &todaySummaryArea, &revenueArea}) {
        ControlSetVisual(*control, 1);
    }
    ControlSetVisual(homeBrowser, 0);
    if (LoginSession::openId.IsEmpty()) {
        ControlSetVisual(wechatBindQrPicture, 1);
        ControlSetVisual(wechatInfoBox, 0);
        ControlSetVisual(wechatBindStatusLabel, 1);
        SetAttribute_LabelEx(wechatBindStatusLabel, LabelEx::kText, ExuiValue(Text("点击绑定微信")));
        SetAttribute_LabelEx(wechatBindStatusLabel, LabelEx::kTextColor, ExuiValue(kBindBlue));
    } else {
        ControlSetVisual(wechatBindQrPicture, 0);
        ControlSetVisual(wechatBindStatusLabel, 0);
        ControlSetVisual(wechatInfoBox, 1);
    }
    // Sent last: the replies write into tile cells that have to exist by then.
    Request_outpatient_100();
    Request_outpatient_101("今日");
}
