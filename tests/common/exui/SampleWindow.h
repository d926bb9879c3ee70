#pragma once

#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CalendarBoxEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/ExuiWindow.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PageNavigBarEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ProgressBarEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/WebBrowserEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"

#include <string>

// The sample layout beside the tests: one control of every kind of this folder. Its path comes from the build,
// not from __FILE__, which a compiler cache may have made relative to the build folder.
inline Text SampleLayoutPath()
{
    return Text::FromUtf8(VANTIRO_SAMPLE_LAYOUT);
}

// A window with one member of every kind, named as in the sample layout.
struct SampleWindow : ExuiWindow
{
    WindowBoxEx box;
    WindowEx frame;
    TabPanelEx pages;
    ToolBarEx navBar;
    LabelEx title;
    EditBoxEx nameEdit;
    EditBoxEx recordEdit;
    ButtonEx saveButton;
    GroupBoxEx panel;
    PictureBoxEx icon;
    ComboBoxEx genderCombo;
    CheckBoxEx defaultCheck;
    RadioBoxEx fixedRadio;
    RadioBoxEx markupRadio;
    ProgressBarEx progress;
    PageNavigBarEx pager;
    CalendarBoxEx calendar;
    ScrollLayoutBoxEx scrollBox;
    FilterPanelEx cover;
    WebBrowserEx browser;
    BarChartEx chart;

    SampleWindow()
    {
        AddMember(box, "样例窗口");
        AddMember(frame, "窗口EX_1");
        AddMember(pages, "选择夹EX_样例");
        AddMember(navBar, "工具条EX_样例导航");
        AddMember(title, "标签EX_标题");
        AddMember(nameEdit, "编辑框EX_姓名");
        AddMember(recordEdit, "编辑框EX_病历");
        AddMember(saveButton, "按钮EX_保存");
        AddMember(panel, "分组框EX_面板");
        AddMember(icon, "图片框EX_图标");
        AddMember(genderCombo, "组合框EX_性别");
        AddMember(defaultCheck, "选择框EX_默认地址");
        AddMember(fixedRadio, "单选框EX_固定售价");
        AddMember(markupRadio, "单选框EX_进价加成");
        AddMember(progress, "进度条EX_进度");
        AddMember(pager, "分页导航条EX_页码");
        AddMember(calendar, "日历框EX_日期");
        AddMember(scrollBox, "滚动布局框EX_中间");
        AddMember(cover, "滤镜EX_遮挡");
        AddMember(browser, "浏览框EX_资讯");
        AddMember(chart, "柱状图EX_营业");
    }
};
