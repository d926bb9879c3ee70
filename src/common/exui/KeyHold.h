#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QTimer;
class QWidget;

// Type-ahead for the person's whole input, as a terminal keeps keys and an X server queues events: while a hold is on,
// what the person types (key presses, releases, input-method text) and what they do through the window system (mouse
// presses, releases and double clicks, the wheel, a window closed by the window manager) waits, and is then given, in
// its order, one at a time. A key goes to the widget that has the focus at the time, as the press it was (its handlers
// see it down); a click, a wheel turn or a close goes to the window it was made in, as the window system delivers it:
// to what that window draws at its point when it is served. What the person did lands where it would have landed had
// the screen kept up. Mouse moves do not wait, but a move with a button down waits with its press.
//
// A hold is kept by its owner until released (or destroyed); the input waits while any hold is on. Each waiting input
// is given once those before it have been served, the events they queued included: a key that moves the focus moves
// where the next one goes. A hold begun while waiting input is given keeps the rest of it waiting, ahead of any input
// since. Once no hold is on, what waits is given in one go, so that input made after a load is served at once, on the
// screen the person sees, however slowly the event loop turns.
//
// A modal box opened over the window the input waits for (by an input given back, a reply, anything) takes the
// person's keys and clicks at once; the waiting input waits until the box has closed, and none of it is typed into the
// box's buttons. What the program does itself never waits: a key it posts (ProgramsKey), a window it closes
// (CloseWindow), and what serving an input makes happen.
class KeyHold
{
public:
    KeyHold();
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;
    ~KeyHold();

    // Holds the input from now on. `pressedNow` (a virtual-key code, 0 for none) is the key whose press is being
    // served: it is pressed again, first of all, when the hold ends; its release, still to come, waits after it.
    void Hold(int32_t pressedNow = 0);
    // Holds the input as Hold does, for at most `bound` from now: then `atBound` runs (the page says why the wait
    // ended) and the hold ends, unless it has ended before. A hold on already keeps its bound.
    void HoldAtMost(std::chrono::milliseconds bound, std::function<void()> atBound, int32_t pressedNow = 0);
    // Ends this hold; the waiting input is given after the caller has returned, once no other hold is on.
    void Release();
    bool Holding() const { return m_holding; }

    // Input waits now (a hold is on, or the input of an ended one is still being given).
    static bool KeysWait();
    // An input that waited is being served now: what the caller does, it does for an input the person made earlier.
    static bool GivingBack();
    // A press (or release) of `qtKey` the program makes itself, to be posted (a key passed on to a list): it never
    // waits, so that a key served passes on what it passes on before the next waiting input comes.
    static QKeyEvent* ProgramsKey(bool press, int qtKey);
    // Closes a window for the program: the close never waits behind the person's input.
    static void CloseWindow(QWidget& window);
    // While an input that waited is served (GivingBack), and keys that type on into the box with the focus wait
    // behind it (letters, digits, Backspace, Delete, input-method text): keeps `serve`, for `owner`, until they have
    // been served too, and runs it before any other input is given (an Enter, a Tab, a click), once none waits, or
    // when a hold begins or a modal box opens meanwhile. What the box then holds is what the keys made. True when
    // kept; a later call of the same owner takes the place of the one kept. False, with nothing kept, when no such key
    // waits: the caller serves now.
    static bool ServeOnceTyped(const void* owner, std::function<void()> serve);
    // What `owner` kept through ServeOnceTyped is never run.
    static void ForgetServeOnceTyped(const void* owner);

private:
    bool m_holding = false;
    std::unique_ptr<QTimer> m_bound;
    std::function<void()> m_atBound;
};
