#include "common/IniFile.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TreeListEx.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "shell/PageGeometry.h"
#include "shell/WorkingFiles.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <optional>

namespace {

// Display styles of the kit's lists: 7 the editing grids of the consultation form and the record view,
// 3 the drop-down pick lists, 1 the queues and detail lists; scroll bars 1 vertical, 17 both ways.
constexpr int32_t kGridDisplayStyle = AdvancedGridEx::kAttributeDisplayStyle;
constexpr int32_t kGridScrollBars = AdvancedGridEx::kAttributeScrollBars;
constexpr int32_t kScrollBoxStyle = 19;
constexpr int32_t kEditBoxStyle = 10;
constexpr int32_t kPictureImage = 8;

struct GridStyle
{
    AdvancedGridEx* grid;
    std::optional<int32_t> display; // nothing: as the layout sets it
    std::optional<int32_t> scrollBars;
};

void applyStyles(std::initializer_list<GridStyle> styles)
{
    for (const GridStyle& s : styles) {
        if (s.display) {
            SetAttribute_AdvancedGridEx(*s.grid, kGridDisplayStyle, *s.display);
        }
        if (s.scrollBars) {
            SetAttribute_AdvancedGridEx(*s.grid, kGridScrollBars, *s.scrollBars);
        }
    }
}

} // namespace

void rg_ExuiQiDongChuangKou::setPageStartState()
{
    constexpr std::nullopt_t asLaidOut = std::nullopt;
    applyStyles({
        {&recordModuleGrid, 7, asLaidOut},
        {&consultItemGrid, 7, 17},
        {&prescriptionGrid, 7, 1},
        {&waitingListGrid, 1, 1},
        {&patientSearchGrid, 3, 1},
        {&herbPickerGrid, 3, 1},
        {&chargeItemPickerGrid, 3, 1},
        {&addressPickerGrid, 3, 1},
        {&chargeQueueGrid, 1, 1},
        {&chargeDetailGrid, 1, asLaidOut},
        {&checkoutGrid, asLaidOut, 1},
        {&pharmacyQueueGrid, 1, 1},
        {&pharmacyDetailGrid, 1, 17},
        {&symptomPickGrid, asLaidOut, 1},
        {&recordViewGrid, 7, 17},
        {&recordViewItemGrid, 7, 17},
        {&recordViewHerbGrid, 7, 1},
        {&patientListGrid, asLaidOut, 1},
    });
    recordDetailScrollBox.SetAttribute(kScrollBoxStyle, 1);
    applyStyles({{&templateFieldGrid, asLaidOut, 1}});
    SetAttribute_TreeListEx(managementTree, TreeListEx::kAttributeDisplayStyle, 1);
    SetAttribute_TreeListEx(visitHistoryTree, TreeListEx::kAttributeDisplayStyle, 1);
    // The consultation form's handlers size and place the in-grid input boxes when they use them.
    ControlSetWidth(prescriptionInputBox, 0);
    ControlSetWidth(recordModuleInputBox, 0);
    loginPasswordBox.SetAttribute(kEditBoxStyle, 2);
    visitDateQueryBox.SetAttribute(kEditBoxStyle, 1);
    applyStyles({
        {&drugCatalogueGrid, asLaidOut, 1},
        {&receiptListGrid, asLaidOut, 1},
        {&stockInSearchGrid, asLaidOut, 1},
        {&stockInGrid, asLaidOut, 1},
    });
    checkoutScrollBox.SetAttribute(kScrollBoxStyle, 1);

    showLastLoginPanel();

    for (ExuiControl* panel : {static_cast<ExuiControl*>(&registrationPanel),
                               static_cast<ExuiControl*>(&updatePanel),
                               static_cast<ExuiControl*>(&newStockItemPanel)}) {
        ControlSetVisual(*panel, 0);
    }

    // The connection watchdog shows the banner with its countdown when the connection is lost.
    ControlSetLeft(reconnectLabel, 0);
    ControlSetTop(reconnectLabel, PageGeometry::kReconnectBannerTop);
    ControlSetWidth(reconnectLabel, screenWidth);
    ControlSetVisual(reconnectLabel, 0);

    placeLoadingPicture(drugListLoadingPicture, drugCatalogueGrid);
    placeLoadingPicture(receiptListLoadingPicture, receiptListGrid);
}

void rg_ExuiQiDongChuangKou::showLastLoginPanel()
{
    // The log-in method the user chose last: "1" (or never chosen) phone number and password, "2" QR code.
    // Any other value leaves both panels as the layout has them.
    const Text method = IniFile::Read(ProgramFolder::Path() + Text("config/basic.ini"), "account", "登录方式", Text());
    if (method.IsEmpty() || method == Text("1")) {
        ControlSetVisual(accountLoginPanel, 1);
        ControlSetVisual(qrLoginPanel, 0);
    } else if (method == Text("2")) {
        ControlSetVisual(accountLoginPanel, 0);
        ControlSetVisual(qrLoginPanel, 1);
    }
}

void rg_ExuiQiDongChuangKou::placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list)
{
    // Centred across the screen; its top edge at half the list's height (its own height is not subtracted).
    picture.SetAttribute(kPictureImage, WorkingFiles::LoadingPicture());
    ControlSetLeft(picture, PageGeometry::LoadingPictureLeft(screenWidth, ControlGetWidth(picture)));
    ControlSetTop(picture, PageGeometry::LoadingPictureTop(ControlGetHeight(list)));
}
