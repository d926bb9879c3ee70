/*
 * Joins the design canvas to a property table and a field list, and tracks whether the report has
 * changes not yet saved. A selection on the canvas rebuilds the table from propertyLines; a
 * changed cell goes through propertyEdited, which checks the text, writes it to the report and
 * refreshes table and canvas. m_filling marks the table's own updates so that they are not taken
 * for user edits. Edits from the canvas, the table and field insertion all end in edited(), which
 * sets the dirty flag and notifies. The row captions are the keys that tie these steps together.
 */
#include "common/report/ReportDesigner.h"

#include "common/report/ReportDesignCanvas.h"
#include "common/report/ReportObject.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The choices of a property, kept on its value item; a property with choices is edited with a list.
constexpr int kChoicesRole = Qt::UserRole + 1;

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

Text toText(const QString& text)
{
    return Text(text.toStdU16String());
}

QString length(double cm)
{
    // Two decimals match the hundredth of a centimetre that canvas and table keep: 4 shows as
    // "4.00".
    return QString::number(cm, 'f', 2);
}

const QStringList& horizontalChoices()
{
    // The order is part of the contract: horizontalIndex picks from it, and propertyEdited turns
    // the position back into 1, 2 or 4.
    static const QStringList choices = {QStringLiteral("左"), QStringLiteral("居中"), QStringLiteral("右")};
    return choices;
}

const QStringList& verticalChoices()
{
    // As with the horizontal list, the positions stand for 16, 32 and 64 in propertyEdited.
    static const QStringList choices = {QStringLiteral("上"), QStringLiteral("居中"), QStringLiteral("下")};
    return choices;
}

const QStringList& yesNo()
{
    // Yes must stay first: flags are shown by index 0 or 1 and read back by comparing with entry
    // 0.
    static const QStringList choices = {QStringLiteral("是"), QStringLiteral("否")};
    return choices;
}

// The horizontal part of TextAlign (1, 2, 4) and the vertical part (16, 32, 64) as the index of their choice.
int horizontalIndex(int32_t align)
{
    // For 34 the remainder is 2, so the index is 1 (centre). Any unlisted value counts as left.
    const int32_t h = align % 16;
    return h == 2 ? 1 : h == 4 ? 2 : 0;
}

int verticalIndex(int32_t align)
{
    // For 34 this leaves 32, the middle. Any unlisted value counts as the middle, as it does on
    // the canvas.
    const int32_t v = align - align % 16;
    return v == 16 ? 0 : v == 64 ? 2 : 1;
}

// A number typed into the table, within its bounds.
bool readNumber(const QString& typed, double low, double high, double* value)
{
    bool ok = false;
    const double number = typed.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < low || number > high) {
        return false;
    }
    *value = std::round(number * 100.0) / 100.0;
    return true;
}

// Edits a cell with a drop-down list when its item carries choices and with the standard editor
// otherwise. It also remembers the last editor it made, because the view gives no direct access to
// it.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        const QStringList choices = index.data(kChoicesRole).toStringList();
        if (choices.isEmpty()) {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        } else {
            auto* combo = new QComboBox(parent);
            combo->addItems(choices);
            editor = combo;
        }
        // A QPointer turns null by itself when the view deletes the editor, so OpenEditor cannot
        // return a dangling pointer. It is mutable because createEditor is const.
        m_open = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The choice is stored as its text, so it raises the same itemChanged signal as typed
            // input and takes the same route through propertyEdited.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    QWidget* OpenEditor() const { return m_open.data(); }

private:
    mutable QPointer<QWidget> m_open;
};

} // namespace

// The property table: its open editor can be committed from outside (the designer's Post).
class ReportPropertyTable : public QTableWidget
{
public:
    explicit ReportPropertyTable(QWidget* parent)
        : QTableWidget(0, 2, parent)
        , m_delegate(new ChoiceDelegate(this))
    {
        // Only the value column gets the delegate. The table is the delegate's parent and deletes
        // it.
        setItemDelegateForColumn(1, m_delegate);
    }
    void CommitOpenEditor()
    {
        QWidget* editor = m_delegate->OpenEditor();
        // The state is checked as well because an editor may exist briefly after editing has
        // ended. These view functions are protected, which is why the table is a subclass.
        if (editor && state() == QAbstractItemView::EditingState) {
            // Committing writes the cell at once, so propertyEdited has run by the time this
            // returns; only then is the editor closed.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

private:
    ChoiceDelegate* m_delegate;
};

ReportDesigner::ReportDesigner(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // The designer draws on the application's colours whatever its host's background.
    QPalette own = palette();
    const QPalette standard = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text}) {
        own.setColor(role, standard.color(role));
    }
    setPalette(own);
    setAutoFillBackground(true);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* scroll = new QScrollArea(splitter);
    canvas = new ReportDesignCanvas(scroll);
    canvas->setObjectName(QStringLiteral("designCanvas"));
    scroll->setWidget(canvas);
    // The canvas sets its own size in Relayout; a resizable scroll area would stretch it to the
    // viewport instead.
    scroll->setWidgetResizable(false);
    scroll->setBackgroundRole(QPalette::Dark);

    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    applyButton = new QPushButton(QStringLiteral("应用"), side);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setToolTip(QStringLiteral("把设计应用到模版 (Ctrl+S)"));
    sideLayout->addWidget(applyButton);
    sideLayout->addWidget(new QLabel(QStringLiteral("属性"), side));
    m_table = new ReportPropertyTable(side);
    // Both members point to the same table: m_table for CommitOpenEditor, properties for
    // everything a QTableWidget offers.
    properties = m_table;
    properties->setObjectName(QStringLiteral("propertyTable"));
    properties->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    properties->verticalHeader()->hide();
    properties->horizontalHeader()->setStretchLastSection(true);
    properties->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    sideLayout->addWidget(properties, 3);
    sideLayout->addWidget(new QLabel(QStringLiteral("字段（双击插入到选中的区域）"), side));
    fieldList = new QListWidget(side);
    fieldList->setObjectName(QStringLiteral("fieldList"));
    sideLayout->addWidget(fieldList, 2);
    insertFieldButton = new QPushButton(QStringLiteral("插入字段"), side);
    insertFieldButton->setObjectName(QStringLiteral("insertFieldButton"));
    sideLayout->addWidget(insertFieldButton);
    splitter->addWidget(scroll);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({600, 280});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // A new selection may need other rows, so the table is rebuilt. A move or resize keeps the
    // rows, so the handler below only refreshes their values.
    canvas->onSelectionChanged = [this] { showProperties(); };
    canvas->onEdited = [this] {
        // The table is brought up to date first, so that listeners notified by edited() find it
        // matching the report.
        refreshValues();
        edited();
    };
    connect(properties, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Skips changes the designer makes itself while filling the table, which would otherwise
        // be written back as edits and mark the report dirty.
        if (!m_filling && item->column() == 1) {
            propertyEdited(item->row());
        }
    });
    connect(applyButton, &QPushButton::clicked, this, [this] { RequestSave(); });
    // With no row selected currentRow() is -1, which InsertField refuses.
    connect(insertFieldButton, &QPushButton::clicked, this, [this] { InsertField(fieldList->currentRow()); });
    connect(fieldList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        InsertField(fieldList->row(item));
    });
}

ReportDesigner::~ReportDesigner() = default;

bool ReportDesigner::OptionValue(int32_t option) const
{
    const auto found = m_options.find(option);
    // An option that was never set counts as false.
    return found != m_options.end() && found->second;
}

void ReportDesigner::SetReport(ReportObject* report)
{
    m_report = report;
    // The canvas goes first: it clears the selection without notifying, and showProperties then
    // reads that cleared selection. The dirty flag is not touched.
    canvas->SetReport(report);
    showProperties();
    fillFieldList();
}

void ReportDesigner::SetDirty(bool dirty)
{
    // Listeners hear only of a real change of state, so repeated edits notify once until the flag
    // is cleared.
    if (dirty == m_dirty) {
        return;
    }
    m_dirty = dirty;
    if (onDirtyChanged) {
        onDirtyChanged();
    }
}

void ReportDesigner::edited()
{
    SetDirty(true);
    // Unlike onDirtyChanged, this runs for every edit, even when the report is already dirty.
    if (onContentChanged) {
        onContentChanged();
    }
}

void ReportDesigner::Post()
{
    m_table->CommitOpenEditor();
}

void ReportDesigner::RequestSave()
{
    // Set before the callback so that a handler can clear it to take over the saving. In that case
    // nothing below runs, including the commit of a cell still being edited.
    DefaultAction = true;
    if (onSaveRequested) {
        onSaveRequested();
    }
    if (DefaultAction) {
        // Commits the open cell first, so that a value still being typed is part of what is saved.
        Post();
        // Without a report, without a file it was loaded from, or when writing fails, the report
        // stays dirty.
        if (m_report && !m_report->LatestLoadedFile.IsEmpty() && m_report->SaveToFile(m_report->LatestLoadedFile)) {
            SetDirty(false);
        }
    }
}

void ReportDesigner::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Save)) {
        RequestSave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReportDesigner::SetFields(std::vector<Field> fields)
{
    m_fields = std::move(fields);
    fillFieldList();
}

void ReportDesigner::fillFieldList()
{
    // Rows are added in the order of m_fields because InsertField uses the row number as an index
    // into it.
    fieldList->clear();
    if (!m_fields.empty()) {
        for (const Field& field : m_fields) {
            fieldList->addItem(field.first + QStringLiteral("    ") + field.second);
        }
        return;
    }
    // With no fields set, the report's own parameters are offered, marked with a leading '#' that
    // InsertField strips again.
    if (m_report) {
        for (const ReportParameter& parameter : m_report->Parameters) {
            fieldList->addItem(QStringLiteral("#") + toQString(parameter.Name));
        }
    }
}

bool ReportDesigner::InsertField(int index)
{
    if (!m_report || m_report->Sections.empty() || index < 0 || index >= fieldList->count()) {
        return false;
    }
    // A supplied field contributes its second part, the reference. A row of the fallback list
    // contributes its text, so "#Total" becomes "Total" below.
    QString reference = m_fields.empty() ? fieldList->item(index)->text() : m_fields[static_cast<size_t>(index)].second;
    while (reference.startsWith(QLatin1Char('#'))) {
        reference.remove(0, 1);
    }
    reference = reference.trimmed();
    if (reference.isEmpty()) {
        return false;
    }
    // A selected control also has its section selected, so the new box lands in the same band.
    // With nothing selected the first section takes it.
    ReportSection* section = canvas->SelectedSection() ? canvas->SelectedSection() : m_report->Sections.front().get();
    // The control is added before the parameter, so a refusal here leaves the report's parameters
    // unchanged.
    ReportControl* control = section->Controls.Add(ReportControl::StaticBox);
    if (!control) {
        return false;
    }
    const Text name = toText(reference);
    // The parameter is declared only when the name is new; a second box for the same field shares
    // the existing one.
    if (!m_report->ParameterByName(name)) {
        ReportParameter parameter;
        parameter.Name = name;
        m_report->Parameters.push_back(parameter);
    }
    control->Width = 4.0;
    control->Height = 0.6;
    control->AsStaticBox()->Parameter = name;
    // Selecting comes after the box is filled in, because it rebuilds the property table from the
    // control's current values.
    canvas->Select(section, control);
    canvas->update();
    edited();
    return true;
}

// The one description of what the table shows, used both to build the rows and to refresh them. A
// caption must be unique within a selection and match the text propertyEdited compares with; a new
// property needs an entry in both places.
std::vector<ReportDesigner::PropertyLine> ReportDesigner::propertyLines() const
{
    std::vector<PropertyLine> lines;
    const auto add = [&lines](const char* caption, const QString& value, bool editable, const QStringList& choices) {
        lines.push_back({QString::fromUtf8(caption), value, editable, choices});
    };
    const ReportControl* control = canvas->SelectedControl();
    const ReportSection* section = canvas->SelectedSection();
    if (control) {
        // The tests run in turn and the last text takes whatever matched none of them.
        const char* kind = control->AsLine()        ? "线条"
                           : control->AsShapeBox()  ? "矩形框"
                           : control->AsStaticBox() ? "文本框"
                           : control->AsFreeGrid()  ? "自由表格"
                           : control->AsChart()     ? "图表"
                                                    : "子报表";
        add("类型", QString::fromUtf8(kind), false, {});
        add("名称", toQString(control->Name), true, {});
        add("左", length(control->Left), true, {});
        add("上", length(control->Top), true, {});
        add("宽", length(control->Width), true, {});
        add("高", length(control->Height), true, {});
        // The rows above apply to every control; from here on they depend on its type.
        if (const ReportStaticBox* box = control->AsStaticBox()) {
            const int32_t align = control->TextFormat.TextAlign;
            add("文本", toQString(box->Text), true, {});
            add("参数", toQString(box->Parameter), true, {});
            add("字体", toQString(control->Font.Name), true, {});
            add("字号", QString::number(control->Font.Point), true, {});
            add("粗体", yesNo()[control->Font.Bold ? 0 : 1], true, yesNo());
            add("斜体", yesNo()[control->Font.Italic ? 0 : 1], true, yesNo());
            add("水平对齐", horizontalChoices()[horizontalIndex(align)], true, horizontalChoices());
            add("垂直对齐", verticalChoices()[verticalIndex(align)], true, verticalChoices());
            add("自动换行", yesNo()[control->TextFormat.WordWrap ? 0 : 1], true, yesNo());
        } else if (const ReportLine* line = control->AsLine()) {
            // Lines and shape boxes share this caption, so propertyEdited handles both in one
            // branch.
            add("线宽", QString::number(line->LinePen.Width), true, {});
        } else if (const ReportShapeBox* shape = control->AsShapeBox()) {
            add("线宽", QString::number(shape->LinePen.Width), true, {});
        } else if (const ReportChart* chart = control->AsChart()) {
            add("图表标题", toQString(chart->Title), true, {});
        }
    } else if (section) {
        // Reached only with no control selected. Of a section, the height alone can be edited.
        add("区域", toQString(section->Name), false, {});
        add("高度", length(section->Height), true, {});
    }
    return lines;
}

void ReportDesigner::showProperties()
{
    // Inserting items can raise itemChanged, so the handler is held off until the table is
    // complete.
    m_filling = true;
    properties->setRowCount(0);
    for (const PropertyLine& line : propertyLines()) {
        const int row = properties->rowCount();
        properties->insertRow(row);
        auto* name = new QTableWidgetItem(line.caption);
        // Captions can be neither selected nor edited, since they serve as the lookup keys of the
        // rows.
        name->setFlags(Qt::ItemIsEnabled);
        properties->setItem(row, 0, name);
        auto* item = new QTableWidgetItem(line.value);
        item->setFlags(line.editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                     : Qt::ItemIsEnabled);
        // The presence of this data is what makes the delegate open a list; other cells get a text
        // editor.
        if (!line.choices.isEmpty()) {
            item->setData(kChoicesRole, line.choices);
        }
        properties->setItem(row, 1, item);
    }
    properties->resizeColumnToContents(0);
    m_filling = false;
}

void ReportDesigner::refreshValues()
{
    // In place: the table may be inside the change event of one of its items.
    m_filling = true;
    for (const PropertyLine& line : propertyLines()) {
        const int row = PropertyRow(line.caption);
        // Only text that differs is written. A caption without a row is passed over, since this
        // never adds or removes rows.
        if (row >= 0 && properties->item(row, 1)->text() != line.value) {
            properties->item(row, 1)->setText(line.value);
        }
    }
    m_filling = false;
}

int ReportDesigner::PropertyRow(const QString& caption) const
{
    for (int row = 0; row < properties->rowCount(); ++row) {
        if (properties->item(row, 0)->text() == caption) {
            return row;
        }
    }
    return -1;
}

QString ReportDesigner::Property(const QString& caption) const
{
    const int row = PropertyRow(caption);
    // A missing row and an empty value both come back as an empty string; PropertyRow tells them
    // apart.
    return row < 0 ? QString() : properties->item(row, 1)->text();
}

bool ReportDesigner::SetProperty(const QString& caption, const QString& value)
{
    const int row = PropertyRow(caption);
    // Applies the same rule as the user interface: rows shown as read-only, such as the type,
    // cannot be set from code either.
    if (row < 0 || !(properties->item(row, 1)->flags() & Qt::ItemIsEditable)) {
        return false;
    }
    // setText raises itemChanged before it returns, and propertyEdited records its verdict here.
    // Setting the text a cell already shows raises no signal, so the result is then false.
    m_lastAccepted = false;
    properties->item(row, 1)->setText(value);
    return m_lastAccepted;
}

void ReportDesigner::propertyEdited(int row)
{
    // Both texts are copied up front, because refreshValues may rewrite the cell before this
    // method ends.
    const QString caption = properties->item(row, 0)->text();
    const QString value = properties->item(row, 1)->text();
    ReportControl* control = canvas->SelectedControl();
    ReportSection* section = canvas->SelectedSection();
    constexpr double kMaxLength = 500.0;
    bool accepted = true;
    double number = 0;
    if (!control) {
        // With no control selected only a section's height can change. The section is tested
        // first, so it is known to exist when the height is stored.
        accepted = section && caption == QStringLiteral("高度") && readNumber(value, 0, kMaxLength, &number);
        if (accepted) {
            section->Height = number;
        }
    } else if (caption == QStringLiteral("名称")) {
        control->Name = toText(value);
    } else if (caption == QStringLiteral("左") || caption == QStringLiteral("上")) {
        // Negative positions down to -500 can be typed here, although dragging and the arrow keys
        // stop at zero.
        accepted = readNumber(value, -kMaxLength, kMaxLength, &number);
        if (accepted) {
            (caption == QStringLiteral("左") ? control->Left : control->Top) = number;
        }
    } else if (caption == QStringLiteral("宽") || caption == QStringLiteral("高")) {
        // Sizes start at zero; a negative entry is refused rather than clamped.
        accepted = readNumber(value, 0, kMaxLength, &number);
        if (accepted) {
            (caption == QStringLiteral("宽") ? control->Width : control->Height) = number;
        }
    } else if (caption == QStringLiteral("线宽")) {
        // This caption exists only for lines and shape boxes, so a control that is not a line is
        // known to be a shape box in the assignment below.
        accepted = readNumber(value, 0, 20, &number);
        if (accepted) {
            (control->AsLine() ? control->AsLine()->LinePen : control->AsShapeBox()->LinePen).Width = number;
        }
    } else if (ReportChart* chart = control->AsChart()) {
        accepted = caption == QStringLiteral("图表标题");
        if (accepted) {
            chart->Title = toText(value);
        }
    } else if (ReportStaticBox* box = control->AsStaticBox()) {
        if (caption == QStringLiteral("文本")) {
            box->Text = toText(value);
        } else if (caption == QStringLiteral("参数")) {
            // Spaces go first so that the '#' is found at the start: " #Total" becomes "Total". An
            // empty name clears the parameter and leaves the system variable alone.
            QString name = value.trimmed();
            while (name.startsWith(QLatin1Char('#'))) {
                name.remove(0, 1);
            }
            box->Parameter = toText(name);
            if (!name.isEmpty()) {
                // A box shows one value: a parameter takes the place of a system variable.
                box->SystemVariable = {};
                // As in InsertField, a name the report does not know yet is declared, and a known
                // one is reused.
                if (!m_report->ParameterByName(box->Parameter)) {
                    ReportParameter parameter;
                    parameter.Name = box->Parameter;
                    m_report->Parameters.push_back(parameter);
                }
            }
        } else if (caption == QStringLiteral("字体")) {
            // A blank font name is refused, so the previous font stays.
            accepted = !value.trimmed().isEmpty();
            if (accepted) {
                control->Font.Name = toText(value.trimmed());
            }
        } else if (caption == QStringLiteral("字号")) {
            accepted = readNumber(value, 1, 200, &number);
            if (accepted) {
                control->Font.Point = number;
            }
        } else if (caption == QStringLiteral("粗体") || caption == QStringLiteral("斜体")
                   || caption == QStringLiteral("自动换行")) {
            // Only the exact texts of the list are taken. The reference below merely picks the
            // flag; it is written only after acceptance.
            accepted = yesNo().contains(value);
            bool& flag = caption == QStringLiteral("粗体")   ? control->Font.Bold
                         : caption == QStringLiteral("斜体") ? control->Font.Italic
                                                             : control->TextFormat.WordWrap;
            if (accepted) {
                flag = value == yesNo()[0];
            }
        } else if (caption == QStringLiteral("水平对齐") || caption == QStringLiteral("垂直对齐")) {
            const bool horizontal = caption == QStringLiteral("水平对齐");
            // Text that is not in the list gives -1 and is refused.
            const int index = (horizontal ? horizontalChoices() : verticalChoices()).indexOf(value);
            accepted = index >= 0;
            if (accepted) {
                const int32_t align = control->TextFormat.TextAlign;
                // Only the edited half changes and the other is carried over. From 34, choosing
                // right gives 4 + 32 = 36, while choosing top gives 2 + 16 = 18.
                const int32_t h = horizontal ? (index == 0 ? 1 : index == 1 ? 2 : 4) : align % 16;
                const int32_t v = horizontal ? align - align % 16 : (index == 0 ? 16 : index == 1 ? 32 : 64);
                control->TextFormat.TextAlign = h + v;
            }
        }
    }
    // A refused value shows what the report still holds; an accepted one as the report keeps it.
    refreshValues();
    // Left for SetProperty, which reads it once the signal has been handled.
    m_lastAccepted = accepted;
    if (accepted) {
        // A section's new height shifts the bands below it, so the canvas is resized as well as
        // repainted. edited() comes last, when report, table and canvas agree.
        canvas->Relayout();
        canvas->update();
        edited();
    }
}
