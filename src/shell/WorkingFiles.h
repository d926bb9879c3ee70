#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <cstdint>
#include <vector>

// The folders and files the rest of the program expects under the program folder, and the shared objects the
// pages need before they are first laid out (fonts, element skins, the report data-source text). Nothing
// that exists is overwritten: a file the user or the template upgrade changed stays as it is, and a deleted
// one comes back at the next start. No step stops the others; what cannot be written stays missing and its
// users meet that as they always do.
class WorkingFiles
{
public:
    // A file written from the program's own resources when it is missing.
    struct DefaultFile
    {
        Text resource; // Qt resource path
        Text file;     // relative to the program folder
    };

    // config/, data/, data/templates/ and data/image/, owner-only, in this order.
    static void CreateFolders();
    // The three report templates, then config/Template_medical_record.ini.
    static const std::vector<DefaultFile>& DefaultFiles();
    static void WriteMissingDefaults();
    // Writes the resource's bytes unchanged when nothing exists under that name; true when it wrote.
    static bool WriteIfMissing(const DefaultFile& entry);

    // The bytes of a compiled-in resource (":/skins/skin505.png"); empty when there is none.
    static ByteBuffer ReadResource(const Text& path);
    // The element skin of a button in a list row, by its number (505, 508, 509, 510); empty for others.
    static ByteBuffer ElementSkin(int32_t number);
    // The picture shown over a list while it loads.
    static ByteBuffer LoadingPicture();

    // fontYaHei18, 16, 14 and 12, in that order.
    static void CreateFonts();
    // The data source the report designer gives its detail grid; the folder keeps its trailing separator.
    static Text ReportConnectionString(const Text& programFolder);
};
