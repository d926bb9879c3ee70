#include "designer/ReportDesignerWindow.h"

#include "common/exui/MessageBox.h"
#include "common/exui/WindowKeys.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDesigner.h"
#include "core/AppGlobals.h"
#include "designer/ReportPens.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

double currentDisplayScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
}

int scaled(double value, double displayScale)
{
    return static_cast<int>(std::floor(value * displayScale + 0.5));
}

// Where the designer opens: four fifths of the screen's free area each way, never below its smallest useful
// size of 800 x 600 unless the free area is smaller, centred on that area, so that a template page fits
// without first stretching a small window out of a corner.
QRect openingGeometry(double displayScale)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(0, 0, scaled(800, displayScale), scaled(600, displayScale));
    const int width = std::min(area.width(), std::max(scaled(800, displayScale), area.width() * 4 / 5));
    const int height = std::min(area.height(), std::max(scaled(600, displayScale), area.height() * 4 / 5));
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

// The window's form: passes its resizes and close requests to the designer window.
class DesignerForm : public QWidget
{
public:
    explicit DesignerForm(ReportDesignerWindow& owner)
        : QWidget(nullptr)
        , m_owner(owner)
    {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_owner.OnResized();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape leaves the window through its close, which asks about unsaved changes first.
        if (!WindowKeys::Answer(*this, *event)) {
            QWidget::keyPressEvent(event);
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (m_owner.OnCloseRequested() != 0) {
            event->ignore();
            return;
        }
        QWidget::closeEvent(event);
    }

private:
    ReportDesignerWindow& m_owner;
};

} // namespace

ReportDesignerWindow::ReportDesignerWindow() = default;

ReportDesignerWindow::~ReportDesignerWindow()
{
    // The form goes first: nothing of it runs against a report that is gone.
    delete m_form.data();
}

QString ReportDesignerWindow::Caption() const
{
    return m_form ? m_form->windowTitle() : QString();
}

void ReportDesignerWindow::setCaption(const QString& caption)
{
    if (m_form) {
        m_form->setWindowTitle(caption);
    }
}

void ReportDesignerWindow::Open(std::vector<Field> fields)
{
    if (m_form) {
        return;
    }
    m_fields = std::move(fields);
    const double scale = currentDisplayScale();
    auto* form = new DesignerForm(*this);
    m_form = form;
    form->setObjectName(QStringLiteral("ReportDesignerWindow"));
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                         | Qt::WindowCloseButtonHint);
    form->setWindowTitle(QStringLiteral("报表设计器"));
    form->setGeometry(openingGeometry(scale));
    auto* panel = new QWidget(form);
    panel->setObjectName(QStringLiteral("designerPanel"));
    panel->setAutoFillBackground(true);
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    panel->setPalette(black);
    panel->setGeometry(scaled(21, scale), scaled(70, scale), scaled(600, scale), scaled(400, scale));
    designerPanel = panel;
    // The template is loaded once the form exists, before it is first shown.
    LoadTemplateIntoDesigner();
    form->show();
    OnResized();
}

void ReportDesignerWindow::LoadTemplateIntoDesigner()
{
    if (!designerPanel) {
        return;
    }
    if (!designer) {
        auto* control = new ReportDesigner(designerPanel);
        control->setObjectName(QStringLiteral("这里是设计器0"));
        control->setGeometry(0, 0, designerPanel->width(), designerPanel->height());
        control->raise();
        control->onContentChanged = [this] { OnDesignChanged(); };
        control->onDirtyChanged = [this] { OnDesignChanged(); };
        control->onSaveRequested = [this] { ApplyDesign(); };
        designer = control;
    }
    designer->DisplayViewer().ShowToolbar = false;
    designer->DisplayViewer().ShowHeader = false;
    designer->PrintViewer().ShowRuler = false;
    designer->PrintViewer().ShowToolbar = false;
    designer->ViewStyle = 11;
    designer->ViewMode = 1;
    designer->DesignGridColor = 0xFF;
    designer->SetOptionValue(32, true);
    designer->SetOptionValue(8, false);

    const char* file = nullptr;
    if (printTemplateKind == Text("病历表")) {
        file = "data/templates/模版_门诊_病历表.grf";
    } else if (printTemplateKind == Text("处方笺")) {
        file = "data/templates/模版_门诊_处方笺.grf";
    } else if (printTemplateKind == Text("消费单")) {
        file = "data/templates/模版_门诊_消费单.grf";
    }
    std::vector<ReportDesigner::Field> fields;
    for (const Field& field : m_fields) {
        fields.emplace_back(toQString(field.first), toQString(field.second));
    }
    designer->SetFields(std::move(fields));
    try {
        if (file) {
            report.LoadFromFile(ProgramFolder::Path() + Text(file));
        }
        if (ReportDetailGrid* grid = report.DetailGrid()) {
            grid->Recordset.ConnectionString = reportConnectionString;
        }
        RecolourReportPens(report);
        designer->SetReport(&report);
    } catch (const std::bad_alloc&) {
        // The memory ran out on the way: the designer opens on an empty report, which is never written over the
        // template (nothing was loaded), and the program goes on.
        report.Clear();
        report.LatestLoadedFile = Text();
        designer->SetReport(&report);
        MessageBox::Show("报表设计器", "内存不足，无法打开这个模版，请关闭其他程序后再试", "确定");
    }
    setCaption(QStringLiteral("Vantiro_报表设计器_") + toQString(report.Title));
}

void ReportDesignerWindow::OnResized()
{
    const QRect client = m_form ? m_form->contentsRect() : QRect();
    if (designerPanel) {
        designerPanel->setGeometry(0, 0, client.width(), client.height());
    }
    if (designer && designerPanel) {
        designer->resize(designerPanel->width(), designerPanel->height());
    }
}

void ReportDesignerWindow::OnDesignChanged()
{
    QString caption = QStringLiteral("报表设计器应用_") + toQString(report.Title);
    if (designer && designer->Dirty()) {
        caption += QStringLiteral("*");
    }
    setCaption(caption);
}

bool ReportDesignerWindow::saveTemplate()
{
    if (report.LatestLoadedFile.IsEmpty()) {
        // Nothing was loaded: there is no file to write.
        return true;
    }
    if (report.LatestLoadStanding().Refused()) {
        // The designer holds nothing of that file: written over, the template would be lost to whoever can mend it.
        MessageBox::Show(
            Text("应用提示"),
            Text("模版文件无法读取，本次调整未应用，原文件保持不变：\r\n") + report.LatestLoadedFile
                + Text("\r\n\r\n请检查该文件；如需恢复系统默认模版，请在“管理 → 打印设置”中点击“升级更新”。"),
            Text("确定"));
        return false;
    }
    if (report.SaveToFile(report.LatestLoadedFile)) {
        return true;
    }
    MessageBox::Show(Text("应用提示"),
                     Text("模版未能保存，原有模版保持不变，本次调整仍未应用：\r\n") + report.LatestLoadedFile,
                     Text("确定"));
    return false;
}

bool ReportDesignerWindow::ApplyDesign()
{
    if (!designer) {
        return false;
    }
    designer->DefaultAction = false;
    designer->Post();
    // The template is written beside itself and renamed over the old one, so a failed write leaves the old
    // file whole; the design then stays marked as not applied.
    const bool saved = saveTemplate();
    if (saved) {
        setCaption(QStringLiteral("报表设计器应用_") + toQString(report.Title));
        designer->SetDirty(false);
    } else {
        OnDesignChanged();
    }
    designer->DefaultAction = false;
    return saved;
}

int32_t ReportDesignerWindow::OnCloseRequested()
{
    if (!designer || !designer->Dirty()) {
        return 0;
    }
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("应用提示"),
                    QString::fromUtf8(kCloseQuestion),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    m_form.data());
    box.setObjectName(QStringLiteral("designerClosePrompt"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setEscapeButton(QMessageBox::Cancel);
    box.raise();
    box.activateWindow();
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) {
        designer->Post();
        // A template that could not be written keeps the window open with its edits.
        return saveTemplate() ? 0 : 1;
    }
    return answer == QMessageBox::No ? 0 : 1;
}
