#include "common/exui/ScrollBarLook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace ScrollBarLook {

namespace {

// The application's style with the scroll bar drawn in the kit's colours: a flat groove, the arrows, and a
// rounded handle. (Fusion draws its groove and handle as shades of one colour, a handle of grey 248 on a groove
// of 230, and a style sheet on every bar would make each of the kit's many lists slower to build.)
class KitScrollBarStyle : public QProxyStyle
{
public:
    void drawComplexControl(ComplexControl control,
                            const QStyleOptionComplex* option,
                            QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool horizontal = bar->orientation == Qt::Horizontal;
        painter->save();
        painter->fillRect(bar->rect, QColor::fromRgb(kGroove));
        const std::pair<SubControl, PrimitiveElement> arrows[] = {
            {SC_ScrollBarSubLine, horizontal ? PE_IndicatorArrowLeft : PE_IndicatorArrowUp},
            {SC_ScrollBarAddLine, horizontal ? PE_IndicatorArrowRight : PE_IndicatorArrowDown}};
        for (const auto& [part, arrow] : arrows) {
            QStyleOption arrowOption = *bar;
            arrowOption.rect = proxy()->subControlRect(CC_ScrollBar, bar, part, widget);
            if (!arrowOption.rect.isEmpty()) {
                proxy()->drawPrimitive(arrow, &arrowOption, painter, widget);
            }
        }
        const QRect slider = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        if (!slider.isEmpty() && bar->maximum > bar->minimum) {
            const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) != 0
                                 && (bar->state & (State_MouseOver | State_Sunken)) != 0;
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgb(hovered ? kHandleHovered : kHandle));
            const QRect handle = horizontal ? slider.adjusted(1, 2, -1, -2) : slider.adjusted(2, 1, -2, -1);
            painter->drawRoundedRect(handle, 3, 3);
        }
        painter->restore();
    }
};

QStyle* kitScrollBarStyle()
{
    // One style for every bar, owned by the application and gone with it.
    static QPointer<KitScrollBarStyle> style;
    if (style.isNull()) {
        style = new KitScrollBarStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

} // namespace

void Apply(QAbstractScrollArea& area)
{
    QStyle* style = kitScrollBarStyle();
    area.verticalScrollBar()->setStyle(style);
    area.horizontalScrollBar()->setStyle(style);
}

} // namespace ScrollBarLook
