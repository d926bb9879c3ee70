#include "common/report/ReportViewer.h"

#include "common/exui/MessageBox.h"
#include "common/report/ReportPrintSettings.h"

#include <QFrame>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>

// The pages one under the other, as wide as the preview allows.
class ReportPagesView : public QWidget
{
public:
    explicit ReportPagesView(const ReportDocument& document)
        : m_document(document)
    {}

    void Relayout(int width)
    {
        const double paperWidth = std::max(1.0, m_document.PaperWidth());
        m_pixelsPerCm = std::max(4.0, (width - 2.0 * kGap) / paperWidth);
        const int pageHeight = static_cast<int>(std::lround(m_document.PaperHeight() * m_pixelsPerCm));
        const auto pages = static_cast<int64_t>(m_document.Pages().size());
        const int64_t height = pages * (pageHeight + kGap) + kGap;
        setFixedSize(width, static_cast<int>(std::clamp<int64_t>(height, 1, QWIDGETSIZE_MAX)));
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0xE0, 0xE0, 0xE0));
        const int pageWidth = static_cast<int>(std::lround(m_document.PaperWidth() * m_pixelsPerCm));
        const int pageHeight = static_cast<int>(std::lround(m_document.PaperHeight() * m_pixelsPerCm));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Only the pages in the part to paint: a long report scrolls through many.
        const int pitch = std::max(1, pageHeight + kGap);
        const size_t first = static_cast<size_t>(std::max(0, (event->rect().top() - kGap) / pitch));
        const size_t last = static_cast<size_t>(std::max(0, event->rect().bottom() / pitch));
        for (size_t i = first; i <= last && i < m_document.Pages().size(); ++i) {
            const int top = kGap + static_cast<int>(i) * (pageHeight + kGap);
            painter.save();
            painter.translate(kGap, top);
            painter.fillRect(QRect(0, 0, pageWidth, pageHeight), Qt::white);
            // Fonts are in points: a scale that makes the widget's dots centimetres of paper keeps them true.
            const double scale = m_pixelsPerCm * 2.54 / logicalDpiX();
            painter.scale(scale, scale);
            m_document.PaintPage(i, painter, logicalDpiX() / 2.54);
            painter.restore();
        }
    }

private:
    static constexpr int kGap = 8;
    const ReportDocument& m_document;
    double m_pixelsPerCm = 20;
};

ReportViewer::ReportViewer(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages = new ReportPagesView(m_document);
    m_scroll->setWidget(m_pages);
    layout->addWidget(m_scroll);
    m_printTimer = new QTimer(this);
    m_printTimer->setSingleShot(true);
    connect(m_printTimer, &QTimer::timeout, this, &ReportViewer::printSomePages);
}

// A print still under way when the viewer goes ends with it, and tells nobody.
ReportViewer::~ReportViewer() = default;

void ReportViewer::SetBorderStyle(int32_t style)
{
    m_scroll->setFrameShape(style == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
}

ReportDocument ReportViewer::buildDocument() const
{
    ReportObject& report = *m_report;
    if (!m_settingsFile.IsEmpty()) {
        ReportPrintSettings::Load(m_settingsFile).ApplyTo(report.Page);
    }
    return ReportDocument::Build(report, m_fixedPrintTime.isValid() ? m_fixedPrintTime : QDateTime::currentDateTime());
}

void ReportViewer::Start()
{
    if (!m_report) {
        return;
    }
    m_document = buildDocument();
    m_started = true;
    m_pages->Relayout(pagesWidth());
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportViewer::Stop()
{
    m_document = ReportDocument();
    m_started = false;
    m_pages->Relayout(pagesWidth());
}

// The viewer's own width less a vertical scroll bar: right before the first layout pass the scroll area's
// viewport does not have its size yet.
int ReportViewer::pagesWidth() const
{
    return std::max(50, width() - m_scroll->verticalScrollBar()->sizeHint().width() - 2 * m_scroll->frameWidth());
}

void ReportViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pages->Relayout(pagesWidth());
}

void ReportViewer::DoToolbarCommand(int32_t command)
{
    if (command != 3 && command != 4) {
        return;
    }
    ReportPrintSettings settings =
        m_settingsFile.IsEmpty() ? ReportPrintSettings() : ReportPrintSettings::Load(m_settingsFile);
    ReportPage page = m_report ? m_report->Page : ReportPage();
    settings.ApplyTo(page);
    QPrinter printer(QPrinter::HighResolution);
    settings.ApplyTo(printer, page);
    printer.setFullPage(false);
    printer.setPageMargins(
        QMarginsF(page.LeftMargin * 10, page.TopMargin * 10, page.RightMargin * 10, page.BottomMargin * 10),
        QPageLayout::Millimeter);
    const QPointer<ReportViewer> alive(this);
    // On the heap: the window that owns the dialog may go while it is open, and takes the dialog with it.
    QPointer<QDialog> dialog;
    if (command == 3) {
        dialog = new QPageSetupDialog(&printer, this);
    } else {
        dialog = new QPrintDialog(&printer, this);
        dialog->setWindowTitle(QStringLiteral("打印机设置"));
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    if (!alive || !accepted) {
        return;
    }
    if (command == 3) {
        settings.TakePageFrom(printer);
    } else {
        settings.TakePrinterFrom(printer);
    }
    if (!m_settingsFile.IsEmpty() && settings.standing.Refused()) {
        // The file is kept for whoever can mend it; the choice made is not kept.
        MessageBox::Show(Text("打印提示"),
                         Text("打印设置文件无法读取，本次") + Text(command == 3 ? "页面设置" : "打印机设置")
                             + Text("未保存，原文件保持不变：\r\n") + m_settingsFile
                             + Text("\r\n\r\n请检查该文件，或将其删除后重新设置。"),
                         Text("确定"));
        return;
    }
    if (!m_settingsFile.IsEmpty()) {
        settings.Save(m_settingsFile);
    }
    if (m_started) {
        Start();
    }
}

// One print under way: the pages laid out for it and the printer they go to, a few at a time.
struct ReportViewer::PrintRun
{
    ReportDocument document;
    std::unique_ptr<QPrinter> printer;
    QPainter painter; // after the printer: it ends before the printer goes
    size_t nextPage = 0;
    PrintFinished finished;
};

void ReportViewer::Print(bool withDialog, PrintFinished finished)
{
    if (!m_report || m_run) {
        finished(PrintOutcome::Failed);
        return;
    }
    const QPointer<ReportViewer> alive(this);
    try {
        ReportPrintSettings settings =
            m_settingsFile.IsEmpty() ? ReportPrintSettings() : ReportPrintSettings::Load(m_settingsFile);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        settings.ApplyTo(*printer, m_report->Page);
        printer->setDocName(
            QString::fromUtf16(m_report->Title.Units().data(), static_cast<qsizetype>(m_report->Title.Length())));
        m_cancelled = false;
        if (withDialog) {
            bool accepted = false;
            if (m_printDialog) {
                // A copy: the dialog may take this viewer, and the function it holds, with it.
                const PrintDialog dialog = m_printDialog;
                accepted = dialog(*printer);
            } else {
                const QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), this);
                accepted = dialog->exec() == QDialog::Accepted;
                delete dialog.data();
            }
            // The window may have gone, or be closing, while the dialog was open: then nothing is printed and
            // nothing of it is touched.
            if (!alive) {
                return;
            }
            if (!accepted || m_cancelled) {
                finished(PrintOutcome::Cancelled);
                return;
            }
            settings.TakePrinterFrom(*printer);
            if (!m_settingsFile.IsEmpty()) {
                settings.Save(m_settingsFile);
            }
            printer->setFullPage(true);
            printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        }
        auto run = std::make_unique<PrintRun>();
        run->document = buildDocument();
        run->printer = std::move(printer);
        run->finished = std::move(finished);
        if (!run->painter.begin(run->printer.get())) {
            run->finished(PrintOutcome::Failed);
            return;
        }
        m_run = std::move(run);
        m_printTimer->start(0);
    } catch (const std::bad_alloc&) {
        // The memory ran out laying the pages out: nothing was printed.
        if (alive && finished) {
            finished(PrintOutcome::Failed);
        }
    }
}

size_t ReportViewer::PagesPrinted() const
{
    return m_run ? m_run->nextPage : 0;
}

void ReportViewer::printSomePages()
{
    if (!m_run) {
        return;
    }
    // Pages for a few frames' time, then back to the event loop: the window answers between them.
    constexpr auto kSlice = std::chrono::milliseconds(30);
    const auto start = std::chrono::steady_clock::now();
    const size_t pages = m_run->document.PrintedPageCount();
    try {
        while (m_run->nextPage < pages) {
            if (!m_run->document.PrintPage(m_run->nextPage++, m_run->painter, *m_run->printer)) {
                finishPrinting(PrintOutcome::Failed);
                return;
            }
            if (std::chrono::steady_clock::now() - start > kSlice) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        finishPrinting(PrintOutcome::Failed);
        return;
    }
    if (m_run->nextPage < pages) {
        m_printTimer->start(0);
        return;
    }
    finishPrinting(m_run->painter.end() ? PrintOutcome::Printed : PrintOutcome::Failed);
}

void ReportViewer::finishPrinting(PrintOutcome outcome)
{
    m_printTimer->stop();
    // The run is over before it is told: whoever is told may print again.
    const std::unique_ptr<PrintRun> run = std::move(m_run);
    if (run->painter.isActive()) {
        if (outcome == PrintOutcome::Cancelled) {
            run->printer->abort();
        }
        run->painter.end();
    }
    run->finished(outcome);
}

void ReportViewer::CancelPrinting()
{
    m_cancelled = true;
    if (m_run) {
        finishPrinting(PrintOutcome::Cancelled);
    }
}
