#include "common/report/ReportViewer.h"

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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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
        const auto pages = static_cast<int>(m_document.Pages().size());
        setFixedSize(width, std::max(1, pages * (pageHeight + kGap) + kGap));
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
        const int pageWidth = static_cast<int>(std::lround(m_document.PaperWidth() * m_pixelsPerCm));
        const int pageHeight = static_cast<int>(std::lround(m_document.PaperHeight() * m_pixelsPerCm));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (size_t i = 0; i < m_document.Pages().size(); ++i) {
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
}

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
    if (!m_settingsFile.IsEmpty()) {
        settings.Save(m_settingsFile);
    }
    if (m_started) {
        Start();
    }
}

ReportViewer::PrintOutcome ReportViewer::Print(bool withDialog)
{
    if (!m_report) {
        return PrintOutcome::Failed;
    }
    ReportPrintSettings settings =
        m_settingsFile.IsEmpty() ? ReportPrintSettings() : ReportPrintSettings::Load(m_settingsFile);
    const ReportDocument document = buildDocument();
    QPrinter printer(QPrinter::HighResolution);
    settings.ApplyTo(printer, m_report->Page);
    printer.setDocName(
        QString::fromUtf16(m_report->Title.Units().data(), static_cast<qsizetype>(m_report->Title.Length())));
    m_cancelled = false;
    if (withDialog) {
        const QPointer<ReportViewer> alive(this);
        bool accepted = false;
        if (m_printDialog) {
            // A copy: the dialog may take this viewer, and the function it holds, with it.
            const PrintDialog dialog = m_printDialog;
            accepted = dialog(printer);
        } else {
            const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, this);
            accepted = dialog->exec() == QDialog::Accepted;
            delete dialog.data();
        }
        // The window may have gone, or be closing, while the dialog was open: then nothing is printed and
        // nothing of it is touched.
        if (!alive) {
            return PrintOutcome::Cancelled;
        }
        if (!accepted || m_cancelled) {
            return PrintOutcome::Cancelled;
        }
        settings.TakePrinterFrom(printer);
        if (!m_settingsFile.IsEmpty()) {
            settings.Save(m_settingsFile);
        }
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    return document.PrintTo(printer) ? PrintOutcome::Printed : PrintOutcome::Failed;
}
