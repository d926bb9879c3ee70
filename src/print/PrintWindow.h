#pragma once

#include "common/Text.h"
#include "common/report/ReportObject.h"
#include "common/report/ReportViewer.h"
#include "print/PrintRecord.h"

#include <QPointer>

#include <functional>

class PrintWindowForm;

// The print window from which the charge desk and the pharmacy preview and print a visit's medical-record
// sheet, prescription sheet and bill. The main window keeps one for the whole run; its form is created on
// every opening and destroyed when it closes, while the report and the print record live on.
class PrintWindow
{
public:
    PrintWindow();
    ~PrintWindow();
    PrintWindow(const PrintWindow&) = delete;
    PrintWindow& operator=(const PrintWindow&) = delete;

    // Creates and shows the form, loads the print data and previews the medical-record sheet. Does nothing
    // while the form is open: it keeps the data it loaded.
    void Open();
    bool IsOpen() const;
    PrintWindowForm* Form() const;

    // Reads `PrintData` and config/basic.ini into the print record, sets the viewer up and previews the
    // medical-record sheet.
    int32_t LoadPrintData();
    // Each loads its sheet's template afresh, fills it and previews it. Memory that runs out on the way leaves the
    // sheet empty and is told in a box; false then.
    bool FillMedicalRecordReport();
    bool FillPrescriptionReport();
    bool FillChargeSheetReport();

    ReportObject report;
    // The run-time table of the last prescription sheet or bill (null after the record sheet).
    ReportFreeGrid* freeGrid = nullptr;
    PrintRecord printRecord;

    // Test seams, handed to the viewer of every form: the print dialog, and a fixed print time.
    void SetPrintDialogForTesting(ReportViewer::PrintDialog dialog) { m_printDialog = std::move(dialog); }
    void SetPrintTimeForTesting(const QDateTime& time) { m_printTime = time; }

private:
    // Stops the preview and loads the template afresh, so each fill starts from the design.
    void loadTemplate(const char* relativePath);
    bool fillSheet(const char* relativePath, const std::function<ReportFreeGrid*()>& fill);
    void startPreview();

    QPointer<PrintWindowForm> m_form;
    ReportViewer::PrintDialog m_printDialog;
    QDateTime m_printTime;
};
