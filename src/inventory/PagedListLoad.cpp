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
                             ExuiControl& noticePlace)
    : m_type(type)
    , m_list(list)
    , m_picture(picture)
    , m_request(host, type)
{
    // Neither the request nor the one asked again after it was answered: the rows are those of an earlier answer.
    m_request.TellOutOfDateOver(noticePlace, Text(title));
}

void PagedListLoad::Ask(bool showPicture, std::function<void()> send)
{
    m_list.LockUpdate();
    m_list.SetDisabled(true);
    if (showPicture) {
        m_picture.SetVisual(true);
    }
    ++m_holds;
    const RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    m_request.Ask(std::move(send), [this] { release(); });
    m_newest = inFlight.NewestPending(m_type, before);
}

bool PagedListLoad::Fills(const ServerReply& reply) const
{
    // The list asked again after a loss leaves as a newer request than the one it stands for.
    return reply.request && reply.request->id >= m_newest;
}

void PagedListLoad::release()
{
    m_list.UnlockUpdate();
    if (--m_holds > 0) {
        return;
    }
    m_holds = 0;
    m_picture.SetVisual(false);
    m_list.SetDisabled(false);
}
