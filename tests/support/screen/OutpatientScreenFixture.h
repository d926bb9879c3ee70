#pragma once

#include "common/Text.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AdvancedGridEx;
namespace Json {
class Value;
}
class OutpatientPage;
class QMessageBox;

// The outpatient page in a doctor's hands on the real screen against the scripted clinic: the page opened as the
// owner, a visit of the day's waiting list opened by a click on its row, the form scrolled by the wheel.
class OutpatientScreenFixture : public ScreenClinicFixture
{
protected:
    // The day's visits in the waiting list that wait for the doctor.
    static constexpr int kHeXiuzhen = 9;
    static constexpr int kLinWanqing = 10;

    void TearDown() override;

    // From now to the test's end a look-up or search not answered within `bound` is given up: short, so that the
    // test is. Called after the log-in, whose lists wait at the desk's own bound.
    void shortenLookUpBound(std::chrono::milliseconds bound);

    OutpatientPage& page() const;
    // Where the form is seen: the view it scrolls in.
    QRect formView() const;
    // The point of a grid's cell on the screen (a test failure when the cell is not drawn).
    QPoint cellOnScreen(AdvancedGridEx& grid, int row, int column);

    // The outpatient page as the owner opens it, the day's list drawn.
    void openOutpatientPage();
    // A click on the waiting list's row where it is drawn; waits until the visit's record is in the form.
    void openVisit(int row, const char* number);
    // 接诊 clicked where it is drawn, with no patient picked: the new visit, `number`, is the list's thirteenth row,
    // and a click on it opens it.
    void receiveWalkIn(const char* number);
    // The outpatient page with 何秀珍's waiting visit open.
    void openHerVisit();

    // Turns the wheel over the strip right of the form until `target` (asked again after every notch) lies in the
    // upper half of the form's view, or as far as the form scrolls; `what` names it in the failure when it never
    // comes into view.
    void scrollFormTo(const std::function<QRect()>& target, const std::string& what = "its part");
    // The same for the control of that layout name.
    void scrollFormTo(const char* layoutName);
    // Where a turn of the wheel reaches the form itself: the strip beside its bar, at a height no pick list covers.
    QPoint formWheelPoint() const;

    // Types a fee search where the keys are and waits until its pick list shows the first match picked, as a person
    // reads it before taking it.
    void feeSearchShown(const char* search);

    // A click on the module's text where it is drawn, which gives its edit box the keys: the module's row, or -1 (a
    // test failure) when there is none or its box did not take the keys.
    int clickModule(const char* caption);
    // A click on the module's text where it is drawn, then the text typed; a symptom panel that opens is closed as
    // a person closes it.
    void writeModule(const char* caption, const char* text);
    // The fee grid's entry row clicked where it is drawn, `search` typed and its first match taken with Enter.
    void addFee(const char* search);
    // The first empty herb tile clicked where its name is drawn, `name` typed and taken with Enter from its pick
    // list, then `dose` typed and Enter: the next tile takes the keys.
    void addHerb(const char* name, const char* dose);

    // 保存退出 pressed where it is drawn and its question answered 确认; waits until the clinic has the save, and
    // gives it.
    Json::Value saveAndLeave(const char* number);

    // 完成接诊, then 确认完诊 in its box, both clicked where they are drawn; waits until the clinic has the visit.
    void finishByClicks(const char* number);

    // Every save and finish the clinic received for the visit, as sent.
    std::vector<Json::Value> sentFor(const char* number) const;

    // Whether any element of the grid shows a text holding `part`.
    static bool gridHolds(const AdvancedGridEx& grid, const char* part);
    // The text of the record module of that caption; empty when the form shows no such module.
    Text moduleText(const char* caption) const;
    // The visit's record is in the form, under the bar of a visit in consultation.
    bool recordShown(const char* number) const;
    // The page's notice panel shows `text`, faded in.
    bool noticeShows(const std::string& text) const;
    // The outpatient page chosen again in the main navigation, and its list come: every reply the clinic sent before
    // has been read.
    void waitForTheListAgain();

private:
    std::optional<LookUpBoundShortened> m_lookUpBound;
};
