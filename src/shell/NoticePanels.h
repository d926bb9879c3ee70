#pragma once

#include "common/Text.h"
#include "shell/api/PressGuard.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class ExuiControl;
class QTimer;
class QVariantAnimation;
class MainWindow;

// The four notice panels of the main window (outpatient, charge, pharmacy, patients), each a box with an icon
// and a text laid over the top of its page's work area. They also tell, on the page shown, what became of a result
// told unknown once its box is closed (a page without a panel shows it at the top of the page). A notice fades the
// three in, holds and fades them out; a loading notice stays until it is faded out. All of it runs on the UI thread, by
// animation and timer.
//
// What a panel tells is read before anything takes its place: a notice of a page (a result found out, a refusal, words
// that something was not read, a press done) stays its whole time, fades included. A notice that comes meanwhile waits
// and is shown after it, in order; of the loading notices (the routine words of a load begun or done) only the newest
// waits, and one faded out at once while it waited (its work ended) is not shown at all. A loading notice's fade-out
// never cuts a page's notice short.
class NoticePanels
{
public:
    explicit NoticePanels(MainWindow& window);
    ~NoticePanels();
    NoticePanels(const NoticePanels&) = delete;
    NoticePanels& operator=(const NoticePanels&) = delete;

    // False, and nothing shown, for a mode without a panel. With `shownMs`, a notice that fades out is on the
    // screen about that long in all, its fades included, instead of holding for the panels' own time.
    bool Show(const Text& text, int32_t mode, std::optional<int32_t> shownMs = std::nullopt);
    // A loading notice's fade-out takes twice as long as a fade-in: 255 steps of 2 ms by default.
    bool FadeOut(int32_t mode, int32_t delayMs);
    // The text of the panel of `mode`, changed without fading.
    bool SetText(int32_t mode, const Text& text);
    void SetTiming(int32_t fadeMs, int32_t holdMs);

private:
    // A notice as it is shown: `stays` until faded out (a loading notice still loading), else held `holdMs` between
    // its fades; `mustRead`, nothing replaces it before its time.
    struct Notice
    {
        Text text;
        bool stays = false;
        int32_t holdMs = 0;
        bool mustRead = false;
    };

    struct Panel
    {
        ExuiControl* box = nullptr;
        ExuiControl* icon = nullptr;
        ExuiControl* label = nullptr;
        // The layout name of the work area the panel lies over.
        const char* anchor = nullptr;
        std::unique_ptr<QVariantAnimation> fade;
        std::unique_ptr<QTimer> hold;
        // The notice shown must be read: until it has faded out, later notices wait.
        bool mustRead = false;
        Text shown;
        std::deque<Notice> waiting;
        // The newest loading notice that came while a notice to be read was shown.
        std::optional<Notice> loading;
    };

    Panel* panelFor(int32_t mode);
    void showNow(Panel& panel, const Notice& notice);
    static void raise(Panel& panel);
    // The panel has faded out: the notice that waits longest is shown.
    void showNext(Panel& panel);
    // What became of a result told unknown, once the box that told it is closed: on the page the person is on.
    void tellOnPageShown(const Text& text);
    void setOpacity(Panel& panel, int32_t alpha);
    void stop(Panel& panel);
    void fadeOut(Panel& panel, int32_t durationMs);

    MainWindow& m_window;
    std::array<Panel, 4> m_panels;
    int32_t m_fadeMs = 255;
    int32_t m_holdMs = 1000;
    PressGuard::Place m_lateResults;
};
