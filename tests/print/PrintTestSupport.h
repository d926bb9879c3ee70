#pragma once

#include "common/Text.h"
#include "support/TempFolder.h"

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

// The print data of the visit in tests/print/data: the row, the separator and the charge-detail reply.
Text ChargeVisitPrintData();
std::string PrintTestDataFile(const std::string& name);

// What pdftotext reads from a PDF (layout kept), and its page count from pdfinfo; -1 when it cannot be read.
std::string PdfText(const QString& path);
int PdfPageCount(const QString& path);
// The text without ASCII blanks: pdftotext keeps the words but not always the width of the gaps between them.
std::string WithoutBlanks(std::string text);
