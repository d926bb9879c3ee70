/*
 * Sends frames with random bodies in bursts of several frames, so that the receiver has to find
 * the frame borders itself. The caller's generator supplies all randomness, so the same seed gives
 * the same bytes.
 */
#include "support/RandomFrames.h"

#include "support/LoopbackServer.h"
#include "support/TestFrames.h"

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

bool SendRandomFrames(LoopbackServer& server, std::mt19937& random, int count, uint32_t bodyLimit)
{
    std::vector<uint8_t> burst;
    for (int i = 0; i < count; ++i) {
        // bodyLimit must not be zero and is exclusive: 100 gives bodies of 0 to 99 bytes.
        const std::vector<uint8_t> frame = FrameFromBody(RandomBytes(random, random() % bodyLimit));
        burst.insert(burst.end(), frame.begin(), frame.end());
        if (burst.size() > 32768) {
            if (!server.SendRaw(burst)) {
                return false;
            }
            burst.clear();
        }
    }
    // Sends what is left; an empty rest still gives false when no connection is open.
    return server.SendRaw(burst);
}
