#pragma once

#include <cstdint>

class ExuiControl;

// The kit's window animation: the control is nudged sideways by `offset` pixels and eased back to where it
// stood, over `durationMs`. Calls made while an animation of the same control runs are played after it, in
// order. The kit's remaining arguments (frame rate, style, the five shape values) are accepted and not used
// by this facade. Callable from any thread (it runs on the UI thread).
void PlayWindowAnimationEx(ExuiControl& control,
                           int32_t durationMs,
                           int32_t offset,
                           int32_t frameRate,
                           int32_t style,
                           int32_t shape1,
                           int32_t shape2,
                           int32_t shape3,
                           int32_t shape4,
                           int32_t shape5);

// For the tests: how many animations have been asked of the control since it was created.
int32_t WindowAnimationCount(const ExuiControl& control);
