#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class LoopbackServer;

// `count` bytes drawn from `random`, one draw a byte.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count);

// Sends `count` well-formed frames whose bodies are random bytes, each body shorter than `bodyLimit`, in
// bursts of a little over 32 KiB, so that frames straddle the sends. False as soon as a send failed.
bool SendRandomFrames(LoopbackServer& server, std::mt19937& random, int count, uint32_t bodyLimit);
