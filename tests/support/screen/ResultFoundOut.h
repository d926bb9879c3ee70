#pragma once

#include "support/screen/ScreenClinicFixture.h"

#include <qnamespace.h>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A storing press whose result is told unknown, and then found out from the list asked again, on the real screen
// in a person's hands: the press is reached from a logged-in desk by clicks and keys, the connection closes on its
// way (the clinic acted, or did not), the box "操作结果未知" is read where the person is, and once the list shows the
// outcome, the box says it while still open, or, the box closed first, the page the person is on says it.
//
// The rows of the table live beside the pages they press (INSTANTIATE_TEST_SUITE_P of ResultFoundOutScreen); the
// test itself is in tests/shell/screen/ResultFoundOutScreenTest.cpp.

class ResultFoundOutScreen;

// One thing a person does on the way: a click where a control is drawn, keys, a page chosen, a wait for the screen
// to show what they wait for before going on.
using PersonStep = std::function<void(ResultFoundOutScreen&)>;

struct FoundOutCase
{
    // The row's name in the test's name (letters, digits and "_" only).
    const char* name = "";
    // The storing request pressed, and the list request whose answer shows what became of it.
    const char* type = "";
    const char* listType = "";
    // Done: the clinic acts on the request and the connection closes instead of its reply. Not done: the connection
    // closes before the clinic acts on it.
    bool done = true;
    // From the logged-in desk (the owner's, the home page shown) to just before the press.
    std::vector<PersonStep> reach;
    // The press that sends the request once, with whatever confirmation it asks answered.
    std::vector<PersonStep> press;
    // False: the box that told the result unknown is still open when the list shows the outcome (the list's answer
    // is held until the box has been read), and it says `words`. True: the person closes it first and goes on with
    // `then` (another page, say); the page they are on then says `words`.
    bool boxClosedFirst = false;
    std::vector<PersonStep> then;
    const char* words = "";
    // What else holds once it has been told (修改: the open form follows); may be empty.
    PersonStep follows;
    // A request held in transit (InTransitScreen): it reaches the clinic after the desk has closed its side and
    // asked its list again, once `then` has pressed it again while it is in doubt; `doubtWords` are what the box says
    // of the list that does not show it yet.
    const char* doubtWords = "";
};

inline void PrintTo(const FoundOutCase& row, std::ostream* out)
{
    *out << row.name;
}

// The row's name, for INSTANTIATE_TEST_SUITE_P.
struct FoundOutCaseName
{
    std::string operator()(const testing::TestParamInfo<FoundOutCase>& info) const { return info.param.name; }
};

class ResultFoundOutScreen : public ScreenClinicFixture, public testing::WithParamInterface<FoundOutCase>
{
public:
    // For the steps of the rows: what a person does and looks at.
    using ScreenClinicFixture::clickAt;
    using ScreenClinicFixture::clickBox;
    using ScreenClinicFixture::clinic;
    using ScreenClinicFixture::control;
    using ScreenClinicFixture::doubleClickAt;
    using ScreenClinicFixture::onScreen;
    using ScreenClinicFixture::pressKey;
    using ScreenClinicFixture::shot;
    using ScreenClinicFixture::shown;
    using ScreenClinicFixture::typeKeys;
    using ScreenClinicFixture::typeText;
    using ScreenClinicFixture::visitStatus;
    using ScreenClinicFixture::wheelAt;
    using ScreenClinicFixture::window;

    // Clicks the main navigation's item of that caption where it is drawn, and waits until its page is shown.
    void choosePage(const char* caption);
    // Clicks the cell of a grid of that layout name where it is drawn (a failure when it is not drawn).
    void clickCell(const char* gridLayoutName, int row, int column = 0);
    // The text of a grid's element as the grid holds it; empty when there is no such row.
    std::string cellText(const char* gridLayoutName, int row, int column, int element) const;
    int rowCount(const char* gridLayoutName) const;
    // Clicks the control of that layout name where it is drawn while every box that opens meanwhile is answered by
    // its button `caption`.
    void clickAnswering(const char* layoutName, const char* caption);
    // Waits until `shows` holds, at most `ms`; a failure naming `what` when it does not.
    void waitFor(const std::function<bool()>& shows, const std::string& what, int ms);
    // The page the person is on says `words`: its notice panel, or a notice drawn at the top of a page without one.
    bool pageSays(const std::string& words) const;
    // The page the person is on shows its notice panel without words (its icon alone).
    bool emptyNoticeShown() const;
    // Every notice shown now: the panel of the page the person is on, and the notices drawn at the tops of windows.
    std::vector<std::string> noticesShown() const;
    // How long a list asked again may take to show what the clinic did, from the connection's close: the
    // connection made again (the watchdog's tick and countdown), the list's own bound, and a margin.
    static int foundOutWithinMs();

protected:
    void SetUp() override;
    void TearDown() override;

    // The owner logged in by SMS, the window the one keys go to.
    void logInAsOwner();
    void run(const std::vector<PersonStep>& steps);

private:
    std::chrono::milliseconds m_storingBound{0};
    std::vector<std::chrono::milliseconds> m_rechecks;
};

// A storing press whose request a slow link holds in transit: it reaches the clinic after the desk has given up its
// reply at its bound, closed its side and asked its list again on a new connection, which shows nothing yet. The
// desk never says that the clinic did not do it; a second press while the result is in doubt asks first (取消 sends
// nothing); once the late request is done, the list asked again shows it, and the page the person is on says so.
// The rows live beside the pages they press.
class InTransitScreen : public ResultFoundOutScreen
{
};

// A row of InTransitScreen: the request of `type`, found out in the list of `listType`, reaches the clinic late;
// the rest is the row's.
FoundOutCase InTransitRow(const char* name, const char* type, const char* listType);

// The steps the rows are written in.
namespace Person {

PersonStep GoTo(const char* caption);
PersonStep Click(const char* layoutName);
PersonStep ClickCell(const char* gridLayoutName, int row, int column = 0);
// A click answered: every box that opens meanwhile is answered by its button `caption` ("确认").
PersonStep ClickAnswering(const char* layoutName, const char* caption);
// ASCII keys to the widget that has the focus; text as an input method commits it; one key.
PersonStep Keys(const char* ascii);
PersonStep Type(const char* utf8);
PersonStep Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Waits until `shows` holds (at most `ms`), as a person waits for the screen.
PersonStep WaitFor(std::string what, std::function<bool(ResultFoundOutScreen&)> shows, int ms = 10000);

} // namespace Person
