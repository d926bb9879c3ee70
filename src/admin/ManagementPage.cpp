/*
 * Drives the management page: a choice in the tree or a bar switches the tab panel beneath it and,
 * where that page has a list, asks for the list again. Build fills the bars, the tree and the grid
 * header once, and FillManagementPage then sizes everything from the host's measures, on each
 * entry and layout. Departments, staff and fees are left to two parts that register their own
 * actions and replies. The clinic's profile is read from an ini file on layout and written back on
 * each edit. The chosen template kind, held outside the class, ties the kind bar, the field grid
 * and the designer together.
 */
#include "admin/ManagementPage.h"

#include "admin/FontFamilies.h"
#include "admin/TemplateFields.h"
#include "common/IniFile.h"
#include "common/Text.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/replies/AdminRecords.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>

using namespace PageTemplates;

namespace {

// The header row and the field rows share this height.
constexpr int32_t kFieldRowHeight = 40;

// Loading and storing both take the path from here, so a profile is read from the file it was
// written to.
Text basicIni()
{
    return ProgramFolder::Path() + Text("config/basic.ini");
}

// The first selected item of a bar; -1 when none is.
int32_t firstSelected(const ToolBarEx& bar)
{
    // Going upwards makes the lowest index win when several items are marked.
    for (int32_t i = 0; i < bar.GetButtonCount(); ++i) {
        if (bar.GetButtonSelected(i)) {
            return i;
        }
    }
    return -1;
}

} // namespace

ManagementPage::ManagementPage(PageHost& host)
    : Page(host, 8)
    , staff(host)
    , fees(host)
{
    AddPart(staff);
    AddPart(fees);
    // A fee list counts as shown when three choices agree: this page is the host's current one,
    // the tree panel is on page 1, and the fee panel is on the page whose number equals the list's
    // value. The last test needs the FeeList values to follow the order of the fee pages: the list
    // of value 2 is shown on fee page 2.
    fees.ShownBy([this](FeeList list) {
        return this->host().CurrentPage() == Index()
               && managementPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == 1
               && feeKindPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == static_cast<int32_t>(list);
    });
}

ManagementPage::~ManagementPage() = default;

void ManagementPage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::TreeListItemSelected, managementTree, this, &ManagementPage::onTreeItemSelected);
    actions.Add(Kind::ToolBarButtonSelected, clinicAdminNavBar, this, &ManagementPage::onClinicAdminBar);
    actions.Add(Kind::ToolBarButtonSelected, feeKindNavBar, this, &ManagementPage::onFeeKindBar);
    actions.Add(Kind::ToolBarButtonSelected, templateKindNavBar, this, &ManagementPage::onTemplateKindBar);
    // The same pairs of box and key stand in loadProfile. A key changed in one place alone would
    // store edits where the next load does not look.
    const std::pair<EditBoxEx*, const char*> profile[] = {{&clinicNameEdit, "机构名称"},
                                                          {&clinicIntroEdit, "机构简介"},
                                                          {&clinicTypeEdit, "机构类型"},
                                                          {&contactNameEdit, "联系人姓名"},
                                                          {&contactPhoneEdit, "联系人电话"},
                                                          {&insuranceCodeEdit, "医保代码"}};
    for (const auto& [box, key] : profile) {
        // The init-captures copy both pointers, since the loop's names end with each pass and
        // C++17 lambdas cannot capture structured bindings directly. The boxes are members and the
        // keys are literals, so the pointers outlast the loop.
        actions.Add(Kind::EditBoxTextChanged, *box, [this, box = box, key = key](const ControlEventArgs&) {
            return onProfileChanged(*box, key);
        });
    }
    actions.Add(Kind::ComboBoxClicked, fontCombo, this, &ManagementPage::onFontComboClicked);
    actions.Add(Kind::ButtonClicked, designTemplateButton, this, &ManagementPage::onDesignTemplate);
    actions.Add(Kind::ButtonClicked, templateCentreButton, this, &ManagementPage::onNotYetOpen);
    actions.Add(Kind::ButtonClicked, previewTemplateButton, this, &ManagementPage::onNotYetOpen);
    actions.Add(Kind::ButtonClicked, upgradeTemplatesButton, this, &ManagementPage::onUpgradeTemplates);
    staff.RegisterActions(actions);
    fees.RegisterActions(actions);
}

void ManagementPage::RegisterReplies(ReplyTable& replies)
{
    // The page takes no reply itself; each part claims the answers to its own requests.
    staff.RegisterReplies(replies);
    fees.RegisterReplies(replies);
}

// Meant to run once: tree items and grid columns are inserted without clearing, so a second run
// would add them again.
void ManagementPage::Build()
{
    buildManagementTree();
    FillBar(clinicAdminNavBar, fontYaHei16, kGrey, {{"诊所设置", kCell}, {"科室设置", kCell}, {"员工设置", kCell}});
    FillBar(feeKindNavBar,
            fontYaHei16,
            kGrey,
            {{"挂号费", kCell}, {"治疗理疗", kWideCell}, {"其他费用", kWideCell}, {"办卡套餐", kWideCell}});
    FillBar(documentsNavBar, fontYaHei16, kGrey, {{"医疗文书", kCell}});
    FillBar(templateKindNavBar, fontYaHei16, kGrey, {{"病历表", kCell}, {"处方笺", kCell}, {"消费单", kCell}});
    buildTemplateFieldGrid();
    // feeKindPages keeps the page its layout gives it.
    managementPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    clinicAdminPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({{&templateFieldGrid, kAsLaidOut, 1}});
    managementTree.SetAttribute(TreeListEx::kAttributeDisplayStyle, 1);
}

void ManagementPage::Layout(bool current)
{
    // A page that is not current can wait, because Enter lays it out before it is used.
    if (current) {
        FillManagementPage();
    }
}

// The departments and the staff are kept from the log-in on, each asked as every list is: one lost is asked again.
void ManagementPage::LoggedIn()
{
    staff.AskDepartments();
    staff.AskStaff();
}

void ManagementPage::Enter()
{
    FillManagementPage();
    // The kind bar shows a template chosen from the start; until one is picked, the first entry makes that
    // choice real, so the field grid and the designer follow what the bar shows.
    if (printTemplateKind.IsEmpty()) {
        const int32_t shown = firstSelected(templateKindNavBar);
        // With nothing marked, firstSelected gives -1 and kind 0 is taken; with item 2 marked, 2
        // stands.
        const int32_t kind = shown < 0 ? 0 : shown;
        SelectBarItem(templateKindNavBar, kind, BarMarking::SelectionAndColour);
        // This fills printTemplateKind, so later entries skip the block and keep the kind the user
        // picked.
        ShowTemplateFields(kind);
    }
}

void ManagementPage::buildManagementTree()
{
    // Item i shows page i of managementPages.
    static const char* const kCaptions[] = {
        "诊 所 管 理",
        "诊 疗 项 目",
        "患 者 设 置",
        "收 费 设 置",
        "库 存 设 置",
        "打 印 设 置",
        "其 他 设 置",
    };
    constexpr int32_t kItemHeight = 70;
    managementTree.SetAttribute(TreeListEx::kAttributeFont, fontYaHei18);
    // The seven captions get the indices 0 to 6. onTreeItemSelected gives 0 and 1 a meaning of
    // their own, so a new order here has to be followed there.
    int32_t index = 0;
    for (const char* caption : kCaptions) {
        // Width 0: each item spans the tree.
        InsertItem_TreeListEx(managementTree, index++, Text(caption), kGrey, 0, kItemHeight);
    }
    // Agrees with page 0, which Build sets on the tab panel.
    managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 0);
}

void ManagementPage::buildTemplateFieldGrid()
{
    // Built once, without clearing: the field rows of the chosen print template follow the header row.
    AdvancedGridEx& grid = templateFieldGrid;
    grid.LockUpdate();
    // Three columns start at one width and then get their own: 39 + 150 + 180 = 369, which fits
    // the 370 that FillManagementPage gives the grid.
    grid.InsertColumn(-1, 3, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Select(grid, 0, 0, 12, 5, 30, 30, ByteBuffer(), kCentre);
    grid.SetColumnAttribute(0, 39);
    ControlInsertElement(grid, 1, -1, 1);
    ControlSetElementAttribute_Text(grid, 1, 0, 5, 5, 150, 30, fontYaHei16, kLeftMiddle);
    grid.SetColumnAttribute(1, 150);
    ControlInsertElement(grid, 2, -1, 1);
    ControlSetElementAttribute_Text(grid, 2, 0, 5, 5, 180, 30, fontYaHei16, kLeftMiddle);
    grid.SetColumnAttribute(2, 180);
    // The header becomes row 0. ShowTemplateFields counts on that when it deletes from row 1 on.
    const int32_t header = grid.InsertItem(-1, 1, 0, kFieldRowHeight);
    ControlSetElementData_Select(grid, kCellElement, header, 0, 0, 0, 0, Text(), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 1, 0, 0, 0, 0, Text("字段名称"), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 2, 0, 0, 0, 0, Text("字段参数"), kHeaderColour);
    grid.UnlockUpdate();
}

void ManagementPage::FillManagementPage()
{
    // The page container spans the screen below the navigation bar, down to the foot of the window's inside.
    const int32_t containerWidth = host().ScreenWidth();
    const int32_t containerHeight = host().PageHeight();
    // The tree and the sections start a little below the container's top: they end at the container's foot, not
    // that much past it nor above it.
    managementTree.SetHeight(containerHeight - managementTree.GetTop());
    managementPages.SetHeight(containerHeight - managementPages.GetTop());
    // The sections start a little right of the tree, so they end at the container's right edge rather than
    // the tree's width from it: the last column of every list, with its delete buttons, stays on the screen.
    managementPages.SetWidth(containerWidth - std::max(managementTree.GetWidth(), managementPages.GetLeft()));
    // Read back after the panel is sized, since everything below follows it. With a screen 1920
    // wide, a tree 200 wide and sections starting at 210, the larger of the two is taken off and
    // 1710 is left.
    const int32_t sectionWidth = managementPages.GetWidth();
    const int32_t sectionHeight = managementPages.GetHeight();
    clinicAdminNavBar.SetWidth(sectionWidth);
    feeKindNavBar.SetWidth(sectionWidth);
    documentsNavBar.SetWidth(sectionWidth);
    clinicAdminPages.SetWidth(sectionWidth);
    clinicAdminPages.SetHeight(sectionHeight - 50);
    feeKindPages.SetWidth(sectionWidth);
    feeKindPages.SetHeight(sectionHeight - 50);
    templateKindNavBar.SetWidth(sectionWidth - 30);

    // Each layout shows the profile as the file holds it. Nothing typed is lost by that, because
    // edits are stored as they are made.
    loadProfile();

    // The staff part puts each grid 50 below the top of its page, so another 50 comes off to end
    // it at the page's foot: a section of 850 gives a page of 800 and a list of 750, and 50 + 750
    // = 800.
    const int32_t listHeight = clinicAdminPages.GetHeight() - 50;
    // Has to follow the sizing of the bars above, whose present widths the parts are given to lay
    // out by.
    staff.LayoutLists(clinicAdminNavBar.GetWidth(), sectionWidth, listHeight);
    fees.LayoutLists(feeKindNavBar.GetWidth(), clinicAdminNavBar.GetWidth(), sectionWidth, listHeight);
    templateFieldGrid.SetRect(15, 120, 370, sectionHeight - 200);
}

void ManagementPage::loadProfile()
{
    const std::pair<EditBoxEx*, const char*> profile[] = {{&clinicNameEdit, "机构名称"},
                                                          {&clinicIntroEdit, "机构简介"},
                                                          {&clinicTypeEdit, "机构类型"},
                                                          {&contactNameEdit, "联系人姓名"},
                                                          {&contactPhoneEdit, "联系人电话"},
                                                          {&insuranceCodeEdit, "医保代码"}};
    // Raised before the first box is set and lowered after the last. Left raised, it would keep
    // everything typed later out of the file.
    m_loadingProfile = true;
    const Text file = basicIni();
    for (const auto& [box, key] : profile) {
        // Each box is set, also from an empty value, so no text of an earlier load stays behind.
        box->SetAttribute(EditBoxEx::kText, IniFile::Read(file, Text("account"), Text(key), Text()));
    }
    m_loadingProfile = false;
}

// Runs on each change of text, so the profile needs no save button: the file follows the box as it
// is typed in. The key is the one bound to this box in RegisterActions.
int32_t ManagementPage::onProfileChanged(const EditBoxEx& box, const char* key)
{
    if (!m_loadingProfile) {
        IniFile::Write(basicIni(), Text("account"), Text(key), box.GetAttribute(EditBoxEx::kText).ToText());
    }
    return 0;
}

int32_t ManagementPage::onTreeItemSelected(const ControlEventArgs& args)
{
    const int32_t item = args.values[0];
    managementPages.SetAttribute(TabPanelEx::kCurrentPage, item);
    // Coming back to page 0 asks for the list of the tab marked in its bar. With none marked, -1
    // goes to askClinicList, which then asks nothing.
    if (item == 0) {
        askClinicList(firstSelected(clinicAdminNavBar));
    } else if (item == 1) {
        // The fee panel is brought in line with its bar before the list is asked; with no item
        // marked it shows page 0.
        const int32_t chosen = firstSelected(feeKindNavBar);
        const int32_t kind = chosen < 0 ? 0 : chosen;
        feeKindPages.SetAttribute(TabPanelEx::kCurrentPage, kind);
        // Keeps the index within kFeeLists. A fee kind beyond the lists still shows its page but
        // asks nothing.
        if (kind < static_cast<int32_t>(kFeeListCount)) {
            fees.AskList(kFeeLists[static_cast<size_t>(kind)]);
        }
    }
    return 0;
}

void ManagementPage::askClinicList(int32_t item)
{
    // Item 0 is the profile, which comes from the ini file, and -1 stands for no item, so neither
    // sends a request.
    if (item == 1) {
        staff.AskDepartments();
    } else if (item == 2) {
        staff.AskStaff();
    }
}

// A click marks the bar, opens the page of the same number and refreshes its list, so a list is
// asked again even when its tab was open already.
int32_t ManagementPage::onClinicAdminBar(const ControlEventArgs& args)
{
    const int32_t item = args.values[0];
    SelectBarItem(clinicAdminNavBar, item, BarMarking::SelectionAndColour);
    clinicAdminPages.SetAttribute(TabPanelEx::kCurrentPage, item);
    askClinicList(item);
    return 0;
}

int32_t ManagementPage::onFeeKindBar(const ControlEventArgs& args)
{
    const int32_t item = args.values[0];
    SelectBarItem(feeKindNavBar, item, BarMarking::SelectionAndColour);
    // Switched before the list is asked, because the test given to the fee part in the constructor
    // reads this panel's current page.
    feeKindPages.SetAttribute(TabPanelEx::kCurrentPage, item);
    // The item comes straight from the event, so the lower bound is tested as well;
    // onTreeItemSelected has already raised its value to 0 or more.
    if (item >= 0 && item < static_cast<int32_t>(kFeeListCount)) {
        fees.AskList(kFeeLists[static_cast<size_t>(item)]);
    }
    return 0;
}

int32_t ManagementPage::onTemplateKindBar(const ControlEventArgs& args)
{
    const int32_t item = args.values[0];
    SelectBarItem(templateKindNavBar, item, BarMarking::SelectionAndColour);
    ShowTemplateFields(item);
    return 0;
}

void ManagementPage::ShowTemplateFields(int32_t kind)
{
    // An unknown kind leaves the stored name and the rows of the grid as they were.
    if (kind < 0 || kind >= TemplateFields::kKindCount) {
        return;
    }
    // The kind is kept by its name, and onDesignTemplate finds it again by comparing with the same
    // names.
    printTemplateKind = Text(TemplateFields::KindName(kind));
    AdvancedGridEx& grid = templateFieldGrid;
    grid.LockUpdate();
    // Clears all but the header. With a header and 8 fields the count is 9, so the call gets 1 and
    // 8: rows 1 to 8 go and row 0 stays.
    grid.DeleteItem(1, grid.GetItemCount() - 1);
    for (const auto& [caption, parameter] : TemplateFields::Fields(kind)) {
        // Appended at the end, so the rows keep the order of the kind's fields; the index returned
        // addresses the three cells filled next.
        const int32_t row = grid.InsertItem(-1, 1, 0, kFieldRowHeight);
        ControlSetElementData_Select(grid, kCellElement, row, 0, 0, ElementProperty::kAll, 0, Text(), kGrey);
        ControlSetElementData_Text(grid, kCellElement, row, 1, 0, ElementProperty::kAll, 0, 0, Text(caption), kGrey);
        ControlSetElementData_Text(grid, kCellElement, row, 2, 0, ElementProperty::kAll, 0, 0, Text(parameter), kGrey);
    }
    grid.UnlockUpdate();
}

int32_t ManagementPage::onFontComboClicked(const ControlEventArgs& /*args*/)
{
    // Emptied first, or each click would add all families once more. The families are read anew at
    // each click and not kept.
    fontCombo.DeleteItems(-1, 0);
    for (const Text& family : FontFamilies::SimplifiedChinese()) {
        fontCombo.InsertItem(-1, family);
    }
    return 0;
}

int32_t ManagementPage::onNotYetOpen(const ControlEventArgs& /*args*/)
{
    MessageBox::Show(Text("管理操作"), Text("该功能暂未开放！"), Text("确认"));
    return 0;
}

int32_t ManagementPage::onUpgradeTemplates(const ControlEventArgs& /*args*/)
{
    UpgradeTemplates();
    return 0;
}

void ManagementPage::UpgradeTemplates()
{
    // Failures are gathered and the loop goes on, so one file that cannot be written does not hold
    // up the others. An entry without bytes counts as failed before anything is written, so an
    // empty default replaces no template.
    Text failed;
    for (const PageHost::DefaultTemplate& entry : host().ReportTemplateDefaults()) {
        // Each file is written beside itself and then renamed over the old one, so a failed write leaves the
        // template the user had.
        const bool written =
            !entry.bytes.IsEmpty()
            && AtomicFile::Write(ProgramFolder::ToNative(ProgramFolder::Path() + entry.file), entry.bytes.View());
        if (!written) {
            // The line break goes before each name, which puts the first name on a line of its own
            // under the message.
            failed = failed + Text("\n") + entry.file;
        }
    }
    if (failed.IsEmpty()) {
        MessageBox::Show(Text("模版设置"), Text("升级成功，您可以正常使用模版了！"), Text("确认"));
    } else {
        MessageBox::Show(Text("模版设置"), Text("以下模版未能写入，原有模版保持不变：") + failed, Text("确认"));
    }
}

int32_t ManagementPage::onDesignTemplate(const ControlEventArgs& /*args*/)
{
    // The designer opens the template of the kind chosen last and offers that kind's fields for placing.
    std::vector<std::pair<Text, Text>> fields;
    // Only the name of the kind is stored, so the kinds are gone through to find its fields. If no
    // name matches, the designer gets an empty list.
    for (int32_t kind = 0; kind < TemplateFields::kKindCount; ++kind) {
        if (printTemplateKind == Text(TemplateFields::KindName(kind))) {
            for (const auto& [caption, parameter] : TemplateFields::Fields(kind)) {
                fields.emplace_back(Text(caption), Text(parameter));
            }
        }
    }
    host().OpenReportDesigner(std::move(fields));
    return 0;
}
