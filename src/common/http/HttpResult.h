#pragma once

#include "common/ByteBuffer.h"
#include "common/http/HttpResponseHead.h"

#include <string>

// Why a transfer did not complete.
enum class HttpError
{
    None,
    BadUrl,      // not an http or https address, or malformed
    BadHeader,   // a request header line holds a line break
    Cancelled,   // the progress callback asked to stop
    Refused,     // the response callback refused the response head
    WriteFailed, // the write callback refused the bytes
    TooLarge,    // the body passed the size bound
    TimedOut,    // a connect, stall or total time-out passed
    Incomplete,  // the connection ended before the announced body was in
    Network,     // name resolution, connection, TLS or protocol failure
};

// The outcome of one transfer. `head.status` is 0 when no response arrived.
struct HttpResult
{
    HttpError error = HttpError::None;
    // For the log and the tests only, never for the user: libcurl's own description of the failure.
    std::string reason;
    HttpResponseHead head;
    // The body when no write callback was given.
    ByteBuffer body;

    bool TransferCompleted() const { return error == HttpError::None; }
    // The transfer completed and the server answered with a 2xx status: only then is the body the resource.
    bool Succeeded() const { return TransferCompleted() && head.status >= 200 && head.status < 300; }
};
