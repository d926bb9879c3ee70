#pragma once

#include "common/Text.h"

#include <atomic>

// The process-wide login state: five separate values, written only by the log-in replies (on the UI thread)
// and read by the request builders and the pages. There is no log-out: nothing empties them again.
namespace LoginSession {

inline Text account;
// The log-in credential: the private-key form of the typed password, or the one the server issued.
inline Text password;
inline Text openId;
inline Text clinicId;
inline std::atomic<int> loggedIn{0};

} // namespace LoginSession
