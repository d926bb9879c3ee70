#pragma once

#include "common/Text.h"

// The version this client reports to the server at every connect.
inline const Text clientVersion = "1.0.0.22";
