#pragma once

#include "common/ByteBuffer.h"
#include "common/exui/ExuiControl.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

// A browser of static pages: HTML is shown as a document reduced to what a page of notes needs (see
// NotesHtml: no script ever runs, nothing is fetched for it, no table or deep nesting is laid out, only the
// first 64 KiB are read), and a link the user follows opens outside, in the desktop's browser, for http and https only.
// Own event 1: a load finished (1 in the first value when a page is shown, 0 when it failed).
class WebBrowserEx : public ExuiControl
{
public:
    // Fetches an http(s) address and calls `done` (from any thread) with the body, or with nothing on failure.
    using Fetcher = std::function<void(const Text& url, std::function<void(bool ok, ByteBuffer body)> done)>;

    WebBrowserEx();
    ~WebBrowserEx() override;
    WebBrowserEx(const WebBrowserEx&) = delete;
    WebBrowserEx& operator=(const WebBrowserEx&) = delete;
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
    // Where a fetch's thread posts its page: the browser's context object while the browser is there.
    struct Relay
    {
        std::mutex mutex;
        QObject* target = nullptr;
    };
    void show(bool ok, std::string_view html);
    const std::shared_ptr<Relay> m_relay = std::make_shared<Relay>();
    Text m_url;
    uint64_t m_loadNumber = 0;
};

void Load_WebBrowserEx(WebBrowserEx& browser, const ExuiValue& url, const ExuiValue& html);
