#pragma once

#include <cstdint>

class QKeyEvent;

// Type-ahead: keys that come while a hold is on wait, and are then given, in their order, to the widget that has the
// focus at the time, each as the press it was (its handlers see it down). The keys of a person typing ahead of the
// screen land where they would have landed had the screen kept up.
//
// A hold is kept by its owner until released (or destroyed); the keys wait while any hold is on. Each waiting key is
// given once the keys before it have been served, the events they queued included: a key that moves the focus
// moves where the next one goes. A hold begun while waiting keys are given keeps the rest of them waiting, ahead of
// any typed since.
class KeyHold
{
public:
    KeyHold() = default;
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;
    ~KeyHold();

    // Holds the keys from now on. `pressedNow` (a virtual-key code, 0 for none) is the key whose press is being
    // served: it is pressed again, first of all, when the hold ends; its release, still to come, waits after it.
    void Hold(int32_t pressedNow = 0);
    // Ends this hold; the waiting keys are given after the caller has returned, once no other hold is on.
    void Release();
    bool Holding() const { return m_holding; }

    // Keys wait now (a hold is on, or the keys of an ended one are still being given).
    static bool KeysWait();
    // A press (or release) of `qtKey` the program makes itself, to be posted (a key passed on to a list): it never
    // waits, so that a key served passes on what it passes on before the next waiting key comes.
    static QKeyEvent* ProgramsKey(bool press, int qtKey);

private:
    bool m_holding = false;
};
