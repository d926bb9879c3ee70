#include "common/exui/BarChartEx.h"

#include "common/exui/ExuiFont.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QRegularExpression>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room between two labels, and between the plot's foot (with its tick marks) and the labels.
constexpr qreal kLabelGap = 4;
constexpr qreal kLabelDrop = 6;

QStringList splitLabels(const QString& joined)
{
    const QStringList pieces = joined.split(QStringLiteral("&&"));
    QStringList labels;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size() || !pieces[i].isEmpty()) {
            labels.append(pieces[i]);
        }
    }
    return labels;
}

// A new set of exactly `count` bars: `values`, cut or filled with 0.
QBarSet* filledSet(const QString& label, const std::vector<int32_t>& values, int count)
{
    QList<qreal> list(count, 0);
    const int given = std::min(count, static_cast<int>(values.size()));
    for (int i = 0; i < given; ++i) {
        list[i] = values[static_cast<size_t>(i)];
    }
    auto* set = new QBarSet(label);
    set->append(list);
    return set;
}

} // namespace

BarChartEx::BarChartEx()
    : ExuiControl(ControlType::BarChartEx, 1)
{}

QWidget* BarChartEx::createWidget(QWidget* parent)
{
    m_chart = new QChart();
    m_chart->legend()->hide();
    m_series = new QBarSeries(m_chart);
    for (int i = 0; i < kSeriesCount; ++i) {
        auto* set = new QBarSet(QString::number(i));
        m_series->append(set);
        m_sets.push_back(set);
    }
    m_chart->addSeries(m_series);
    // The bars stand at 0, 1, 2 ... on a value axis, one unit apart, with neither ticks nor grid lines of its own:
    // Qt's axes make a text item for every category or tick, even hidden, which a year of bars makes slow.
    m_barAxis = new QValueAxis(m_chart);
    m_barAxis->setTickCount(2);
    m_barAxis->setGridLineVisible(false);
    m_values = new QCategoryAxis(m_chart);
    m_values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_values->setRange(0, 100);
    m_axisPattern = QStringLiteral("%d");
    relabelValues();
    m_chart->addAxis(m_barAxis, Qt::AlignBottom);
    m_chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_barAxis);
    m_series->attachAxis(m_values);
    // Qt's axes cut a label that is wider than its bar's room ("1…"): the chart draws its own, in the axis's font
    // and colour, in a strip kept free below the plot.
    m_labelFont = m_barAxis->labelsFont();
    m_labelFont.setPixelSize(std::max(QFontInfo(m_labelFont).pixelSize(), kSmallestLabelPixels));
    m_labelBrush = m_barAxis->labelsBrush();
    m_barAxis->setLabelsVisible(false);
    // The axis keeps the room of its tick marks below the plot; the strip adds a line of the labels' font.
    m_chart->setMargins(QMargins(0, 0, 0, static_cast<int>(std::ceil(QFontMetricsF(m_labelFont).height()))));
    QObject::connect(m_chart, &QChart::plotAreaChanged, context(), [this] { placeLabels(); });
    auto* view = new QChartView(m_chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    // The chart is drawn whole on every change: a year of bars refilled would otherwise add each bar's old and new
    // place to the region to redraw one by one, which grows slower with every bar.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    return view;
}

void BarChartEx::setBarCount(int count)
{
    for (QBarSet* set : m_sets) {
        if (set->count() > count) {
            set->remove(count, set->count() - count);
        } else if (set->count() < count) {
            set->append(QList<qreal>(count - set->count(), 0));
        }
    }
    setBarRange(count);
}

// One unit of the bar axis per bar, the first bar's centre at 0.
void BarChartEx::setBarRange(int count)
{
    m_barAxis->setRange(-0.5, std::max(count, 1) - 0.5);
}

// Each shown label is centred under its bar, in the largest font from the axis's down to the floor in which the
// widest label fits its bar's room; where even the floor does not fit, only every n-th label is shown, n the
// fewest bars whose room holds it.
void BarChartEx::placeLabels()
{
    const int count = std::min(BarCount(), static_cast<int32_t>(m_named.size()));
    const QRectF plot = m_chart->plotArea();
    size_t used = 0;
    if (count > 0 && plot.width() > 0) {
        const qreal room = plot.width() / BarCount();
        QFont font = m_labelFont;
        qreal widest = 0;
        for (int pixels = m_labelFont.pixelSize(); pixels >= kSmallestLabelPixels; --pixels) {
            font.setPixelSize(pixels);
            const QFontMetricsF metrics(font);
            widest = 0;
            for (int i = 0; i < count; ++i) {
                widest = std::max(widest, metrics.horizontalAdvance(m_named[i]));
            }
            if (widest + kLabelGap <= room) {
                break;
            }
        }
        const int step = std::max(1, static_cast<int>(std::ceil((widest + kLabelGap) / room)));
        const QFontMetricsF metrics(font);
        const qreal right = m_chart->size().width();
        for (int i = 0; i < count; i += step) {
            if (m_named[i].isEmpty()) {
                continue;
            }
            if (used == m_labelItems.size()) {
                m_labelItems.push_back(new QGraphicsSimpleTextItem(m_chart));
            }
            QGraphicsSimpleTextItem* item = m_labelItems[used++];
            item->setFont(font);
            item->setBrush(m_labelBrush);
            item->setText(m_named[i]);
            const qreal width = metrics.horizontalAdvance(m_named[i]);
            const qreal left =
                std::clamp(plot.left() + (i + 0.5) * room - width / 2, 0.0, std::max(0.0, right - width));
            item->setPos(left, plot.bottom() + kLabelDrop);
            item->show();
        }
    }
    for (size_t i = used; i < m_labelItems.size(); ++i) {
        m_labelItems[i]->hide();
    }
}

// The value axis labels its ticks itself: Qt's own label format passes through Latin-1 and would lose the
// unit of a pattern such as "%d元".
void BarChartEx::relabelValues()
{
    static const QRegularExpression kSpec(QStringLiteral("%[-+ #0-9.]*[a-zA-Z]"));
    for (const QString& label : m_values->categoriesLabels()) {
        m_values->remove(label);
    }
    const auto top = static_cast<int64_t>(m_values->max());
    for (int64_t i = 0; i < kValueTicks; ++i) {
        const int64_t value = top * i / (kValueTicks - 1);
        QString label = m_axisPattern;
        label.replace(kSpec, QString::number(value));
        if (!m_values->categoriesLabels().contains(label)) {
            m_values->append(label, static_cast<qreal>(value));
        }
    }
}

void BarChartEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    switch (attribute) {
    case kLabels:
        m_named = splitLabels(toQString(value.ToText()));
        setBarCount(static_cast<int>(std::min<qsizetype>(m_named.size(), kMostBars)));
        placeLabels();
        break;
    case kAxisPattern: {
        const QString first = toQString(value.ToText()).section(QStringLiteral("&&"), 0, 0);
        if (first.contains(QLatin1Char('%'))) {
            m_axisPattern = first;
            relabelValues();
        }
        break;
    }
    case kAxisMaximum:
        m_values->setRange(0, static_cast<qreal>(std::max<int64_t>(1, value.ToInt())));
        relabelValues();
        break;
    default:
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue BarChartEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    if (attribute == kAxisMaximum) {
        return ExuiValue(AxisMaximum());
    }
    if (attribute == kLabels) {
        Text joined;
        for (const QString& label : m_named) {
            joined += fromQString(label) + Text("&&");
        }
        return joined;
    }
    return ExuiControl::GetAttribute(attribute);
}

void BarChartEx::SetGraphValue(int32_t series, int32_t bar, int32_t value)
{
    if (deferToUi([=, this] { SetGraphValue(series, bar, value); })) {
        return;
    }
    if (!Widget() || series < 0 || series >= kSeriesCount || bar < 0 || bar >= kMostBars) {
        return;
    }
    if (bar >= m_sets[0]->count()) {
        setBarCount(bar + 1);
        placeLabels();
    }
    m_sets[static_cast<size_t>(series)]->replace(bar, value);
}

void BarChartEx::SetBars(const Text& labels, const std::vector<std::vector<int32_t>>& values)
{
    if (deferToUi([=, this] { SetBars(labels, values); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    m_named = splitLabels(toQString(labels));
    size_t count = static_cast<size_t>(m_named.size());
    for (const std::vector<int32_t>& bars : values) {
        count = std::max(count, bars.size());
    }
    const int bars = static_cast<int>(std::min<size_t>(count, kMostBars));
    // New sets, filled before they join the series, take the place of the old ones in one change: the chart lays
    // its bars out once, not once per series and step.
    static const std::vector<int32_t> kNone;
    QList<QBarSet*> fresh;
    for (int s = 0; s < kSeriesCount; ++s) {
        const auto index = static_cast<size_t>(s);
        fresh.append(filledSet(m_sets[index]->label(), index < values.size() ? values[index] : kNone, bars));
    }
    std::vector<std::pair<QPen, QBrush>> looks;
    for (const QBarSet* set : m_sets) {
        looks.emplace_back(set->pen(), set->brush());
    }
    m_series->clear();
    setBarRange(bars);
    m_series->append(fresh);
    m_sets.assign(fresh.begin(), fresh.end());
    for (size_t s = 0; s < m_sets.size(); ++s) {
        m_sets[s]->setPen(looks[s].first);
        m_sets[s]->setBrush(looks[s].second);
    }
    placeLabels();
}

void BarChartEx::SetGraphAttr(int32_t series, int32_t, uint32_t argb)
{
    if (deferToUi([=, this] { SetGraphAttr(series, 0, argb); })) {
        return;
    }
    if (!Widget() || series < 0 || series >= kSeriesCount) {
        return;
    }
    m_sets[static_cast<size_t>(series)]->setColor(ExuiFont::ColorFromArgb(argb));
}

int32_t BarChartEx::GraphValue(int32_t series, int32_t bar) const
{
    if (!Widget() || series < 0 || series >= kSeriesCount) {
        return 0;
    }
    const QBarSet* set = m_sets[static_cast<size_t>(series)];
    return bar >= 0 && bar < set->count() ? static_cast<int32_t>(set->at(bar)) : 0;
}

int32_t BarChartEx::BarCount() const
{
    return Widget() ? static_cast<int32_t>(m_sets[0]->count()) : 0;
}

Text BarChartEx::BarLabel(int32_t bar) const
{
    if (!Widget() || bar < 0 || bar >= BarCount() || bar >= m_named.size()) {
        return Text();
    }
    return fromQString(m_named[bar]);
}

std::vector<BarChartEx::ShownLabel> BarChartEx::ShownLabels() const
{
    std::vector<ShownLabel> shown;
    const auto* view = qobject_cast<const QChartView*>(Widget());
    if (view == nullptr) {
        return shown;
    }
    for (const QGraphicsSimpleTextItem* item : m_labelItems) {
        if (item->isVisible()) {
            shown.push_back({fromQString(item->text()),
                             view->mapFromScene(item->sceneBoundingRect()).boundingRect(),
                             item->font().pixelSize()});
        }
    }
    return shown;
}

int32_t BarChartEx::AxisMaximum() const
{
    return Widget() ? static_cast<int32_t>(m_values->max()) : 0;
}

void SetAttribute_BarChartEx(BarChartEx& chart, int32_t attribute, const ExuiValue& value)
{
    chart.SetAttribute(attribute, value);
}

void SetGraphValue_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, int32_t value)
{
    chart.SetGraphValue(series, bar, value);
}

void SetGraphAttr_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, uint32_t argb)
{
    chart.SetGraphAttr(series, bar, argb);
}

TextArray BarChartEx::AxisLabels() const
{
    TextArray labels;
    if (Widget()) {
        for (const QString& label : m_values->categoriesLabels()) {
            labels.push_back(Text::FromUtf8(label.toStdString()));
        }
    }
    return labels;
}
