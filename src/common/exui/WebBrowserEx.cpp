#include "common/exui/WebBrowserEx.h"

#include <QDesktopServices>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <mutex>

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
    const uint64_t load = ++m_loadNumber;
    if (!html.IsEmpty()) {
        show(true, toQString(html));
        return;
    }
    const QString address = toQString(url);
    const QUrl parsed(address);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        Fetcher fetch;
        {
            std::lock_guard lock(g_fetcherLock);
            fetch = fetcher();
        }
        if (!fetch) {
            show(false, QString());
            return;
        }
        QPointer<QObject> guard(context());
        fetch(url, [this, guard, load](bool ok, ByteBuffer body) {
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(
                guard.data(),
                [this, load, ok, body = std::move(body)] {
                    if (load == m_loadNumber) {
                        show(ok,
                             QString::fromUtf8(reinterpret_cast<const char*>(body.Data()),
                                               static_cast<qsizetype>(body.Size())));
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QFile file(scheme == QLatin1String("qrc") ? QLatin1Char(':') + parsed.path()
               : parsed.isLocalFile()         ? parsed.toLocalFile()
                                              : address);
    if (!file.open(QIODevice::ReadOnly)) {
        show(false, QString());
        return;
    }
    show(true, QString::fromUtf8(file.readAll()));
}

void WebBrowserEx::show(bool ok, const QString& html)
{
    auto* view = static_cast<View*>(Widget());
    if (!view) {
        return;
    }
    if (ok) {
        view->setHtml(html);
    } else {
        view->clear();
    }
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
