#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "shell/api/PressGuardHost.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class ServerReply;

// All that a page may ask of the main window. The window implements it; a page holds a reference and knows
// nothing else of the shell. A later call on the UI thread and the connection's state come from PressGuardHost.
class PageHost : public PressGuardHost
{
public:
    virtual ~PageHost() = default;

    // The screen the pages are laid out from (not the window's size).
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
    // The height of the main navigation bar above the pages.
    virtual int32_t NavigationBarHeight() const = 0;
    // The height a page fills: from the navigation bar's foot down to the foot of what a person sees of the
    // screen (PageGeometry::PageHeight).
    virtual int32_t PageHeight() const = 0;

    // The notice panel of `mode`: 2 outpatient, 3 charge, 4 pharmacy, 20 outpatient loading, 40 patients
    // loading, 41 patients. Loading notices stay until faded out. A notice of the other modes tells what must be
    // read (a result, a refusal, something not read): it stays its whole time, and a notice that comes meanwhile waits
    // until it has faded out (of the loading notices only the newest waits; a loading notice's fade-out does not cut
    // it short).
    virtual void ShowNotice(const Text& text, int32_t mode) = 0;
    // A notice of the modes that fade out, on the screen about `shownMs` in all (its fades included) instead of the
    // panel's own hold: for a text that must be read when the person looks up, such as what the clinic did late.
    virtual void ShowNotice(const Text& text, int32_t mode, int32_t shownMs) = 0;
    virtual void FadeOutNotice(int32_t mode, int32_t delayMs) = 0;
    // Ends a loading notice (20, 40): its text becomes `text` at once, and after `delayMs` it fades out.
    virtual void FinishLoadingNotice(int32_t mode, const Text& text, int32_t delayMs) = 0;
    // The prompt box of the log-in and sign-up forms: a success or failure icon and the message.
    virtual void ShowPrompt(bool success, const Text& message) = 0;

    // The page shown in the page container (0 home ... 8 management) and the main navigation bar.
    virtual int32_t CurrentPage() const = 0;
    virtual void SetNavigationVisible(bool visible) = 0;
    // Brings the home page to the front, its item marked on the navigation bar (where a refused choice of
    // another page leaves it).
    virtual void ShowHomePage() = 0;
    // Brings page `index` to the front, its item marked on the navigation bar, as it was last filled: a list
    // asked for anew shows there (a storing request's result that cannot be known sends the person to its list).
    virtual void ShowPage(int32_t index) = 0;
    // After a log-in: the frame's nudges, then the lists every page needs (departments and staff).
    virtual void PlayLoginTransition() = 0;

    // Runs `call` on the UI thread later; dropped once the window is gone.
    virtual void PostToUi(std::function<void()> call) = 0;

    // The kit's skins of the button elements inside list rows (505, 508, 509, 510), read at start.
    virtual const ByteBuffer& ElementSkin(int32_t number) const = 0;
    // The picture that lies over a list while it loads.
    virtual ByteBuffer LoadingPicture() const = 0;
    // The report templates as the program ships them (the contents the working files are first written
    // from): each file's path under the program folder and its bytes.
    struct DefaultTemplate
    {
        Text file;
        ByteBuffer bytes;
    };
    virtual std::vector<DefaultTemplate> ReportTemplateDefaults() const = 0;
    // The program's pictures drawn inside list cells (501: the mark of a column that sorts); empty when unknown.
    // 502: the delete mark of a record image; 503: the open and close arrow of a past visit.
    virtual ByteBuffer ListPicture(int32_t number) const = 0;

    // The address of the maker's update-notes page, which the home page shows.
    virtual Text NotesPageAddress() const = 0;

    // The update of a client whose version differs from the server's: shows the update panel and starts the
    // download. False when nothing started (no version or link, or a download already runs).
    virtual bool BeginUpdate(const Text& version, const Text& link) = 0;

    // A wait (bounded by `timeout`) until every request sent so far has left; false when it could not be
    // delivered.
    virtual bool FlushRequests(std::chrono::milliseconds timeout) = 0;

    // Passes `reply` to the page call registered under `name` (a reply of one page that acts on another).
    // Nothing happens when no page registered the name.
    virtual void HandOver(const Text& name, const ServerReply& reply) = 0;

    // Opens the prescription-template library (modal, over the window) for a logged-in user; before log-in it
    // shows the usual "请先登录账号" notice instead.
    virtual void OpenTemplateLibrary() = 0;
    // Opens the print window on the print data of the visit picked last; nothing while it is open.
    virtual void OpenPrintWindow() = 0;
    // Opens the report designer on the print template named by `printTemplateKind`, offering `fields` (each
    // field's caption and parameter reference) for placing; nothing while it is open.
    virtual void OpenReportDesigner(std::vector<std::pair<Text, Text>> fields) = 0;
};
