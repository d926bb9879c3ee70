#pragma once

#include "common/TextArray.h"
#include "common/exui/ExuiControl.h"

#include <QBrush>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QBarSeries;
class QBarSet;
class QChart;
class QCategoryAxis;
class QGraphicsSimpleTextItem;
class QValueAxis;

// A bar chart of two series. Attributes: 9 the bar labels, each followed by "&&"; 15 the value-axis label
// pattern ("%d元&&…": the first piece is used); 17 the value-axis maximum. SetGraphValue sets one bar,
// SetGraphAttr the colour of a series (the kit's colours are per series here). Setting the labels sets the
// number of bars to theirs; a value for a bar beyond them adds bars up to it, drawn without a label, so every
// bar given is drawn.
// The labels are drawn under their bars by the chart itself, always whole: in the axis font where the widest
// fits its bar's room, else in a smaller one down to a readable floor, and below that only every second (third
// ...) label, each then with the room of the bars it stands for.
class BarChartEx : public ExuiControl
{
public:
    BarChartEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;

    void SetGraphValue(int32_t series, int32_t bar, int32_t value);
    // The whole chart in one pass: the labels (attribute 9's text) and the bars of the series in `values` (a
    // series not given is 0 beside every bar). The bars are as many as the longest of them and the labels.
    void SetBars(const Text& labels, const std::vector<std::vector<int32_t>>& values);
    void SetGraphAttr(int32_t series, int32_t bar, uint32_t argb);
    int32_t GraphValue(int32_t series, int32_t bar) const;
    int32_t BarCount() const;
    Text BarLabel(int32_t bar) const;
    int32_t AxisMaximum() const;
    // The value axis's labels from the bottom up, as shown.
    TextArray AxisLabels() const;

    // A bar label as drawn, in the chart widget's pixels.
    struct ShownLabel
    {
        Text text;
        QRect rect;
        int pixelSize = 0;
    };
    std::vector<ShownLabel> ShownLabels() const;

    static constexpr int32_t kLabels = 9;
    static constexpr int32_t kAxisPattern = 15;
    static constexpr int32_t kAxisMaximum = 17;
    static constexpr int kSeriesCount = 2;
    // Bars past this many are not drawn.
    static constexpr int kMostBars = 10001;
    // The smallest label font, in pixels: below it a label is no longer read at a glance.
    static constexpr int kSmallestLabelPixels = 10;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    static constexpr int64_t kValueTicks = 5;
    void relabelValues();
    // Exactly `count` bars in each series and as many units on the bar axis, in one change per series.
    void setBarCount(int count);
    void setBarRange(int count);
    void placeLabels();
    QChart* m_chart = nullptr;
    QBarSeries* m_series = nullptr;
    std::vector<QBarSet*> m_sets;
    QValueAxis* m_barAxis = nullptr;
    QCategoryAxis* m_values = nullptr;
    QString m_axisPattern;
    QStringList m_named;
    QFont m_labelFont;
    QBrush m_labelBrush;
    std::vector<QGraphicsSimpleTextItem*> m_labelItems;
};

void SetAttribute_BarChartEx(BarChartEx& chart, int32_t attribute, const ExuiValue& value);
void SetGraphValue_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, int32_t value);
void SetGraphAttr_BarChartEx(BarChartEx& chart, int32_t series, int32_t bar, uint32_t argb);
