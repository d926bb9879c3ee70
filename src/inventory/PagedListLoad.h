#pragma once

#include "shell/api/ListRequest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class AdvancedGridEx;
class ExuiControl;
class PictureBoxEx;
class PressGuardHost;
class ServerReply;

// One of the inventory page's paged lists (the catalogue, the receipts) as the page asks the clinic for it. From
// each request until it ends (its answer, its bound, or the end of its connection, whichever comes first) the list is
// held: the grid disabled, its redrawing suspended while it keeps its rows, and, for a search, a sort or another page,
// its loading picture shown. A list not answered is asked again once; one not answered either says, beside the list,
// that it may be out of date. Only the answer to the list asked last fills the grid, so that the rows, the pager and
// what a click acts on are of one request.
//
// The list shows the rows of the search, page and order asked last or none: asked for another, the rows of the one
// before go at once, the list drawn empty while it is held, and a list lost twice stays empty and says, over its empty
// rows, that it was not read.
class PagedListLoad
{
public:
    // `title` names the list in its notice, which lies over `noticePlace`, clear of the list's rows; `empty` takes
    // the list's rows off, with what the page says of them.
    PagedListLoad(PressGuardHost& host,
                  std::string_view type,
                  const char* title,
                  AdvancedGridEx& list,
                  PictureBoxEx& picture,
                  ExuiControl& noticePlace,
                  std::function<void()> empty);
    PagedListLoad(const PagedListLoad&) = delete;
    PagedListLoad& operator=(const PagedListLoad&) = delete;

    // Holds the list and asks for it through `send`, which sends one request of the type with what it captured:
    // the search, page and order `pick` names.
    void Ask(bool showPicture, const Text& pick, std::function<void()> send);
    // The reply answers a request of this list: whether or not it fills the list, Done ends its hold.
    bool Answers(const ServerReply& reply) const { return m_request.Answers(reply); }
    // The reply is the answer to the list asked last (or to that list asked again): the page fills the list from it.
    // An earlier request's answer, overtaken by a newer one on its way, fills nothing.
    bool Fills(const ServerReply& reply) const;
    void Done(const ServerReply& reply) { m_request.Done(reply); }
    // A request of the list holds it: a header or pager click waits for it to end.
    bool Held() const { return m_holds > 0; }

private:
    // `keptRows`: the request held the drawing of the rows it kept.
    void release(bool keptRows);

    std::string m_type;
    AdvancedGridEx& m_list;
    PictureBoxEx& m_picture;
    ListRequest m_request;
    // The holds of the requests not yet ended, each with a suspension of the list's redrawing.
    int32_t m_holds = 0;
    // The request of the last Ask; 0 when it could not leave.
    uint64_t m_newest = 0;
};
