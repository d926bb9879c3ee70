#pragma once

#include <cstdint>

// The openings of a form or a box, and the one a request was sent from: the request's reply acts on the form only
// while it has not been opened since (for another entry, or anew).
class FormOpenings
{
public:
    void Opened() { ++m_opened; }
    // The request leaves from the opening shown now.
    void Sent() { m_sent = m_opened; }
    bool HoldsSent() const { return m_opened == m_sent; }

private:
    uint64_t m_opened = 0;
    uint64_t m_sent = 0;
};
