#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "shell/api/SearchAnswer.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

// The open visit as the consultation form's parts share it: which visit and patient, the herb and fee-item
// lines, the amounts, the prescription tile sizes and the cells the in-grid editors work on.
struct ConsultationState
{
    // The open visit's medical-record number (also its draft's section; empty when none) and its patient.
    Text currentRecordNumber;
    Text currentPatientId;
    Text currentAddressId;
    // The visit whose record the form shows: set once its record is laid out, so that nothing is saved for a visit
    // picked whose record has not come yet.
    Text loadedRecordNumber;
    // The visit whose person has been told that its draft failed (once for each opening of a visit).
    Text draftTroubleTold;
    // The patient taken from the patient search, with the packages the patient holds.
    Text currentPatientName;
    Text currentPatientPackages;
    // The form's pick lists, each offering only the answer to the text now in its box: the herbs, the patients (by
    // name or by phone number), the fee items and the delivery addresses.
    SearchAnswer herbSearch{"outpatient_1002"};
    SearchAnswer patientSearch{"outpatient_1004"};
    SearchAnswer itemSearch{"outpatient_1014"};
    SearchAnswer addressSearch{"outpatient_1015"};
    // Tells in its pick list that a search got no answer (the pickers set it): one whose bound passed, or one that
    // could not leave.
    std::function<void(const SearchAnswer&)> searchUnanswered;
    // Sends the search for the text now in its box; one that cannot leave is told in its list at once.
    void AskSearch(SearchAnswer& search, const std::function<void()>& send)
    {
        search.Ask(send);
        if (search.Unanswered() && searchUnanswered) {
            searchUnanswered(search);
        }
    }
    // The visit is left: nothing typed into its searches is sent any more, and no answer to one opens a list or says
    // anything over the next visit.
    void ForgetSearches()
    {
        for (SearchAnswer* search : {&herbSearch, &patientSearch, &itemSearch, &addressSearch}) {
            search->Forget();
        }
    }
    // The patient list answers the phone number's box, not the name's, and the text that box was searched for.
    bool patientSearchByPhone = false;
    Text patientSearched;
    // One herb line (JSON) per prescription tile, in tile order: line k is tile (k / n, k % n) for n tiles a row.
    TextArray herbLines;
    // The fee-item lines of the record being loaded.
    TextArray itemLines;
    TextArray recordImageUrls;
    double prescriptionAmount = 0;
    double itemAmount = 0;

    // Tile sizes from the page layout.
    // The page's size: pick lists opened near its right end or its foot stay on it.
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    // Where a pick list under the form may end: the page's foot, or the form's own when the page is not laid out.
    int32_t PickListFoot(int32_t formFoot) const { return pageHeight > 0 ? pageHeight : formFoot; }
    int32_t herbTilesPerRow = 5;
    int32_t herbCellWidth = 0;
    int32_t herbNameWidth = 0;
    int32_t herbDoseWidth = 0;
    int32_t pickColumnCount = 0;

    // The prescription tile last clicked and what the herb editor takes there: 0 a herb name, 1 the dose.
    int32_t herbCellRow = 0;
    int32_t herbCellColumn = 0;
    int32_t herbCellElement = 0;
    Text pickedHerbId;
    Text pickedHerbName;
    // The fee-item cell and the record module being edited.
    int32_t itemCellRow = 0;
    int32_t itemCellColumn = 0;
    int32_t itemCellElement = 0;
    int32_t recordInfoRow = 0;
    int32_t recordInfoColumn = 0;
    int32_t recordInfoElement = 0;

    // The herb line index of the tile (row, column); -1 for a tile outside the grid.
    int32_t HerbIndex(int32_t row, int32_t column) const
    {
        return row < 0 || column < 0 ? -1 : row * herbTilesPerRow + column;
    }
};
