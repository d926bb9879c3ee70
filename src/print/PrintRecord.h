#pragma once

#include "common/Text.h"

// What the three sheets print of one visit: the picked visit row, the visit record of the detail reply that
// follows it in the print data, and the clinic's name. Every value is a text as the data gave it (a missing
// member is empty); only the gender is turned into "男" or "女".
struct PrintRecord
{
    Text clinicName;
    Text visitTime;
    Text doctor;
    Text recordNumber;
    Text patientName;
    Text patientGender;
    Text patientAge;
    Text patientPhone;
    Text onsetDate;
    Text chiefComplaint;
    Text fourExaminations;
    Text presentIllness;
    Text pastHistory;
    Text allergies;
    Text diagnosis;
    Text patternDifferentiation;
    Text treatmentMethods;
    Text formulaName;
    Text feeItems;
    Text herbLines;
    Text doseCount;
    Text usageCodes;
    Text amountDetails;
    Text recipientName;
    Text recipientPhone;
    Text deliveryAddress;

    // A fresh record from the print data: the row's JSON, then "\r\n分割\r\n" and the replies. Without a
    // separator the whole text is the row. Nothing of an earlier load survives: a value the data lacks is empty.
    static PrintRecord FromPrintData(const Text& printData, const Text& clinicName);
};
