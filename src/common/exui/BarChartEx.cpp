#include "common/exui/BarChartEx.h"

#include "common/exui/ExuiFont.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Bar `index` as base-4 digits written with zero-width space, non-joiner, joiner and word joiner.
QString invisibleKey(int index)
{
    static constexpr char16_t kDigits[] = {0x200B, 0x200C, 0x200D, 0x2060};
    QString key;
    for (int rest = index + 1; rest > 0; rest /= 4) {
        key.append(QChar(kDigits[rest % 4]));
    }
    return key;
}

} // namespace

BarChartEx::BarChartEx()
    : ExuiControl(ControlType::BarChartEx, 1)
{}

QWidget* BarChartEx::createWidget(QWidget* parent)
{
    m_chart = new QChart();
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_series = new QBarSeries(m_chart);
    for (int i = 0; i < kSeriesCount; ++i) {
        auto* set = new QBarSet(QString::number(i));
        m_series->append(set);
        m_sets.push_back(set);
    }
    m_chart->addSeries(m_series);
    m_categories = new QBarCategoryAxis(m_chart);
    m_values = new QCategoryAxis(m_chart);
    m_values->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_values->setRange(0, 100);
    m_axisPattern = QStringLiteral("%d");
    relabelValues();
    m_chart->addAxis(m_categories, Qt::AlignBottom);
    m_chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    auto* view = new QChartView(m_chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void BarChartEx::setBarCount(int count)
{
    for (QBarSet* set : m_sets) {
        if (set->count() > count) {
            set->remove(count, set->count() - count);
        }
        while (set->count() < count) {
            set->append(0);
        }
    }
    // Qt's category axis keys its slots by text and draws only the slots it has: a bar without a label of its
    // own (or with one repeated) gets a distinct key of invisible characters, which shows as nothing. The key
    // is the bar's number in four such characters, so that every key stays short however many bars there are.
    QStringList categories;
    QSet<QString> taken;
    for (int i = 0; i < count; ++i) {
        const QString named = i < m_named.size() ? m_named[i] : QString();
        const bool own = !named.isEmpty() && !taken.contains(named);
        categories.append(own ? named : invisibleKey(i));
        taken.insert(categories.back());
    }
    if (categories != m_categories->categories()) {
        m_categories->setCategories(categories);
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
    case kLabels: {
        const QStringList pieces = toQString(value.ToText()).split(QStringLiteral("&&"));
        QStringList labels;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i + 1 < pieces.size() || !pieces[i].isEmpty()) {
                labels.append(pieces[i]);
            }
        }
        m_named = labels;
        setBarCount(static_cast<int>(labels.size()));
        break;
    }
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
    }
    m_sets[static_cast<size_t>(series)]->replace(bar, value);
}

void BarChartEx::SetGraphValues(int32_t series, const std::vector<int32_t>& values)
{
    if (deferToUi([=, this] { SetGraphValues(series, values); })) {
        return;
    }
    if (!Widget() || series < 0 || series >= kSeriesCount) {
        return;
    }
    const int count = static_cast<int>(std::min<size_t>(values.size(), kMostBars));
    setBarCount(count);
    QList<qreal> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append(values[static_cast<size_t>(i)]);
    }
    QBarSet* set = m_sets[static_cast<size_t>(series)];
    set->remove(0, set->count());
    set->append(list);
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

void SetGraphValues_BarChartEx(BarChartEx& chart, int32_t series, const std::vector<int32_t>& values)
{
    chart.SetGraphValues(series, values);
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
