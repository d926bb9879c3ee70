#pragma once

#include "support/screen/BackOfficeScreenFixture.h"

#include <QPoint>

#include <chrono>
#include <functional>
#include <string>

class AdvancedGridEx;
class ManagementPage;
class QWidget;

// The lists of the management page that the screen tests store to.
enum class ManagementList
{
    Departments,
    Staff,
    OtherFees,
};

// The management page's department, staff and other-fee lists as a person reaches them on the screen, and the
// result-unknown box the press guard raises over them.
class AdminListsFixture : public BackOfficeScreenFixture
{
protected:
    using List = ManagementList;

    void TearDown() override;

    ManagementPage& page() const;
    AdvancedGridEx& gridOf(List list) const;
    // Logs in, opens the management page and clicks through to the list; waits until it shows its rows.
    void openList(List list);
    // From another page, back to the management page and by its bars to the list: entering the page lays its lists
    // out afresh, header rows only, and the list's bar item asks for its rows.
    void turnToList(List list);
    // The rows the sample clinic lists at the start.
    static int rowsAtStart(List list);
    // The list's last column holds the edit and delete buttons of each row.
    QPoint rowButton(List list, int row, int element);

    // A storing request goes without its reply for `bound` before its result counts as unknown; the bound the
    // program had comes back after the test.
    void shortenReplyBound(std::chrono::milliseconds bound);

    // Whether a timed notice open now contains `text`.
    static bool noticeShown(const char* text);

private:
    bool m_boundShortened = false;
    std::chrono::milliseconds m_bound{0};
};
