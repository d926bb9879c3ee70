#include "designer/ReportDesignerWindow.h"

#include "common/exui/MessageBox.h"
#include "common/report/ReportDesignCanvas.h"
#include "common/report/ReportDesigner.h"
#include "common/report/ReportDocument.h"
#include "core/AppGlobals.h"
#include "designer/DesignerTestSupport.h"
#include "designer/ReportPens.h"
#include "print/PrintTestSupport.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kPrescriptionFile = "data/templates/模版_门诊_处方笺.grf";

class ReportDesignerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBox::SetTestAnswerer([this](const Text& /*title*/, const Text& text, const TextArray& /*buttons*/) {
            m_boxes.push_back(text.ToUtf8());
            return 0;
        });
    }
    void TearDown() override
    {
        if (m_window.IsOpen()) {
            m_window.designer->SetDirty(false);
            m_window.Form()->close();
            waitClosed();
        }
        MessageBox::SetTestAnswerer(nullptr);
        printTemplateKind = Text();
        PrintData = Text();
    }

    ReportDesigner& open(const char* kind, std::vector<ReportDesignerWindow::Field> fields = {})
    {
        printTemplateKind = Text::FromUtf8(kind);
        m_window.Open(std::move(fields));
        EXPECT_TRUE(m_window.IsOpen());
        return *m_window.designer;
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return !m_window.IsOpen(); }, 5000);
    }
    // Asks the form to close and answers its prompt with `answer`; true when a prompt was shown.
    bool closeAnswering(QMessageBox::StandardButton answer, std::string* question = nullptr)
    {
        bool prompted = false;
        QTimer answering;
        answering.setSingleShot(true);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                prompted = true;
                if (question) {
                    *question = box->text().toStdString() + "|" + box->windowTitle().toStdString();
                }
                box->button(answer)->click();
            }
        });
        answering.start(0);
        m_window.Form()->close();
        // Without a prompt the timer has not run yet: it finds nothing now.
        QCoreApplication::processEvents();
        return prompted;
    }
    // Drags on the canvas from `from` by `by` pixels.
    static void drag(ReportDesignCanvas& canvas, QPoint from, QPoint by)
    {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, from + by / 2);
        QTest::mouseMove(&canvas, from + by);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + by);
    }
    std::string file(const char* relative) const { return m_folder.File(relative).toStdString(); }
    std::string fileBytes(const char* relative) const { return readAll(file(relative)); }
    static std::string readAll(const std::string& path);

    PrintTestFolder m_folder;
    ReportDesignerWindow m_window;
    std::vector<std::string> m_boxes;
};

// The prescription template with a band added at its end: a chart of two series, a free grid and a sub-report
// whose box shows its own parameter. Every pen is teal already, so that opening it changes nothing.
std::string prescriptionWithChart()
{
    ReportObject report;
    std::ifstream in(std::string(VANTIRO_TEMPLATE_DIR) + "/prescription.grf", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(report.LoadFromText(shipped));
    report.Sections.push_back(std::make_unique<ReportSection>(&report));
    ReportSection& band = *report.Sections.back();
    band.Name = "统计";
    band.Height = 10;
    AddIncomeChart(band, 1, 0.5);
    ReportFreeGrid& grid = *band.Controls.Add(ReportControl::FreeGrid)->AsFreeGrid();
    grid.Left = 1;
    grid.Top = 7;
    grid.Width = 6;
    grid.Height = 1.2;
    grid.CellAt(2, 3).Text = "合计";
    ReportSubReport& sub = *band.Controls.Add(ReportControl::SubReport)->AsSubReport();
    sub.Left = 9;
    sub.Top = 7;
    sub.Width = 6;
    sub.Height = 1;
    ReportObject& inner = sub.Report();
    inner.Parameters.push_back({"参数_附注", "附注：饭后服用"});
    inner.Sections.push_back(std::make_unique<ReportSection>(&inner));
    ReportControl* note = inner.Sections.back()->Controls.Add(ReportControl::StaticBox);
    note->Width = 6;
    note->Height = 0.8;
    note->AsStaticBox()->Parameter = "参数_附注";
    return report.SaveToText();
}

// Every text of every page of the report as printed now.
QString printedText(const ReportObject& report)
{
    const ReportDocument document = ReportDocument::Build(report, QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
    QString text;
    for (size_t page = 0; page < document.Pages().size(); ++page) {
        text += document.PageText(page) + QLatin1Char('\n');
    }
    return text;
}

std::string ReportDesignerWindowTest::readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Each kind opens its own template, drawn with teal pens, under the caption that names it; closing without a
// change asks nothing.
TEST_F(ReportDesignerWindowTest, EachKindOpensItsTemplateInTeal)
{
    struct Case
    {
        const char* kind;
        const char* title;
        const char* file;
    };
    const Case cases[] = {
        {"病历表", "模版_门诊_病历表", "data/templates/模版_门诊_病历表.grf"},
        {"处方笺", "模版_门诊_处方笺", kPrescriptionFile},
        {"消费单", "模版_门诊_消费单", "data/templates/模版_门诊_消费单.grf"},
    };
    // A template whose pens were painted another colour is shown teal again.
    ReportObject red;
    ASSERT_TRUE(red.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    for (ReportPen* pen : AllPens(red)) {
        pen->Color = 0x0000FF;
    }
    ASSERT_TRUE(red.SaveToFile(Text::FromUtf8(file(kPrescriptionFile))));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ReportDesigner& designer = open(c.kind);
        EXPECT_EQ(m_window.report.Title, Text::FromUtf8(c.title));
        const std::string loaded = m_window.report.LatestLoadedFile.ToUtf8();
        EXPECT_TRUE(loaded.ends_with(c.file)) << loaded;
        EXPECT_EQ(designer.Report(), &m_window.report);
        EXPECT_EQ(m_window.Caption(), QStringLiteral("Vantiro_报表设计器_") + QString::fromUtf8(c.title));
        EXPECT_FALSE(designer.Dirty());
        const std::vector<ReportPen*> pens = AllPens(m_window.report);
        EXPECT_GT(pens.size(), 10u);
        for (const ReportPen* pen : pens) {
            EXPECT_EQ(pen->Color, kDesignPenColour);
        }
        // The designer fills the form's client area.
        EXPECT_EQ(m_window.designerPanel->size(), m_window.Form()->contentsRect().size());
        EXPECT_EQ(designer.size(), m_window.designerPanel->size());
        EXPECT_FALSE(closeAnswering(QMessageBox::Cancel));
        ASSERT_TRUE(waitClosed());
    }
}

// With no kind chosen yet nothing is loaded, the caption still follows, and applying writes nothing.
TEST_F(ReportDesignerWindowTest, WithoutAKindNothingIsLoadedOrWritten)
{
    ReportDesigner& designer = open("");
    EXPECT_EQ(m_window.Caption(), QStringLiteral("Vantiro_报表设计器_"));
    EXPECT_TRUE(m_window.report.Sections.empty());
    EXPECT_EQ(designer.ViewStyle, 11);
    EXPECT_TRUE(designer.OptionValue(32));
    EXPECT_TRUE(m_window.ApplyDesign());
    EXPECT_EQ(m_window.Caption(), QStringLiteral("报表设计器应用_"));
    EXPECT_TRUE(m_boxes.empty());
}

// A box dragged and given a new text, applied: the caption loses its mark, the file holds the change, and the
// print window prints the prescription sheet changed.
TEST_F(ReportDesignerWindowTest, AMovedBoxIsSavedAndPrintedMoved)
{
    ReportDesigner& designer = open("处方笺");
    ReportControl* title = BoxWithText(m_window.report, "标题", "处方笺");
    ASSERT_NE(title, nullptr);
    const double left = title->Left;
    ReportDesignCanvas& canvas = *designer.canvas;
    drag(canvas, canvas.ControlRect(*title).center(), QPoint(76, 0));
    EXPECT_EQ(canvas.SelectedControl(), title);
    EXPECT_NEAR(title->Left, left + 2.01, 1e-9) << "76 pixels are 2.01 cm, kept to a hundredth";
    EXPECT_EQ(designer.Property(QStringLiteral("左")), QString::number(left + 2.01, 'f', 2));
    EXPECT_TRUE(designer.Dirty());
    EXPECT_EQ(m_window.Caption(), QStringLiteral("报表设计器应用_模版_门诊_处方笺*"));
    ASSERT_TRUE(designer.SetProperty(QStringLiteral("文本"), QStringLiteral("处方笺（中药饮片）")));

    QTest::mouseClick(designer.applyButton, Qt::LeftButton);
    EXPECT_FALSE(designer.Dirty());
    EXPECT_EQ(m_window.Caption(), QStringLiteral("报表设计器应用_模版_门诊_处方笺"));
    EXPECT_FALSE(closeAnswering(QMessageBox::Cancel)) << "right after applying the window closes at once";
    ASSERT_TRUE(waitClosed());

    ReportObject reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    ReportControl* moved = BoxWithText(reloaded, "标题", "处方笺（中药饮片）");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->Left, left + 2.01, 1e-9);

    // The print window loads the same file.
    ReportObject shipped;
    ASSERT_TRUE(shipped.LoadFromText(readAll(std::string(VANTIRO_TEMPLATE_DIR) + "/prescription.grf")));
    const QDateTime time(QDate(2026, 12, 17), QTime(10, 0, 0));
    const auto centreOf = [](const ReportDocument& document, const QString& text) {
        for (const ReportDocument::Item& item : document.Pages().at(0).items) {
            if (item.text == text) {
                return item.rect.center().x();
            }
        }
        return -100.0;
    };
    const double before = centreOf(ReportDocument::Build(shipped, time), QStringLiteral("处方笺"));
    PrintData = ChargeVisitPrintData();
    PrintWindow printWindow;
    printWindow.SetPrintTimeForTesting(time);
    printWindow.Open();
    printWindow.FillPrescriptionReport();
    const ReportDocument& printed = printWindow.Form()->viewer->Document();
    EXPECT_NEAR(centreOf(printed, QStringLiteral("处方笺（中药饮片）")) - before, 2.01, 1e-6);
    const QString pdf = m_folder.File("prescription.pdf");
    ASSERT_TRUE(printed.WritePdf(pdf));
    const std::string text = WithoutBlanks(PdfText(pdf));
    EXPECT_NE(text.find("处方笺（中药饮片）"), std::string::npos) << text;
}

// A template with a chart, a free grid and a sub-report goes through the designer unchanged when applied as it
// is; then the chart is taken with the mouse, moved and resized, and the applied template reads back with the
// chart there, its series and axes as they were, and prints it.
TEST_F(ReportDesignerWindowTest, AChartIsMovedResizedAndSavedWithTheGridAndSubReport)
{
    const std::string original = prescriptionWithChart();
    m_folder.Write(kPrescriptionFile, original);
    ReportDesigner& designer = open("处方笺");
    EXPECT_EQ(m_window.report.SaveToText(), original) << "opening changes nothing of a teal template";
    ASSERT_TRUE(m_window.ApplyDesign());
    ReportObject applied;
    ASSERT_TRUE(applied.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    EXPECT_EQ(applied.SaveToText(), original) << "saved and reloaded, the design is the same";

    ReportSection& band = *m_window.report.Sections.back();
    ReportControl* chart = band.Controls.Item(0);
    ASSERT_TRUE(chart->AsChart());
    ReportDesignCanvas& canvas = *designer.canvas;
    const QRect drawn = canvas.ControlRect(*chart);
    ASSERT_FALSE(drawn.isEmpty());
    // The chart is drawn on the canvas: its bars' default blue inside its rectangle.
    const QImage picture = canvas.grab().toImage();
    int blue = 0;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        for (int x = drawn.left(); x <= drawn.right(); ++x) {
            blue += picture.pixel(x, y) == qRgb(0x40, 0x80, 0xC0) ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 1000) << "the bars are drawn";

    drag(canvas, drawn.center(), QPoint(38, 19));
    ASSERT_EQ(canvas.SelectedControl(), chart);
    EXPECT_EQ(designer.Property(QStringLiteral("类型")), QStringLiteral("图表"));
    EXPECT_NEAR(chart->Left, 1 + 1.01, 1e-9);
    EXPECT_NEAR(chart->Top, 0.5 + 0.5, 1e-9);
    drag(canvas, canvas.HandleRect(4).center(), QPoint(76, 38));
    EXPECT_NEAR(chart->Width, 12 + 2.01, 1e-9);
    EXPECT_NEAR(chart->Height, 6 + 1.01, 1e-9);
    ASSERT_TRUE(designer.SetProperty(QStringLiteral("图表标题"), QStringLiteral("本季门诊收入")));
    EXPECT_TRUE(designer.Dirty());
    QTest::mouseClick(designer.applyButton, Qt::LeftButton);
    EXPECT_FALSE(designer.Dirty());

    ReportObject reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    ASSERT_EQ(reloaded.Sections.size(), m_window.report.Sections.size());
    ReportSection& savedBand = *reloaded.Sections.back();
    ASSERT_EQ(savedBand.Controls.Count(), 3u);
    const ReportChart* saved = savedBand.Controls.Item(0)->AsChart();
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->Left, 2.01, 1e-9);
    EXPECT_NEAR(saved->Top, 1.0, 1e-9);
    EXPECT_NEAR(saved->Width, 14.01, 1e-9);
    EXPECT_NEAR(saved->Height, 7.01, 1e-9);
    EXPECT_EQ(saved->Title, Text("本季门诊收入"));
    ASSERT_EQ(saved->Series.Count(), 2);
    EXPECT_EQ(saved->Series.Item(2)->Values, (std::vector<double>{31, 27, 40}));
    EXPECT_EQ(saved->Categories.size(), 3u);
    EXPECT_EQ(reloaded.SaveToText(), m_window.report.SaveToText());
    ASSERT_NE(savedBand.Controls.Item(1)->AsFreeGrid(), nullptr);
    EXPECT_EQ(savedBand.Controls.Item(1)->AsFreeGrid()->FindCell(2, 3)->Text, Text("合计"));
    ASSERT_NE(savedBand.Controls.Item(2)->AsSubReport(), nullptr);

    const QString printed = printedText(reloaded);
    for (const char* text : {"本季门诊收入", "一月", "三月", "月份", "收入", "人次", "合计", "附注：饭后服用"}) {
        EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text;
    }
}

// The arrow keys nudge the selected box by a millimetre, with Shift they resize it, and a handle drag resizes
// it from that side; a click on a band's empty area selects the band, whose height the table then edits.
TEST_F(ReportDesignerWindowTest, KeysAndHandlesMoveAndResize)
{
    ReportDesigner& designer = open("处方笺");
    ReportDesignCanvas& canvas = *designer.canvas;
    ReportControl* title = BoxWithText(m_window.report, "标题", "处方笺");
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.ControlRect(*title).center());
    ASSERT_EQ(canvas.SelectedControl(), title);
    const ReportControl start = *title;
    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Down);
    QTest::keyClick(&canvas, Qt::Key_Down);
    EXPECT_NEAR(title->Left, start.Left + 0.1, 1e-9);
    EXPECT_NEAR(title->Top, start.Top + 0.2, 1e-9);
    QTest::keyClick(&canvas, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(title->Width, start.Width - 0.1, 1e-9);
    EXPECT_NEAR(title->Height, start.Height + 0.1, 1e-9);
    EXPECT_NEAR(title->Left, start.Left + 0.1, 1e-9) << "a resize by key keeps the top left corner";

    // The left middle handle moves the left edge and keeps the right one.
    const double right = title->Left + title->Width;
    drag(canvas, canvas.HandleRect(7).center(), QPoint(-38, 0));
    EXPECT_NEAR(title->Left, start.Left + 0.1 - 1.01, 1e-9);
    EXPECT_NEAR(title->Left + title->Width, right, 1e-9);
    // The bottom right handle grows both ways.
    const double width = title->Width;
    const double height = title->Height;
    drag(canvas, canvas.HandleRect(4).center(), QPoint(38, 19));
    EXPECT_NEAR(title->Width, width + 1.01, 1e-9);
    EXPECT_NEAR(title->Height, height + 0.5, 1e-9);

    // A line is taken on its stroke and dragged down.
    ReportSection& band = *m_window.report.ReportHeader(Text("标题"));
    ReportControl* line = band.Controls.Item(2);
    ASSERT_TRUE(line->AsLine());
    const double lineTop = line->Top;
    const QRect stroke = canvas.ControlRect(*line);
    drag(canvas, QPoint(stroke.center().x(), stroke.top()), QPoint(0, 19));
    EXPECT_EQ(canvas.SelectedControl(), line);
    EXPECT_NEAR(line->Top, lineTop + 0.5, 1e-9);

    const QRect area = canvas.SectionRect(band);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, area.bottomRight() - QPoint(2, 2));
    EXPECT_EQ(canvas.SelectedControl(), nullptr);
    EXPECT_EQ(canvas.SelectedSection(), &band);
    ASSERT_TRUE(designer.SetProperty(QStringLiteral("高度"), QStringLiteral("2.5")));
    EXPECT_DOUBLE_EQ(band.Height, 2.5);
    EXPECT_TRUE(designer.Dirty());
}

// Texts, fonts and alignment change through the property table; a value out of its range is refused and the
// table shows what the box still holds.
TEST_F(ReportDesignerWindowTest, ThePropertyTableChangesTheSelectedBox)
{
    ReportDesigner& designer = open("处方笺");
    ReportControl* title = BoxWithText(m_window.report, "标题", "处方笺");
    ASSERT_NE(title, nullptr);
    designer.canvas->Select(m_window.report.ReportHeader(Text("标题")), title);
    EXPECT_EQ(designer.Property(QStringLiteral("类型")), QStringLiteral("文本框"));
    EXPECT_FALSE(designer.SetProperty(QStringLiteral("类型"), QStringLiteral("线条"))) << "the kind is shown only";

    struct Case
    {
        const char* property;
        const char* value;
        const char* shown; // null: refused
    };
    const Case cases[] = {
        {"字体", "宋体", "宋体"},
        {"字号", "20", "20"},
        {"粗体", "是", "是"},
        {"水平对齐", "右", "右"},
        {"垂直对齐", "下", "下"},
        {"自动换行", "是", "是"},
        {"宽", "6.5", "6.50"},
        {"字号", "0", nullptr},
        {"字号", "大", nullptr},
        {"宽", "-1", nullptr},
        {"左", "1e9", nullptr},
        {"水平对齐", "偏左", nullptr},
        {"字体", "", nullptr},
    };
    for (const Case& c : cases) {
        const QString property = QString::fromUtf8(c.property);
        const QString before = designer.Property(property);
        designer.SetDirty(false);
        EXPECT_EQ(designer.SetProperty(property, QString::fromUtf8(c.value)), c.shown != nullptr) << c.property;
        EXPECT_EQ(designer.Property(property), c.shown ? QString::fromUtf8(c.shown) : before) << c.property;
        EXPECT_EQ(designer.Dirty(), c.shown != nullptr) << c.property << " " << c.value;
    }
    EXPECT_EQ(title->Font.Name, Text("宋体"));
    EXPECT_DOUBLE_EQ(title->Font.Point, 20);
    EXPECT_TRUE(title->Font.Bold);
    EXPECT_EQ(title->TextFormat.TextAlign, 4 + 64);
    EXPECT_TRUE(title->TextFormat.WordWrap);
    EXPECT_DOUBLE_EQ(title->Width, 6.5);

    // The template written from these choices reads back the same.
    ASSERT_TRUE(m_window.ApplyDesign());
    ReportObject reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    const ReportControl* saved = BoxWithText(reloaded, "标题", "处方笺");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->TextFormat.TextAlign, 68);
    EXPECT_TRUE(saved->Font.Bold);
}

// A field of the kind's list is placed in the selected band as a box bound to its parameter, which the
// template then declares, so that the saved template loads and prints it.
TEST_F(ReportDesignerWindowTest, AFieldIsPlacedAsABoundBox)
{
    ReportDesigner& designer =
        open("处方笺", {{Text("*门诊名称"), Text("#参数_门诊名称")}, {Text("*医保卡号"), Text("#参数_医保卡号")}});
    ASSERT_EQ(designer.fieldList->count(), 2);
    EXPECT_EQ(m_window.report.ParameterByName(Text("参数_医保卡号")), nullptr);
    ReportSection* band = m_window.report.Sections.at(1).get();
    designer.canvas->Select(band, nullptr);
    const size_t before = band->Controls.Count();
    designer.fieldList->setCurrentRow(1);
    QTest::mouseClick(designer.insertFieldButton, Qt::LeftButton);
    ASSERT_EQ(band->Controls.Count(), before + 1);
    ReportControl* placed = band->Controls.Item(before);
    EXPECT_EQ(designer.canvas->SelectedControl(), placed);
    ASSERT_TRUE(placed->AsStaticBox());
    EXPECT_EQ(placed->AsStaticBox()->Parameter, Text("参数_医保卡号"));
    EXPECT_NE(m_window.report.ParameterByName(Text("参数_医保卡号")), nullptr);
    EXPECT_EQ(designer.Property(QStringLiteral("参数")), QStringLiteral("参数_医保卡号"));
    EXPECT_TRUE(m_window.Caption().endsWith(QLatin1Char('*')));

    // A field already declared is not declared twice.
    const size_t parameters = m_window.report.Parameters.size();
    EXPECT_TRUE(designer.InsertField(0));
    EXPECT_EQ(m_window.report.Parameters.size(), parameters);

    ASSERT_TRUE(m_window.ApplyDesign());
    ReportObject reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(Text::FromUtf8(file(kPrescriptionFile))));
    ReportParameter* parameter = reloaded.ParameterByName(Text("参数_医保卡号"));
    ASSERT_NE(parameter, nullptr);
    parameter->AsString = Text("医保卡号：3301");
    const QString page = ReportDocument::Build(reloaded, QDateTime::currentDateTime()).PageText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("医保卡号：3301"))) << page.toStdString();

    // Without a list the designer offers the template's own parameters.
    designer.SetFields({});
    EXPECT_EQ(designer.fieldList->count(), static_cast<int>(m_window.report.Parameters.size()));
    EXPECT_EQ(designer.fieldList->item(0)->text(), QStringLiteral("#参数_门诊名称"));
}

// Closing with changes asks; Yes applies and closes, No closes without writing, Cancel stays with the edits
// and the mark. A second opening reloads the template from its file.
TEST_F(ReportDesignerWindowTest, ClosingWithChangesAnswersEachButton)
{
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::No, true, false},
        {QMessageBox::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        const std::string old = fileBytes(kPrescriptionFile);
        ReportDesigner& designer = open("处方笺");
        ReportControl* title = BoxWithText(m_window.report, "标题", "处方笺");
        ASSERT_NE(title, nullptr);
        const double left = title->Left;
        designer.canvas->Select(m_window.report.ReportHeader(Text("标题")), title);
        QTest::keyClick(designer.canvas, Qt::Key_Right);
        // An edit still open in the table is committed by the answer Yes.
        const int row = designer.PropertyRow(QStringLiteral("文本"));
        designer.properties->setCurrentCell(row, 1);
        designer.properties->editItem(designer.properties->item(row, 1));
        auto* editor = designer.properties->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(editor->text() + QStringLiteral("一"));

        std::string question;
        EXPECT_TRUE(closeAnswering(c.answer, &question));
        EXPECT_EQ(question, std::string(ReportDesignerWindow::kCloseQuestion) + "|应用提示");
        if (!c.closes) {
            EXPECT_TRUE(m_window.IsOpen());
            EXPECT_EQ(m_window.Caption(), QStringLiteral("报表设计器应用_模版_门诊_处方笺*"));
            EXPECT_NEAR(title->Left, left + 0.1, 1e-9);
            EXPECT_TRUE(designer.Dirty());
            designer.SetDirty(false);
            m_window.Form()->close();
        }
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(fileBytes(kPrescriptionFile) != old, c.written);

        // The next opening shows the file: the edit where it was written, or gone.
        open("处方笺");
        ReportControl* shown = BoxWithText(m_window.report, "标题", c.written ? "处方笺一" : "处方笺");
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->Left, c.written ? left + 0.1 : left, 1e-9);
        m_window.Form()->close();
        ASSERT_TRUE(waitClosed());
    }
}

// A template that cannot be written stays as it was: the design keeps its mark, the user is told, and the
// answer Yes to the close prompt keeps the window open with its edits.
TEST_F(ReportDesignerWindowTest, AFailedSaveKeepsTheMarkAndTheOldFile)
{
    const std::filesystem::path folder = m_folder.Path() / "data/templates";
    struct Case
    {
        const char* name;
        // Makes the next save fail; false when it cannot here.
        std::function<bool()> block;
        std::function<void()> unblock;
        std::filesystem::path oldFile;
    };
    const std::filesystem::path moved = m_folder.Path() / "moved";
    std::vector<Case> cases;
    cases.push_back({"read-only folder",
                     [&] {
                         std::filesystem::permissions(
                             folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
                         // Root writes into any folder: then this case cannot fail a save.
                         return ::access(folder.c_str(), W_OK) != 0;
                     },
                     [&] { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); },
                     folder / "模版_门诊_处方笺.grf"});
    cases.push_back({"folder gone",
                     [&] {
                         std::filesystem::rename(folder, moved);
                         return true;
                     },
                     [&] { std::filesystem::rename(moved, folder); },
                     moved / "模版_门诊_处方笺.grf"});
    bool anyRan = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = fileBytes(kPrescriptionFile);
        ReportDesigner& designer = open("处方笺");
        ReportControl* title = BoxWithText(m_window.report, "标题", "处方笺");
        ASSERT_NE(title, nullptr);
        designer.canvas->Select(m_window.report.ReportHeader(Text("标题")), title);
        QTest::keyClick(designer.canvas, Qt::Key_Down);
        const bool blocked = c.block();
        if (!blocked) {
            c.unblock();
            designer.SetDirty(false);
            m_window.Form()->close();
            ASSERT_TRUE(waitClosed());
            continue;
        }
        anyRan = true;
        m_boxes.clear();
        QTest::mouseClick(designer.applyButton, Qt::LeftButton);
        EXPECT_TRUE(designer.Dirty());
        EXPECT_EQ(m_window.Caption(), QStringLiteral("报表设计器应用_模版_门诊_处方笺*"));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find("模版未能保存，原有模版保持不变"), std::string::npos) << m_boxes[0];
        EXPECT_EQ(readAll(c.oldFile.string()), old);
        EXPECT_TRUE(closeAnswering(QMessageBox::Yes));
        EXPECT_TRUE(m_window.IsOpen()) << "the edits are not lost with the window";
        EXPECT_EQ(m_boxes.size(), 2u);
        EXPECT_EQ(readAll(c.oldFile.string()), old);
        // Nothing but the template itself lies in its folder: no temporary file is left behind.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(c.oldFile.parent_path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 3u);
        c.unblock();

        // Once the folder can be written again, applying saves and clears the mark.
        EXPECT_TRUE(m_window.ApplyDesign());
        EXPECT_FALSE(designer.Dirty());
        EXPECT_NE(fileBytes(kPrescriptionFile), old);
        m_window.Form()->close();
        ASSERT_TRUE(waitClosed());
    }
    if (!anyRan) {
        GTEST_SKIP() << "every folder is writable here";
    }
}

// Memory that runs out while the template is read is told; the designer opens on an empty design, which applying
// never writes over the template that could not be opened, and the program goes on.
TEST_F(ReportDesignerWindowTest, MemoryThatRunsOutIsToldAndTheTemplateIsKept)
{
    const std::string original = fileBytes(kPrescriptionFile);
    ReportObject::SetReadHookForTesting([] { throw std::bad_alloc(); });
    ReportDesigner& designer = open("处方笺");
    ReportObject::SetReadHookForTesting(nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "内存不足，无法打开这个模版，请关闭其他程序后再试");
    EXPECT_TRUE(m_window.IsOpen());
    EXPECT_EQ(designer.Report(), &m_window.report);
    EXPECT_TRUE(m_window.report.Sections.empty());
    EXPECT_TRUE(m_window.ApplyDesign());
    EXPECT_EQ(fileBytes(kPrescriptionFile), original);

    // The next opening reads the template as it is.
    m_window.Form()->close();
    ASSERT_TRUE(waitClosed());
    open("处方笺");
    EXPECT_FALSE(m_window.report.Sections.empty());
}
