#pragma once

#include "common/Text.h"

// What the prompt box of the log-in and sign-up forms tells: a success or a failure, and the message.
struct PromptMessage
{
    bool success = false;
    Text text;

    friend bool operator==(const PromptMessage&, const PromptMessage&) = default;
};
