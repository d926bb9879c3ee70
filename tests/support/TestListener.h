#pragma once

#include <cstdint>
#include <string>

// A listening TCP socket of the test peers (loopback servers, the scripted clinic): bound to `address` (an IPv4
// address) and `port` (0: any free port), close-on-exec. The socket, with the port it got in `boundPort`, or -1
// with the reason in `error`.
int OpenTestListener(const std::string& address, uint16_t port, uint16_t* boundPort, std::string* error);
