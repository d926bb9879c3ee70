/*
 * Shows the clinic's departments and staff in two grids and adds, changes or deletes entries
 * through an editor and a delete box. A save or delete claims its guard with Begin, tells a
 * lookout what to watch for and then sends; its reply ends the guard and, on success, asks for the
 * list again. When a result stays unknown, the lookout looks for it in the lists that follow. The
 * row caches live outside the class and are replaced together with the grid rows, so a click finds
 * its entry by row number. The two halves follow the same course.
 */
#include "admin/StaffPart.h"

#include "admin/AdminGrids.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/AdminRecords.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <utility>

using AdminGrids::AdminList;

namespace {

constexpr int32_t kDepartmentWidth = 440;
// An editor's save button while its entry is on its way.
const char* const kSaving = "正在保存…";
constexpr int32_t kDepartmentHeight = 490;
constexpr int32_t kStaffWidth = 410;
constexpr int32_t kStaffHeight = 450;
constexpr int32_t kNoticeMs = 2000;

// These captions are state as well as words: the save handlers compare the button's caption with
// them to tell an addition from a change.
const char* const kAddDepartment = "新增科室";
const char* const kSaveDepartment = "保存科室";
const char* const kAddMember = "新增成员";
const char* const kSaveMember = "保存成员";

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

bool checked(const RadioBoxEx& radio)
{
    return radio.GetAttribute(RadioBoxEx::kState).ToInt() == 1;
}

void check(RadioBoxEx& radio, bool on)
{
    radio.SetAttribute(RadioBoxEx::kState, on ? 1 : 0);
}

void notice(ExuiControl& anchor, const char* text)
{
    Notification::PopUp(anchor, Text(), Text(text), Text("确定&&取消"), 1, kNoticeMs);
}

// Rows are compared as whole text, so an entry that a refill brought back with a changed field no
// longer counts as held. An empty row matches nothing, because it stands for no deletion pending.
bool inCache(const TextArray& cache, const Text& row)
{
    return !row.IsEmpty() && std::find(cache.begin(), cache.end(), row) != cache.end();
}

void place(ExuiControl& control, const AdminGrids::Rect& rect)
{
    control.SetRect(rect.left, rect.top, rect.width, rect.height);
}

// Pairs each cached row's id with the cells made from it, in the order of the cache, for the
// lookouts to search.
std::vector<ListedRow> departmentsListedNow()
{
    std::vector<ListedRow> rows;
    for (const Text& row : departmentRows) {
        rows.push_back({ParseDepartment(row).id, DepartmentCells(row)});
    }
    return rows;
}

std::vector<ListedRow> staffListedNow()
{
    std::vector<ListedRow> rows;
    for (const Text& row : staffRows) {
        rows.push_back({ParseClinicMember(row).id, ClinicMemberCells(row)});
    }
    return rows;
}

// Read until it shows it done: what became of the request is told, and nothing more is looked for. A list that shows
// it not done yet is told once, and the lists asked later are read too.
ListOutcome
readOnce(PressGuard& guard, ListLookout& lookout, const ServerReply& reply, const std::vector<ListedRow>& rows)
{
    // With no result in doubt there is nothing to settle, and the lookout is not asked at all.
    if (!guard.InDoubt()) {
        return ListOutcome::Unknown;
    }
    const ListOutcome outcome = lookout.Read(reply, rows, true);
    if (outcome == ListOutcome::Done) {
        lookout.Forget();
    }
    // Done reaches the guard as true, after the lookout has dropped its search. A list that shows
    // the request not done reaches it as false and the search stays. Unknown tells the guard
    // nothing, so a later list can still decide.
    if (outcome != ListOutcome::Unknown) {
        guard.Found(outcome == ListOutcome::Done);
    }
    return outcome;
}

// The function passed in decides how a row is split, so both lists share this. One result per row,
// in the same order, is what lets a grid row be traced back to its cache entry.
std::vector<TextArray> cellsOf(const TextArray& rows, TextArray (*cells)(const Text&))
{
    std::vector<TextArray> result;
    for (const Text& row : rows) {
        result.push_back(cells(row));
    }
    return result;
}

} // namespace

// Each save has a guard on its button and a hold on the whole editor. The hold takes in the add
// button too, since a blank editor opened over an entry on its way would replace what was sent.
// Each list object is given the name of the request that fills it.
StaffPart::StaffPart(PageHost& host)
    : m_host(host)
    , m_departmentSave(host, {&departmentSaveButton})
    , m_staffSave(host, {&staffSaveButton})
    , m_departmentHold(departmentSaveButton,
                       {&clinicalRadio,
                        &examinationRadio,
                        &functionalRadio,
                        &departmentNameEdit,
                        &medicalServiceCombo,
                        &appointmentRadio,
                        &noAppointmentRadio,
                        &departmentHeadEdit,
                        &departmentLocationEdit,
                        &departmentPhoneEdit,
                        &departmentAddButton})
    , m_staffHold(staffSaveButton,
                  {&staffNameEdit,
                   &staffRoleCombo,
                   &staffDepartmentCombo,
                   &staffPhoneEdit,
                   &staffInsuranceEdit,
                   &staffPermissionsEdit,
                   &staffAddButton})
    , m_departmentDelete(host, {&departmentDeleteConfirm})
    , m_staffDelete(host, {&staffDeleteConfirm})
    , m_departmentList(host, "outpatient_8001")
    , m_staffList(host, "outpatient_8005")
{
    // Over the right end of the line that heads each list, past its words, clear of its rows and of the editor over it.
    m_departmentList.TellOutOfDateOver(departmentHint, Text(), Notification::Placement::End);
    m_staffList.TellOutOfDateOver(staffHint, Text(), Notification::Placement::End);
    // An editor keeps what was typed over the list, so that nothing is lost whatever the list shows, and takes
    // typing again; a delete box goes, so that the row it covered can be read. The list is refreshed where it
    // stands: a person who has gone to another page meanwhile stays there.
    m_departmentSave.OnResultUnknown([this] {
        m_departmentHold.LetGo();
        // The lookout learns of the doubt before the list is asked, so it is ready when the answer
        // comes.
        m_departmentSaveLookout.ResultUnknown();
        AskDepartments();
    });
    m_staffSave.OnResultUnknown([this] {
        m_staffHold.LetGo();
        m_staffSaveLookout.ResultUnknown();
        AskStaff();
    });
    // Once the connection is back the list is asked for again; the editor may hold another entry on its way by then.
    m_departmentSave.OnReconnected([this] { AskDepartments(); });
    m_staffSave.OnReconnected([this] { AskStaff(); });
    // While a result is in doubt its list is asked again.
    m_departmentSave.OnRecheck([this] { AskDepartments(); });
    m_staffSave.OnRecheck([this] { AskStaff(); });
    m_departmentDelete.OnRecheck([this] { AskDepartments(); });
    m_staffDelete.OnRecheck([this] { AskStaff(); });
    m_departmentDelete.OnResultUnknown([this] {
        departmentDeleteBox.SetVisual(false);
        // Cleared together with the box, because an empty entry means that no deletion is pending.
        // The lookout was given the id when the request was sent, so it can go on looking without
        // this.
        m_departmentToDelete = Text();
        m_departmentDeleteLookout.ResultUnknown();
        AskDepartments();
    });
    m_staffDelete.OnResultUnknown([this] {
        staffDeleteBox.SetVisual(false);
        m_memberToDelete = Text();
        m_staffDeleteLookout.ResultUnknown();
        AskStaff();
    });
}

// The refresh for departments goes through the list object, which gets the request as a callable;
// OnReply_outpatient_8001 later hands it the answer with Done.
void StaffPart::AskDepartments()
{
    m_departmentList.Ask([] { Request_outpatient_8001(); });
}

void StaffPart::AskStaff()
{
    m_staffList.Ask([] { Request_outpatient_8005(); });
}

// A reply that is not the one its guard waits for answers a request whose result the person was told is unknown (or
// none of this desk's): it touches no editor and no box, only the list that shows what the clinic did.
void StaffPart::lateReply(const ServerReply& reply, bool done, void (StaffPart::*askList)())
{
    // A refusal has changed nothing in the list, so only a success asks for it again. The notice
    // gets the reply in both cases.
    if (done) {
        (this->*askList)();
    }
    PressGuard::TellLate(reply, done);
}

void StaffPart::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    actions.Add(Kind::ButtonClicked, departmentDeleteConfirm, this, &StaffPart::onDepartmentDeleteConfirm);
    actions.Add(Kind::ButtonClicked, departmentDeleteCancel, this, &StaffPart::onDepartmentDeleteCancel);
    // The cancel button and the closing picture share one handler, so either way out of the editor
    // lets go of its hold.
    actions.Add(Kind::ButtonClicked, departmentCancelButton, this, &StaffPart::onDepartmentWindowClose);
    actions.Add(Kind::PictureBoxClicked, departmentClosePicture, this, &StaffPart::onDepartmentWindowClose);
    actions.Add(Kind::ButtonClicked, departmentSaveButton, this, &StaffPart::onDepartmentSave);
    actions.Add(Kind::ButtonClicked, departmentAddButton, this, &StaffPart::onDepartmentAdd);
    actions.Add(Kind::GridElementClicked, departmentGrid, this, &StaffPart::onDepartmentGridElement);
    actions.Add(Kind::ButtonClicked, staffDeleteConfirm, this, &StaffPart::onStaffDeleteConfirm);
    actions.Add(Kind::ButtonClicked, staffDeleteCancel, this, &StaffPart::onStaffDeleteCancel);
    actions.Add(Kind::ButtonClicked, staffCancelButton, this, &StaffPart::onStaffWindowClose);
    actions.Add(Kind::PictureBoxClicked, staffClosePicture, this, &StaffPart::onStaffWindowClose);
    actions.Add(Kind::ButtonClicked, staffSaveButton, this, &StaffPart::onStaffSave);
    actions.Add(Kind::ButtonClicked, staffAddButton, this, &StaffPart::onStaffAdd);
    actions.Add(Kind::GridElementClicked, staffGrid, this, &StaffPart::onStaffGridElement);
}

void StaffPart::RegisterReplies(ReplyTable& replies)
{
    // An addition and a change end in the same way, so both replies go to one handler; which of
    // the two was sent matters only to the lookout, and that was told at the press.
    replies.Add("outpatient_8000", this, &StaffPart::OnReply_outpatient_8000);
    replies.Add("outpatient_8003", this, &StaffPart::OnReply_outpatient_8000);
    replies.Add("outpatient_8001", this, &StaffPart::OnReply_outpatient_8001);
    replies.Add("outpatient_8002", this, &StaffPart::OnReply_outpatient_8002);
    replies.Add("outpatient_8004", this, &StaffPart::OnReply_outpatient_8004);
    replies.Add("outpatient_8007", this, &StaffPart::OnReply_outpatient_8004);
    replies.Add("outpatient_8005", this, &StaffPart::OnReply_outpatient_8005);
    replies.Add("outpatient_8006", this, &StaffPart::OnReply_outpatient_8006);
}

void StaffPart::LayoutLists(int32_t barWidth, int32_t width, int32_t listHeight)
{
    struct ListPage
    {
        ButtonEx* add;
        LabelEx* hint;
        AdvancedGridEx* grid;
        AdminList list;
    };
    for (const ListPage& page :
         {ListPage{&departmentAddButton, &departmentHint, &departmentGrid, AdminList::Departments},
          ListPage{&staffAddButton, &staffHint, &staffGrid, AdminList::Staff}}) {
        // Button and hint are measured from the right end of the bar. With a bar of 1000 and a
        // button of 100, the button starts at 885; the hint starts at 10 and is 855 wide, so it
        // ends at 865, 20 short of the button.
        page.add->SetLeft(barWidth - page.add->GetWidth() - 15);
        page.hint->SetRect(10, 10, barWidth - page.add->GetWidth() - 45, 30);
        page.grid->SetRect(0, 50, width, listHeight);
        // Follows SetRect, because the column widths are worked out from the width the grid has
        // just been given.
        AdminGrids::Rebuild(*page.grid, AdminGrids::Columns(page.list, page.grid->GetWidth()), m_host.ElementSkin(505));
    }
}

void StaffPart::openCentred(GroupBoxEx& window, int32_t width, int32_t height)
{
    window.SetRect((m_host.ScreenWidth() - window.GetWidth()) / 2,
                   (m_host.ScreenHeight() - window.GetHeight()) / 2,
                   width,
                   height);
    window.SetVisual(true);
}

// ---- departments ----------------------------------------------------------------------------------------

int32_t StaffPart::onDepartmentAdd(const ControlEventArgs& /*args*/)
{
    // The editor shows an entry on its way: it stays as sent until the answer.
    if (m_departmentHold.Held()) {
        return 0;
    }
    // From here the editor no longer counts as holding the entry sent before, so the answer to an
    // earlier save leaves this new one open.
    m_departmentEditor.Opened();
    openCentred(departmentWindow, kDepartmentWidth, kDepartmentHeight);
    departmentSaveButton.SetAttribute(ButtonEx::kCaption, Text(kAddDepartment));
    // A new department starts as clinical and open to appointments. The other radios are cleared
    // one by one, because departmentInEditor lets a later checked one override an earlier one.
    check(clinicalRadio, true);
    check(examinationRadio, false);
    check(functionalRadio, false);
    medicalServiceCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    check(appointmentRadio, true);
    check(noAppointmentRadio, false);
    departmentNameEdit.SetAttribute(EditBoxEx::kText, Text());
    departmentLocationEdit.SetAttribute(EditBoxEx::kText, Text());
    departmentPhoneEdit.SetAttribute(EditBoxEx::kText, Text());
    // The head typed for a new department stays for the next one; the head of a department opened for a change is
    // that department's, and no new one's.
    if (std::exchange(m_departmentEditorHoldsEntry, false)) {
        departmentHeadEdit.SetAttribute(EditBoxEx::kText, Text());
    }
    m_departmentSave.Release();
    return 0;
}

// The order matters: whatever can turn the press down comes first, and only after Begin has
// accepted it are the editor held, the lookout set and the request sent. A press turned down
// therefore leaves the editor as it was.
int32_t StaffPart::onDepartmentSave(const ControlEventArgs& /*args*/)
{
    if (m_departmentSave.Busy()) {
        return 0;
    }
    const Text caption = textOf(departmentSaveButton, ButtonEx::kCaption);
    const bool adding = caption == Text(kAddDepartment);
    // Any other caption, such as the one shown while an entry is on its way, stands for no action.
    if (!adding && caption != Text(kSaveDepartment)) {
        return 0;
    }
    const Department department = departmentInEditor();
    if (adding && department.name.IsEmpty()) {
        notice(departmentWindow, "科室名称不能为空，请先输入科室名称！");
        return 0;
    }
    if (!m_departmentSave.Begin(adding ? "outpatient_8000" : "outpatient_8003", department.name)) {
        return 0;
    }
    m_departmentEditor.Sent();
    m_departmentHold.Hold(kSaving);
    // Kept after sending, because departmentsListed compares the editor with it to see whether
    // anything was typed since.
    m_departmentSent = DepartmentJson(department);
    // The id was put in this label when the row was opened for a change. An addition reads it too
    // but makes no use of it.
    const Text id = textOf(departmentIdLabel, LabelEx::kText);
    // A new department shows as a row the list did not hold, which it can say only once it has been read.
    if (adding && m_departmentsRead) {
        // The ids listed now are handed over as the known ones. If they are 3, 5 and 9 and a later
        // list holds 12 with the cells that were sent, 12 is the new department.
        m_departmentSaveLookout.Addition(DepartmentCells(m_departmentSent), IdsOf(departmentsListedNow()));
    } else if (adding) {
        // Without a list to compare with, the lookout is emptied, so that the target of an earlier
        // save is not taken for this one.
        m_departmentSaveLookout.Forget();
    } else {
        // A change keeps its id, so the lookout gets the cells from before and after: the one set
        // shows it not stored yet, the other shows it stored.
        m_departmentSaveLookout.Change(id, DepartmentCells(m_departmentOpened), DepartmentCells(m_departmentSent));
    }
    if (adding) {
        Request_outpatient_8000(m_departmentSent);
    } else {
        Request_outpatient_8003(id, m_departmentSent);
    }
    return 0;
}

Department StaffPart::departmentInEditor() const
{
    // Used for sending and again in departmentsListed for comparing, so both see the fields by the
    // same rules. The id is not among them; the save handler takes it from its label. With no
    // radio checked, the type or the appointment stays unset.
    Department department;
    department.name = textOf(departmentNameEdit, EditBoxEx::kText);
    // The last checked of the three decides.
    if (checked(clinicalRadio)) {
        department.type = Text("临床科室");
    }
    if (checked(examinationRadio)) {
        department.type = Text("检查科室");
    }
    if (checked(functionalRadio)) {
        department.type = Text("职能科室");
    }
    department.serviceName = textOf(medicalServiceCombo, ComboBoxEx::kText);
    department.head = textOf(departmentHeadEdit, EditBoxEx::kText);
    department.phone = textOf(departmentPhoneEdit, EditBoxEx::kText);
    department.location = textOf(departmentLocationEdit, EditBoxEx::kText);
    if (checked(appointmentRadio)) {
        department.appointment = Text("接受预约");
    }
    if (checked(noAppointmentRadio)) {
        department.appointment = Text("不接受预约");
    }
    return department;
}

// Closed, the editor shows nothing to keep: it opens again for any entry, while the one sent waits for its answer.
int32_t StaffPart::onDepartmentWindowClose(const ControlEventArgs& /*args*/)
{
    departmentWindow.SetVisual(false);
    m_departmentHold.LetGo();
    return 0;
}

int32_t StaffPart::onDepartmentDeleteConfirm(const ControlEventArgs& /*args*/)
{
    if (m_departmentDelete.Busy()) {
        return 0;
    }
    // The entry the box was opened for, as long as the list still holds it; a refill may have dropped it.
    if (!inCache(departmentRows, m_departmentToDelete)) {
        departmentDeleteBox.SetVisual(false);
        m_departmentToDelete = Text();
        return 0;
    }
    // The id names the department, not its row number, since rows may have moved between opening
    // the box and pressing confirm.
    if (!m_departmentDelete.Begin("outpatient_8002", ParseDepartment(m_departmentToDelete).id)) {
        return 0;
    }
    // Set before the request goes out, so that the lookout knows the id should the result become
    // unknown.
    m_departmentDeleteLookout.Deletion(ParseDepartment(m_departmentToDelete).id);
    Request_outpatient_8002(ParseDepartment(m_departmentToDelete).id);
    return 0;
}

int32_t StaffPart::onDepartmentDeleteCancel(const ControlEventArgs& /*args*/)
{
    departmentDeleteBox.SetVisual(false);
    m_departmentToDelete = Text();
    return 0;
}

int32_t StaffPart::onDepartmentGridElement(const ControlEventArgs& args)
{
    // The first value tells the kind of grid event, and only clicks on an element inside a cell
    // are taken. The second value is the row and the fourth the element clicked.
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    const int32_t row = args.values[1];
    const int32_t element = args.values[3];
    // Set ahead of the range check, so it can also name the header row.
    actionRow = row;
    // The header row's cells have button elements too, without captions: they stand for no entry.
    if (row < 1 || static_cast<size_t>(row) > departmentRows.Count()) {
        return 0;
    }
    // Row 0 is the header, so row n shows entry n - 1: with three departments, rows 1 to 3 pass
    // the check and give entries 0 to 2.
    const Text entry = departmentRows.Get(static_cast<size_t>(row - 1));
    if (element == AdminGrids::kEditElement) {
        // Opening another department would overwrite the entry on its way. The delete branch has
        // no such check, since its box is separate from the editor.
        if (m_departmentHold.Held()) {
            return 0;
        }
        m_departmentEditor.Opened();
        m_departmentEditorHoldsEntry = true;
        // The row as it was before the change; the save hands its cells to the lookout as the
        // state to be replaced.
        m_departmentOpened = entry;
        openCentred(departmentWindow, kDepartmentWidth, kDepartmentHeight);
        departmentSaveButton.SetAttribute(ButtonEx::kCaption, Text(kSaveDepartment));
        const Department d = ParseDepartment(entry);
        // onDepartmentSave reads the id back from here, so the label has to be set for each
        // department opened.
        departmentIdLabel.SetAttribute(LabelEx::kText, d.id);
        departmentNameEdit.SetAttribute(EditBoxEx::kText, d.name);
        // A value none of the radios stands for picks none of them: a radio left from the department edited before
        // would be sent as this one's.
        check(clinicalRadio, d.type == Text("临床科室"));
        check(examinationRadio, d.type == Text("检查科室"));
        check(functionalRadio, d.type == Text("职能科室"));
        medicalServiceCombo.SetAttribute(ComboBoxEx::kText, d.serviceName);
        check(appointmentRadio, d.appointment == Text("接受预约"));
        check(noAppointmentRadio, d.appointment == Text("不接受预约"));
        departmentHeadEdit.SetAttribute(EditBoxEx::kText, d.head);
        departmentLocationEdit.SetAttribute(EditBoxEx::kText, d.location);
        departmentPhoneEdit.SetAttribute(EditBoxEx::kText, d.phone);
        m_departmentSave.Release();
    } else if (element == AdminGrids::kDeleteElement) {
        // The place depends on the row clicked, so box and buttons are moved at each click, before
        // the box is shown.
        const AdminGrids::DeleteBoxPlace at =
            AdminGrids::DeleteBoxOf(AdminList::Departments, departmentGrid.GetWidth(), row);
        place(departmentDeleteBox, at.box);
        place(departmentDeleteConfirm, at.confirm);
        place(departmentDeleteCancel, at.cancel);
        departmentDeleteBox.SetVisual(true);
        m_departmentToDelete = entry;
        m_departmentDelete.Release();
    }
    return 0;
}

void StaffPart::OnReply_outpatient_8000(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    // End takes the reply this guard waits for and gives false for any other, which then goes to
    // lateReply and leaves the editor alone.
    if (!m_departmentSave.End(reply, done)) {
        lateReply(reply, done, &StaffPart::AskDepartments);
        return;
    }
    m_departmentHold.LetGo();
    // After a refusal the editor stays open with its hold released, so the entry can be corrected
    // and sent again.
    if (!done) {
        return;
    }
    // The editor goes only while it still holds the entry that was sent: opened since, it holds another.
    if (m_departmentEditor.HoldsSent()) {
        departmentWindow.SetVisual(false);
    }
    // Asked even when the editor stays open for another entry, since the list has changed either
    // way.
    AskDepartments();
}

// Every answer to a department list of this desk is the clinic's list as it stands, the one the log-in asked for too:
// the list and its cache take it together, so that a click acts on the row drawn.
void StaffPart::OnReply_outpatient_8001(const ServerReply& reply)
{
    // A reply that yields no list leaves the cache and the grid as they were, still matching each
    // other.
    if (std::optional<TextArray> rows = ParseAdminList(reply)) {
        departmentRows = std::move(*rows);
        AdminGrids::FillRows(departmentGrid, cellsOf(departmentRows, &DepartmentCells));
    }
    // Comes after the cache is replaced, because it reads the rows from there. It runs also for a
    // list that m_departmentList is not waiting for, as such a list can settle a result in doubt
    // just as well.
    departmentsListed(reply);
    if (m_departmentList.Answers(reply)) {
        m_departmentList.Done(reply);
    }
}

void StaffPart::departmentsListed(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return;
    }
    // From now on an addition has a list to be compared with.
    m_departmentsRead = true;
    const std::vector<ListedRow> rows = departmentsListedNow();
    const ListOutcome saved = readOnce(m_departmentSave, m_departmentSaveLookout, reply, rows);
    // The editor closes by itself only if the save proves stored, the window is showing, it still
    // holds the entry sent and its fields give the same JSON. Typing was allowed again once the
    // result became unknown, so anything typed since keeps it open.
    if (saved == ListOutcome::Done && departmentWindow.GetVisual() && m_departmentEditor.HoldsSent()
        && DepartmentJson(departmentInEditor()) == m_departmentSent) {
        departmentWindow.SetVisual(false);
    }
    // The deletion has a guard and a lookout of its own, so one list can settle both requests. Its
    // outcome needs no further step here, as the box was closed when the result became unknown.
    readOnce(m_departmentDelete, m_departmentDeleteLookout, reply, rows);
}

void StaffPart::OnReply_outpatient_8002(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    if (!m_departmentDelete.End(reply, done)) {
        lateReply(reply, done, &StaffPart::AskDepartments);
        return;
    }
    // A refused deletion leaves the box open and its entry remembered, so it can be confirmed
    // again or cancelled.
    if (!done) {
        return;
    }
    // The box goes only while it is open for the department deleted, not for another row opened since.
    if (!m_departmentToDelete.IsEmpty() && reply.Answers(ParseDepartment(m_departmentToDelete).id)) {
        departmentDeleteBox.SetVisual(false);
        m_departmentToDelete = Text();
    }
    AskDepartments();
}

// ---- staff ------------------------------------------------------------------------------------------------

void StaffPart::refillStaffDepartments()
{
    // Emptied and filled again from the cached departments, so the choices are those of the last
    // department list read and do not pile up with each opening.
    staffDepartmentCombo.DeleteItems(-1, 0);
    for (const Text& row : departmentRows) {
        staffDepartmentCombo.InsertItem(-1, ParseDepartment(row).name);
    }
}

int32_t StaffPart::onStaffAdd(const ControlEventArgs& /*args*/)
{
    // The editor still shows a member on the way to the clinic, and a blank form would wipe it.
    if (m_staffHold.Held()) {
        return 0;
    }
    m_staffEditor.Opened();
    openCentred(staffWindow, kStaffWidth, kStaffHeight);
    staffSaveButton.SetAttribute(ButtonEx::kCaption, Text(kAddMember));
    // Opening a member for a change locks the name; a new member needs it open again.
    staffNameEdit.SetDisabled(false);
    staffNameEdit.SetAttribute(EditBoxEx::kText, Text());
    staffRoleCombo.SetAttribute(ComboBoxEx::kText, Text());
    staffDepartmentCombo.SetAttribute(ComboBoxEx::kText, Text());
    refillStaffDepartments();
    staffPhoneEdit.SetAttribute(EditBoxEx::kText, Text());
    staffInsuranceEdit.SetAttribute(EditBoxEx::kText, Text());
    staffPermissionsEdit.SetAttribute(EditBoxEx::kText, Text());
    m_staffSave.Release();
    return 0;
}

int32_t StaffPart::onStaffSave(const ControlEventArgs& /*args*/)
{
    if (m_staffSave.Busy()) {
        return 0;
    }
    const Text caption = textOf(staffSaveButton, ButtonEx::kCaption);
    const bool adding = caption == Text(kAddMember);
    if (!adding && caption != Text(kSaveMember)) {
        return 0;
    }
    ClinicMember member = memberInEditor();
    // Additions and changes alike need a name and a phone. The check comes before Begin, so an
    // incomplete entry claims no guard and the editor stays open for typing.
    if (member.fullName.IsEmpty() || member.phone.IsEmpty()) {
        notice(staffWindow, adding ? "成员关键信息不足，无法新增！" : "成员关键信息不足，无法修改！");
        return 0;
    }
    if (!m_staffSave.Begin(adding ? "outpatient_8004" : "outpatient_8007", member.fullName)) {
        return 0;
    }
    m_staffEditor.Sent();
    m_staffHold.Hold(kSaving);
    // An addition goes without an id, since the label may still hold that of a member opened
    // before.
    if (!adding) {
        member.id = textOf(staffIdLabel, LabelEx::kText);
    }
    // The flag marks a change. staffListed has to build its JSON with the same flag and the same
    // id, or the two texts would differ even when nothing was typed since.
    m_memberSent = ClinicMemberJson(member, !adding);
    // A new member is found as a row that was not listed before, so the ids of a list already read
    // are needed. Without one, the lookout is emptied and claims nothing.
    if (adding && m_staffRead) {
        m_staffSaveLookout.Addition(ClinicMemberCells(m_memberSent), IdsOf(staffListedNow()));
    } else if (adding) {
        m_staffSaveLookout.Forget();
    } else {
        m_staffSaveLookout.Change(member.id, ClinicMemberCells(m_memberOpened), ClinicMemberCells(m_memberSent));
    }
    if (adding) {
        Request_outpatient_8004(m_memberSent);
    } else {
        Request_outpatient_8007(member.id, m_memberSent);
    }
    return 0;
}

ClinicMember StaffPart::memberInEditor() const
{
    // Leaves the id out; onStaffSave and staffListed add it from the label when the editor holds a
    // change.
    ClinicMember member;
    member.fullName = textOf(staffNameEdit, EditBoxEx::kText);
    member.phone = textOf(staffPhoneEdit, EditBoxEx::kText);
    member.role = textOf(staffRoleCombo, ComboBoxEx::kText);
    member.departmentName = textOf(staffDepartmentCombo, ComboBoxEx::kText);
    member.insuranceCode = textOf(staffInsuranceEdit, EditBoxEx::kText);
    member.permissions = textOf(staffPermissionsEdit, EditBoxEx::kText);
    return member;
}

// Closing lets go of the fields but does not end the save guard, so the answer to a member already
// sent is still taken in OnReply_outpatient_8004.
int32_t StaffPart::onStaffWindowClose(const ControlEventArgs& /*args*/)
{
    staffWindow.SetVisual(false);
    m_staffHold.LetGo();
    return 0;
}

int32_t StaffPart::onStaffDeleteConfirm(const ControlEventArgs& /*args*/)
{
    if (m_staffDelete.Busy()) {
        return 0;
    }
    // The whole row has to be in the list still. A member whose details changed in a refill no
    // longer matches, so the box closes and nothing is sent; the row has to be picked again.
    if (!inCache(staffRows, m_memberToDelete)) {
        staffDeleteBox.SetVisual(false);
        m_memberToDelete = Text();
        return 0;
    }
    if (!m_staffDelete.Begin("outpatient_8006", ParseClinicMember(m_memberToDelete).id)) {
        return 0;
    }
    // The lookout needs the id alone: whether a deletion was done shows in whether the lists still
    // hold it.
    m_staffDeleteLookout.Deletion(ParseClinicMember(m_memberToDelete).id);
    Request_outpatient_8006(ParseClinicMember(m_memberToDelete).id);
    return 0;
}

int32_t StaffPart::onStaffDeleteCancel(const ControlEventArgs& /*args*/)
{
    staffDeleteBox.SetVisual(false);
    m_memberToDelete = Text();
    return 0;
}

int32_t StaffPart::onStaffGridElement(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    const int32_t row = args.values[1];
    const int32_t element = args.values[3];
    actionRow = row;
    // Rows from 1 to the number of cached members stand for entries. With an empty cache each row
    // is turned away, so the Get below stays in range.
    if (row < 1 || static_cast<size_t>(row) > staffRows.Count()) {
        return 0;
    }
    const Text entry = staffRows.Get(static_cast<size_t>(row - 1));
    if (element == AdminGrids::kEditElement) {
        if (m_staffHold.Held()) {
            return 0;
        }
        m_staffEditor.Opened();
        openCentred(staffWindow, kStaffWidth, kStaffHeight);
        staffSaveButton.SetAttribute(ButtonEx::kCaption, Text(kSaveMember));
        // A member's name is who the member is; a change keeps it.
        staffNameEdit.SetDisabled(true);
        const ClinicMember m = ParseClinicMember(entry);
        // The state before the change, for the lookout to tell an old row from a stored one.
        m_memberOpened = entry;
        // The id has no field of its own in what memberInEditor reads, so it travels to the save
        // through this label.
        staffIdLabel.SetAttribute(LabelEx::kText, m.id);
        staffNameEdit.SetAttribute(EditBoxEx::kText, m.fullName);
        staffRoleCombo.SetAttribute(ComboBoxEx::kText, m.role);
        staffDepartmentCombo.SetAttribute(ComboBoxEx::kText, m.departmentName);
        staffPhoneEdit.SetAttribute(EditBoxEx::kText, m.phone);
        staffInsuranceEdit.SetAttribute(EditBoxEx::kText, m.insuranceCode);
        staffPermissionsEdit.SetAttribute(EditBoxEx::kText, m.permissions);
        m_staffSave.Release();
    } else if (element == AdminGrids::kDeleteElement) {
        const AdminGrids::DeleteBoxPlace at = AdminGrids::DeleteBoxOf(AdminList::Staff, staffGrid.GetWidth(), row);
        place(staffDeleteBox, at.box);
        place(staffDeleteConfirm, at.confirm);
        place(staffDeleteCancel, at.cancel);
        staffDeleteBox.SetVisual(true);
        // The row's text is remembered and not its number, so a refill that moves the rows cannot
        // turn the deletion on another member.
        m_memberToDelete = entry;
        m_staffDelete.Release();
    }
    return 0;
}

void StaffPart::OnReply_outpatient_8004(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    if (!m_staffSave.End(reply, done)) {
        lateReply(reply, done, &StaffPart::AskStaff);
        return;
    }
    // Let go before the result is looked at, since a refused entry has to be open to typing again.
    m_staffHold.LetGo();
    if (!done) {
        return;
    }
    // Closed and opened again while the save was on its way, the editor holds another member and
    // stays open.
    if (m_staffEditor.HoldsSent()) {
        staffWindow.SetVisual(false);
    }
    AskStaff();
}

void StaffPart::OnReply_outpatient_8005(const ServerReply& reply)
{
    if (std::optional<TextArray> rows = ParseAdminList(reply)) {
        // The cache is replaced first and the cells are made from it, so grid and cache show the
        // same members in the same order.
        staffRows = std::move(*rows);
        AdminGrids::FillRows(staffGrid, cellsOf(staffRows, &ClinicMemberCells));
    }
    staffListed(reply);
    // Only the answer the list object waits for ends its wait; the rows of any other were taken
    // over above all the same.
    if (m_staffList.Answers(reply)) {
        m_staffList.Done(reply);
    }
}

void StaffPart::staffListed(const ServerReply& reply)
{
    if (!ReplySucceeded(reply)) {
        return;
    }
    m_staffRead = true;
    // Made once from the cache and read twice, for the save and for the deletion, so both are
    // judged by the same list.
    const std::vector<ListedRow> rows = staffListedNow();
    const ListOutcome saved = readOnce(m_staffSave, m_staffSaveLookout, reply, rows);
    if (saved == ListOutcome::Done && staffWindow.GetVisual() && m_staffEditor.HoldsSent()) {
        // The entry is built again just as onStaffSave built it, so that equal JSON means that
        // nothing was typed since it was sent.
        ClinicMember shown = memberInEditor();
        shown.id = textOf(staffIdLabel, LabelEx::kText);
        const bool change = textOf(staffSaveButton, ButtonEx::kCaption) == Text(kSaveMember);
        // An addition was sent with an empty id, while the label may hold that of a member opened
        // earlier. Clearing it keeps that old id out of the comparison.
        if (!change) {
            shown.id = Text();
        }
        if (ClinicMemberJson(shown, change) == m_memberSent) {
            staffWindow.SetVisual(false);
        }
    }
    // Read whatever became of the save, since a deletion may be in doubt at the same time.
    readOnce(m_staffDelete, m_staffDeleteLookout, reply, rows);
}

void StaffPart::OnReply_outpatient_8006(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    if (!m_staffDelete.End(reply, done)) {
        lateReply(reply, done, &StaffPart::AskStaff);
        return;
    }
    // After a refusal the member is still listed and the box stays open over the row.
    if (!done) {
        return;
    }
    // The box may have been opened for another member while the deletion was on its way. Then the
    // ids differ, and the box and its entry stay.
    if (!m_memberToDelete.IsEmpty() && reply.Answers(ParseClinicMember(m_memberToDelete).id)) {
        staffDeleteBox.SetVisual(false);
        m_memberToDelete = Text();
    }
    // The row goes from the grid only with the new list; nothing is taken out of the cache here.
    AskStaff();
}
