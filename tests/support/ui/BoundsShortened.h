#pragma once

#include "core/RequestsInFlight.h"
#include "shell/api/PressGuard.h"

#include <chrono>

// A clinic that has not answered a storing request in this time has a result the desk cannot know: short, so that
// the test is.
class ReplyBoundShortened
{
public:
    explicit ReplyBoundShortened(std::chrono::milliseconds bound)
        : m_kept(PressGuard::ReplyBound())
    {
        PressGuard::SetReplyBound(bound);
    }
    ~ReplyBoundShortened() { PressGuard::SetReplyBound(m_kept); }
    ReplyBoundShortened(const ReplyBoundShortened&) = delete;
    ReplyBoundShortened& operator=(const ReplyBoundShortened&) = delete;

private:
    std::chrono::milliseconds m_kept;
};

// A look-up or a search not answered in this time is given up: short, so that the test is.
class LookUpBoundShortened
{
public:
    explicit LookUpBoundShortened(std::chrono::milliseconds bound)
        : m_kept(RequestsInFlight::LookUpBound())
    {
        RequestsInFlight::SetLookUpBound(bound);
    }
    ~LookUpBoundShortened() { RequestsInFlight::SetLookUpBound(m_kept); }
    LookUpBoundShortened(const LookUpBoundShortened&) = delete;
    LookUpBoundShortened& operator=(const LookUpBoundShortened&) = delete;

private:
    std::chrono::milliseconds m_kept;
};
