#pragma once

#include "common/Text.h"

#include <filesystem>

// The program's folder: the folder of the executable, where config/ and data/ live. Tests point it at a
// temporary folder through SetForTesting.
class ProgramFolder
{
public:
    // The folder with a trailing "/", so that relative paths ("config/basic.ini") are appended to it.
    static Text Path();
    // The file system path of a text path.
    static std::filesystem::path ToNative(const Text& path);

    // Makes the folder under the program folder (and its missing parents there) with owner-only
    // permissions; true when it exists afterwards.
    static bool CreateFolder(const Text& relative);
    // Makes config/ and data/.
    static bool CreateWorkingFolders();

    // Replaces the program folder for the rest of the process (an empty text goes back to the executable's
    // folder).
    static void SetForTesting(const Text& folder);
};
