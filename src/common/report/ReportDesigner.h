#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QListWidget;
class QPushButton;
class QTableWidget;
class ReportControl;
class ReportDesignCanvas;
class ReportObject;
class ReportSection;
class ReportPropertyTable;

// The engine's designer control: edits the report given as `Report` in place. Its parts are the canvas of
// the report's bands, the property table of the selection, the list of fields that can be placed, and the
// apply button. Edits set `Dirty` and raise the first change notification; a change of `Dirty` raises the
// second. The apply button (or Ctrl+S) raises the save request; when its handler leaves `DefaultAction`
// true, the designer saves to the report's last loaded file itself.
class ReportDesigner : public QWidget
{
public:
    // The options of the designer's preview and print viewers; the designer shows neither, so they only keep
    // what was set.
    struct ViewerOptions
    {
        bool ShowToolbar = true;
        bool ShowHeader = true;
        bool ShowRuler = true;
    };
    // A field that can be placed: its caption and its parameter reference ("#参数_门诊名称").
    using Field = std::pair<QString, QString>;

    explicit ReportDesigner(QWidget* parent = nullptr);
    ~ReportDesigner() override;

    void SetReport(ReportObject* report);
    ReportObject* Report() const { return m_report; }

    ViewerOptions& DisplayViewer() { return m_displayViewer; }
    ViewerOptions& PrintViewer() { return m_printViewer; }
    // Kept as set; they choose nothing in this designer.
    int32_t ViewStyle = 0;
    int32_t ViewMode = 0;
    uint32_t DesignGridColor = 0;
    void SetOptionValue(int32_t option, bool value) { m_options[option] = value; }
    bool OptionValue(int32_t option) const;

    // Set false by a handler of a request to refuse the designer's own handling of it.
    bool DefaultAction = true;
    bool Dirty() const { return m_dirty; }
    void SetDirty(bool dirty);
    // Commits an edit still open in the property table into the report.
    void Post();

    // The fields offered for placing; none given offers the report's own parameters.
    void SetFields(std::vector<Field> fields);
    // Places field `index` of the list as a box bound to its parameter (declared when the report lacks it), in
    // the selected band (the first band when none is), and selects it. False when nothing was placed.
    bool InsertField(int index);
    // What the apply button and Ctrl+S do.
    void RequestSave();

    // The rows of the property table by their captions ("左", "文本", "水平对齐" ...); -1 when not shown.
    int PropertyRow(const QString& caption) const;
    // Writes a value into the property table as a user would, committing it; false when it is refused. The
    // table then shows the value as the report keeps it (lengths with two decimals).
    bool SetProperty(const QString& caption, const QString& value);
    QString Property(const QString& caption) const;

    // The two change notifications and the save request.
    std::function<void()> onContentChanged;
    std::function<void()> onDirtyChanged;
    std::function<void()> onSaveRequested;

    ReportDesignCanvas* canvas = nullptr;
    QTableWidget* properties = nullptr;
    QListWidget* fieldList = nullptr;
    QPushButton* insertFieldButton = nullptr;
    QPushButton* applyButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PropertyLine
    {
        QString caption;
        QString value;
        bool editable = false;
        QStringList choices;
    };
    std::vector<PropertyLine> propertyLines() const;
    void edited();
    void showProperties();
    void refreshValues();
    void propertyEdited(int row);
    void fillFieldList();

    ReportObject* m_report = nullptr;
    ReportPropertyTable* m_table = nullptr;
    ViewerOptions m_displayViewer;
    ViewerOptions m_printViewer;
    std::map<int32_t, bool> m_options;
    std::vector<Field> m_fields;
    bool m_dirty = false;
    bool m_filling = false;
    bool m_lastAccepted = false;
};
