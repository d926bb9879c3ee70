/*
 * Sends one line at a time to the standard error behind a fixed prefix, or to the test sink while
 * one is set.
 */
#include "common/platform/ProgramLog.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProgramLog::Sink& testSink()
{
    static ProgramLog::Sink sink;
    return sink;
}

} // namespace

void ProgramLog::Write(std::string_view line)
{
    // Held during the sink's call too, so a sink must not call back into ProgramLog: the mutex is
    // not recursive.
    const std::lock_guard lock(logMutex());
    if (testSink()) {
        testSink()(line);
        return;
    }
    std::string whole = "vantiro: ";
    whole.append(line);
    whole.push_back('\n');
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

void ProgramLog::SetSinkForTesting(Sink sink)
{
    const std::lock_guard lock(logMutex());
    testSink() = std::move(sink);
}
