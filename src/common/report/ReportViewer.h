#pragma once

#include "common/Text.h"
#include "common/report/ReportDocument.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;
class QScrollArea;
class QTimer;
class ReportObject;
class ReportPagesView;

// The engine's preview and print control. `Report` names the report it shows and prints; Start lays it out
// and shows its pages, Stop clears the preview. Page and printer setup and the print dialog run on the UI
// thread, like every dialog; their choices are kept in the print-settings file.
class ReportViewer : public QWidget
{
public:
    enum class PrintOutcome
    {
        Printed,
        Cancelled,
        Failed,
    };
    // Stands in for the modal print dialog: configures the printer and answers whether to print.
    using PrintDialog = std::function<bool(QPrinter& printer)>;

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    void SetReport(ReportObject* report) { m_report = report; }
    ReportObject* Report() const { return m_report; }
    // Lays the report out and shows it. Memory that runs out laying it out goes on to the caller (std::bad_alloc)
    // and leaves the preview as it was.
    void Start();
    void Stop();
    // What the preview shows (empty after Stop).
    const ReportDocument& Document() const { return m_document; }
    bool Started() const { return m_started; }

    void SetShowToolbar(bool show) { m_showToolbar = show; }
    void SetShowRuler(bool show) { m_showRuler = show; }
    void SetBorderStyle(int32_t style);
    // 3 page setup, 4 printer setup; other commands do nothing.
    void DoToolbarCommand(int32_t command);
    using PrintFinished = std::function<void(PrintOutcome outcome)>;
    // Prints the report through the print dialog (`withDialog`) or straight to the chosen printer. The pages are
    // laid out once the dialog is closed and go to the printer a few at a time from the event loop, so that no
    // report holds the window however many pages it has; `finished` gets the outcome (Failed also when the memory
    // ran out, or while another print is under way). A viewer that goes before the end tells nobody.
    void Print(bool withDialog, PrintFinished finished);
    bool Printing() const { return m_run != nullptr; }
    // The pages of the print under way that have gone to the printer.
    size_t PagesPrinted() const;
    // A print whose dialog is open answers Cancelled and prints nothing; one sending its pages stops there and
    // answers Cancelled (its window is closing).
    void CancelPrinting();

    // The print-settings file; empty keeps the settings for this viewer only.
    void SetSettingsFile(const Text& path) { m_settingsFile = path; }
    // Test seam: replaces the modal print dialog.
    void SetPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    // Test seam: the time printed by the print-time variables (default: now).
    void SetPrintTimeForTesting(const QDateTime& time) { m_fixedPrintTime = time; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PrintRun;
    void printSomePages();
    void finishPrinting(PrintOutcome outcome);
    ReportDocument buildDocument() const;
    int pagesWidth() const;

    ReportObject* m_report = nullptr;
    ReportDocument m_document;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_showToolbar = true;
    bool m_showRuler = true;
    Text m_settingsFile;
    PrintDialog m_printDialog;
    QDateTime m_fixedPrintTime;
    QScrollArea* m_scroll = nullptr;
    ReportPagesView* m_pages = nullptr;
    std::unique_ptr<PrintRun> m_run;
    QTimer* m_printTimer = nullptr;
};
