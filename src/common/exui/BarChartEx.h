#pragma once

#include "common/TextArray.h"
#include "common/exui/ExuiControl.h"

#include <QString>

#include <vector>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QCategoryAxis;

// A bar chart of two series. Attributes: 9 the bar labels, each followed by "&&"; 15 the value-axis label
// pattern ("%d元&&…": the first piece is used); 17 the value-axis maximum. SetGraphValue sets one bar,
// SetGraphAttr the colour of a series (the kit's colours are per series here). Setting the labels sets the
// number of bars to theirs; a value for a bar beyond them adds bars up to it, drawn without a label, so every
// bar given is drawn.
class BarChartEx : public ExuiControl
{
public:
    BarChartEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;

    void SetGraphValue(int32_t series, int32_t bar, int32_t value);
    // Every bar of a series at once (the other series keep theirs, cut or filled with 0 to the same count): one
    // pass, however many bars, where a bar at a time redraws the axis for each.
    void SetGraphValues(int32_t series, const std::vector<int32_t>& values);
    void SetGraphAttr(int32_t series, int32_t bar, uint32_t argb);
    int32_t GraphValue(int32_t series, int32_t bar) const;
    int32_t BarCount() const;
    Text BarLabel(int32_t bar) const;
    int32_t AxisMaximum() const;
    // The value axis's labels from the bottom up, as shown.
    TextArray AxisLabels() const;

    static constexpr int32_t kLabels = 9;
    static constexpr int32_t kAxisPattern = 15;
    static constexpr int32_t kAxisMaximum = 17;
    static constexpr int kSeriesCount = 2;
    // Bars past this many are not drawn.
    static constexpr int kMostBars = 10001;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    static constexpr int64_t kValueTicks = 5;
    void relabelValues();
    // Exactly `count` bars in each series and as many slots on the category axis.
    void setBarCount(int count);
    QChart* m_chart = nullptr;
    QBarSeries* m_series = nullptr;
    std::vector<QBarSet*> m_sets;
    QBarCategoryAxis* m_categories = nullptr;
    QCategoryAxis* m_values = nullptr;
    QString m_axisPattern;
    QStringList m_named;
};

void SetAttribute_BarChartEx(BarChartEx& chart, int32_t attribute, const ExuiValue& value);
void SetGraphValue_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, int32_t value);
void SetGraphValues_BarChartEx(BarChartEx& chart, int32_t series, const std::vector<int32_t>& values);
void SetGraphAttr_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, uint32_t argb);
