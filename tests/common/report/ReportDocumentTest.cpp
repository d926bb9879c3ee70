/*
 * Checks how a report template is laid out into pages, written as a PDF and given a page setup.
 * The layout tests load a JSON template into a ReportObject, set a parameter's text where the
 * template has one, and hand the report with a fixed time to ReportDocument::Build; they then read
 * the positioned items and the page text. The PDF tests write the document into a test folder and
 * read it back. The settings tests pass values through a JSON file and put them over a ReportPage.
 * Lengths are in centimetres.
 */
#include "common/report/ReportDocument.h"

#include "common/report/ReportPrintSettings.h"
#include "print/PrintTestSupport.h"

#include <QPrinter>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Two bands: a growing text box with a box under it, then a band with a line.
const char* const kGrowingTemplate = R"({
  "format": "vantiro-report", "version": 1,
  "page": {"paperWidth": 21, "paperHeight": 29.7, "topMargin": 1.5, "bottomMargin": 1.5},
  "parameters": [{"name": "数据_现病史"}],
  "sections": [
    {"kind": "reportHeader", "name": "病历", "height": 3, "controls": [
      {"type": "staticBox", "left": 0, "top": 0, "width": 2, "height": 1, "text": "现病史："},
      {"type": "staticBox", "left": 2.4, "top": 0, "width": 13, "height": 1, "parameter": "数据_现病史",
       "font": {"name": "微软雅黑", "point": 10.5}, "wordWrap": true, "canGrow": true, "textAlign": 17},
      {"type": "staticBox", "left": 0, "top": 1.5, "width": 16, "height": 0.8, "text": "以下为空白区，无其他内容"}
    ]},
    {"kind": "pageFooter", "height": 1, "controls": [
      {"type": "staticBox", "width": 10, "height": 0.8, "text": "打印时间：", "systemVariable": "PrintDateTime"}
    ]}
  ]
})";

const QDateTime kPrintTime(QDate(2026, 12, 17), QTime(9, 30, 5));

// A band with a caption and a chart: a month's takings as bars on the left axis, visits as a red line on the
// right one. Colours are blue-green-red: the bars are 0x3060C0, the line 0xE02020; the axes keep the teal pen.
const char* const kChartTemplate = R"({
  "format": "vantiro-report", "version": 1, "title": "收入",
  "sections": [
    {"kind": "reportHeader", "name": "图", "height": 8, "controls": [
      {"type": "staticBox", "width": 10, "height": 0.8, "text": "本季收入"},
      {"type": "chart", "left": 0, "top": 1, "width": 16, "height": 7, "title": "门诊收入",
       "font": {"name": "微软雅黑", "point": 9}, "categories": ["一月", "二月", "三月", "四月"],
       "xAxis": {"title": "月份"}, "yAxis": {"title": "金额（元）"}, "y2Axis": {"title": "人次", "visible": true},
       "series": [
         {"name": "收入", "kind": "bar", "fillColor": 12607536, "values": [1200, 980, 1430, 1610]},
         {"name": "人次", "kind": "line", "y2Axis": true, "borderPen": {"color": 2105568, "width": 2},
          "markerPen": {"color": 2105568, "width": 1.5}, "values": [31, 27, 40, 45]}
       ]}
    ]}
  ]
})";

// Gives the top, measured from the paper's edge, of the first text line that equals the given text
// in full, or -1 when there is none; a text wrapped over several lines is therefore not found. The
// page index is not checked, so callers first assert the page count.
double topOf(const ReportDocument& document, size_t page, const QString& text)
{
    for (const ReportDocument::Item& item : document.Pages()[page].items) {
        if (item.kind == ReportDocument::Item::Kind::TextLine && item.text == text) {
            return item.rect.top();
        }
    }
    return -1;
}

} // namespace

TEST(ReportDocumentTest, AGrowingBoxWrapsAndPushesWhatLiesBelowIt)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kGrowingTemplate));
    report.ParameterByName("数据_现病史")->AsString = "胃脘胀满";
    const ReportDocument shortText = ReportDocument::Build(report, kPrintTime);
    ASSERT_EQ(shortText.Pages().size(), 1u);
    const double noteTop = topOf(shortText, 0, QStringLiteral("以下为空白区，无其他内容"));
    // The note's line is centred in its 0.8 high box, 1.5 below the band's top.
    EXPECT_NEAR(noteTop, 1.5 + 1.5 + 0.2, 0.1) << "a short text does not move the note";
    EXPECT_TRUE(shortText.PageText(0).contains(QStringLiteral("打印时间：2026年12月17日 09:30:05")));

    QString longText;
    // Twelve times 22 full-width characters make 264, each about 0.37 cm wide at 10.5 point: some
    // 98 cm of text in a box 13 cm wide, so at least eight lines and well over the box's height of
    // 1 cm.
    for (int i = 0; i < 12; ++i) {
        longText += QStringLiteral("患者三月前因饮食不节出现胃脘胀满，食后加重。");
    }
    report.ParameterByName("数据_现病史")->AsString = Text::FromUtf8(longText.toStdString());
    const ReportDocument grown = ReportDocument::Build(report, kPrintTime);
    ASSERT_EQ(grown.Pages().size(), 1u);
    const double grownNoteTop = topOf(grown, 0, QStringLiteral("以下为空白区，无其他内容"));
    EXPECT_GT(grownNoteTop, noteTop + 1.0) << "the wrapped text pushes the note down";
    // Every wrapped line stays inside the box's width and nothing of the text is lost.
    QString joined;
    for (const ReportDocument::Item& item : grown.Pages()[0].items) {
        // The growing box starts at 2.4 and the other boxes at 0, so with the left margin added
        // the distance from the paper's edge picks out its lines alone.
        if (item.kind == ReportDocument::Item::Kind::TextLine && item.rect.left() > 3) {
            joined += item.text;
            EXPECT_NEAR(item.rect.width(), 13, 1e-9);
        }
    }
    // Joining the lines without a separator relies on the items coming in reading order and on the
    // text holding no blanks or line breaks that wrapping could swallow.
    EXPECT_EQ(joined, longText);
}

TEST(ReportDocumentTest, ATextLongerThanAPageContinuesOnTheNextWithTheFooterOnEach)
{
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kGrowingTemplate));
    QString longText;
    // Margins and footer leave 29.7 - 1.5 - 1.5 - 1 = 25.7 cm per page for the band. Sixty lines
    // overfill one page and fit on two while a line takes between about 0.43 and 0.85 cm; a font
    // or line spacing beyond that changes the page count asserted below.
    for (int i = 0; i < 60; ++i) {
        longText += QStringLiteral("第%1行：脾胃气虚，运化失司。\r\n").arg(i + 1);
    }
    report.ParameterByName("数据_现病史")->AsString = Text::FromUtf8(longText.toStdString());
    const ReportDocument document = ReportDocument::Build(report, kPrintTime);
    ASSERT_EQ(document.Pages().size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        EXPECT_TRUE(document.PageText(page).contains(QStringLiteral("打印时间："))) << page;
        for (const ReportDocument::Item& item : document.Pages()[page].items) {
            // The limit, 28.2 cm, is where the bottom margin begins, and it holds for the footer's
            // items as well as the text's; the small addition allows for rounding.
            EXPECT_LE(item.rect.bottom(), 29.7 - 1.5 + 1e-6) << item.text.toStdString();
        }
    }
    EXPECT_TRUE(document.PageText(1).contains(QStringLiteral("第60行：脾胃气虚，运化失司。")));
    EXPECT_TRUE(document.PageText(1).contains(QStringLiteral("以下为空白区，无其他内容")));
}

TEST(ReportDocumentTest, APdfHoldsTheTextsOnItsPages)
{
    PrintTestFolder folder;
    ReportObject report;
    ASSERT_TRUE(report.LoadFromText(kGrowingTemplate));
    report.ParameterByName("数据_现病史")->AsString = "胃脘胀满三月余，食后尤甚";
    const QString pdf = folder.File("sheet.pdf");
    ASSERT_TRUE(ReportDocument::Build(report, kPrintTime).WritePdf(pdf));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("现病史："), std::string::npos) << text;
    EXPECT_NE(text.find("胃脘胀满三月余，食后尤甚"), std::string::npos) << text;
    EXPECT_NE(text.find("打印时间：2026年12月17日 09:30:05"), std::string::npos) << text;
}

// A chart prints as bars and a line over its axes: in the laid-out page the bars stand on one base with heights
// in the ratio of their values, and in the PDF the axis labels, categories and legend are text while the bars,
// the line and the axes are drawn in their colours.
TEST(ReportDocumentTest, AChartPrintsItsBarsLineAndAxes)
{
    PrintTestFolder folder;
    ReportObject report;
    std::string error;
    ASSERT_TRUE(report.LoadFromText(kChartTemplate, &error)) << error;
    const ReportDocument document = ReportDocument::Build(report, kPrintTime);
    ASSERT_EQ(document.Pages().size(), 1u);
    std::vector<QRectF> bars;
    for (const ReportDocument::Item& item : document.Pages()[0].items) {
        // Item colours keep the template's number, with blue in the high byte: fillColor 12607536
        // is 0xC06030, which in the image is red 0x30, green 0x60, blue 0xC0.
        if (item.kind == ReportDocument::Item::Kind::Fill && item.color == 0xC06030u) {
            bars.push_back(item.rect);
        }
    }
    ASSERT_EQ(bars.size(), 5u) << "four bars and the legend's swatch";
    // The legend's swatch has the same fill as the bars and is told apart only by being the lowest
    // of the five, so even the bar for 980 has to stay taller than it. Sorting by the left edge
    // afterwards puts the bars in the order of the months.
    bars.erase(std::min_element(
        bars.begin(), bars.end(), [](const QRectF& a, const QRectF& b) { return a.height() < b.height(); }));
    std::sort(bars.begin(), bars.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    ASSERT_EQ(bars.size(), 4u);
    for (const QRectF& bar : bars) {
        EXPECT_NEAR(bar.bottom(), bars[0].bottom(), 1e-9) << "the bars stand on one base";
        EXPECT_GE(bar.top(), 1.5 + 1) << "inside the chart";
    }
    // February's 980 against April's 1610 gives about 1.643, and only bars rising from zero keep
    // that ratio: from a base of 500 it would be 1110 / 480, about 2.31.
    EXPECT_NEAR(bars[3].height() / bars[1].height(), 1610.0 / 980.0, 1e-6);
    const QString page = document.PageText(0);
    for (const char* label : {"门诊收入", "一月", "四月", "月份", "金额（元）", "2000", "1500", "50", "收入", "人次"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(label))) << label;
    }

    const QString pdf = folder.File("chart.pdf");
    ASSERT_TRUE(document.WritePdf(pdf));
    const std::string text = WithoutBlanks(PdfText(pdf));
    for (const char* label : {"门诊收入", "一月", "二月", "三月", "四月", "月份", "2000", "1500", "人次"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
    }
    const QImage image = PdfPageImage(pdf, 100);
    ASSERT_FALSE(image.isNull());
    // Counts the pixels whose red, green and blue each lie within the tolerance of the wanted
    // colour. Flat bars get by with 8; thin lines blend with the paper at their edges and get 30.
    const auto count = [&image](QRgb wanted, int tolerance) {
        int found = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                found += std::abs(qRed(p) - qRed(wanted)) <= tolerance
                                 && std::abs(qGreen(p) - qGreen(wanted)) <= tolerance
                                 && std::abs(qBlue(p) - qBlue(wanted)) <= tolerance
                             ? 1
                             : 0;
            }
        }
        return found;
    };
    // At 100 dpi a bar is about 90 pixels wide and 100 or more high.
    EXPECT_GT(count(qRgb(0x30, 0x60, 0xC0), 8), 4 * 80 * 80) << "the bars";
    EXPECT_GT(count(qRgb(0xE0, 0x20, 0x20), 30), 300) << "the line and its markers";
    EXPECT_GT(count(qRgb(0x00, 0x80, 0x80), 30), 300) << "the teal axes";
}

TEST(ReportPrintSettingsTest, PageAndPrinterSetupAreKeptAndPutOverTheTemplatesPage)
{
    PrintTestFolder folder;
    const Text file = Text::FromUtf8(folder.File("config/print_settings.json").toStdString());
    ReportPage page;
    ReportPrintSettings::Load(file).ApplyTo(page);
    EXPECT_DOUBLE_EQ(page.PaperWidth, 21.0) << "nothing set keeps the template's page";

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageOrientation(QPageLayout::Landscape);
    // Margins are set last, on the final size and orientation, in the order left, top, right,
    // bottom; 10 and 12 mm come back below as 1.0 and 1.2 cm.
    printer.setPageMargins(QMarginsF(10, 12, 10, 12), QPageLayout::Millimeter);
    ReportPrintSettings settings;
    settings.TakePageFrom(printer);
    ASSERT_TRUE(settings.Save(file));

    ReportPage after;
    ReportPrintSettings::Load(file).ApplyTo(after);
    // A5 keeps its upright size of 14.8 by 21 although the printer is set to landscape: the turn
    // is carried by the flag alone, so width and height must not be swapped as well.
    EXPECT_NEAR(after.PaperWidth, 14.8, 0.01);
    EXPECT_NEAR(after.PaperHeight, 21.0, 0.01);
    EXPECT_TRUE(after.Landscape);
    EXPECT_NEAR(after.LeftMargin, 1.0, 0.01);
    EXPECT_NEAR(after.TopMargin, 1.2, 0.01);

    // This overwrites the A5 settings saved above, so the defaults 21 and 1.5 below show that
    // neither the bad values nor the earlier 14.8 and 1.2 are used.
    folder.Write("config/print_settings.json", R"({"paperWidth": "wide", "topMargin": 99})");
    ReportPage fallback;
    ReportPrintSettings::Load(file).ApplyTo(fallback);
    EXPECT_DOUBLE_EQ(fallback.PaperWidth, 21.0) << "a value of the wrong kind or range is not taken";
    EXPECT_DOUBLE_EQ(fallback.TopMargin, 1.5);
}

// A settings file nested far past its own shape (1,200 levels) reads as nothing set; the program goes on.
TEST(ReportPrintSettingsTest, ADeeplyNestedFileReadsAsNothingSet)
{
    PrintTestFolder folder;
    const Text file = Text::FromUtf8(folder.File("config/print_settings.json").toStdString());
    for (const size_t depth : {size_t{9}, size_t{1200}, size_t{60000}}) {
        SCOPED_TRACE(depth);
        // The top margin is valid and stands before the nested value, yet it must stay unset too:
        // the file is refused as a whole. The brackets are balanced, so broken JSON is not the
        // reason.
        folder.Write("config/print_settings.json",
                     R"({"topMargin": 1, "paperWidth":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
        const ReportPrintSettings settings = ReportPrintSettings::Load(file);
        EXPECT_FALSE(settings.topMargin.has_value());
        EXPECT_FALSE(settings.paperWidth.has_value());
    }
    folder.Write("config/print_settings.json", R"({"topMargin": 1, "paperWidth": 14.8})");
    EXPECT_DOUBLE_EQ(ReportPrintSettings::Load(file).paperWidth.value_or(0), 14.8);
}
