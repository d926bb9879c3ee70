/*
 * Wraps Qt's month calendar and passes dates in and out as text in one format. Qt signals a
 * changed selection whoever changed it, so the methods that can move the date themselves raise
 * m_settingDate around the call, and the handler connected in onCreated reports only changes made
 * outside such a call. Text that is not a valid date leaves the calendar as it was.
 */
#include "common/exui/CalendarBoxEx.h"

#include "common/exui/ExuiLayout.h"

#include <QCalendarWidget>
#include <QDate>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

CalendarBoxEx::CalendarBoxEx()
    : ExuiControl(ControlType::CalendarBoxEx, 1)
{}

QWidget* CalendarBoxEx::createWidget(QWidget* parent)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    return calendar;
}

void CalendarBoxEx::onCreated()
{
    auto* calendar = static_cast<QCalendarWidget*>(Widget());
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, context(), [this] {
        if (!m_settingDate) {
            raiseOwn(kDateChanged);
        }
    });
}

void CalendarBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    auto* calendar = static_cast<QCalendarWidget*>(Widget());
    const QDate min = QDate::fromString(toQString(entry.Option("min")), kDateFormat);
    const QDate max = QDate::fromString(toQString(entry.Option("max")), kDateFormat);
    // A selected date outside the new range is moved into it by Qt, which signals the change; the
    // flag keeps that from being raised as the user's choice.
    m_settingDate = true;
    // Both ends are needed: with one missing or unreadable, neither is applied.
    if (min.isValid() && max.isValid()) {
        calendar->setDateRange(min, max);
    }
    m_settingDate = false;
}

void CalendarBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    auto* calendar = static_cast<QCalendarWidget*>(Widget());
    if (!calendar) {
        return;
    }
    if (attribute == kDateText) {
        // Only the first ten characters count, so "2024-03-05 14:20" selects 2024-03-05, while
        // "2024-02-30" is no valid date and changes nothing.
        const QDate date = QDate::fromString(toQString(value.ToText()).left(10), kDateFormat);
        if (date.isValid()) {
            m_settingDate = true;
            calendar->setSelectedDate(date);
            m_settingDate = false;
        }
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue CalendarBoxEx::GetAttribute(int32_t attribute) const
{
    const auto* calendar = static_cast<const QCalendarWidget*>(Widget());
    if (!calendar) {
        return ExuiValue();
    }
    if (attribute == kDateText) {
        return fromQString(calendar->selectedDate().toString(kDateFormat));
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_CalendarBoxEx(CalendarBoxEx& calendar, int32_t attribute, const ExuiValue& value)
{
    calendar.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_CalendarBoxEx(const CalendarBoxEx& calendar, int32_t attribute)
{
    return calendar.GetAttribute(attribute);
}
