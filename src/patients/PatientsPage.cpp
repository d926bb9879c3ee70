#include "patients/PatientsPage.h"

#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/LateReplyText.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/TypedAmount.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

constexpr int32_t kScrollBoxStyle = 19;
constexpr int32_t kEditBoxStyle = 10;
constexpr int32_t kRowHeight = 45;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr int32_t kIncompleteNoticeMs = 2000;
constexpr int32_t kLoadedNoticeHoldMs = 1000;
constexpr int32_t kPatientsNotice = 41;
// Keys of the patient list (Windows virtual-key codes).
constexpr int32_t kVirtualEnter = 13;
constexpr int32_t kVirtualPageUp = 33;
constexpr int32_t kVirtualPageDown = 34;
constexpr int32_t kVirtualEnd = 35;
constexpr int32_t kVirtualHome = 36;
constexpr int32_t kVirtualUp = 38;
constexpr int32_t kVirtualDown = 40;

void writeText(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, 0, 0, 0, text, colour);
}

// Empties a grid below its header row.
void keepHeaderOnly(AdvancedGridEx& grid)
{
    const int32_t rows = grid.GetItemCount();
    if (rows > 1) {
        grid.DeleteItem(1, rows - 1);
    }
}

struct TitledColumn
{
    const char* title;
    int32_t width;
};

// A list with a 45-pixel header row: one text element per column at left 5, as wide as its column.
void buildTitledColumns(AdvancedGridEx& grid, std::initializer_list<TitledColumn> columns, int32_t align)
{
    int32_t c = 0;
    for (const TitledColumn& column : columns) {
        grid.InsertColumn(-1, 1, column.width);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 5, 0, column.width, kRowHeight, fontYaHei16, align);
        ++c;
    }
}

// What the patient list shows of a file: its name, gender and age.
TextArray shownFile(const PatientFileFields& fields)
{
    return {fields.name, PatientGenderText(fields.gender), TypedAmount::Value(fields.age)};
}

std::vector<Text> listedPatientIds()
{
    std::vector<Text> ids;
    for (const Text& row : patientListRows) {
        ids.push_back(PatientRowId(row));
    }
    return ids;
}

void writeTitles(AdvancedGridEx& grid, std::initializer_list<TitledColumn> columns)
{
    int32_t c = 0;
    for (const TitledColumn& column : columns) {
        writeText(grid, 0, c++, 0, Text(column.title), kHeaderColour);
    }
}

} // namespace

PatientsPage::PatientsPage(PageHost& host)
    : Page(host, 4)
{
    AddPart(profile);
    AddPart(packages);
    m_fileSave.OnResultUnknown([this] {
        // What was sent is there to edit again, over the list that shows whether the clinic stored it.
        m_fileSending.LetGo();
        m_fileLookout.ResultUnknown();
        showPatientList();
    });
    m_fileSave.OnRecheck([this] { askPatientList(); });
    packages.OnResultUnknown([this] { showPackageList(); }, [this] { askProfileAgain(); });
    m_profileLookUp.OnNoAnswer([this] { fileNotRead(); });
    m_visitsLookUp.OnNoAnswer([this] { fileNotRead(); });
    m_recordLookUp.OnNoAnswer([this] { recordNotRead(); });
    // At the end of the bar of the patient's file, clear of the list's rows, of the bar's tabs and of the package
    // windows opened over the file.
    m_patientList.TellOutOfDateOver(patientDetailNavBar, Text(), Notification::Placement::End);
}

PatientsPage::~PatientsPage() = default;

// --- registration -----------------------------------------------------------------------------------------------

void PatientsPage::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::GridItemSelected, patientListGrid, this, &PatientsPage::onPatientPicked);
    actions.Add(Kind::GridItemDoubleClicked, patientVisitGrid, this, &PatientsPage::onVisitDoubleClicked);
    actions.Add(Kind::ToolBarButtonSelected, patientsSubNavBar, this, &PatientsPage::onSubNavigation);
    actions.Add(Kind::ToolBarButtonSelected, patientDetailNavBar, this, &PatientsPage::onDetailNavigation);
    actions.Add(Kind::ButtonClicked, profile.cancelButton, [this](const ControlEventArgs&) {
        profile.LeaveEditMode();
        return 0;
    });
    actions.Add(Kind::ButtonClicked, newFileButton, this, &PatientsPage::onNewFile);
    actions.Add(Kind::ButtonClicked, profile.saveButton, this, &PatientsPage::onSaveFile);
    actions.Add(Kind::ButtonClicked, visitDateCloseButton, [this](const ControlEventArgs&) {
        visitDatePopup.SetVisual(false);
        return 0;
    });
    actions.Add(Kind::ButtonClicked, recordViewCloseButton, this, &PatientsPage::closeRecordView);
    actions.Add(Kind::PictureBoxClicked, recordViewClosePicture, this, &PatientsPage::closeRecordView);
    actions.Add(Kind::PictureBoxClicked, profile.editPicture, this, &PatientsPage::onEditProfile);
    actions.Add(Kind::PictureBoxClicked, visitDatePicture, [this](const ControlEventArgs&) {
        visitDatePopup.SetVisual(!visitDatePopup.GetVisual());
        return 0;
    });
    actions.Add(Kind::LabelClicked, patientSearchHint, this, &PatientsPage::onSearchHintClicked);
    actions.Add(Kind::EditBoxFocusChanged, patientSearchBox, this, &PatientsPage::onSearchFocus);
    actions.Add(Kind::EditBoxTextChanged, patientSearchBox, this, &PatientsPage::onSearchChanged);
    actions.Add(Kind::GridKeyDown, patientListGrid, this, &PatientsPage::onPatientListKey);
    profile.RegisterActions(actions);
    packages.RegisterActions(actions);
}

void PatientsPage::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_4000", this, &PatientsPage::OnReply_outpatient_4000);
    replies.Add("outpatient_4001", this, &PatientsPage::OnReply_outpatient_4001);
    replies.Add("outpatient_4002", this, &PatientsPage::OnReply_outpatient_4002);
    replies.Add("outpatient_4003", this, &PatientsPage::OnReply_outpatient_4003);
    replies.Add("outpatient_4004", this, &PatientsPage::OnReply_outpatient_4004);
    replies.Add("outpatient_4005", this, &PatientsPage::OnReply_outpatient_4005);
    packages.RegisterReplies(replies);
}

// --- building and laying out ------------------------------------------------------------------------------------

void PatientsPage::Build()
{
    FillBar(patientsSubNavBar, fontYaHei16, kGrey, {{"患者档案", kCell}, {"会员管理", kCell}});
    FillBar(patientDetailNavBar, fontYaHei16, kGrey, {{"基本信息", kCell}, {"病历记录", kCell}, {"会员套餐", kCell}});
    patientsSubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    patientDetailPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({
        {&recordViewGrid, 7, 17},
        // Sized to its rows, the item list needs no scroll bars; its columns are two pixels wider than it.
        {&recordViewItemGrid, 7, 0},
        {&recordViewHerbGrid, 7, 1},
        {&patientListGrid, kAsLaidOut, 1},
    });
    recordDetailScrollBox.SetAttribute(kScrollBoxStyle, 1);
    visitDateQueryBox.SetAttribute(kEditBoxStyle, 1);
    // The gender cell holds "未知" whole (two characters of 16 px and its margins): six pixels come from
    // the name's cell, which still holds four characters.
    BuildCardList(patientListGrid,
                  {{{5, 74, &fontYaHei18, kLeftMiddle},
                    {79, 36, &fontYaHei16, kCentre},
                    {115, 50, &fontYaHei16, kCentre},
                    {165, 140, &fontYaHei14, kCentre}}});
    for (ExuiControl* panel : std::initializer_list<ExuiControl*>{&recordViewMask, &recordViewBox, &visitDatePopup}) {
        panel->SetVisual(false);
    }
    profile.ResetPatientProfileForm();
    packages.Build();
}

void PatientsPage::Layout(bool current)
{
    patientsSubNavBar.SetWidth(host().ScreenWidth());
    if (current) {
        FillPatientsPage();
    }
}

void PatientsPage::FillPatientsPage()
{
    const int32_t screenW = host().ScreenWidth();
    // The pages under the sub-navigation bar end at the foot of the window's inside, and the list's column with them.
    const int32_t subPagesHeight = host().PageHeight() - patientsSubPages.GetTop();
    patientsSubNavBar.SetWidth(screenW);
    patientsSubPages.SetHeight(subPagesHeight);
    patientsSubPages.SetWidth(screenW);
    leftColumn.SetHeight(subPagesHeight);
    leftColumn.SetWidth(310);
    layoutFileColumns();

    if (patientVisitGrid.GetItemCount() == 0) {
        buildVisitColumns();
    }
    if (patientPackageGrid.GetItemCount() == 0) {
        buildPackageColumns();
    }
    if (GetButtonSelected_ToolBarEx(patientsSubNavBar, 0) != 0) {
        askPatientList();
    }
    buildRecordItemColumns();
    buildRecordHerbColumns();

    memberPanel.SetWidth(patientsSubPages.GetWidth());
    addMemberButton.SetLeft(memberPanel.GetWidth() - addMemberButton.GetWidth() - 15);
    memberGrid.SetLeft(10);
    memberGrid.SetWidth(memberPanel.GetWidth() - 20);
}

void PatientsPage::layoutFileColumns()
{
    const int32_t panelW = patientsSubPages.GetWidth();
    const int32_t panelH = patientsSubPages.GetHeight();
    patientDetailNavBar.SetLeft(309);
    patientDetailNavBar.SetWidth(panelW - 309);
    patientDetailPages.SetLeft(309);
    patientDetailPages.SetWidth(panelW - 309);
    patientDetailPages.SetHeight(panelH - patientDetailNavBar.GetHeight());
    patientSearchBox.SetWidth(leftColumn.GetWidth() - 11);
    newFileButton.SetLeft(patientSearchBox.GetWidth() - newFileButton.GetWidth() - 5);
    patientSearchHint.SetWidth(patientSearchBox.GetWidth() - newFileButton.GetWidth() - 10);

    PatientProfileForm& form = profile;
    form.infoScrollBox.SetWidth(patientDetailPages.GetWidth() - form.sideArea.GetWidth() - 30);
    form.infoScrollBox.SetHeight(patientDetailPages.GetHeight() - 20);
    // The form fills its scroll box across; the layout gives only its first width.
    form.formArea.SetWidth(form.infoScrollBox.GetWidth() - 2);
    form.formArea.SetHeight(form.infoScrollBox.GetHeight() - 10);
    const int32_t formW = form.formArea.GetWidth();
    for (ExuiControl* box : {&form.allergiesBox, &form.historyBox, &form.notesBox}) {
        box->SetWidth(formW - 140);
    }
    // 300 wide where the form holds it; on a narrower form it ends as far inside the right edge as the name
    // box starts inside the left one, keeping room for an 18-digit number.
    constexpr int32_t kIdCardMinimumWidth = 150;
    form.idCardBox.SetWidth(
        std::clamp(formW - form.idCardBox.GetLeft() - form.nameBox.GetLeft(), kIdCardMinimumWidth, 300));
    form.sideArea.SetTop(15);
    form.sideArea.SetLeft(form.infoScrollBox.GetWidth() + 20);
    form.formHeader.SetWidth(formW);
    form.editPicture.SetLeft(formW - form.editPicture.GetWidth() - 10);
    // A layout keeps an edit in progress: with its buttons hidden, what is typed could neither be saved nor left.
    form.cancelButton.SetVisual(form.Editing());
    form.cancelButton.SetLeft(formW - form.cancelButton.GetWidth() - 10);
    form.cancelButton.SetTop(10);
    form.saveButton.SetVisual(form.Editing());
    form.saveButton.SetLeft(formW - form.saveButton.GetWidth() - form.cancelButton.GetWidth() - 20);
    form.saveButton.SetTop(10);
    form.lastVisitLabel.SetWidth(200);

    patientListGrid.SetWidth(leftColumn.GetWidth());
    // The list starts below the search box: as tall as the column it would run past the column's lower edge by
    // its own top, and the column would cut its last row off for good.
    patientListGrid.SetHeight(leftColumn.GetHeight() - patientListGrid.GetTop() - 5);
    for (AdvancedGridEx* grid : {&patientVisitGrid, &patientPackageGrid}) {
        grid->SetRect(0, 0, patientDetailPages.GetWidth(), patientDetailPages.GetHeight());
    }
}

void PatientsPage::buildVisitColumns()
{
    AdvancedGridEx& grid = patientVisitGrid;
    const int32_t w = grid.GetWidth();
    const std::initializer_list<TitledColumn> columns = {{"接诊时间", w * 200 / 1030 + 1},
                                                         {"科室", w * 100 / 1030},
                                                         {"接诊医生", w * 100 / 1030},
                                                         {"诊断", w * 230 / 1030},
                                                         {"门店（门店地址/网诊等）", w * 400 / 1030},
                                                         {"病历编号", 0}};
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    buildTitledColumns(grid, columns, kLeftMiddle);
    grid.InsertItem(-1, 1, 0, kRowHeight);
    writeTitles(grid, columns);
    grid.UnlockUpdate();
}

void PatientsPage::buildPackageColumns()
{
    AdvancedGridEx& grid = patientPackageGrid;
    const int32_t w = grid.GetWidth();
    TitledColumn columns[] = {{"项目名称", w * 480 / 1030},
                              {"套餐余额", w * 150 / 1030},
                              {"计价单位", w * 100 / 1030},
                              {"支付金额（元）", w * 100 / 1030},
                              {"操作", w * 200 / 1030}};
    // On the smaller screens the amount's heading (seven characters) and the three buttons of four keep
    // their texts whole; the package's name gives up what they lack.
    constexpr int32_t kAmountWidth = 7 * 16 + 12;
    constexpr int32_t kButtonsWidth = 3 * (4 * 16 + 6);
    for (const auto& [column, least] : {std::pair{3, kAmountWidth}, std::pair{4, kButtonsWidth}}) {
        // The name keeps at least 120 pixels: a list too narrow for both is left as the formula made it.
        if (columns[column].width < least && columns[0].width - (least - columns[column].width) >= 120) {
            columns[0].width -= least - columns[column].width;
            columns[column].width = least;
        }
    }
    const int32_t aligns[] = {kLeftMiddle, kRightMiddle, kRightMiddle, kRightMiddle, kCentre};
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t c = 0; c < 5; ++c) {
        const int32_t width = columns[c].width;
        grid.InsertColumn(-1, 1, width);
        ControlInsertElement(grid, c, -1, c == 4 ? 4 : 1);
        ControlSetElementAttribute_Text(grid, c, 0, 5, 0, width - 10, kRowHeight, fontYaHei16, aligns[c]);
    }
    const int32_t third = columns[4].width / 3;
    const ByteBuffer& skin = host().ElementSkin(505);
    for (int32_t b = 0; b < 3; ++b) {
        ControlSetElementAttribute_Button(grid, 4, b + 1, b * third, 0, third, kRowHeight, skin, fontYaHei16);
    }
    grid.InsertItem(-1, 1, 0, kRowHeight);
    for (int32_t c = 0; c < 5; ++c) {
        writeText(grid, 0, c, 0, Text(columns[c].title), kHeaderColour);
    }
    grid.UnlockUpdate();
}

// --- navigation and the list ------------------------------------------------------------------------------------

int32_t PatientsPage::onSubNavigation(const ControlEventArgs& args)
{
    SelectBarItem(patientsSubNavBar, args.values[0], BarMarking::Selection);
    patientsSubPages.SetAttribute(TabPanelEx::kCurrentPage, args.values[0]);
    return 0;
}

int32_t PatientsPage::onDetailNavigation(const ControlEventArgs& args)
{
    showDetailPage(args.values[0]);
    return 0;
}

void PatientsPage::showDetailPage(int32_t index)
{
    SelectBarItem(patientDetailNavBar, index, BarMarking::Selection);
    patientDetailPages.SetAttribute(TabPanelEx::kCurrentPage, index);
}

int32_t PatientsPage::onSearchHintClicked(const ControlEventArgs& /*args*/)
{
    patientSearchHint.SetVisual(false);
    patientSearchBox.SetFocus();
    SetInsertCursor_EditBoxEx(patientSearchBox, 0);
    return 0;
}

int32_t PatientsPage::onSearchFocus(const ControlEventArgs& args)
{
    if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
        patientSearchHint.SetVisual(false);
    } else if (args.values[0] == ExuiCommonEvent::kFocusLost
               && patientSearchBox.GetAttribute(EditBoxEx::kText).ToText().IsEmpty()) {
        patientSearchHint.SetVisual(true);
    }
    return 0;
}

void PatientsPage::clearFileLists()
{
    patientPackageRows.Clear();
    patientPackageFields.Clear();
    for (AdvancedGridEx* grid : {&patientPackageGrid, &patientVisitGrid}) {
        grid->LockUpdate();
        keepHeaderOnly(*grid);
        grid->UnlockUpdate();
    }
}

// The form, the visits and the package caches are emptied at once, so that nothing of the patient shown before can be
// read, edited or saved under the new patient's identity while the new file is on its way.
int32_t PatientsPage::onPatientPicked(const ControlEventArgs& args)
{
    if (args.values[3] == AdvancedGridEx::kItemPickCode) {
        pickPatient(args.values[0]);
    }
    return 0;
}

void PatientsPage::pickPatient(int32_t row)
{
    if (row < 0 || static_cast<size_t>(row) >= patientListRows.Count()) {
        return;
    }
    selectedRow = row;
    m_form.Opened();
    m_fileSending.LetGo();
    profile.ResetPatientProfileForm();
    profile.AwaitProfile();
    profile.packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("——")));
    clearFileLists();
    packages.ClosePanels();
    selectedPatientId = PatientRowId(patientListRows.Get(static_cast<size_t>(row)));
    m_pickedName = ControlGetElementData_Text(patientListGrid, kCellElement, row, 0, 0);
    showDetailPage(0);
    host().ShowNotice(Text("正在加载患者信息，请稍后......"), 40);
    m_fileLoading = true;
    const Text id = selectedPatientId;
    if (!m_profileLookUp.Ask(id, [&id] { Request_outpatient_4002(id); })
        || !m_visitsLookUp.Ask(id, [&id] { Request_outpatient_4004(id); })) {
        fileNotRead();
    }
}

void PatientsPage::askProfileAgain()
{
    const Text id = selectedPatientId;
    // Nothing is answered on a connection whose order is lost: the desk asks again once the next one is up.
    if (!id.IsEmpty() && !RequestsInFlight::OnTheConnection().OrderLost()) {
        m_profileLookUp.AskAgain(id, [&id] { Request_outpatient_4002(id); });
    }
}

void PatientsPage::fileRead()
{
    if (m_fileLoading && !m_profileLookUp.OnItsWay() && !m_visitsLookUp.OnItsWay()) {
        m_fileLoading = false;
        host().FinishLoadingNotice(40, Text("患者资料加载完毕！"), kLoadedNoticeHoldMs);
    }
}

void PatientsPage::stopLoadingFile()
{
    m_fileLoading = false;
    m_profileLookUp.Done();
    m_visitsLookUp.Done();
    profile.GiveUpProfile();
}

void PatientsPage::unpick()
{
    selectedPatientId = Text();
    selectedRow = -1;
    patientListGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
    clearFileLists();
}

// A file is shown whole or not at all: what came of it goes with what did not, and the patient is no longer the one
// picked, so that nothing acts on him and his row picked again asks the clinic again. A change typed meanwhile into
// the profile that did come stays, to be saved; a profile asked again for its packages and not answered leaves the
// file shown as it is.
void PatientsPage::fileNotRead()
{
    if (m_fileLoading) {
        stopLoadingFile();
        if (profile.Mode() != Text("保存")) {
            if (profile.Mode().IsEmpty()) {
                profile.ResetPatientProfileForm();
            }
            unpick();
        }
    }
    host().ShowNotice(Text("没有读到") + m_pickedName + Text("的患者资料，请再点一次。"), kPatientsNotice);
}

// A file not yet whole when the person leaves it for a new one is left as one not read, without a word: none of its
// look-ups still waiting for their turn is sent, an answer on its way fills nothing, and its patient is no longer the
// one picked. A file shown whole stays picked under the new one.
void PatientsPage::leaveLoadingFile()
{
    if (!m_fileLoading) {
        return;
    }
    stopLoadingFile();
    unpick();
    host().FadeOutNotice(40, 0);
}

int32_t PatientsPage::onSearchChanged(const ControlEventArgs& /*args*/)
{
    filterPatientList();
    return 0;
}

void PatientsPage::filterPatientList()
{
    AdvancedGridEx& grid = patientListGrid;
    const Text searched = patientSearchBox.GetAttribute(EditBoxEx::kText).ToText();
    const int32_t rows = grid.GetItemCount();
    grid.LockUpdate();
    for (int32_t r = 0; r < rows; ++r) {
        const bool shown = PatientRowMatches(patientListRows.Get(static_cast<size_t>(r)), searched);
        grid.SetItemHeight(r, shown ? kRowHeight : 0);
    }
    const auto current = static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
    if (current >= 0 && current < rows && grid.GetItemHeight(current) == 0) {
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
    }
    grid.UnlockUpdate();
}

// The keys move the list's current row over the rows the search shows, as the pick lists' keys do, and Enter
// opens that patient as a click does.
int32_t PatientsPage::onPatientListKey(const ControlEventArgs& args)
{
    AdvancedGridEx& grid = patientListGrid;
    std::vector<int32_t> shown;
    for (int32_t r = 0; r < grid.GetItemCount(); ++r) {
        if (grid.GetItemHeight(r) > 0) {
            shown.push_back(r);
        }
    }
    if (shown.empty()) {
        return 0;
    }
    const auto current = static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
    if (args.values[2] == kVirtualEnter) {
        if (grid.GetItemHeight(current) > 0) {
            pickPatient(current);
        }
        return 0;
    }
    // The place of the current row among the shown ones; none yet stands before the first.
    const auto at = static_cast<int32_t>(std::lower_bound(shown.begin(), shown.end(), current) - shown.begin());
    const bool onRow = at < static_cast<int32_t>(shown.size()) && shown[static_cast<size_t>(at)] == current;
    const int32_t last = static_cast<int32_t>(shown.size()) - 1;
    const int32_t page = std::max(1, grid.GetHeight() / kRowHeight - 1);
    int32_t next = 0;
    switch (args.values[2]) {
    case kVirtualUp:
        next = at - 1;
        break;
    case kVirtualDown:
        next = onRow ? at + 1 : at;
        break;
    case kVirtualPageUp:
        next = at - page;
        break;
    case kVirtualPageDown:
        next = (onRow ? at : at - 1) + page;
        break;
    case kVirtualHome:
        next = 0;
        break;
    case kVirtualEnd:
        next = last;
        break;
    default:
        return 0;
    }
    const int32_t row = shown[static_cast<size_t>(std::clamp(next, 0, last))];
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row);
    grid.GuaranteeVisible(row, 0, 1);
    return 0;
}

// The form keeps what was typed in it: the list shows whether the clinic stored the file or the change. It is refreshed
// where it stands: a person who has gone to another page, sub-page or record meanwhile stays there.
void PatientsPage::showPatientList()
{
    askPatientList();
}

// The list holds nothing on the page while it is on its way: its rows and their cache are replaced together when it
// comes, so a row clicked meanwhile is the patient it shows.
void PatientsPage::askPatientList()
{
    m_patientList.Ask([] { Request_outpatient_4000(); });
}

// The packages come with the patient's profile, asked for again where the person is.
void PatientsPage::showPackageList()
{
    if (selectedPatientId.IsEmpty()) {
        return;
    }
    askProfileAgain();
}

int32_t PatientsPage::onNewFile(const ControlEventArgs& /*args*/)
{
    leaveLoadingFile();
    m_form.Opened();
    showDetailPage(0);
    profile.EnterAddMode();
    m_fileSave.Release();
    return 0;
}

int32_t PatientsPage::onEditProfile(const ControlEventArgs& /*args*/)
{
    // Only the picked patient's own profile may be changed.
    if (profile.ProfileLoaded()) {
        m_form.Opened();
        profile.EnterSaveMode();
        m_changedFrom = profile.Fields();
        m_fileSave.Release();
    }
    return 0;
}

int32_t PatientsPage::onSaveFile(const ControlEventArgs& /*args*/)
{
    if (m_fileSave.Busy()) {
        return 0;
    }
    const Text mode = profile.Mode();
    const bool adding = mode == Text("新增");
    if (!adding && !(mode == Text("保存") && profile.ProfileLoaded())) {
        return 0;
    }
    if (!profile.Complete()) {
        Notification::PopUp(
            Text(), Text("患者信息未填写完善，无法新增！"), "确定&&取消", 1, profile.formArea, kIncompleteNoticeMs);
        return 0;
    }
    PatientFileFields fields = profile.Fields();
    // The age is the text typed ("45", "3个月", "1岁半") without the blanks around it; blanks alone are no age.
    fields.age = TypedAmount::Value(fields.age);
    if (fields.age.IsEmpty()) {
        Notification::PopUp(
            Text(), Text("患者信息未填写完善，无法新增！"), "确定&&取消", 1, profile.formArea, kIncompleteNoticeMs);
        return 0;
    }
    if (!m_fileSave.Begin(adding ? "outpatient_4001" : "outpatient_4003", fields.name)) {
        return 0;
    }
    m_form.Sent();
    m_fileSending.Hold(Text(adding ? "正在新增…" : "正在保存…"));
    m_sentFile = BuildPatientFileText(fields, adding ? std::nullopt : std::optional<Text>(selectedPatientId));
    // The list tells a new file by a row it did not hold, which it can say only once it has been read.
    if (adding && m_patientListRead) {
        m_fileLookout.Addition(shownFile(fields), listedPatientIds());
    } else if (adding) {
        m_fileLookout.Forget();
    } else {
        m_fileLookout.Change(selectedPatientId, shownFile(m_changedFrom), shownFile(fields));
    }
    if (adding) {
        Request_outpatient_4001(m_sentFile);
    } else {
        Request_outpatient_4003(m_sentFile);
    }
    return 0;
}

// --- replies ------------------------------------------------------------------------------------------------------

void PatientsPage::OnReply_outpatient_4000(const ServerReply& reply)
{
    // Only the answer to the list asked for: the rows drawn are always those of one list the clinic sent for it.
    if (!m_patientList.Answers(reply)) {
        return;
    }
    const std::optional<std::vector<PatientListRow>> rows = ParsePatientList(reply);
    if (!rows) {
        m_patientList.Done(reply);
        return;
    }
    AdvancedGridEx& grid = patientListGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    patientListRows.Clear();
    for (const PatientListRow& row : *rows) {
        patientListRows.Add(row.json);
        const int32_t r = grid.InsertItem(-1, 1, 0, kRowHeight);
        writeText(grid, r, 0, 0, row.name, kGrey);
        writeText(grid, r, 0, 1, row.gender, kGrey);
        writeText(grid, r, 0, 2, row.age, kGrey);
        writeText(grid, r, 0, 3, row.created, kGrey);
    }
    grid.UnlockUpdate();
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
    filterPatientList();
    m_patientListRead = true;
    fileFoundInList(reply, *rows);
    m_patientList.Done(reply);
}

void PatientsPage::fileFoundInList(const ServerReply& reply, const std::vector<PatientListRow>& rows)
{
    if (!m_fileSave.InDoubt()) {
        return;
    }
    std::vector<ListedRow> listed;
    listed.reserve(rows.size());
    for (const PatientListRow& row : rows) {
        listed.push_back({PatientRowId(row.json), {row.name, row.gender, row.age}});
    }
    const ListOutcome outcome = m_fileLookout.Read(reply, listed, true);
    if (outcome == ListOutcome::Unknown) {
        return;
    }
    const bool done = outcome == ListOutcome::Done;
    // Not shown yet, it may still be done: the lists asked later are read too.
    if (done) {
        m_fileLookout.Forget();
    }
    // A form that still holds the file as it was sent, nothing typed since, leaves it as the clinic's answer would
    // have: a new file for an empty form, a change for the profile shown. Anything typed since stays.
    const bool adding = profile.Mode() == Text("新增");
    PatientFileFields fields = profile.Fields();
    fields.age = TypedAmount::Value(fields.age);
    const bool holdsSent =
        m_form.HoldsSent() && profile.Editing()
        && BuildPatientFileText(fields, adding ? std::nullopt : std::optional<Text>(selectedPatientId)) == m_sentFile;
    if (done && holdsSent) {
        if (adding) {
            profile.ResetPatientProfileForm();
        } else {
            profile.LeaveEditMode();
        }
    }
    m_fileSave.Found(done);
}

void PatientsPage::lateFileReply(const ServerReply& reply, bool stored)
{
    if (stored) {
        askPatientList();
    }
    PressGuard::TellLate(reply, stored);
}

void PatientsPage::OnReply_outpatient_4001(const ServerReply& reply)
{
    const bool stored = PatientReplySucceeded(reply);
    if (!m_fileSave.End(reply, stored)) {
        lateFileReply(reply, stored);
        return;
    }
    m_fileSending.LetGo();
    if (!stored) {
        return;
    }
    // Opened since for another new file or a patient, the form holds what the person is doing now.
    if (m_form.HoldsSent()) {
        profile.ResetPatientProfileForm();
    }
    askPatientList();
}

void PatientsPage::OnReply_outpatient_4002(const ServerReply& reply)
{
    // Only the file of the patient picked now fills the page: the reply to a pick overtaken by a later one fills
    // nothing, and neither does one the desk did not ask for.
    if (!m_profileLookUp.Answers(reply)) {
        return;
    }
    m_profileLookUp.Done();
    const std::optional<PatientProfile> loaded = ParsePatientProfile(reply);
    if (!loaded) {
        fileNotRead();
        return;
    }
    // The profile asked for again to show the packages, while the form holds a new file or a change being typed,
    // brings the packages (and, to a change, the package account) and leaves what is typed.
    const Text mode = profile.Mode();
    if (mode.IsEmpty()) {
        profile.ShowProfile(*loaded);
    } else if (mode == Text("保存")) {
        profile.ShowPackageAccount(loaded->packagesId);
    }
    profile.ProfileCame();
    packages.FillPackageGrid(loaded->packageTexts, loaded->packages);
    patientPackageFields = loaded->boundPatientNames;
    packages.PackagesListed(reply, m_profileLookUp.Record());
    fileRead();
}

void PatientsPage::OnReply_outpatient_4003(const ServerReply& reply)
{
    const bool stored = PatientReplySucceeded(reply);
    if (!m_fileSave.End(reply, stored)) {
        lateFileReply(reply, stored);
        return;
    }
    m_fileSending.LetGo();
    // The change ends only while the form still holds it: the patient and the session of the change that was sent.
    if (stored && m_form.HoldsSent()) {
        profile.LeaveEditMode();
    }
}

void PatientsPage::OnReply_outpatient_4004(const ServerReply& reply)
{
    if (!m_visitsLookUp.Answers(reply)) {
        return;
    }
    m_visitsLookUp.Done();
    const std::optional<std::vector<PatientVisitRow>> visits = ParsePatientVisits(reply);
    if (!visits) {
        fileNotRead();
        return;
    }
    AdvancedGridEx& grid = patientVisitGrid;
    grid.LockUpdate();
    keepHeaderOnly(grid);
    for (const PatientVisitRow& visit : *visits) {
        const int32_t r = grid.InsertItem(-1, 1, 0, kRowHeight);
        writeText(grid, r, 0, 0, visit.timeAppointment, kBlue);
        writeText(grid, r, 1, 0, Text("中医科"), kGrey);
        writeText(grid, r, 2, 0, visit.doctor, kGrey);
        writeText(grid, r, 3, 0, visit.diagnosis, kGrey);
        writeText(grid, r, 4, 0, Text(), kGrey);
        writeText(grid, r, 5, 0, visit.recordNumber, kGrey);
    }
    grid.UnlockUpdate();
    fileRead();
}

void PatientsPage::OnReply_outpatient_4005(const ServerReply& reply)
{
    // The record asked for last, while the view is open, and no other.
    if (!m_recordLookUp.Answers(reply)) {
        return;
    }
    m_recordLookUp.Done();
    const std::optional<RecordViewData> record = ParsePatientRecord(reply);
    if (!record) {
        recordNotRead();
        return;
    }
    RenderRecordView(*record);
}
