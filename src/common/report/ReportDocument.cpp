/*
 * Turns a report into pages of drawable items measured in centimetres, and paints those pages on a
 * screen, printer or PDF. Build lays the report header bands into one endless flow of groups, cuts
 * that flow into pages, and then adds the page header and footer items to each page. Texts are
 * measured on a fixed surface through a shared font cache, so line and page breaks are settled
 * before an output device is known. Painting only scales the finished items, which is why one
 * built document can go to several devices.
 */
#include "common/report/ReportDocument.h"

#include "common/exui/ExuiFont.h"
#include "common/report/ReportChartLayout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// Text is measured on a 1200 dpi surface, fine enough that the printed result does not depend on the device.
constexpr double kMeasureDpi = 1200.0;
// 1200 / 2.54 gives about 472.44 pixels per centimetre; widths are multiplied by it before
// measuring, and measured heights are divided by it.
constexpr double kMeasurePixelsPerCm = kMeasureDpi / 2.54;
// Slack in centimetres for comparing sums of doubles, so that two edges meant to touch do not
// count as overlapping or overflowing.
constexpr double kEpsilon = 1e-6;

using Item = ReportDocument::Item;

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

// Used both for measuring and for painting, so both resolve to the same face. The size is held at
// 1 point or more because Qt refuses a point size of zero or less.
QFont makeFont(const ReportFont& font)
{
    ExuiFont::InstallSubstitutions();
    QFont qfont(toQString(font.Name));
    qfont.setPointSizeF(std::max(1.0, font.Point));
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    return qfont;
}

const QImage& measureSurface()
{
    static const QImage surface = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = static_cast<int>(std::lround(kMeasureDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return surface;
}

// The lowest byte is red: 0x0000FF gives red and 0xFF0000 gives blue. The top byte is ignored.
QColor fromBgr(uint32_t bgr)
{
    return QColor(
        static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// The fonts of one layout with their measures, each made once: a report names few fonts but may place many boxes.
class FontCache
{
public:
    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };
    // The returned reference stays valid while further fonts are added, since each entry has its
    // own allocation; layoutText relies on this. The key must hold every font field that makeFont
    // reads, or two different fonts would share one entry.
    const Entry& get(const ReportFont& font)
    {
        const auto key = std::make_tuple(font.Name, font.Point, font.Bold, font.Italic, font.Underline, font.StrikeOut);
        auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            QFont qfont = makeFont(font);
            QFontMetricsF metrics(qfont, const_cast<QImage*>(&measureSurface()));
            found = m_entries.emplace(key, std::make_unique<Entry>(Entry{qfont, metrics})).first;
        }
        return *found->second;
    }

private:
    using Key = std::tuple<Text, double, bool, bool, bool, bool>;
    std::map<Key, std::unique_ptr<Entry>> m_entries;
};

// The lines of a text as the box prints them: forced breaks kept, wrapped at the box width when asked.
struct TextBlock
{
    std::vector<QString> lines;
    ReportFont font;
    double lineHeight = 0; // centimetres, spacing included
    // In centimetres, without the spacing that would follow the last line.
    double height = 0;
};

// Splits a text into printed lines at a width in centimetres. Shrinking applies only to text that
// does not wrap, and the font finally used is handed back in the block, because painting needs it
// and not the box's own.
TextBlock layoutText(
    FontCache& fonts, const QString& text, ReportFont font, const ReportTextFormat& format, double widthCm, bool shrink)
{
    QString prepared = text;
    // The pair must be replaced first; otherwise its two characters would each become a break and
    // add an empty line.
    prepared.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    prepared.replace(QLatin1Char('\r'), QChar::LineSeparator);
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto* device = const_cast<QImage*>(&measureSurface());
    const double widthPx = std::max(1.0, widthCm * kMeasurePixelsPerCm);

    if (shrink && !format.WordWrap) {
        // Each round scales the size by the ratio of box to widest line and takes off another 0.1
        // point, so it always moves down: 12 points at twice the box width becomes 12 * 0.5 - 0.1
        // = 5.9. At 4 points it stops, even if the text is still too wide.
        for (int attempt = 0; attempt < 40 && font.Point > 4.0; ++attempt) {
            const QFontMetricsF& metrics = fonts.get(font).metrics;
            double widest = 0;
            for (const QString& line : prepared.split(QChar::LineSeparator)) {
                widest = std::max(widest, metrics.horizontalAdvance(line));
            }
            if (widest <= widthPx) {
                break;
            }
            font.Point = std::max(4.0, font.Point * widthPx / widest - 0.1);
        }
    }

    TextBlock block;
    block.font = font;
    const FontCache::Entry& measured = fonts.get(font);
    const QFont& qfont = measured.font;
    const QFontMetricsF& metrics = measured.metrics;
    // The spacing is in points: 6 points are 6 / 72 * 1200 = 100 pixels, or about 0.21 cm added to
    // each line.
    block.lineHeight = (metrics.height() + format.LineSpacing / 72.0 * kMeasureDpi) / kMeasurePixelsPerCm;
    if (!format.WordWrap) {
        // Splitting an empty text still yields one empty line, so the block has at least one line
        // here too.
        for (const QString& line : prepared.split(QChar::LineSeparator)) {
            block.lines.push_back(line);
        }
    } else {
        QTextLayout layout(prepared, qfont, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where the line ends, so it has to be set before the line's start
            // and length are read.
            line.setLineWidth(widthPx);
            QString piece = prepared.mid(line.textStart(), line.textLength());
            // A line's range can take in its break character and the spaces at the wrap. They are
            // cut off; a line holding nothing else stays in the block as an empty one and keeps
            // its height.
            while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back() == QLatin1Char(' '))) {
                piece.chop(1);
            }
            block.lines.push_back(piece);
        }
        layout.endLayout();
        if (block.lines.empty()) {
            block.lines.push_back({});
        }
    }
    // Spacing lies between lines only, so one share is taken off: three lines with 6 point spacing
    // measure 3 * lineHeight - 0.21 cm.
    block.height = block.lineHeight * static_cast<double>(block.lines.size()) - format.LineSpacing / 72.0 * 2.54;
    return block;
}

// A piece of the flow that stays on one page: a line of text, a rule, a table row.
struct Group
{
    // Top, bottom and the rectangles of the items share one coordinate system, so Build can move a
    // whole group with a single offset.
    double top = 0;
    double bottom = 0;
    bool breakBefore = false;
    std::vector<Item> items;
};

// Keeps references to the report and the font cache, so both must outlive it. Its methods change
// neither; they append to the caller's groups. Each sub-report gets a Builder of its own that
// shares the cache and the print time.
class Builder
{
public:
    Builder(const ReportObject& report, const QDateTime& printTime, FontCache& fonts)
        : m_report(report)
        , m_printTime(printTime)
        , m_fonts(fonts)
    {}

    // The groups of one band whose top lies at `y` (flow or page coordinates); answers the band's height.
    double layoutSection(const ReportSection& section, double x, double y, std::vector<Group>& out) const;

private:
    QString boxText(const ReportStaticBox& box) const;
    void
    layoutStaticBox(const ReportStaticBox& box, double x, double y, TextBlock& block, std::vector<Group>& out) const;
    double layoutGrid(const ReportFreeGrid& grid, double x, double y, std::vector<Group>& out) const;

    const ReportObject& m_report;
    QDateTime m_printTime;
    FontCache& m_fonts;
};

// The box's own text comes first and the value is appended: "No. " with a parameter holding "17"
// prints "No. 17". A parameter name takes precedence over a system variable, even when the report
// has no such parameter; then only the box's text is left.
QString Builder::boxText(const ReportStaticBox& box) const
{
    QString text = toQString(box.Text);
    if (!box.Parameter.IsEmpty()) {
        if (const ReportParameter* parameter = m_report.ParameterByName(box.Parameter)) {
            text += toQString(parameter->AsString);
        }
    } else if (box.SystemVariable == Text("PrintDateTime")) {
        text += m_printTime.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
    } else if (box.SystemVariable == Text("PrintDate")) {
        text += m_printTime.toString(QStringLiteral("yyyy年MM月dd日"));
    }
    return text;
}

// Expects the block already laid out and y already shifted. Background and border form one group
// and each line of text another, so a long text can continue on the next page between two lines.
void Builder::layoutStaticBox(
    const ReportStaticBox& box, double x, double y, TextBlock& block, std::vector<Group>& out) const
{
    const QRectF rect(x + box.Left, y + box.Top, box.Width, std::max(box.Height, box.CanGrow ? block.height : 0.0));
    Group frame{rect.top(), rect.bottom(), false, {}};
    // A negative colour means no background, so it must be tested before the cast to unsigned.
    if (box.BackColor >= 0) {
        frame.items.push_back({Item::Kind::Fill, rect, {}, {}, 0, static_cast<uint32_t>(box.BackColor), 0});
    }
    if (box.Border.Styles != 0) {
        frame.items.push_back(
            {Item::Kind::Frame, rect, {}, {}, box.Border.Styles, box.Border.Pen.Color, box.Border.Pen.Width});
    }
    if (!frame.items.empty()) {
        out.push_back(std::move(frame));
    }
    // The alignment is a sum of a horizontal part below 16 and a vertical part: 34 is 32 + 2,
    // middle and centred.
    const int32_t vertical = box.TextFormat.TextAlign - box.TextFormat.TextAlign % 16;
    double lineTop = rect.top();
    // Only a text shorter than the box is moved: 1.2 cm in a 2 cm box starts 0.4 cm down when
    // centred. A taller one starts at the top and runs past the bottom.
    if (block.height < rect.height()) {
        lineTop += vertical == 32   ? (rect.height() - block.height) / 2
                   : vertical == 64 ? rect.height() - block.height
                                    : 0;
    }
    const int32_t horizontal = box.TextFormat.TextAlign % 16;
    for (const QString& line : block.lines) {
        const QRectF lineRect(rect.left(), lineTop, rect.width(), block.lineHeight);
        // An empty line produces no item, but the step below still happens, so blank lines keep
        // their room.
        if (!line.isEmpty()) {
            out.push_back({lineRect.top(),
                           lineRect.bottom(),
                           false,
                           {{Item::Kind::TextLine, lineRect, line, block.font, horizontal + 32, 0, 0}}});
        }
        lineTop += block.lineHeight;
    }
}

// Makes one group per row, so a page break falls between rows and not through one. Rows and
// columns are counted from 1. Answers the height of the rows together, without the grid's own top.
double Builder::layoutGrid(const ReportFreeGrid& grid, double x, double y, std::vector<Group>& out) const
{
    const double left = x + grid.Left;
    double width = 0;
    for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
        width += grid.ColumnAt(c).Width;
    }
    double rowTop = y + grid.Top;
    for (int32_t r = 1; r <= grid.RowCount(); ++r) {
        const double height = grid.RowAt(r).Height;
        Group row{rowTop, rowTop + height, false, {}};
        // Each row brings its lower rule; only the first brings an upper one as well, so the rule
        // between two rows is drawn once.
        if (r == 1) {
            row.items.push_back({Item::Kind::Rule,
                                 QRectF(left, rowTop, width, 0),
                                 {},
                                 {},
                                 0,
                                 grid.RowLinePen.Color,
                                 grid.RowLinePen.Width});
        }
        row.items.push_back({Item::Kind::Rule,
                             QRectF(left, rowTop + height, width, 0),
                             {},
                             {},
                             0,
                             grid.RowLinePen.Color,
                             grid.RowLinePen.Width});
        double cellLeft = left;
        // Starts at 0 for the left edge, so three columns get four vertical rules.
        for (int32_t c = 0; c <= grid.ColumnCount(); ++c) {
            if (c > 0) {
                cellLeft += grid.ColumnAt(c).Width;
            }
            row.items.push_back({Item::Kind::Rule,
                                 QRectF(cellLeft, rowTop, 0, height),
                                 {},
                                 {},
                                 0,
                                 grid.ColLinePen.Color,
                                 grid.ColLinePen.Width});
        }
        cellLeft = left;
        for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
            const double cellWidth = grid.ColumnAt(c).Width;
            // A place without a cell prints nothing but still takes up its column's width.
            if (const ReportFreeGridCell* cell = grid.FindCell(r, c)) {
                const QRectF rect(cellLeft, rowTop, cellWidth, height);
                if (cell->Border.Styles != 0) {
                    row.items.push_back({Item::Kind::Frame,
                                         rect,
                                         {},
                                         {},
                                         cell->Border.Styles,
                                         cell->Border.Pen.Color,
                                         cell->Border.Pen.Width});
                }
                if (!cell->Text.IsEmpty()) {
                    // The rectangle is the whole cell, so the vertical alignment is left for
                    // painting to apply, unlike the lines of a box, whose position is already
                    // worked out.
                    row.items.push_back({Item::Kind::TextLine,
                                         rect,
                                         toQString(cell->Text),
                                         cell->Font,
                                         cell->TextFormat.TextAlign,
                                         0,
                                         0});
                }
            }
            cellLeft += cellWidth;
        }
        out.push_back(std::move(row));
        rowTop += height;
    }
    return rowTop - (y + grid.Top);
}

// Works in three steps: measure every text, find how far each control is pushed down, then emit
// the groups. The texts must come first, since the pushes depend on how much the boxes grow.
double Builder::layoutSection(const ReportSection& section, double x, double y, std::vector<Group>& out) const
{
    struct Placed
    {
        const ReportControl* control;
        // How much taller than its set height the box prints; it stays 0 for anything but a
        // growing static box.
        double growth;
        // How far the control is moved down by the growth of what lies above it.
        double shift;
        TextBlock block;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < section.Controls.Count(); ++i) {
        ReportControl* control = section.Controls.Item(i);
        Placed p{control, 0, 0, {}};
        if (const ReportStaticBox* box = control->AsStaticBox()) {
            p.block = layoutText(m_fonts, boxText(*box), box->Font, box->TextFormat, box->Width, box->ShrinkFontToFit);
            if (box->CanGrow) {
                p.growth = std::max(0.0, p.block.height - box->Height);
            }
        }
        placed.push_back(std::move(p));
    }
    // A growing box pushes down what lies wholly below it, and what that pushes, in the order of the tops.
    std::stable_sort(
        placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.control->Top < b.control->Top; });
    double deepest = section.Height;
    double extra = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        // Sorting by top means that whatever lies above a control has its final shift by now. If a
        // box grows by 0.5 and the one below it by 0.2, a control under both moves by 0.7.
        for (size_t j = 0; j < i; ++j) {
            const ReportControl& above = *placed[j].control;
            if (above.Top + above.Height <= placed[i].control->Top + kEpsilon) {
                // The largest push counts, not the sum: boxes side by side growing by 0.5 and 0.3
                // move a control below them by 0.5.
                placed[i].shift = std::max(placed[i].shift, placed[j].shift + placed[j].growth);
            }
        }
        extra = std::max(extra, placed[i].shift + placed[i].growth);
    }
    for (Placed& p : placed) {
        const ReportControl& control = *p.control;
        const double top = y + p.shift;
        if (const ReportStaticBox* box = control.AsStaticBox()) {
            layoutStaticBox(*box, x, top, p.block, out);
            deepest = std::max(deepest,
                               p.shift + control.Top + std::max(control.Height, box->CanGrow ? p.block.height : 0.0));
        } else if (const ReportFreeGrid* grid = control.AsFreeGrid()) {
            // The rows decide the depth here, not the control's set height. A grid with taller
            // rows can deepen the band, but it pushes no other control down.
            deepest = std::max(deepest, p.shift + control.Top + layoutGrid(*grid, x, top, out));
        } else if (const ReportLine* line = control.AsLine()) {
            const QRectF rect(x + control.Left, top + control.Top, control.Width, control.Height);
            // A background colour, when set, replaces the pen's colour for a line.
            const uint32_t color =
                control.BackColor >= 0 ? static_cast<uint32_t>(control.BackColor) : line->LinePen.Color;
            out.push_back(
                {rect.top(), rect.bottom(), false, {{Item::Kind::Rule, rect, {}, {}, 0, color, line->LinePen.Width}}});
            deepest = std::max(deepest, p.shift + control.Top + control.Height);
        } else if (const ReportChart* chart = control.AsChart()) {
            const QRectF rect(x + control.Left, top + control.Top, control.Width, control.Height);
            Group group{rect.top(), rect.bottom(), false, {}};
            if (control.BackColor >= 0) {
                group.items.push_back({Item::Kind::Fill, rect, {}, {}, 0, static_cast<uint32_t>(control.BackColor), 0});
            }
            if (control.Border.Styles != 0) {
                group.items.push_back({Item::Kind::Frame,
                                       rect,
                                       {},
                                       {},
                                       control.Border.Styles,
                                       control.Border.Pen.Color,
                                       control.Border.Pen.Width});
            }
            std::vector<Item> drawn = LayoutChart(*chart, rect);
            // The chart's items join its background and border in one group, so a page break
            // cannot separate them.
            group.items.insert(
                group.items.end(), std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end()));
            out.push_back(std::move(group));
            deepest = std::max(deepest, p.shift + control.Top + control.Height);
        } else if (const ReportSubReport* sub = control.AsSubReport()) {
            // The sub-report's own bands, one under the other, from the control's place.
            const Builder inner(sub->Report(), m_printTime, m_fonts);
            const double subTop = top + control.Top;
            double subY = subTop;
            for (const auto& band : sub->Report().Sections) {
                // Only the report header bands of the sub-report are placed; its page headers,
                // page footers and page break settings play no part here. Their groups join the
                // outer flow, so a sub-report can run over several pages.
                if (band->SectionKind == ReportSection::Kind::ReportHeader) {
                    subY += inner.layoutSection(*band, x + control.Left, subY, out);
                }
            }
            deepest = std::max(deepest, p.shift + control.Top + std::max(control.Height, subY - subTop));
        } else if (const ReportShapeBox* shape = control.AsShapeBox()) {
            const QRectF rect(x + control.Left, top + control.Top, control.Width, control.Height);
            Group group{rect.top(), rect.bottom(), false, {}};
            if (control.BackColor >= 0) {
                group.items.push_back({Item::Kind::Fill, rect, {}, {}, 0, static_cast<uint32_t>(control.BackColor), 0});
            }
            // 15 is 1 + 2 + 4 + 8, all four sides.
            group.items.push_back({Item::Kind::Frame, rect, {}, {}, 15, shape->LinePen.Color, shape->LinePen.Width});
            out.push_back(std::move(group));
            deepest = std::max(deepest, p.shift + control.Top + control.Height);
        }
    }
    // The controls are laid out either way; a band that may not grow just reports its set height,
    // and the next band starts there.
    if (!section.CanGrow) {
        return section.Height;
    }
    // Adding the growth to the set height keeps the free space at the bottom: a 3 cm band whose
    // upper box grows by 0.5 becomes 3.5 cm, though nothing reaches below 3.
    return std::max({section.Height + extra, deepest});
}

} // namespace

// Places sections of the kinds report header, page header and page footer, and passes over others.
// The result has at least one page, even for a report without sections.
ReportDocument ReportDocument::Build(const ReportObject& report, const QDateTime& printTime)
{
    ReportDocument document;
    const ReportPage& page = report.Page;
    document.m_paperWidth = page.Landscape ? page.PaperHeight : page.PaperWidth;
    document.m_paperHeight = page.Landscape ? page.PaperWidth : page.PaperHeight;
    FontCache fonts;
    const Builder builder(report, printTime, fonts);

    double headerHeight = 0;
    double footerHeight = 0;
    for (const auto& section : report.Sections) {
        if (section->SectionKind == ReportSection::Kind::PageHeader) {
            headerHeight += section->Height;
        } else if (section->SectionKind == ReportSection::Kind::PageFooter) {
            footerHeight += section->Height;
        }
    }
    const double contentTop = page.TopMargin + headerHeight;
    // On 29.7 cm paper with margins of 2 cm each, a 1.5 cm header and a 1 cm footer, 23.2 cm
    // remain. The lower limit covers margins and bands that use up the paper, as each page break
    // advances by this height.
    const double contentHeight =
        std::max(ReportPage::kLeastBandHeight,
                 document.m_paperHeight - page.TopMargin - page.BottomMargin - headerHeight - footerHeight);

    // The flow of every report header, one under the other.
    std::vector<Group> flow;
    double flowY = 0;
    for (const auto& section : report.Sections) {
        if (section->SectionKind != ReportSection::Kind::ReportHeader) {
            continue;
        }
        const size_t first = flow.size();
        const double height = builder.layoutSection(*section, page.LeftMargin, flowY, flow);
        if (section->NewPageBefore) {
            // An empty group of no height serves as the break mark. It goes in front of the band's
            // groups so that the stable sort keeps it ahead of those with the same top.
            flow.insert(flow.begin() + static_cast<std::ptrdiff_t>(first), Group{flowY, flowY, true, {}});
        }
        flowY += height;
        if (section->NewPageAfter) {
            // Lies at the top of the following band and was added before it, so it also sorts
            // ahead of that band's groups.
            flow.push_back(Group{flowY, flowY, true, {}});
        }
    }
    // Groups arrive control by control. The paging below needs them from top to bottom, because a
    // break moves everything that comes later.
    std::stable_sort(flow.begin(), flow.end(), [](const Group& a, const Group& b) { return a.top < b.top; });

    // Pages: a group that would cross the bottom of the content area starts the next page, with all that follows.
    document.m_pages.emplace_back();
    // The blank space added by all breaks so far; every later group is moved down by it.
    double offset = 0;
    double pageStart = 0;
    bool pageHasContent = false;
    for (Group& group : flow) {
        const double top = group.top + offset;
        const double bottom = group.bottom + offset;
        // A group taller than the content area is not moved, since no page could hold it; it stays
        // where it is and runs past the bottom.
        const bool overflows = bottom > pageStart + contentHeight + kEpsilon && bottom - top <= contentHeight;
        // Without content on the page, or at its very top, nothing breaks. So a first band asking
        // for a new page leaves no blank page, and two marks at the same place make one break.
        if (pageHasContent && top > pageStart + kEpsilon && (group.breakBefore || overflows)) {
            const double nextStart = pageStart + contentHeight;
            // With 20 cm of content, a line from 19.8 to 20.3 moves to 20: the offset grows by
            // 0.2, and a group at 20.3 then lands at 20.5.
            offset += nextStart - top;
            pageStart = nextStart;
            document.m_pages.emplace_back();
            pageHasContent = false;
        }
        // The flow is not used again: its items move to their page.
        for (Item& item : group.items) {
            // From flow to paper: the line at 19.8 with offset 0.2, page start 20 and content top
            // 3 ends up at 3 cm.
            item.rect.translate(0, offset - pageStart + contentTop);
            document.m_pages.back().items.push_back(std::move(item));
        }
        // Moving the items out leaves the vector's size as it was, so this test still holds. Break
        // marks have no items and do not count as content.
        pageHasContent = pageHasContent || !group.items.empty();
    }

    // The page header and footer, the same on every page.
    std::vector<Group> fixed;
    double headerY = page.TopMargin;
    double footerY = document.m_paperHeight - page.BottomMargin - footerHeight;
    for (const auto& section : report.Sections) {
        if (section->SectionKind == ReportSection::Kind::PageHeader) {
            headerY += builder.layoutSection(*section, page.LeftMargin, headerY, fixed);
        } else if (section->SectionKind == ReportSection::Kind::PageFooter) {
            footerY += builder.layoutSection(*section, page.LeftMargin, footerY, fixed);
        }
    }
    for (Page& p : document.m_pages) {
        for (const Group& group : fixed) {
            // Copied rather than moved, since every page needs its own.
            p.items.insert(p.items.end(), group.items.begin(), group.items.end());
        }
    }
    return document;
}

// Lists texts in the order of the items, not as read on paper: the flow comes first, then the page
// header and footer. Each grid cell gets a line of its own. A page out of range gives an empty
// string.
QString ReportDocument::PageText(size_t page) const
{
    QStringList lines;
    if (page < m_pages.size()) {
        for (const Item& item : m_pages[page].items) {
            if (item.kind == Item::Kind::TextLine) {
                lines.push_back(item.text);
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The painter's origin must be the corner of the paper, as the margins are already part of the
// item positions. A page out of range paints nothing.
void ReportDocument::PaintPage(size_t page, QPainter& painter, double pixelsPerCm) const
{
    if (page < m_pages.size()) {
        PaintItems(m_pages[page].items, painter, pixelsPerCm);
    }
}

// Leaves the painter's pen, brush and font changed, so a caller that needs them must save them.
// The smoothing hint has its former value again after the last pass.
void ReportDocument::PaintItems(const std::vector<Item>& items, QPainter& painter, double pixelsPerCm)
{
    const auto px = [pixelsPerCm](const QRectF& rect) {
        return QRectF(rect.left() * pixelsPerCm,
                      rect.top() * pixelsPerCm,
                      rect.width() * pixelsPerCm,
                      rect.height() * pixelsPerCm);
    };
    const double dpi = pixelsPerCm * 2.54;
    // Many items share a pen or a font (the bars of a series, the cells of a table): each is set only when it
    // changes.
    std::optional<std::pair<uint32_t, double>> lastPen;
    const auto usePen = [&](uint32_t color, double widthPt) {
        if (lastPen != std::pair{color, widthPt}) {
            QPen pen(fromBgr(color));
            // Never thinner than one pixel: 0.5 point is 0.67 pixels at 96 dpi and becomes 1, but
            // about 4.2 at 600 dpi.
            pen.setWidthF(std::max(1.0, widthPt / 72.0 * dpi));
            painter.setPen(pen);
            lastPen = std::pair{color, widthPt};
        }
    };
    const ReportFont* lastFont = nullptr;
    painter.setBrush(Qt::NoBrush);
    // A frame of four sides is one rectangle on a printer or a PDF, four lines on the screen: the quicker form
    // for each.
    const bool onScreen = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    // Areas and frames are upright rectangles: smoothing their edges costs much and shows nothing.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    // Areas first, then lines, then text, so that nothing drawn later hides a text.
    for (Item::Kind pass : {Item::Kind::Fill, Item::Kind::Rule, Item::Kind::Frame, Item::Kind::TextLine}) {
        painter.setRenderHint(QPainter::Antialiasing, smooth && pass != Item::Kind::Fill && pass != Item::Kind::Frame);
        if (pass == Item::Kind::TextLine) {
            // Rules and frames leave their own colour in the pen, and text is printed black.
            painter.setPen(Qt::black);
        }
        for (const Item& item : items) {
            if (item.kind != pass) {
                continue;
            }
            const QRectF rect = px(item.rect);
            switch (item.kind) {
            case Item::Kind::Fill:
                painter.fillRect(rect, fromBgr(item.color));
                break;
            case Item::Kind::Rule:
                usePen(item.color, item.penWidth);
                painter.drawLine(rect.topLeft(), rect.bottomRight());
                break;
            case Item::Kind::Frame: {
                usePen(item.color, item.penWidth);
                if (item.align == 15 && !onScreen) {
                    painter.drawRect(rect);
                    break;
                }
                std::array<QLineF, 4> sides;
                size_t count = 0;
                // For a frame the alignment field holds its sides as bits: 1 left, 2 top, 4 right,
                // 8 bottom. A value of 10 draws top and bottom only.
                if (item.align & 1) {
                    sides[count++] = QLineF(rect.topLeft(), rect.bottomLeft());
                }
                if (item.align & 2) {
                    sides[count++] = QLineF(rect.topLeft(), rect.topRight());
                }
                if (item.align & 4) {
                    sides[count++] = QLineF(rect.topRight(), rect.bottomRight());
                }
                if (item.align & 8) {
                    sides[count++] = QLineF(rect.bottomLeft(), rect.bottomRight());
                }
                painter.drawLines(sides.data(), static_cast<int>(count));
                break;
            }
            case Item::Kind::TextLine: {
                if (!lastFont || !(*lastFont == item.font)) {
                    // Qt sizes the font by the device's resolution, not by pixelsPerCm, so the two
                    // must agree for the text to fit its rectangle.
                    painter.setFont(makeFont(item.font));
                    lastFont = &item.font;
                }
                const int32_t horizontal = item.align % 16;
                const int32_t vertical = item.align - horizontal;
                Qt::Alignment flags = horizontal == 2   ? Qt::AlignHCenter
                                      : horizontal == 4 ? Qt::AlignRight
                                                        : Qt::AlignLeft;
                flags |= vertical == 16 ? Qt::AlignTop : vertical == 64 ? Qt::AlignBottom : Qt::AlignVCenter;
                // Wrapping was settled during layout, so the text is drawn as one line and not
                // broken again.
                painter.drawText(rect, static_cast<int>(flags) | Qt::TextSingleLine, item.text);
                break;
            }
            }
        }
    }
}

// The painter must already be active on this device. Beginning it opens the first page, so page 0
// asks for no new one, and pages have to be printed in order from 0.
bool ReportDocument::PrintPage(size_t page, QPainter& painter, QPagedPaintDevice& device) const
{
    if (page > 0 && !device.newPage()) {
        return false;
    }
    PaintPage(page, painter, device.logicalDpiX() / 2.54);
    return true;
}

bool ReportDocument::PrintTo(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    for (size_t i = 0; i < PrintedPageCount(); ++i) {
        if (!PrintPage(i, painter, device)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

// Writes beside the target and swaps the file in at the end, so a failure while painting leaves an
// existing file at the path untouched.
bool ReportDocument::WritePdf(const QString& path) const
{
    const QString partial = path + QStringLiteral(".part");
    {
        // The inner scope destroys the writer, which closes the file before it is renamed.
        QPdfWriter writer(partial);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(m_paperWidth * 10, m_paperHeight * 10), QPageSize::Millimeter));
        // The items already include the report's margins; margins of the writer would shift them.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        if (!PrintTo(writer)) {
            QFile::remove(partial);
            return false;
        }
    }
    // QFile::rename does not overwrite, so the old file has to go first. Having none is fine.
    QFile::remove(path);
    return QFile::rename(partial, path);
}
