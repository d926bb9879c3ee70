/*
 * Takes a screen test to one of the management page's lists by clicks, with a switch over the list
 * choosing the grid, the starting row count and the click path. openList logs in, lets turnToList
 * do the clicking, then waits for the rows; a test already logged in can call turnToList alone. A
 * shortened reply bound is held by PressGuard, outside the fixture, so TearDown has to put it
 * back.
 */
#include "admin/screen/AdminListsFixture.h"

#include "admin/ManagementPage.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

void AdminListsFixture::TearDown()
{
    // Without the flag, a test that never shortened the bound would set it to m_bound's initial
    // zero.
    if (m_boundShortened) {
        PressGuard::SetReplyBound(m_bound);
        m_boundShortened = false;
    }
    BackOfficeScreenFixture::TearDown();
}

ManagementPage& AdminListsFixture::page() const
{
    return PageOf<ManagementPage>(*window);
}

AdvancedGridEx& AdminListsFixture::gridOf(List list) const
{
    switch (list) {
    case List::Departments:
        return page().staff.departmentGrid;
    case List::Staff:
        return page().staff.staffGrid;
    case List::OtherFees:
        return page().fees.other.grid;
    }
    return page().staff.departmentGrid;
}

int AdminListsFixture::rowsAtStart(List list)
{
    switch (list) {
    case List::Departments:
        return 4;
    case List::Staff:
        return 6;
    case List::OtherFees:
        return 2;
    }
    return 0;
}

void AdminListsFixture::openList(List list)
{
    logInAsOwner();
    // A failed ASSERT leaves only the function it stands in, so the caller has to stop itself.
    ASSERT_FALSE(HasFatalFailure());
    turnToList(list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(list);
    const int rows = rowsAtStart(list);
    // The grid counts its header as a row: four departments make five items.
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows + 1 && ExuiInspector::IsShown(grid); }))
        << "rows shown: " << grid.GetItemCount() - 1;
}

void AdminListsFixture::turnToList(List list)
{
    clickDrawn(barItem(window->mainNavBar, 8));
    ManagementPage& p = page();
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.managementPages); }));
    switch (list) {
    case List::Departments:
        clickDrawn(barItem(p.clinicAdminNavBar, 1));
        break;
    case List::Staff:
        clickDrawn(barItem(p.clinicAdminNavBar, 2));
        break;
    case List::OtherFees:
        // The fee lists lie one level deeper: the tree item brings up the bar that is clicked
        // next.
        clickDrawn(treeItem(p.managementTree, 1));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.feeKindNavBar); }));
        clickDrawn(barItem(p.feeKindNavBar, 2));
        break;
    }
}

QPoint AdminListsFixture::rowButton(List list, int row, int element)
{
    AdvancedGridEx& grid = gridOf(list);
    return gridElement(grid, row, grid.GetColumnCount() - 1, element);
}

void AdminListsFixture::shortenReplyBound(std::chrono::milliseconds bound)
{
    // Only the first call saves the bound; a second would otherwise save the shortened one as the
    // program's.
    if (!m_boundShortened) {
        m_bound = PressGuard::ReplyBound();
        m_boundShortened = true;
    }
    PressGuard::SetReplyBound(bound);
}

bool AdminListsFixture::noticeShown(const char* text)
{
    const QString wanted = QString::fromUtf8(text);
    for (const Notification::Shown& shown : Notification::Open()) {
        // A part of the notice's text is enough, and an empty `text` matches any open notice.
        if (QString::fromStdString(shown.text.ToUtf8()).contains(wanted)) {
            return true;
        }
    }
    return false;
}
