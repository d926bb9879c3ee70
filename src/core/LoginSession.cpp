#include "core/LoginSession.h"

// Constant-initialised: every value holds its initial value before any code of the program runs.
namespace LoginSession {

constinit Text account;
constinit Text password;
constinit Text openId;
constinit Text clinicId;
constinit int32_t loggedIn = 0;

} // namespace LoginSession
