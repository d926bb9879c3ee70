/*
 * Turns a chart into positioned text lines, rules, fills and frames inside one rectangle, in
 * centimetres with y growing downward. Build works from the top: the title, legend and axis titles
 * each push the running top lower, the scales then decide how much room the value labels take at
 * the sides, and what is left becomes the plot. Axes and series come last because they are placed
 * from that plot and those scales.
 */
#include "common/report/ReportChartLayout.h"

#include "common/report/ReportObject.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using Item = ReportDocument::Item;

// There are 72 points to an inch of 2.54 cm.
constexpr double kPointCm = 2.54 / 72.0;
constexpr int32_t kCentred = 2 + 32;
constexpr int32_t kLeftMiddle = 1 + 32;
constexpr int32_t kRightMiddle = 4 + 32;
constexpr int32_t kCentreTop = 2 + 16;
constexpr int32_t kAllSides = 15;
constexpr double kTick = 0.1;
constexpr double kMarker = 0.16;

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

// A value axis from a round number at or below the lowest value (and zero) to one at or above the highest, in
// steps of 1, 2 or 5 times a power of ten; at most about six steps.
struct Scale
{
    double low = 0;
    double high = 1;
    double step = 1;
    int decimals = 0;

    double Fraction(double value) const { return (value - low) / (high - low); }
    int Steps() const { return static_cast<int>(std::lround((high - low) / step)); }
    QString Label(int index) const { return QString::number(low + index * step, 'f', decimals); }
};

// Aims at five steps and rounds the step up to the next 1, 2, 5 or 10 times a power of ten. For 0
// to 47 the rough step is 9.4 and the magnitude 1, so the step becomes 10 and the axis runs from 0
// to 50. For -3 to 12 the rough step is 3, the step 5 and the axis -5 to 15.
Scale scaleFor(double low, double high)
{
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    // With no values, or zeros alone, the axis runs from 0 to 1; an empty range would break the
    // logarithm below and the division in Fraction.
    if (high - low < 1e-12) {
        high = low + 1;
    }
    const double rough = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    Scale scale;
    scale.step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // The small tolerance keeps a rough step that rounding left a hair above 2 from jumping to
        // 5.
        if (factor * magnitude >= rough * (1 - 1e-9)) {
            scale.step = factor * magnitude;
            break;
        }
    }
    // The nudges keep a bound that already lies on a step from being moved one step further out by
    // rounding.
    scale.low = std::floor(low / scale.step + 1e-9) * scale.step;
    scale.high = std::ceil(high / scale.step - 1e-9) * scale.step;
    // As many decimals as the step needs: 0.2 gives 1, 0.05 gives 2, and steps of 1 or more give
    // none.
    scale.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(scale.step) + 1e-9)));
    return scale;
}

// The width a text takes in the chart's font, estimated: a CJK character is as wide as the font is high, others
// a little over half of it. Used only to leave room for labels.
double textWidth(const QString& text, const ReportFont& font)
{
    double ems = 0;
    for (const QChar c : text) {
        ems += c.unicode() >= 0x2E80 ? 1.0 : 0.6;
    }
    return ems * font.Point * kPointCm;
}

// Lays out one chart once: Build moves the items out at its end. The chart is held by reference
// and must outlive the builder.
class ChartBuilder
{
public:
    ChartBuilder(const ReportChart& chart, const QRectF& rect)
        : m_chart(chart)
        , m_rect(rect)
        , m_line(chart.Font.Point * kPointCm * 1.5)
    {}

    std::vector<Item> Build();

private:
    void text(const QRectF& rect, const QString& caption, int32_t align)
    {
        if (!caption.isEmpty()) {
            m_items.push_back({Item::Kind::TextLine, rect, caption, m_chart.Font, align, 0, 0});
        }
    }
    void rule(QPointF from, QPointF to, const ReportPen& pen)
    {
        // A rule runs from its rectangle's top left to its bottom right; a rising one has a negative height.
        m_items.push_back({Item::Kind::Rule,
                           QRectF(from, QSizeF(to.x() - from.x(), to.y() - from.y())),
                           {},
                           {},
                           0,
                           pen.Color,
                           pen.Width});
    }
    void box(const QRectF& rect, uint32_t fill, const ReportPen& pen)
    {
        m_items.push_back({Item::Kind::Fill, rect, {}, {}, 0, fill, 0});
        m_items.push_back({Item::Kind::Frame, rect, {}, {}, kAllSides, pen.Color, pen.Width});
    }
    void legend(double top);
    double valueY(const Scale& scale, double value) const
    {
        const double fraction = std::clamp(scale.Fraction(value), 0.0, 1.0);
        return m_plot.bottom() - fraction * m_plot.height();
    }
    void valueAxis(const ReportChartAxis& axis, const Scale& scale, bool right);
    void series(const Scale& y, const Scale& y2, size_t slots);

    const ReportChart& m_chart;
    QRectF m_rect;
    // Height of one text row, one and a half times the font size: about 0.53 cm at 10 points.
    double m_line;
    // Set by Build once all margins are known; valueY, valueAxis and series must not run before
    // that.
    QRectF m_plot;
    std::vector<Item> m_items;
};

void ChartBuilder::legend(double top)
{
    double width = 0;
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        // An entry is a 0.4 sample, a 0.1 gap, the name with 0.1 to spare, and 0.3 before the next
        // entry. The step of `x` in the loop below must add up to the same width.
        width += 0.6 + textWidth(toQString(m_chart.Series.Item(i)->Name), m_chart.Font) + 0.3;
    }
    // The legend sits at the right; one too wide for the rectangle starts at its left edge instead
    // of before it.
    double x = std::max(m_rect.left(), m_rect.right() - width - 0.2);
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        const ReportChartSeries& s = *m_chart.Series.Item(i);
        const double middle = top + m_line / 2;
        if (s.SeriesType == ReportChartSeries::Kind::Bar) {
            box(QRectF(x, middle - 0.15, 0.4, 0.3), s.FillColor, s.BorderPen);
        } else {
            rule({x, middle}, {x + 0.4, middle}, s.BorderPen);
            m_items.push_back({Item::Kind::Frame,
                               QRectF(x + 0.2 - kMarker / 2, middle - kMarker / 2, kMarker, kMarker),
                               {},
                               {},
                               kAllSides,
                               s.MarkerPen.Color,
                               s.MarkerPen.Width});
        }
        const QString name = toQString(s.Name);
        const double nameWidth = textWidth(name, m_chart.Font);
        text(QRectF(x + 0.5, top, nameWidth + 0.1, m_line), name, kLeftMiddle);
        x += 0.6 + nameWidth + 0.3;
    }
}

void ChartBuilder::valueAxis(const ReportChartAxis& axis, const Scale& scale, bool right)
{
    const double x = right ? m_plot.right() : m_plot.left();
    rule({x, m_plot.top()}, {x, m_plot.bottom()}, axis.LinePen);
    // Both ends get a tick, so 0 to 50 in steps of 10 has six.
    for (int i = 0; i <= scale.Steps(); ++i) {
        const double y = valueY(scale, scale.low + i * scale.step);
        // Ticks point away from the plot on either side.
        rule({right ? x : x - kTick, y}, {right ? x + kTick : x, y}, axis.LinePen);
        if (right) {
            text(QRectF(x + kTick + 0.05, y - m_line / 2, m_rect.right() - x - kTick - 0.05, m_line),
                 scale.Label(i),
                 kLeftMiddle);
        } else {
            text(QRectF(m_rect.left(), y - m_line / 2, x - kTick - 0.05 - m_rect.left(), m_line),
                 scale.Label(i),
                 kRightMiddle);
        }
    }
}

void ChartBuilder::series(const Scale& y, const Scale& y2, size_t slots)
{
    const double slot = m_plot.width() / static_cast<double>(slots);
    int32_t bars = 0;
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        bars += m_chart.Series.Item(i)->SeriesType == ReportChartSeries::Kind::Bar ? 1 : 0;
    }
    // The bars of a slot share 70% of it, with 15% free on each side. Three bar series in a 3 cm
    // slot get 0.7 cm each, the first starting at 0.45 and the last ending at 2.55.
    const double barWidth = bars > 0 ? slot * 0.7 / bars : 0;
    int32_t bar = 0;
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        const ReportChartSeries& s = *m_chart.Series.Item(i);
        const Scale& scale = s.OnY2Axis ? y2 : y;
        // Values past the last slot are left out, and a shorter series leaves its remaining slots
        // empty.
        const size_t count = std::min(s.Values.size(), slots);
        if (s.SeriesType == ReportChartSeries::Kind::Bar) {
            // scaleFor takes zero into every scale, so bars stand on the zero line and negative
            // ones hang below it.
            const double base = valueY(scale, 0);
            for (size_t c = 0; c < count; ++c) {
                const double left = m_plot.left() + static_cast<double>(c) * slot + slot * 0.15 + bar * barWidth;
                const double top = valueY(scale, s.Values[c]);
                // The smaller y is the upper edge; taking it and the absolute difference keeps the
                // height from going negative for values below zero.
                box(QRectF(left, std::min(top, base), barWidth, std::abs(base - top)), s.FillColor, s.BorderPen);
            }
            // Counts bar series alone, so a line series between two of them leaves no gap.
            ++bar;
            continue;
        }
        QPointF previous;
        for (size_t c = 0; c < count; ++c) {
            // Points lie in the middle of their slot, in line with the category captions.
            const QPointF point(m_plot.left() + (static_cast<double>(c) + 0.5) * slot, valueY(scale, s.Values[c]));
            if (c > 0) {
                rule(previous, point, s.BorderPen);
            }
            m_items.push_back({Item::Kind::Frame,
                               QRectF(point.x() - kMarker / 2, point.y() - kMarker / 2, kMarker, kMarker),
                               {},
                               {},
                               kAllSides,
                               s.MarkerPen.Color,
                               s.MarkerPen.Width});
            previous = point;
        }
    }
}

std::vector<Item> ChartBuilder::Build()
{
    // Two items for every value (a bar's area and outline, a line's segment and marker), and the axes' labels.
    size_t values = 0;
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        values += m_chart.Series.Item(i)->Values.size();
    }
    m_items.reserve(2 * values + m_chart.Categories.size() + 64);
    double top = m_rect.top() + 0.1;
    const QString title = toQString(m_chart.Title);
    if (!title.isEmpty()) {
        text(QRectF(m_rect.left(), top, m_rect.width(), m_line), title, kCentred);
        top += m_line;
    }
    // One named series is enough for a legend row; the unnamed ones then still show their sample.
    bool named = false;
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        named = named || !m_chart.Series.Item(i)->Name.IsEmpty();
    }
    if (named) {
        legend(top);
        top += m_line;
    }

    // The value ranges of the two axes.
    double low[2] = {0, 0};
    // Index 0 is the left axis and 1 the right one. Starting from zero keeps an axis without
    // series valid.
    double high[2] = {0, 0};
    bool second = m_chart.Y2Axis.Visible;
    size_t slots = m_chart.Categories.size();
    for (int32_t i = 1; i <= m_chart.Series.Count(); ++i) {
        const ReportChartSeries& s = *m_chart.Series.Item(i);
        // A series on the second axis brings that axis out even when it is not marked visible.
        second = second || s.OnY2Axis;
        // The longer of the category list and the longest series sets the slots: 3 categories and
        // a series of 5 values give 5, two of them without a caption.
        slots = std::max(slots, s.Values.size());
        for (const double v : s.Values) {
            low[s.OnY2Axis ? 1 : 0] = std::min(low[s.OnY2Axis ? 1 : 0], v);
            high[s.OnY2Axis ? 1 : 0] = std::max(high[s.OnY2Axis ? 1 : 0], v);
        }
    }
    slots = std::min(slots, ReportChart::kMaxCategories);
    const Scale y = scaleFor(low[0], high[0]);
    const Scale y2 = scaleFor(low[1], high[1]);

    const QString yTitle = toQString(m_chart.YAxis.Title);
    const QString y2Title = toQString(m_chart.Y2Axis.Title);
    // Both titles share one row, so it is taken once when either is shown.
    if ((m_chart.YAxis.Visible && !yTitle.isEmpty()) || (second && !y2Title.isEmpty())) {
        if (m_chart.YAxis.Visible) {
            text(QRectF(m_rect.left() + 0.1, top, m_rect.width() / 2, m_line), yTitle, kLeftMiddle);
        }
        if (second) {
            text(QRectF(m_rect.center().x(), top, m_rect.width() / 2 - 0.1, m_line), y2Title, kRightMiddle);
        }
        top += m_line;
    }
    // The topmost value label is centred on the plot's upper edge and reaches half a row above it.
    top += m_line / 2;

    const auto labelRoom = [this](const Scale& scale) {
        double widest = 0;
        for (int i = 0; i <= scale.Steps(); ++i) {
            widest = std::max(widest, textWidth(scale.Label(i), m_chart.Font));
        }
        // valueAxis spends the tick and a 0.05 gap of this, which leaves its label box 0.1 wider
        // than the widest label.
        return widest + kTick + 0.15;
    };
    const double left = m_rect.left() + (m_chart.YAxis.Visible ? labelRoom(y) : 0.3);
    const double right = m_rect.right() - (second ? labelRoom(y2) : 0.3);
    double bottom = m_rect.bottom() - 0.1;
    if (m_chart.XAxis.Visible) {
        // One row for the category captions and a second for the axis title, if there is one.
        bottom -= m_line * (m_chart.XAxis.Title.IsEmpty() ? 1 : 2);
    }
    m_plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    // The title and legend placed so far are still returned. Leaving here also keeps zero slots
    // from reaching the divisions by `slots` below and in series.
    if (slots == 0 || m_plot.width() < 0.5 || m_plot.height() < 0.5) {
        // A member is not moved implicitly on return; without std::move the list would be copied.
        return std::move(m_items);
    }

    if (m_chart.YAxis.Visible) {
        valueAxis(m_chart.YAxis, y, false);
    }
    if (second) {
        valueAxis(m_chart.Y2Axis, y2, true);
    }
    if (m_chart.XAxis.Visible) {
        const double slot = m_plot.width() / static_cast<double>(slots);
        rule({m_plot.left(), m_plot.bottom()}, {m_plot.right(), m_plot.bottom()}, m_chart.XAxis.LinePen);
        for (size_t c = 0; c < std::min(slots, m_chart.Categories.size()); ++c) {
            text(QRectF(m_plot.left() + static_cast<double>(c) * slot, m_plot.bottom() + 0.05, slot, m_line),
                 toQString(m_chart.Categories[c]),
                 kCentreTop);
        }
        text(QRectF(m_plot.left(), m_plot.bottom() + m_line, m_plot.width(), m_line),
             toQString(m_chart.XAxis.Title),
             kCentred);
    }
    series(y, y2, slots);
    return std::move(m_items);
}

} // namespace

std::vector<ReportDocument::Item> LayoutChart(const ReportChart& chart, const QRectF& rect)
{
    return ChartBuilder(chart, rect).Build();
}
