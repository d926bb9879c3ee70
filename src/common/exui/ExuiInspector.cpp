/*
 * Reads what a control shows, from two sources: the control's own flags and attributes, and the Qt
 * widget behind it. The widget readers give a neutral answer (false, an empty rectangle, 0, a null
 * image) when there is no widget, while Current and Items check IsCreated first. Readers that
 * differ by kind switch on Type() and, where a kind's own methods are needed, cast down to its
 * class, so Type() must agree with the object's real class.
 */
#include "common/exui/ExuiInspector.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CalendarBoxEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PageNavigBarEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "common/exui/WebBrowserEx.h"
#include "common/exui/WindowBoxEx.h"

#include <QPixmap>
#include <QTabBar>
#include <QWidget>

// Asks the control's flag alone, so it can be true while a hidden parent keeps the control off the
// screen; IsOnScreen covers that case.
bool ExuiInspector::IsShown(const ExuiControl& control)
{
    return control.GetVisual();
}

bool ExuiInspector::IsOnScreen(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    // isVisible needs the widget and its ancestors up to the window to be shown; being covered by
    // another window does not make it false.
    return w && w->isVisible();
}

QRect ExuiInspector::Rect(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    return w ? w->geometry() : QRect();
}

// Maps the widget's top-left corner through its parents to the window: a control at (10, 5) in a
// panel at (100, 50) of the window gives (110, 55). The size stays the same.
QRect ExuiInspector::WindowRect(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    return w ? QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()) : QRect();
}

bool ExuiInspector::IsEnabled(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    return w && w->isEnabled();
}

// Each kind keeps its readable text under its own attribute key, so a new kind needs its own case
// here. A kind without one gives empty text, which a caller cannot tell from a listed kind whose
// text is empty.
Text ExuiInspector::TextOf(const ExuiControl& control)
{
    switch (control.Type()) {
    case ControlType::LabelEx:
        return control.GetAttribute(LabelEx::kText).ToText();
    case ControlType::EditBoxEx:
        return control.GetAttribute(EditBoxEx::kText).ToText();
    case ControlType::ComboBoxEx:
        return control.GetAttribute(ComboBoxEx::kText).ToText();
    case ControlType::ButtonEx:
        return control.GetAttribute(ButtonEx::kCaption).ToText();
    case ControlType::CheckBoxEx:
        return control.GetAttribute(CheckBoxEx::kCaption).ToText();
    case ControlType::RadioBoxEx:
        return control.GetAttribute(RadioBoxEx::kCaption).ToText();
    case ControlType::WindowBoxEx:
        return control.GetAttribute(WindowBoxEx::kTitle).ToText();
    case ControlType::WebBrowserEx:
        return static_cast<const WebBrowserEx&>(control).PlainText();
    case ControlType::CalendarBoxEx:
        return control.GetAttribute(CalendarBoxEx::kDateText).ToText();
    default:
        return Text();
    }
}

// The palette role follows the kind, because Qt draws edit content in Text, button captions in
// ButtonText and label text in WindowText. The 0 for a missing widget differs from opaque black,
// which is 0xFF000000.
uint32_t ExuiInspector::TextColor(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    if (!w) {
        return 0;
    }
    const QPalette::ColorRole role = control.Type() == ControlType::EditBoxEx  ? QPalette::Text
                                     : control.Type() == ControlType::ButtonEx ? QPalette::ButtonText
                                                                               : QPalette::WindowText;
    return ExuiFont::ArgbFromColor(w->palette().color(role));
}

uint32_t ExuiInspector::BackgroundColor(const ExuiControl& control)
{
    const QWidget* w = control.Widget();
    // Without autoFillBackground Qt does not fill a child widget with its Window colour, so the
    // palette would name a colour that is not painted; 0 is given instead.
    if (!w || !w->autoFillBackground()) {
        return 0;
    }
    return ExuiFont::ArgbFromColor(w->palette().color(QPalette::Window));
}

int32_t ExuiInspector::Current(const ExuiControl& control)
{
    // A control not yet created gives the same -1 as a kind with no current item. 0 could not
    // serve for this, being a valid index or state.
    if (!control.IsCreated()) {
        return -1;
    }
    switch (control.Type()) {
    case ControlType::ComboBoxEx:
        return static_cast<int32_t>(control.GetAttribute(ComboBoxEx::kChosenIndex).ToInt());
    case ControlType::ToolBarEx: {
        const auto& bar = static_cast<const ToolBarEx&>(control);
        // Stops at the first selected button: with buttons 1 and 3 selected the result is 1, and
        // with none selected the loop runs out to -1.
        for (int32_t i = 0; i < bar.GetButtonCount(); ++i) {
            if (bar.GetButtonSelected(i)) {
                return i;
            }
        }
        return -1;
    }
    case ControlType::TabPanelEx:
        return static_cast<int32_t>(control.GetAttribute(TabPanelEx::kCurrentPage).ToInt());
    case ControlType::PageNavigBarEx:
        return static_cast<int32_t>(control.GetAttribute(PageNavigBarEx::kCurrentPage).ToInt());
    case ControlType::CheckBoxEx:
        return static_cast<int32_t>(control.GetAttribute(CheckBoxEx::kState).ToInt());
    case ControlType::RadioBoxEx:
        return static_cast<int32_t>(control.GetAttribute(RadioBoxEx::kState).ToInt());
    case ControlType::AdvancedGridEx:
        return static_cast<int32_t>(control.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
    case ControlType::TreeListEx:
        return static_cast<int32_t>(control.GetAttribute(TreeListEx::kAttributeCurrentItem).ToInt());
    default:
        return -1;
    }
}

// Combo boxes, tool bars and bar charts fill the list in index order, so items[i] belongs to index
// i of the control. Other kinds, and a control not yet created, give an empty list.
TextArray ExuiInspector::Items(const ExuiControl& control)
{
    TextArray items;
    if (!control.IsCreated()) {
        return items;
    }
    switch (control.Type()) {
    case ControlType::ComboBoxEx: {
        const auto& combo = static_cast<const ComboBoxEx&>(control);
        for (int32_t i = 0; i < combo.ItemCount(); ++i) {
            items.push_back(combo.ItemText(i));
        }
        break;
    }
    case ControlType::ToolBarEx: {
        const auto& bar = static_cast<const ToolBarEx&>(control);
        for (int32_t i = 0; i < bar.GetButtonCount(); ++i) {
            items.push_back(bar.GetButtonCaption(i));
        }
        break;
    }
    case ControlType::BarChartEx: {
        const auto& chart = static_cast<const BarChartEx&>(control);
        for (int32_t i = 0; i < chart.BarCount(); ++i) {
            items.push_back(chart.BarLabel(i));
        }
        break;
    }
    default:
        break;
    }
    return items;
}

// grab renders the widget and its children into a pixmap instead of copying the screen, so windows
// lying over it do not appear in the picture.
QImage ExuiInspector::Grab(const ExuiControl& control)
{
    QWidget* w = control.Widget();
    return w ? w->grab().toImage() : QImage();
}

// True only when there was a picture to save and the file was written. The format is PNG whatever
// extension the path has.
bool ExuiInspector::SavePng(const ExuiControl& control, const Text& path)
{
    const QImage image = Grab(control);
    return !image.isNull() && image.save(QString::fromStdString(path.ToUtf8()), "PNG");
}
