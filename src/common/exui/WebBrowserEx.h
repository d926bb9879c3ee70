#pragma once

#include "common/ByteBuffer.h"
#include "common/exui/ExuiControl.h"

#include <functional>

// A browser of static pages: HTML is shown as a document (no script ever runs, nothing is fetched for it),
// and a link the user follows opens outside, in the desktop's browser, for http and https only. Own event 1:
// a load finished (1 in the first value when a page is shown, 0 when it failed).
class WebBrowserEx : public ExuiControl
{
public:
    // Fetches an http(s) address and calls `done` (from any thread) with the body, or with nothing on failure.
    using Fetcher = std::function<void(const Text& url, std::function<void(bool ok, ByteBuffer body)> done)>;

    WebBrowserEx();
    // Shows `html` when it is given; otherwise loads `url`: a Qt resource or local file directly, an http(s)
    // address through the fetcher (without one, the load fails).
    void Load(const Text& url, const Text& html);
    Text CurrentUrl() const { return m_url; }
    Text PlainText() const;

    // The app installs its HTTP client here; the kit itself makes no network calls.
    static void SetFetcher(Fetcher fetcher);

    static constexpr int kLoadFinished = 1;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    class View;
    void show(bool ok, const QString& html);
    Text m_url;
    uint64_t m_loadNumber = 0;
};

void Load_WebBrowserEx(WebBrowserEx& browser, const ExuiValue& url, const ExuiValue& html);
