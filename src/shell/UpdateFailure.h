#pragma once

#include "common/Text.h"

// Why an update was not downloaded or not installed.
enum class UpdateError
{
    AlreadyRunning, // a download into the same file is under way
    MissingVersion,
    MissingLink,
    BadLink,    // not an http or https address
    FileFailed, // the download file could not be opened, written or flushed
    Network,    // no connection, name resolution, TLS
    TimedOut,
    HttpStatus,    // the server answered with something other than the file
    Incomplete,    // the file arrived only in part
    TooLarge,      // more than the largest program accepted
    NotAProgram,   // the download is not a program this system can run
    InstallFailed, // the installed program could not be backed up or replaced
    LaunchFailed,  // the new program is installed but could not be started
};

// The failure of an update with the text shown to the user.
struct UpdateFailure
{
    UpdateError error;
    Text message;

    static UpdateFailure Of(UpdateError error);
};
