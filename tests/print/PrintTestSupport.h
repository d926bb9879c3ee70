#pragma once

#include "common/Text.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

// A program folder for printing tests: the three shipped templates under data/templates/ and a clinic name
// in config/basic.ini; the program folder points at it while the object lives.
class PrintTestFolder
{
public:
    PrintTestFolder();
    ~PrintTestFolder();
    const std::filesystem::path& Path() const { return m_folder.Path(); }
    QString File(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& bytes) const { m_folder.WriteBytes(relative, bytes); }

private:
    TempFolder m_folder;
};

class ReportChart;
class ReportSection;

// A chart 12 by 6 at (left, top) of the band: "门诊收入" over the months 一月 to 三月, the takings (收入) as bars on
// the left axis and the visits (人次) as a line on the right one, the X axis titled "月份".
ReportChart& AddIncomeChart(ReportSection& band, double left, double top);

// The print data of the visit in tests/print/data: the row, the separator and the charge-detail reply.
Text ChargeVisitPrintData();
std::string PrintTestDataFile(const std::string& name);

// What pdftotext reads from a PDF (layout kept), and its page count from pdfinfo; -1 when it cannot be read.
std::string PdfText(const QString& path);
int PdfPageCount(const QString& path);
// The first page of a PDF as pdftoppm draws it at `dpi`, kept as `png` beside it when given; null when it cannot.
QImage PdfPageImage(const QString& path, int dpi, const QString& png = {});
// The text without ASCII blanks: pdftotext keeps the words but not always the width of the gaps between them.
std::string WithoutBlanks(std::string text);
