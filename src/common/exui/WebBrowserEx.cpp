/*
 * Shows static HTML in a read-only text browser and raises an event with the outcome of a load.
 * Load takes the page from the HTML it is given, the installed fetcher, a Qt resource or a file on
 * disk, and hands it to show, which reduces the markup before displaying it. A fetch may answer on
 * another thread, so its page goes through a shared relay to the UI thread, where a load overtaken
 * by a newer one is dropped without an event.
 */
#include "common/exui/WebBrowserEx.h"

#include "common/NotesHtml.h"
#include "common/platform/BoundedFile.h"

#include <QDesktopServices>
#include <QFile>
#include <QMetaObject>
#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace {

std::mutex g_fetcherLock;
WebBrowserEx::Fetcher& fetcher()
{
    static WebBrowserEx::Fetcher instance;
    return instance;
}

} // namespace

// Loads no resource of a shown page (images, style sheets): the page is what the document holds.
class WebBrowserEx::View : public QTextBrowser
{
public:
    explicit View(QWidget* parent)
        : QTextBrowser(parent)
    {}

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

WebBrowserEx::WebBrowserEx()
    : ExuiControl(ControlType::WebBrowserEx, 2)
{}

QWidget* WebBrowserEx::createWidget(QWidget* parent)
{
    auto* view = new View(parent);
    // Clicks must not navigate the view itself; they still emit anchorClicked, which onCreated
    // handles.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->setReadOnly(true);
    return view;
}

void WebBrowserEx::onCreated()
{
    auto* view = static_cast<View*>(Widget());
    watchWidget(view->viewport());
    QObject::connect(view, &QTextBrowser::anchorClicked, context(), [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        // A link with another scheme, such as mailto: or file:, does nothing when clicked.
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            QDesktopServices::openUrl(url);
        }
    });
}

void WebBrowserEx::SetFetcher(Fetcher fetcher_)
{
    std::lock_guard lock(g_fetcherLock);
    fetcher() = std::move(fetcher_);
}

void WebBrowserEx::Load(const Text& url, const Text& html)
{
    if (deferToUi([=, this] { Load(url, html); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    m_url = url;
    // If load 1 is still fetching when load 2 starts, page 1 arrives with 1 != 2 and is ignored.
    const uint64_t load = ++m_loadNumber;
    if (!html.IsEmpty()) {
        show(true, html.ToUtf8());
        return;
    }
    const QString address = toQString(url);
    const QUrl parsed(address);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        Fetcher fetch;
        {
            std::lock_guard lock(g_fetcherLock);
            // Copied so the lock is not held while the fetcher runs.
            fetch = fetcher();
        }
        if (!fetch) {
            show(false, {});
            return;
        }
        {
            // Released before the fetch starts: a fetcher that calls done at once on this thread
            // locks the same mutex.
            std::lock_guard lock(m_relay->mutex);
            m_relay->target = context();
        }
        // The fetch's thread only posts, through the relay, while the browser is there; whether the load is
        // still the latest is judged on the UI thread.
        fetch(url, [relay = m_relay, this, load](bool ok, ByteBuffer body) {
            // Held until the call is posted, so the destructor cannot clear the target between the
            // check and the post.
            std::lock_guard lock(relay->mutex);
            if (relay->target == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                relay->target,
                [this, load, ok, body = std::move(body)] {
                    if (load == m_loadNumber) {
                        show(ok, std::string_view(reinterpret_cast<const char*>(body.Data()), body.Size()));
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (scheme == QLatin1String("qrc") || address.startsWith(QLatin1Char(':'))) {
        // Turns qrc:/a.html into :/a.html, the form QFile opens.
        QFile resource(scheme == QLatin1String("qrc") ? QLatin1Char(':') + parsed.path() : address);
        if (!resource.open(QIODevice::ReadOnly)) {
            show(false, {});
            return;
        }
        const QByteArray content = resource.read(static_cast<qint64>(NotesHtml::kMaxInputBytes));
        show(true, std::string_view(content.constData(), static_cast<size_t>(content.size())));
        return;
    }
    // A page on disk goes through the program's bounded reader; the page keeps its first kMaxInputBytes.
    const QByteArray local = (parsed.isLocalFile() ? parsed.toLocalFile() : address).toLocal8Bit();
    const BoundedFile::Result read =
        BoundedFile::Read(std::filesystem::path(local.toStdString()), BoundedFile::kMostSettingsBytes);
    show(read.Read(), read.bytes);
}

WebBrowserEx::~WebBrowserEx()
{
    // Waits for a fetch thread that is posting; later answers find no target. The callback shares
    // the relay, so the mutex it locks outlives the browser.
    std::lock_guard lock(m_relay->mutex);
    m_relay->target = nullptr;
}

void WebBrowserEx::show(bool ok, std::string_view html)
{
    auto* view = static_cast<View*>(Widget());
    if (!view) {
        return;
    }
    if (ok) {
        view->setHtml(QString::fromStdString(NotesHtml::Reduce(html)));
    } else {
        // A failed load leaves an empty page, not the previous one.
        view->clear();
    }
    // Raised last, so a handler that reads PlainText gets the new page.
    raiseOwn(kLoadFinished, ok ? 1 : 0);
}

Text WebBrowserEx::PlainText() const
{
    const auto* view = static_cast<const View*>(Widget());
    return view ? fromQString(view->toPlainText()) : Text();
}

void Load_WebBrowserEx(WebBrowserEx& browser, const ExuiValue& url, const ExuiValue& html)
{
    browser.Load(url.ToText(), html.ToText());
}
