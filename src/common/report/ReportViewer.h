#pragma once

#include "common/Text.h"
#include "common/report/ReportDocument.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;
class QScrollArea;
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
    // Prints the report through the print dialog (`withDialog`) or straight to the chosen printer.
    PrintOutcome Print(bool withDialog);
    // Makes a print whose dialog is open answer Cancelled, printing nothing (its window is closing).
    void CancelPrinting() { m_cancelled = true; }

    // The print-settings file; empty keeps the settings for this viewer only.
    void SetSettingsFile(const Text& path) { m_settingsFile = path; }
    // Test seam: replaces the modal print dialog.
    void SetPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    // Test seam: the time printed by the print-time variables (default: now).
    void SetPrintTimeForTesting(const QDateTime& time) { m_fixedPrintTime = time; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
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
};
