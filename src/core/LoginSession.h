#pragma once

#include "common/Text.h"

#include <cstdint>

// The process-wide login state: five separate values, written only by the log-in replies and read by the
// request builders of the types sent after log-in and by the pages. There is no log-out. The UI thread owns
// them: every reply handler and page runs there.
namespace LoginSession {

extern Text account;
// The password credential sent with every request after log-in; never logged or shown.
extern Text password;
// The WeChat identity; empty when the account has no WeChat binding.
extern Text openId;
extern Text clinicId;
// 1 after a successful log-in, 0 before and after a failed one.
extern int32_t loggedIn;

} // namespace LoginSession
