/*
 * Checks the way from a layout package to live controls: JSON is parsed or loaded into a layout,
 * and a window builds it, binding its member wrappers to controls by name. The good path is
 * checked against the sample window, down to texts, rectangles and parents. The failing paths
 * check that parsing or building stops with an error text that points to the cause. The last test
 * loads the main window's compiled-in package, which needs its resources registered first.
 */
#include "common/exui/ExuiLayout.h"

#include "SampleWindow.h"
#include "common/exui/ExuiInspector.h"
#include "support/ui/ExuiTestDriver.h"

#include <QWidget>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ExuiLayout, SampleLoadsAndBindsEveryMemberByName)
{
    SampleWindow window;
    Text error;
    ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
    // Pairs each member with the layout name it must be bound to. A control added to the sample
    // layout needs an entry here if it has a member; otherwise the total checked below has to
    // change.
    const std::vector<std::pair<ExuiControl*, const char*>> members{
        {&window.box, "样例窗口"},
        {&window.frame, "窗口EX_1"},
        {&window.pages, "选择夹EX_样例"},
        {&window.navBar, "工具条EX_样例导航"},
        {&window.title, "标签EX_标题"},
        {&window.nameEdit, "编辑框EX_姓名"},
        {&window.recordEdit, "编辑框EX_病历"},
        {&window.answerEdit, "编辑框EX_回答"},
        {&window.saveButton, "按钮EX_保存"},
        {&window.panel, "分组框EX_面板"},
        {&window.icon, "图片框EX_图标"},
        {&window.genderCombo, "组合框EX_性别"},
        {&window.defaultCheck, "选择框EX_默认地址"},
        {&window.fixedRadio, "单选框EX_固定售价"},
        {&window.markupRadio, "单选框EX_进价加成"},
        {&window.progress, "进度条EX_进度"},
        {&window.pager, "分页导航条EX_页码"},
        {&window.calendar, "日历框EX_日期"},
        {&window.scrollBox, "滚动布局框EX_中间"},
        {&window.cover, "滤镜EX_遮挡"},
        {&window.browser, "浏览框EX_资讯"},
        {&window.chart, "柱状图EX_营业"},
    };
    for (const auto& [control, name] : members) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(control->IsCreated());
        EXPECT_EQ(control->LayoutName(), Text(name));
        EXPECT_EQ(control->Widget()->objectName().toStdString(), std::string(name));
        // Compares addresses: looking a control up by name must give the member itself, not a
        // second wrapper for the same widget.
        EXPECT_EQ(window.Find(Text(name)), control);
    }
    // The one control without a member has a wrapper of the window's own.
    ExuiControl* unbound = window.Find(Text("标签EX_长内容"));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->Type(), ControlType::LabelEx);
    // The 22 members above and the one unbound control make 23.
    EXPECT_EQ(window.Controls().size(), members.size() + 1);

    EXPECT_EQ(ExuiInspector::TextOf(window.title), Text("中医门诊管理 望闻问切"));
    EXPECT_EQ(ExuiInspector::TextColor(window.title), 0xFF303030u);
    EXPECT_EQ(ExuiInspector::Rect(window.nameEdit), QRect(10, 50, 200, 28));
    EXPECT_EQ(ExuiInspector::TextOf(window.nameEdit), Text("匿名患者"));
    // The ampersand must read back as typed, although Qt buttons treat a single one as the mark of
    // a shortcut letter.
    EXPECT_EQ(ExuiInspector::TextOf(window.saveButton), Text("保存&退出"));
    EXPECT_EQ(ExuiInspector::TextOf(window.genderCombo), Text("性别"));
    EXPECT_EQ(ExuiInspector::Items(window.genderCombo), (TextArray{"男", "女"}));
    EXPECT_EQ(ExuiInspector::Items(window.navBar), (TextArray{"首页", "门诊", "收费"}));
    EXPECT_EQ(ExuiInspector::Current(window.fixedRadio), 1);
    EXPECT_EQ(ExuiInspector::Current(window.pages), 0);
    EXPECT_EQ(window.pages.PageCount(), 2);
    // Children sit on their parent's page: the calendar on page 1 of the tab panel.
    EXPECT_EQ(window.calendar.Widget()->parentWidget(), window.pages.ChildHost(1));
    // The icon lies at 10, 10 inside the panel, so its place in the window is the panel's corner
    // plus that offset.
    EXPECT_EQ(ExuiInspector::WindowRect(window.icon).topLeft(),
              ExuiInspector::WindowRect(window.panel).topLeft() + QPoint(10, 10));
    EXPECT_EQ(window.icon.GetWindowLeft(), ExuiInspector::WindowRect(window.icon).x());
}

struct BindFault
{
    const char* caseName;
    // Registers the faulty member with the window before it is built. The wrappers it creates go
    // into the vector, which owns them, since AddMember is only handed a reference.
    std::function<void(ExuiWindow&, std::vector<std::unique_ptr<ExuiControl>>&)> addMember;
    // Control name that the error text has to contain.
    const char* mustName;
};

TEST(ExuiLayout, MemberMissingOrOfAnotherKindStopsTheLoadNamingTheControl)
{
    const std::vector<BindFault> cases{
        {"name not in layout",
         [](ExuiWindow& w, auto& keep) {
             keep.push_back(std::make_unique<LabelEx>());
             w.AddMember(*keep.back(), "标签EX_不存在");
         },
         "标签EX_不存在"},
        {"kind differs",
         [](ExuiWindow& w, auto& keep) {
             keep.push_back(std::make_unique<ButtonEx>());
             w.AddMember(*keep.back(), "标签EX_标题");
         },
         "标签EX_标题"},
        {"bound twice",
         [](ExuiWindow& w, auto& keep) {
             keep.push_back(std::make_unique<LabelEx>());
             w.AddMember(*keep.back(), "标签EX_标题");
             keep.push_back(std::make_unique<LabelEx>());
             w.AddMember(*keep.back(), "标签EX_标题");
         },
         "标签EX_标题"},
    };
    for (const BindFault& fault : cases) {
        SCOPED_TRACE(fault.caseName);
        // Declared before the window, so it is destroyed after it and the wrappers outlive the
        // window they were added to.
        std::vector<std::unique_ptr<ExuiControl>> keep;
        SampleWindow window;
        fault.addMember(window, keep);
        Text error;
        // The faults are found during the build and not in AddMember, which reports nothing to the
        // test.
        EXPECT_FALSE(window.Build(SampleLayoutPath(), &error));
        EXPECT_NE(error.ToUtf8().find(fault.mustName), std::string::npos) << error.ToUtf8();
        // Nothing is left half built: no member got a widget.
        EXPECT_EQ(window.TopWidget(), nullptr);
        EXPECT_FALSE(window.title.IsCreated());
        EXPECT_FALSE(window.box.IsCreated());
    }
}

TEST(ExuiLayout, MalformedPackagesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        const char* json;
        // Part of the error text to look for: the offending kind, the control's name or the rule
        // that was broken.
        const char* mustSay;
    };
    // The rules these break: the text is JSON, kinds are known, a parent is listed before its
    // children, the first control is a WindowBoxEx, names are unique, a rect is required and a
    // colour is not a word such as red. With the parent listed late, L is refused because G comes
    // only after it.
    const std::vector<Case> cases{
        {"not json", "{", "JSON"},
        {"unknown kind",
         R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,1,1]},{"kind":"SliderEx","name":"S","parent":"W","rect":[0,0,1,1]}]})",
         "SliderEx"},
        {"parent after child",
         R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,1,1]},{"kind":"LabelEx","name":"L","parent":"G","rect":[0,0,1,1]},{"kind":"GroupBoxEx","name":"G","parent":"W","rect":[0,0,1,1]}]})",
         "L"},
        {"first not a window box", R"({"controls":[{"kind":"LabelEx","name":"L","rect":[0,0,1,1]}]})", "WindowBoxEx"},
        {"duplicate name",
         R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,1,1]},{"kind":"LabelEx","name":"L","parent":"W","rect":[0,0,1,1]},{"kind":"LabelEx","name":"L","parent":"W","rect":[0,0,1,1]}]})",
         "L"},
        {"missing rect",
         R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,1,1]},{"kind":"LabelEx","name":"L","parent":"W"}]})",
         "L"},
        {"bad colour", R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,1,1],"color":"red"}]})", "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text error;
        EXPECT_FALSE(ExuiLayout::Parse(c.json, &error).has_value());
        EXPECT_NE(error.ToUtf8().find(c.mustSay), std::string::npos) << error.ToUtf8();
    }
}

TEST(ExuiLayout, PageOutsideTheTabPanelStopsTheBuild)
{
    // The tab panel has one item, so page 0 is the only one, yet the label asks for page 3.
    const char* json =
        R"({"controls":[{"kind":"WindowBoxEx","name":"W","rect":[0,0,100,100]},{"kind":"TabPanelEx","name":"T","parent":"W","rect":[0,0,100,100],"items":["a"]},{"kind":"LabelEx","name":"L","parent":"T","page":3,"rect":[0,0,1,1]}]})";
    Text error;
    const auto layout = ExuiLayout::Parse(json, &error);
    // Parsing accepts the page number; it is the build that checks it against the panel's pages.
    ASSERT_TRUE(layout.has_value()) << error.ToUtf8();
    ExuiWindow window;
    EXPECT_FALSE(window.Build(*layout, &error));
    // The quotation marks are part of the search: a bare L would also match the L of LabelEx.
    EXPECT_NE(error.ToUtf8().find("“L”"), std::string::npos) << error.ToUtf8();
}

} // namespace

// The packages live in a static library: whoever reads them registers them first, as the app does.
static void registerLayoutResources()
{
    // The macro declares a function of the global namespace and so cannot be used inside another
    // one, which is why this function stands between the two unnamed namespaces. Without the call
    // the linker may drop the resource data of a static library, and the path below would not be
    // found.
    Q_INIT_RESOURCE(layouts);
}

namespace {

TEST(ExuiLayout, MainWindowPackageIsCompiledIn)
{
    registerLayoutResources();
    Text error;
    const auto layout = ExuiLayout::Load(Text(":/layouts/main.json"), &error);
    ASSERT_TRUE(layout.has_value()) << error.ToUtf8();
    const ExuiLayoutEntry* reconnect = layout->Find(Text("标签EX_全局_提示_网络错误"));
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->type, ControlType::LabelEx);
    // The network error label must start hidden, or it would be on show before anything has
    // failed.
    EXPECT_FALSE(reconnect->visible);
    // A plain window without members is enough: controls that no member claims get wrappers of the
    // window's own, so this checks that the package itself can be built.
    ExuiWindow window;
    EXPECT_TRUE(window.Build(*layout, &error)) << error.ToUtf8();
}

} // namespace
