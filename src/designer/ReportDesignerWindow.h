#pragma once

#include "common/Text.h"
#include "common/report/ReportObject.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class ReportDesigner;

// The report designer window, in which the clinic lays out one of its three print templates: the one named by
// `printTemplateKind`. The main window keeps one for the whole run; its form is created on every opening, so
// each opening reloads the template from its file, and destroyed when it closes.
class ReportDesignerWindow
{
public:
    // A field the clinic can place: its caption and its parameter reference ("#参数_门诊名称").
    using Field = std::pair<Text, Text>;

    ReportDesignerWindow();
    ~ReportDesignerWindow();
    ReportDesignerWindow(const ReportDesignerWindow&) = delete;
    ReportDesignerWindow& operator=(const ReportDesignerWindow&) = delete;

    // Creates and shows the form with the designer and loads the template; nothing while the form is open.
    void Open(std::vector<Field> fields = {});
    bool IsOpen() const { return !m_form.isNull(); }
    QWidget* Form() const { return m_form.data(); }
    QString Caption() const;

    void LoadTemplateIntoDesigner();
    void OnResized();
    void OnDesignChanged();
    // Commits the edits and writes the template to the file it came from. A template that was there but could not be
    // read, and a write that fails, keep the unsaved mark and the old file, and say so; false then.
    bool ApplyDesign();
    // 1 keeps the window open, 0 lets it close.
    int32_t OnCloseRequested();

    QPointer<QWidget> designerPanel;
    ReportObject report;
    QPointer<ReportDesigner> designer;

    static constexpr const char* kCloseQuestion =
        "当前调整后没有被应用，请确认退出当前设计是否应用到显示？\r\n\r\n选择『是』退出并应用，选择『否』退出，选择『取消』返回。";

private:
    void setCaption(const QString& caption);
    // Writes the report to the file it was loaded from; tells the user when that fails.
    bool saveTemplate();

    QPointer<QWidget> m_form;
    std::vector<Field> m_fields;
};
