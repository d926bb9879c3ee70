#pragma once

#include "support/screen/BackOfficeScreenFixture.h"

#include <functional>
#include <optional>
#include <string>

class ExuiControl;
class PatientsPage;
class QMessageBox;

// The patients page as a receptionist works it on the real screen against the scripted clinic, by clicks and keys.
class PatientsScreenFixture : public BackOfficeScreenFixture
{
public:
    // The forms of the page whose press stores something at the clinic.
    enum class Form
    {
        NewFile,
        ChangedFile,
        Balances,
        Binding,
        Deletion,
    };

protected:
    PatientsPage& page() const;
    // Logs in as the owner and opens the patients page by its navigation item; waits for the list's 20 rows.
    void openPatientsPage();

    // The list row of the patient of that name, if the list has one.
    std::optional<int> rowOf(const char* name);
    // Clicks the patient of that name in the list where the row is drawn.
    void clickPatient(const char* name);
    // Clicks the patient and waits for the profile and for the loading notice to go.
    void pick(const char* name);
    // The patient's packages in view: the 会员套餐 tab clicked.
    void openPackages();

    // The form of the case filled as a person fills it, up to the press that sends it.
    void prepare(Form form);
    // The button that sends the form's request.
    static const char* sendButton(Form form);
    // What the page shows once the clinic's reply to the prepared form has been taken.
    bool taken(Form form);
    // What the page shows once the list the prepared form's request lands in has come again and shows what the clinic
    // stored: the form as the request's reply would have left it. `inView`: the packages' tab is the one shown, as
    // well.
    bool listed(Form form, bool inView = true);

    // Every request sent so far has reached the clinic: one connection keeps their order, so one sent now arrives
    // after them.
    void allArrived();
    // The kit's message box open now, if any.
    static QMessageBox* openBox();
    // Runs `act` (a click that may open the kit's message box) and answers the box once it is drawn: `seen` looks at
    // the screen while the box is open, then its first button is clicked where it is drawn. Returns the box's text,
    // empty when none was drawn within `ms`.
    std::string answerBox(const std::function<void()>& act, const std::function<void()>& seen = {}, int ms = 10000);
};
