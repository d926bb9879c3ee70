/*
 * Builds the print window's controls and runs a print job as a chain of timer steps. StartPrintJob
 * turns the ticks into a queue; runNextStep takes one sheet, has the owner fill it and the viewer
 * print it, and sheetPrinted notes the outcome and schedules the next step. When the queue is used
 * up, finishJob either names the sheets that did not print or starts the countdown that closes the
 * window. m_jobRunning guards the chain: once cancelJob has cleared it, later steps and print
 * answers do nothing.
 */
#include "print/PrintWindowForm.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/MessageBox.h"
#include "common/exui/WindowKeys.h"
#include "common/report/ReportViewer.h"
#include "print/PrintWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// What a window manager's title bar and borders take of the screen's height, in design units.
constexpr int kFrameRoom = 40;

QFont yaHei(int points)
{
    ExuiFont::InstallSubstitutions();
    QFont font(QStringLiteral("微软雅黑"));
    // Point sizes already follow the screen's logical DPI, so fonts are not multiplied by the
    // display scale as the geometry is.
    font.setPointSize(points);
    return font;
}

// There is no default case: a sheet added to the enum would get the bill's name until it has a
// case of its own.
QString sheetName(PrintWindowForm::Sheet sheet)
{
    switch (sheet) {
    case PrintWindowForm::Sheet::Record:
        return QStringLiteral("病历表");
    case PrintWindowForm::Sheet::Prescription:
        return QStringLiteral("处方笺");
    case PrintWindowForm::Sheet::Bill:
        break;
    }
    return QStringLiteral("消费单");
}

} // namespace

PrintWindowForm::PrintWindowForm(PrintWindow& owner, double displayScale)
    : QWidget(nullptr)
    , m_owner(owner)
    , m_displayScale(displayScale)
{
    setObjectName(QStringLiteral("PrintWindow"));
    // Closing deletes the form; PrintWindow holds it in a QPointer, which then turns null and lets
    // the next Open build a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Scaled(930, displayScale), Scaled(826, displayScale));
    m_stepTimer = new QTimer(this);
    // Single shot, because each step decides itself whether another follows; the countdown timer
    // below repeats until it is stopped.
    m_stepTimer->setSingleShot(true);
    connect(m_stepTimer, &QTimer::timeout, this, &PrintWindowForm::runNextStep);
    m_countdownTimer = new QTimer(this);
    connect(m_countdownTimer, &QTimer::timeout, this, &PrintWindowForm::countdownTick);
    createControls();
    fitToScreen();
}

PrintWindowForm::~PrintWindowForm() = default;

// Rounds to the nearest pixel, halves upwards: 930 at scale 1.25 is 1162.5 and becomes 1163.
int PrintWindowForm::Scaled(double value, double displayScale)
{
    return static_cast<int>(std::floor(value * displayScale + 0.5));
}

void PrintWindowForm::createControls()
{
    const auto place = [this](QWidget* widget, const char* name, int left, int top, int width, int height) {
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(Scaled(left, m_displayScale),
                            Scaled(top, m_displayScale),
                            Scaled(width, m_displayScale),
                            Scaled(height, m_displayScale));
    };
    // The push buttons share one slot, which tells them apart by sender, so a new button also
    // needs a branch in onButtonClicked.
    const auto button = [&](const char* name, const char* text, int left, int top, int width, bool yaHeiFont) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        place(b, name, left, top, width, 30);
        if (yaHeiFont) {
            b->setFont(yaHei(12));
        }
        connect(b, &QPushButton::clicked, this, &PrintWindowForm::onButtonClicked);
        return b;
    };
    const auto check = [&](const char* name, int left) {
        auto* c = new QCheckBox(QStringLiteral("选择打印"), this);
        place(c, name, left, 50, 100, 30);
        c->setFont(yaHei(12));
        return c;
    };
    const QString orange = QStringLiteral("color: rgb(192, 96, 0);");

    settingsNoteLabel =
        new QLabel(QStringLiteral("此处设置用于特殊需求时设置，请勿随意修改（如需修改请联系客服）"), this);
    place(settingsNoteLabel, "settingsNoteLabel", 149, 792, 544, 30);
    settingsNoteLabel->setFont(yaHei(12));
    settingsNoteLabel->setStyleSheet(orange);
    settingsNoteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pageSetupButton = button("pageSetupButton", "页面设置", 815, 792, 100, false);
    printerSetupButton = button("printerSetupButton", "打印机设置", 705, 792, 100, false);
    printHintLabel = new QLabel(QStringLiteral("点击打印后会弹出设置窗口"), this);
    place(printHintLabel, "printHintLabel", 715, 50, 200, 30);
    printHintLabel->setFont(yaHei(12));
    printHintLabel->setStyleSheet(orange);
    printHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewDecoctionButton = button("viewDecoctionButton", "查看熬药说明", 525, 15, 150, true);
    viewBillButton = button("viewBillButton", "查看消费单", 355, 15, 150, true);
    viewPrescriptionButton = button("viewPrescriptionButton", "查看处方笺", 185, 15, 150, true);
    viewRecordButton = button("viewRecordButton", "查看病历表", 15, 15, 150, true);
    previewPanel = new QWidget(this);
    place(previewPanel, "previewPanel", 15, 90, 900, 700);
    printStatusLabel = new QLabel(QStringLiteral("打印提示"), previewPanel);
    place(printStatusLabel, "printStatusLabel", 300, 290, 330, 120);
    printStatusLabel->setFont(yaHei(14));
    // A framed notice the size of its text over the preview, not a band hiding it.
    printStatusLabel->setStyleSheet(QStringLiteral("color: rgb(0, 136, 255); background: white; "
                                                   "border: 1px solid rgb(0, 136, 255); border-radius: 6px; "
                                                   "padding: 8px 16px;"));
    // Taken from the full layout place, because setStatusText later shrinks the label and needs
    // the original room to centre it in.
    m_statusArea = printStatusLabel->geometry();
    printStatusLabel->setAlignment(Qt::AlignCenter);
    printStatusLabel->setWordWrap(true);
    printStatusLabel->hide();
    printBillCheck = check("printBillCheck", 380);
    printDecoctionCheck = check("printDecoctionCheck", 550);
    printPrescriptionCheck = check("printPrescriptionCheck", 210);
    printRecordCheck = check("printRecordCheck", 40);
    printButton = button("printButton", "打印", 715, 15, 200, true);

    viewer = new ReportViewer(previewPanel);
    viewer->setObjectName(QStringLiteral("viewer"));
    viewer->setGeometry(0, 0, previewPanel->width(), previewPanel->height());
    viewer->raise();
    // The viewer is a later sibling in the same panel and would otherwise cover the notice.
    printStatusLabel->raise();
}

// At scale 1, a window 826 high on a free height of 768 lacks 826 - (768 - 40) = 98; with 900 free
// the difference is negative and becomes 0.
int PrintWindowForm::HeightLacking(int windowHeight, int availableHeight, double displayScale)
{
    return std::max(0, windowHeight - (availableHeight - Scaled(kFrameRoom, displayScale)));
}

void PrintWindowForm::fitToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const int lack = HeightLacking(height(), available.height(), m_displayScale);
    if (lack == 0) {
        return;
    }
    // A screen lower than the window (768 or 800 pixels): the preview, which scrolls, gives up what the screen
    // lacks, the row under it moves up with it, and the window opens at the screen's top, so that all of it is
    // on the screen. A screen that holds the window keeps it as laid out, at the default place.
    setFixedSize(width(), height() - lack);
    // With 98 lacking at scale 1, the preview goes from 700 to 602 high and the row below it from
    // 792 to 694, so the gap between them stays.
    previewPanel->resize(previewPanel->width(), previewPanel->height() - lack);
    viewer->resize(previewPanel->size());
    for (QWidget* below : std::initializer_list<QWidget*>{settingsNoteLabel, pageSetupButton, printerSetupButton}) {
        below->move(below->x(), below->y() - lack);
    }
    // The panel's middle rises by half of what its height loses, so the notice's area does too.
    m_statusArea.translate(0, -lack / 2);
    printStatusLabel->setGeometry(m_statusArea);
    // Centred across the free width; a window wider than that starts at its left edge.
    move(available.left() + std::max(0, (available.width() - width()) / 2), available.top());
}

void PrintWindowForm::onButtonClicked()
{
    QObject* sender = QObject::sender();
    if (sender == pageSetupButton) {
        viewer->DoToolbarCommand(3);
    } else if (sender == printerSetupButton) {
        viewer->DoToolbarCommand(4);
    } else if (sender == viewDecoctionButton) {
        MessageBox::Show("信息:", "暂时没有熬药说明模版，无法打印", "确定");
    } else if (sender == viewBillButton) {
        m_owner.FillChargeSheetReport();
    } else if (sender == viewPrescriptionButton) {
        m_owner.FillPrescriptionReport();
    } else if (sender == viewRecordButton) {
        m_owner.FillMedicalRecordReport();
    } else if (sender == printButton) {
        // The decoction tick satisfies this check although it queues nothing; ticked alone, it
        // starts a job with an empty queue, which goes straight to finishJob.
        if (printRecordCheck->isChecked() || printPrescriptionCheck->isChecked() || printDecoctionCheck->isChecked()
            || printBillCheck->isChecked()) {
            StartPrintJob();
        } else {
            MessageBox::Show("打印提示", "   未 选 择 任 何 打 印 目 标 ！（ 注 意 勾 选 ）", "确定");
        }
    }
}

void PrintWindowForm::StartPrintJob()
{
    if (m_jobRunning) {
        return;
    }
    // The order is fixed, whatever the order of ticking; the decoction choice has nothing to print.
    m_queue.clear();
    if (printRecordCheck->isChecked()) {
        m_queue.push_back(Sheet::Record);
    }
    if (printPrescriptionCheck->isChecked()) {
        m_queue.push_back(Sheet::Prescription);
    }
    if (printBillCheck->isChecked()) {
        m_queue.push_back(Sheet::Bill);
    }
    m_nextSheet = 0;
    m_notPrinted.clear();
    // Set before the first step is due, as runNextStep returns at once without it. The zero timer
    // lets the click handler return first.
    m_jobRunning = true;
    m_stepTimer->start(0);
}

void PrintWindowForm::setStatusText(const QString& text)
{
    printStatusLabel->setText(text);
    // Bounded by m_statusArea rather than the label's present size, so a short text does not limit
    // a longer one after it.
    const QSize wanted = printStatusLabel->sizeHint().boundedTo(m_statusArea.size());
    QRect box(QPoint(0, 0), wanted);
    box.moveCenter(m_statusArea.center());
    printStatusLabel->setGeometry(box);
}

void PrintWindowForm::showStatus(const QString& text)
{
    setStatusText(text);
    printStatusLabel->show();
    printStatusLabel->raise();
}

void PrintWindowForm::runNextStep()
{
    if (!m_jobRunning) {
        return;
    }
    if (m_nextSheet >= m_queue.size()) {
        finishJob();
        return;
    }
    // The index moves on before the sheet is printed, so the next step takes the following sheet
    // whether this one succeeds, fails or is cancelled.
    const Sheet sheet = m_queue[m_nextSheet++];
    showStatus(QStringLiteral("正在打印......") + sheetName(sheet));
    // A fill that runs out of memory opens a message box, and the form can be closed and deleted
    // before the fill returns.
    const QPointer<PrintWindowForm> alive(this);
    bool filled = false;
    switch (sheet) {
    case Sheet::Record:
        filled = m_owner.FillMedicalRecordReport();
        break;
    case Sheet::Prescription:
        filled = m_owner.FillPrescriptionReport();
        break;
    case Sheet::Bill:
        filled = m_owner.FillChargeSheetReport();
        break;
    }
    // The pointer is tested first: m_jobRunning is a member and must not be read once the form is
    // gone.
    if (!alive || !m_jobRunning) {
        return;
    }
    // A sheet that could not be filled is not printed empty: it counts as failed.
    if (!filled) {
        sheetPrinted(sheet, ReportViewer::PrintOutcome::Failed);
        return;
    }
    // The viewer is the form's: it tells nothing once the form has gone.
    viewer->Print(true, [this, sheet](ReportViewer::PrintOutcome outcome) { sheetPrinted(sheet, outcome); });
}

void PrintWindowForm::sheetPrinted(Sheet sheet, ReportViewer::PrintOutcome outcome)
{
    // An answer that arrives after cancelJob neither adds a note nor starts another step.
    if (!m_jobRunning) {
        return;
    }
    if (outcome == ReportViewer::PrintOutcome::Cancelled) {
        m_notPrinted.push_back(sheetName(sheet) + QStringLiteral("已取消打印"));
    } else if (outcome == ReportViewer::PrintOutcome::Failed) {
        m_notPrinted.push_back(sheetName(sheet) + QStringLiteral("打印失败"));
    }
    // A timer instead of a direct call lets the viewer's callback return before the next sheet
    // reloads the report.
    m_stepTimer->start(0);
}

void PrintWindowForm::finishJob()
{
    if (!m_notPrinted.isEmpty()) {
        // Only a job that printed every ticked sheet closes the window; otherwise the user sees what is missing
        // and can print again.
        m_jobRunning = false;
        // A failed record and a cancelled prescription read "病历表打印失败，处方笺已取消打印，请重新打印".
        showStatus(m_notPrinted.join(QStringLiteral("，")) + QStringLiteral("，请重新打印"));
        return;
    }
    // m_jobRunning stays true through the countdown, so no second job can start. The 3 in the text
    // is written out and has to match m_countdown.
    m_countdown = 3;
    setStatusText(QStringLiteral("打印完成，即将关闭窗口 3"));
    m_countdownTimer->start(m_countdownStepMs);
}

void PrintWindowForm::countdownTick()
{
    // The first tick comes one step after finishJob has set the 3, so the ticks show 2 and 1 and
    // the third closes the window.
    --m_countdown;
    if (m_countdown > 0) {
        setStatusText(QStringLiteral("打印完成，即将关闭窗口 ") + QString::number(m_countdown));
        return;
    }
    m_countdownTimer->stop();
    m_jobRunning = false;
    close();
}

void PrintWindowForm::cancelJob()
{
    // The flag goes down before CancelPrinting, because that can bring sheetPrinted an answer from
    // an open dialog; with the flag still up, the next sheet would be started.
    m_jobRunning = false;
    m_stepTimer->stop();
    m_countdownTimer->stop();
    viewer->CancelPrinting();
}

void PrintWindowForm::keyPressEvent(QKeyEvent* event)
{
    // A key that WindowKeys answers stops here; the rest get Qt's usual handling.
    if (!WindowKeys::Answer(*this, *event)) {
        QWidget::keyPressEvent(event);
    }
}

void PrintWindowForm::closeEvent(QCloseEvent* event)
{
    // A running job ends before the window goes; a print dialog still open answers "cancelled".
    cancelJob();
    // The base class accepts the close, after which WA_DeleteOnClose deletes the form.
    QWidget::closeEvent(event);
}
