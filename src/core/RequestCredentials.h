#pragma once

#include "common/Text.h"

// What a request of a type sent after log-in carries as "account" and "password": the login state at the
// moment of sending, both empty before any log-in.
struct RequestCredentials
{
    Text account;
    Text password;
};

RequestCredentials CurrentRequestCredentials();
