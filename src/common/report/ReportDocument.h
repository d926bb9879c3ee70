#pragma once

#include "common/report/ReportObject.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// A report laid out into pages: every text line, line and area placed in centimetres on its page. Text is
// measured once, with the fonts the report names, so the preview, the printer and a PDF show the same pages.
class ReportDocument
{
public:
    struct Item
    {
        enum class Kind
        {
            Fill,
            Rule,
            Frame,
            TextLine,
        };
        Kind kind = Kind::TextLine;
        // Centimetres, from the paper's top left corner. A rule runs from the top left to the bottom right: its
        // height is negative for a line that rises to the right.
        QRectF rect;
        QString text;
        ReportFont font;
        int32_t align = 33;
        uint32_t color = 0; // blue-green-red
        double penWidth = 0.75;
    };
    struct Page
    {
        std::vector<Item> items;
    };

    // Lays the report out; `printTime` fills the print-time system variables.
    static ReportDocument Build(const ReportObject& report, const QDateTime& printTime);

    double PaperWidth() const { return m_paperWidth; }
    double PaperHeight() const { return m_paperHeight; }
    const std::vector<Page>& Pages() const { return m_pages; }
    // Every text of a page, in placement order, one per line (what a reader of the page would find).
    QString PageText(size_t page) const;

    // Paints one page with the painter's device units mapped from centimetres by `pixelsPerCm`.
    void PaintPage(size_t page, QPainter& painter, double pixelsPerCm) const;
    // Paints items the same way: areas first, then lines, then texts.
    static void PaintItems(const std::vector<Item>& items, QPainter& painter, double pixelsPerCm);
    // The pages a print sends: every page, or one blank page for a report without any.
    size_t PrintedPageCount() const { return std::max<size_t>(1, m_pages.size()); }
    // Page `page` of a print onto the printer or PDF writer `painter` is open on, a new sheet begun for every page
    // but the first; false when the device refuses the sheet.
    bool PrintPage(size_t page, QPainter& painter, QPagedPaintDevice& device) const;
    // Every page onto a printer or PDF writer whose page size is already set; false when the device cannot be
    // painted on or refuses a page.
    bool PrintTo(QPagedPaintDevice& device) const;
    // A PDF of every page, written atomically.
    bool WritePdf(const QString& path) const;

private:
    double m_paperWidth = 21.0;
    double m_paperHeight = 29.7;
    std::vector<Page> m_pages;
};
