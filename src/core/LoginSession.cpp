#include "core/LoginSession.h"

// Empty until a log-in fills them; nothing reads them during static initialisation.
namespace LoginSession {

Text account;
Text password;
Text openId;
Text clinicId;
constinit int32_t loggedIn = 0;

} // namespace LoginSession
