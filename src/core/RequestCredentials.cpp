/*
 * Copies the login state's current account and password for one request.
 */
#include "core/RequestCredentials.h"

#include "core/LoginSession.h"

RequestCredentials CurrentRequestCredentials()
{
    return {LoginSession::account, LoginSession::password};
}
