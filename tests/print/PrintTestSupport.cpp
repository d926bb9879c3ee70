/*
 * Gives the printing tests their surroundings: a temporary program folder, sample visit data, a
 * sample chart, and readers that turn a printed PDF back into text, a page count or a picture. The
 * readers start the command line tools pdftotext, pdfinfo and pdftoppm through one helper, which
 * blocks until the tool ends. A PrintTestFolder has to exist before a test loads a template by its
 * program path.
 */
#include "print/PrintTestSupport.h"

#include "common/IniFile.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportObject.h"

#include <QProcess>
#include <QRegularExpression>

#include <fstream>
#include <sstream>

namespace {

// Reads in binary so that the copy is byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A tool that is missing, fails or takes over 30 seconds gives the same empty text as one that
// printed nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PrintTestFolder::PrintTestFolder()
{
    const std::filesystem::path templates = VANTIRO_TEMPLATE_DIR;
    std::filesystem::create_directories(m_folder.Path() / "data/templates");
    std::filesystem::create_directories(m_folder.Path() / "config");
    m_folder.WriteBytes("data/templates/模版_门诊_病历表.grf", readFile(templates / "medical_record.grf"));
    m_folder.WriteBytes("data/templates/模版_门诊_处方笺.grf", readFile(templates / "prescription.grf"));
    m_folder.WriteBytes("data/templates/模版_门诊_消费单.grf", readFile(templates / "bill.grf"));
    m_folder.WriteBytes("config/basic.ini", "");
    // Must come before the write below, which finds basic.ini through ProgramFolder::Path().
    ProgramFolder::SetForTesting(Text::FromUtf8(m_folder.Path().string()));
    IniFile::Write(ProgramFolder::Path() + Text("config/basic.ini"), "account", "机构名称", "杏林堂中医诊所");
}

// The setting is shared by the whole process, so only one such folder should live at a time.
PrintTestFolder::~PrintTestFolder()
{
    ProgramFolder::SetForTesting(Text());
}

QString PrintTestFolder::File(const std::string& relative) const
{
    return QString::fromStdString((m_folder.Path() / relative).string());
}

ReportChart& AddIncomeChart(ReportSection& band, double left, double top)
{
    ReportChart& chart = *band.Controls.Add(ReportControl::Chart)->AsChart();
    chart.Left = left;
    chart.Top = top;
    chart.Width = 12;
    chart.Height = 6;
    chart.Title = "门诊收入";
    chart.Categories = {"一月", "二月", "三月"};
    chart.XAxis.Title = "月份";
    ReportChartSeries& bars = *chart.Series.Add();
    bars.Name = "收入";
    // One value for each category: 一月 has 1200 here and 31 in the line.
    bars.Values = {1200, 980, 1430};
    ReportChartSeries& line = *chart.Series.Add();
    line.Name = "人次";
    line.SeriesType = ReportChartSeries::Kind::Line;
    line.OnY2Axis = true;
    line.Values = {31, 27, 40};
    return chart;
}

std::string PrintTestDataFile(const std::string& name)
{
    return readFile(std::filesystem::path(VANTIRO_PRINT_TEST_DATA) / name);
}

Text ChargeVisitPrintData()
{
    return Text::FromUtf8(PrintTestDataFile("visit_row.json")) + Text("\r\n分割\r\n")
           + Text::FromUtf8(PrintTestDataFile("charge_detail_2001.json"));
}

std::string PdfText(const QString& path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).toStdString();
}

int PdfPageCount(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Empty output from a failed run has no match and gives -1.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QImage PdfPageImage(const QString& path, int dpi, const QString& png)
{
    // pdftoppm adds ".png" itself, so the four characters are cut from the given name, which must
    // end in it.
    const QString prefix = png.isEmpty() ? path + QStringLiteral(".page") : png.chopped(4);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"),
         QStringLiteral("-r"),
         QString::number(dpi),
         QStringLiteral("-f"),
         QStringLiteral("1"),
         QStringLiteral("-l"),
         QStringLiteral("1"),
         QStringLiteral("-singlefile"),
         path,
         prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

std::string WithoutBlanks(std::string text)
{
    // Only the ASCII space goes; line breaks stay.
    std::erase(text, ' ');
    return text;
}
