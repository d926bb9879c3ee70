/*
 * Sets up the files and fonts the program works with and serves pictures from its built-in Qt
 * resources. Missing default files are written from those resources, while anything already
 * present under the name is left alone. The folders should be created before the defaults are
 * written, since the defaults go into them.
 */
#include "shell/WorkingFiles.h"

#include "common/exui/ExuiFont.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string_view>
#include <system_error>

// The resources live in a static library: whoever reads them registers them first. Q_INIT_RESOURCE must be
// used outside any namespace.
static void registerWorkingFileResources()
{
    Q_INIT_RESOURCE(working_files);
}

namespace {

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

// Anything under the name counts, a folder or a dangling link included: it is not ours to replace.
bool existsUnderName(const std::filesystem::path& path)
{
    // symlink_status does not follow a link, so a dangling one still counts as existing. A failed
    // query counts as missing.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && std::filesystem::exists(status);
}

} // namespace

void WorkingFiles::CreateFolders()
{
    // A parent stands before its subfolders, so "data" is there when "data/templates" is created.
    for (const char* folder : {"config", "data", "data/templates", "data/image"}) {
        ProgramFolder::CreateFolder(folder);
    }
}

const std::vector<WorkingFiles::DefaultFile>& WorkingFiles::DefaultFiles()
{
    static const std::vector<DefaultFile> files = {
        {":/templates/medical_record.grf", "data/templates/模版_门诊_病历表.grf"},
        {":/templates/prescription.grf", "data/templates/模版_门诊_处方笺.grf"},
        {":/templates/bill.grf", "data/templates/模版_门诊_消费单.grf"},
        {":/defaults/Template_medical_record.ini", "config/Template_medical_record.ini"},
    };
    return files;
}

void WorkingFiles::WriteMissingDefaults()
{
    for (const DefaultFile& entry : DefaultFiles()) {
        WriteIfMissing(entry);
    }
}

// False covers three cases: the name is taken, the resource gave no bytes, or the write failed.
// WriteMissingDefaults ignores the result and goes on with the next entry.
bool WorkingFiles::WriteIfMissing(const DefaultFile& entry)
{
    const std::filesystem::path path = ProgramFolder::ToNative(ProgramFolder::Path() + entry.file);
    if (existsUnderName(path)) {
        return false;
    }
    const ByteBuffer bytes = ReadResource(entry.resource);
    // Stopping here keeps an empty file from taking the name, which would block the default on
    // later runs.
    if (bytes.IsEmpty()) {
        return false;
    }
    return AtomicFile::Write(path, bytes.View());
}

ByteBuffer WorkingFiles::ReadResource(const Text& path)
{
    registerWorkingFileResources();
    QFile file(toQString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    // The size is passed explicitly because binary content such as a PNG may contain zero bytes.
    return ByteBuffer(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

ByteBuffer WorkingFiles::ElementSkin(int32_t number)
{
    // Only these numbers have a skin: 505 reads ":/skins/skin505.png", while 506 gives an empty
    // buffer without a lookup.
    switch (number) {
    case 505:
    case 508:
    case 509:
    case 510:
        return ReadResource(Text(":/skins/skin") + Text::FromInt(number) + Text(".png"));
    default:
        return {};
    }
}

ByteBuffer WorkingFiles::LoadingPicture()
{
    return ReadResource(":/images/loading.png");
}

void WorkingFiles::CreateFonts()
{
    const Text face("微软雅黑");
    fontYaHei18 = ExuiFont::Descriptor(face, 18);
    fontYaHei16 = ExuiFont::Descriptor(face, 16);
    fontYaHei14 = ExuiFont::Descriptor(face, 14);
    fontYaHei12 = ExuiFont::Descriptor(face, 12);
}

Text WorkingFiles::ReportConnectionString(const Text& programFolder)
{
    // No separator is added, so programFolder must end with one: "C:\app\" gives
    // "DBQ=C:\app\Northwind.mdb".
    return Text("Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + programFolder + Text("Northwind.mdb");
}
