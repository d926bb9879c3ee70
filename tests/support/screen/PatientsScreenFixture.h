#pragma once

#include "support/screen/ScreenClinicFixture.h"

class PatientsPage;

// The patients page as a receptionist works it on the real screen against the scripted clinic.
class PatientsScreenFixture : public ScreenClinicFixture
{
protected:
    PatientsPage& page() const;
    // Logs in as the owner and opens the patients page by its navigation item; waits for the list's 20 rows.
    void openPatientsPage();
};
