#include "inventory/PagedListLoad.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/PictureBoxEx.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "shell/api/ListRequest.h"

PagedListLoad::PagedListLoad(PressGuardHost& host,
                             std::string_view type,
                             const char* title,
                             AdvancedGridEx& list,
                             PictureBoxEx& picture,
                             ExuiControl& noticePlace,
                             std::function<void()> empty)
    : m_type(type)
    , m_list(list)
    , m_picture(picture)
    , m_request(host, type)
{
    // Neither the request nor the one asked again after it was answered: the rows are those of an earlier answer.
    m_request.TellOutOfDateOver(noticePlace, Text(title));
    m_request.ShowsOnePick(list, std::move(empty));
}

void PagedListLoad::Ask(bool showPicture, const Text& pick, std::function<void()> send)
{
    // A list asked again as it stands keeps its rows, drawn as they were until the answer; asked for another search,
    // page or order, its rows go now and it is drawn empty under the loading picture.
    const bool keepsRows = m_request.Shows(pick);
    if (keepsRows) {
        m_list.LockUpdate();
    }
    m_list.SetDisabled(true);
    if (showPicture) {
        m_picture.SetVisual(true);
    }
    ++m_holds;
    const RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    m_request.AskFor(pick, std::move(send), [this, keepsRows] { release(keepsRows); });
    m_newest = inFlight.NewestPending(m_type, before);
}

bool PagedListLoad::Fills(const ServerReply& reply) const
{
    // The list asked again after a loss leaves as a newer request than the one it stands for.
    return reply.request && reply.request->id >= m_newest;
}

void PagedListLoad::release(bool keptRows)
{
    if (keptRows) {
        m_list.UnlockUpdate();
    }
    if (--m_holds > 0) {
        return;
    }
    m_holds = 0;
    m_picture.SetVisual(false);
    m_list.SetDisabled(false);
}
