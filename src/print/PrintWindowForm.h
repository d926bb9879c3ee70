#pragma once

#include "common/report/ReportViewer.h"

#include <QRect>
#include <QWidget>

#include <vector>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class PrintWindow;

// The print window's on-screen form: its controls, created in code at their design places, and the print job.
// The job runs on the UI thread as a chain of steps (fill a sheet, its print dialog, the next sheet, the
// countdown); its steps and timers belong to the form, so that a closed form takes a running job with it.
class PrintWindowForm : public QWidget
{
public:
    enum class Sheet
    {
        Record,
        Prescription,
        Bill,
    };

    PrintWindowForm(PrintWindow& owner, double displayScale);
    ~PrintWindowForm() override;

    // Starts printing the ticked sheets; nothing while a job runs (its countdown included).
    void StartPrintJob();
    bool JobRunning() const { return m_jobRunning; }
    // Test seam: the length of one countdown step (default 1000 ms).
    void SetCountdownStepForTesting(int ms) { m_countdownStepMs = ms; }

    // A design length in pixels at the display scale.
    static int Scaled(double value, double displayScale);
    // What a screen whose free height is `availableHeight` lacks for a window `windowHeight` high and a window
    // manager's frame around it; 0 when the screen holds them.
    static int HeightLacking(int windowHeight, int availableHeight, double displayScale);

    QLabel* settingsNoteLabel = nullptr;
    QPushButton* pageSetupButton = nullptr;
    QPushButton* printerSetupButton = nullptr;
    QLabel* printHintLabel = nullptr;
    QPushButton* viewDecoctionButton = nullptr;
    QPushButton* viewBillButton = nullptr;
    QPushButton* viewPrescriptionButton = nullptr;
    QPushButton* viewRecordButton = nullptr;
    QWidget* previewPanel = nullptr;
    QLabel* printStatusLabel = nullptr;
    QCheckBox* printBillCheck = nullptr;
    QCheckBox* printDecoctionCheck = nullptr;
    QCheckBox* printPrescriptionCheck = nullptr;
    QCheckBox* printRecordCheck = nullptr;
    QPushButton* printButton = nullptr;
    ReportViewer* viewer = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    // Fits the window to a screen lower than it.
    void fitToScreen();
    void onButtonClicked();
    void runNextStep();
    // Where a sheet's print ended: the next step, after a note of a sheet that was not printed.
    void sheetPrinted(Sheet sheet, ReportViewer::PrintOutcome outcome);
    void finishJob();
    void countdownTick();
    void cancelJob();
    void showStatus(const QString& text);
    // Sets the notice's text and fits the notice to it, centred where the layout puts it.
    void setStatusText(const QString& text);

    PrintWindow& m_owner;
    double m_displayScale;
    bool m_jobRunning = false;
    std::vector<Sheet> m_queue;
    size_t m_nextSheet = 0;
    QStringList m_notPrinted;
    int m_countdown = 0;
    // Where the layout puts the notice: it is drawn as a framed box the size of its text in the middle of it.
    QRect m_statusArea;
    int m_countdownStepMs = 1000;
    QTimer* m_stepTimer = nullptr;
    QTimer* m_countdownTimer = nullptr;
};
