#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "support/ui/ExuiTestDriver.h"

#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>

// A dimming cover and its pop-ups: whatever order the code shows them in, the open pop-up lies above the cover
// (the pointer reaches it) and the page's own panels stay below it.

namespace {

const char* const kLayout = R"({"window": "cover", "controls": [
  {"kind": "WindowBoxEx", "name": "遮挡窗口", "rect": [0, 0, 600, 400]},
  {"kind": "GroupBoxEx", "name": "分组框EX_页面", "parent": "遮挡窗口", "rect": [0, 0, 600, 400]},
  {"kind": "GroupBoxEx", "name": "分组框EX_表单", "parent": "分组框EX_页面", "rect": [0, 0, 600, 400]},
  {"kind": "FilterPanelEx", "name": "滤镜EX_遮挡", "parent": "分组框EX_页面", "rect": [0, 0, 600, 400],
   "visible": false},
  {"kind": "GroupBoxEx", "name": "分组框EX_后建面板", "parent": "分组框EX_页面", "rect": [0, 0, 600, 60]},
  {"kind": "GroupBoxEx", "name": "信息框_弹窗", "parent": "分组框EX_页面", "rect": [100, 100, 200, 150],
   "visible": false},
  {"kind": "GroupBoxEx", "name": "信息框_提示", "parent": "分组框EX_页面", "rect": [150, 120, 200, 100],
   "visible": false}
]})";

struct CoverWindow : ExuiWindow
{
    GroupBoxEx form;
    FilterPanelEx cover;
    GroupBoxEx laterPanel;
    GroupBoxEx popup;
    GroupBoxEx notice;

    CoverWindow()
    {
        AddMember(form, "分组框EX_表单");
        AddMember(cover, "滤镜EX_遮挡");
        AddMember(laterPanel, "分组框EX_后建面板");
        AddMember(popup, "信息框_弹窗");
        AddMember(notice, "信息框_提示");
    }
};

class PopupCover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(ExuiTestDriver::BuildFromJson(window, kLayout, &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    }

    // The control a click at `at` (window pixels) reaches: the topmost control drawn there.
    ExuiControl* under(QPoint at) const
    {
        QWidget* top = window.TopWidget();
        QWidget* hit = top->childAt(at);
        for (QWidget* w = hit; w != nullptr && w != top; w = w->parentWidget()) {
            if (ExuiControl* control = ExuiControl::FromWidget(w); control != nullptr && control->Widget() == w) {
                return control;
            }
        }
        return nullptr;
    }

    CoverWindow window;
};

TEST_F(PopupCover, TheOpenPopupLiesAboveItsCoverInEitherOrder)
{
    struct Case
    {
        const char* name;
        bool popupFirst;
    };
    for (const Case& c : {Case{"pop-up, then cover", true}, Case{"cover, then pop-up", false}}) {
        SCOPED_TRACE(c.name);
        if (c.popupFirst) {
            window.popup.SetVisual(true);
            window.cover.SetVisual(true);
        } else {
            window.cover.SetVisual(true);
            window.popup.SetVisual(true);
        }
        EXPECT_EQ(under(QPoint(120, 120)), &window.popup);
        // Around the pop-up the cover takes the pointer, over the form and over a panel created after it.
        EXPECT_EQ(under(QPoint(50, 300)), &window.cover);
        EXPECT_EQ(under(QPoint(50, 30)), &window.cover);
        window.popup.SetVisual(false);
        window.cover.SetVisual(false);
        EXPECT_EQ(under(QPoint(50, 300)), &window.form);
    }
}

TEST_F(PopupCover, TwoOpenPopupsKeepTheirOrderAboveTheCover)
{
    window.notice.SetVisual(true);
    window.popup.SetVisual(true);
    window.cover.SetVisual(true);
    // The pop-up shown last stays on top of the notice where they overlap; both are above the cover.
    EXPECT_EQ(under(QPoint(200, 150)), &window.popup);
    EXPECT_EQ(under(QPoint(320, 200)), &window.notice);
    EXPECT_EQ(under(QPoint(500, 350)), &window.cover);
    // A hidden pop-up is not lifted: its place is the cover's.
    window.popup.SetVisual(false);
    window.cover.SetVisual(true);
    EXPECT_EQ(under(QPoint(120, 120)), &window.cover);
    EXPECT_EQ(under(QPoint(200, 150)), &window.notice);
}

} // namespace
