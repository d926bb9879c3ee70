#include "common/exui/ExuiOperations.h"
#include "common/exui/Notification.h"
#include "core/LateReplyText.h"
#include "shell/MainWindow.h"
#include "shell/NoticePanels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Where the words lie in a panel: right of its icon, a line high at least, and the panel's height for one line.
constexpr int32_t kWordsLeft = 50;
constexpr int32_t kWordsRight = 12;
constexpr int32_t kWordsTop = 10;
constexpr int32_t kLineHeight = 28;
constexpr int32_t kPanelHeight = 48;

// The words are read whole: they take the panel's width right of the icon, on as many lines as they need, and the
// panel grows under them.
void fitWords(ExuiControl& box, ExuiControl& words)
{
    auto* label = qobject_cast<QLabel*>(words.Widget());
    if (label == nullptr) {
        return;
    }
    const int32_t width = std::max(kLineHeight, box.GetWidth() - kWordsLeft - kWordsRight);
    label->setWordWrap(true);
    const QRect needed =
        label->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, label->text());
    const int32_t height = std::max(kLineHeight, needed.height());
    words.SetRect(kWordsLeft, kWordsTop, width, height);
    box.SetHeight(std::max(kPanelHeight, height + 2 * kWordsTop));
}

} // namespace

NoticePanels::NoticePanels(MainWindow& window)
    : m_window(window)
    , m_lateResults([this](const Text& text) { tellOnPageShown(text); })
{
    // Each panel lies over its page's work area, which the shell knows only by its layout name.
    const auto set = [](Panel& panel, ExuiControl& box, ExuiControl& icon, ExuiControl& label, const char* anchor) {
        panel.box = &box;
        panel.icon = &icon;
        panel.label = &label;
        panel.anchor = anchor;
    };
    set(m_panels[0],
        window.noticePanelOutpatient,
        window.noticeIconOutpatient,
        window.noticeLabelOutpatient,
        "分组框EX_门诊_中间_操作区域");
    set(m_panels[1],
        window.noticePanelCharge,
        window.noticeIconCharge,
        window.noticeLabelCharge,
        "分组框EX_收费_中间_操作区域");
    set(m_panels[2],
        window.noticePanelPharmacy,
        window.noticeIconPharmacy,
        window.noticeLabelPharmacy,
        "分组框EX_药房_中间_操作区域");
    set(m_panels[3],
        window.noticePanelPatients,
        window.noticeIconPatients,
        window.noticeLabelPatients,
        "选择夹EX_患者_患者档案管理夹");
}

NoticePanels::~NoticePanels()
{
    for (Panel& panel : m_panels) {
        stop(panel);
    }
}

void NoticePanels::SetTiming(int32_t fadeMs, int32_t holdMs)
{
    m_fadeMs = fadeMs;
    m_holdMs = holdMs;
}

NoticePanels::Panel* NoticePanels::panelFor(int32_t mode)
{
    switch (mode) {
    case 2:
    case 20:
        return &m_panels[0];
    case 3:
        return &m_panels[1];
    case 4:
        return &m_panels[2];
    case 40:
    case 41:
        return &m_panels[3];
    default:
        return nullptr;
    }
}

void NoticePanels::tellOnPageShown(const Text& text)
{
    // The pages with a panel: 门诊, 收费, 药房, 患者.
    int32_t mode = 0;
    switch (m_window.CurrentPage()) {
    case 1:
        mode = 2;
        break;
    case 2:
        mode = 3;
        break;
    case 3:
        mode = 4;
        break;
    case 4:
        mode = 41;
        break;
    default:
        break;
    }
    if (mode != 0 && Show(text, mode, kLateReplyNoticeMs)) {
        return;
    }
    Notification::PopUp(m_window.pageContainer, Text(), text, kLateReplyNoticeMs, Notification::Placement::Top);
}

void NoticePanels::setOpacity(Panel& panel, int32_t alpha)
{
    ControlSetTransparency(*panel.box, alpha);
    ControlSetTransparency(*panel.label, alpha);
    ControlSetTransparency(*panel.icon, alpha);
}

void NoticePanels::stop(Panel& panel)
{
    if (panel.fade) {
        panel.fade->stop();
        panel.fade.reset();
    }
    if (panel.hold) {
        panel.hold->stop();
        panel.hold.reset();
    }
}

bool NoticePanels::Show(const Text& text, int32_t mode, std::optional<int32_t> shownMs)
{
    Panel* found = panelFor(mode);
    // A notice without words would show its icon alone.
    if (found == nullptr || text.IsEmpty()) {
        return false;
    }
    Panel& panel = *found;
    // The loading notices (a load begun, a load done) are routine; every other notice of a page must be read.
    const bool loading = mode == 20 || mode == 40;
    const Notice notice{text, loading, shownMs ? std::max(0, *shownMs - 2 * m_fadeMs) : m_holdMs, !loading};
    if (!panel.mustRead) {
        showNow(panel, notice);
        return true;
    }
    // Told again while it is shown (over what the page has shown since): it lies over the page again, once.
    if (!loading && text == panel.shown) {
        raise(panel);
        return true;
    }
    if (loading) {
        panel.loading = notice;
    } else {
        // A load still under way when a notice to be read comes says no more that it loads: what ends it is told.
        if (panel.loading && panel.loading->stays) {
            panel.loading.reset();
        }
        // Told again while it waits (a look-up tried again and not read again): it is read once.
        if (std::ranges::none_of(panel.waiting, [&](const Notice& each) { return each.text == text; })) {
            panel.waiting.push_back(notice);
        }
    }
    return true;
}

void NoticePanels::showNow(Panel& panel, const Notice& notice)
{
    stop(panel);
    panel.mustRead = notice.mustRead;
    ControlSetVisual(*panel.box, 1);
    // A notice only tells: it lies over the page's buttons for seconds, and a click there is meant for them.
    for (ExuiControl* part : {panel.box, panel.icon, panel.label}) {
        if (QWidget* widget = part->Widget()) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    raise(panel);
    panel.shown = notice.text;
    setOpacity(panel, 0);
    if (const ExuiControl* anchor = m_window.Find(Text(panel.anchor))) {
        panel.box->SetRect(anchor->GetLeft() + 1, anchor->GetTop() + 1, anchor->GetWidth() - 2, kPanelHeight);
    }
    SetAttribute_LabelEx(*static_cast<LabelEx*>(panel.label), LabelEx::kText, notice.text);
    fitWords(*panel.box, *panel.label);
    const bool stays = notice.stays;
    const int32_t holdMs = notice.holdMs;
    panel.fade = std::make_unique<QVariantAnimation>();
    panel.fade->setStartValue(0);
    panel.fade->setEndValue(255);
    panel.fade->setDuration(m_fadeMs);
    QVariantAnimation* fade = panel.fade.get();
    QObject::connect(fade, &QVariantAnimation::valueChanged, fade, [this, &panel](const QVariant& value) {
        setOpacity(panel, value.toInt());
    });
    QObject::connect(fade, &QVariantAnimation::finished, fade, [this, &panel, stays, holdMs] {
        setOpacity(panel, 255);
        if (stays) {
            return;
        }
        panel.hold = std::make_unique<QTimer>();
        panel.hold->setSingleShot(true);
        QObject::connect(
            panel.hold.get(), &QTimer::timeout, panel.hold.get(), [this, &panel] { fadeOut(panel, m_fadeMs); });
        panel.hold->start(holdMs);
    });
    fade->start();
}

void NoticePanels::raise(Panel& panel)
{
    // A notice lies over the page: over what is shown already, and over the stamps the same step shows after
    // it (the raise is repeated once the step has returned).
    if (QWidget* box = panel.box->Widget()) {
        box->raise();
        QTimer::singleShot(0, box, [box] { box->raise(); });
    }
}

void NoticePanels::showNext(Panel& panel)
{
    panel.mustRead = false;
    if (!panel.waiting.empty()) {
        const Notice next = panel.waiting.front();
        panel.waiting.pop_front();
        showNow(panel, next);
    } else if (panel.loading) {
        const Notice next = *std::exchange(panel.loading, std::nullopt);
        showNow(panel, next);
    }
}

bool NoticePanels::FadeOut(int32_t mode, int32_t delayMs)
{
    Panel* found = panelFor(mode);
    if (found == nullptr) {
        return false;
    }
    Panel& panel = *found;
    if (panel.mustRead) {
        // The loading notice that waits ends as it would have on the panel: held that long once shown, or, faded out
        // at once (its work done before it could show), not shown at all.
        if (panel.loading && panel.loading->stays) {
            if (delayMs <= 0) {
                panel.loading.reset();
            } else {
                panel.loading->stays = false;
                panel.loading->holdMs = delayMs;
            }
        }
        return true;
    }
    if (panel.fade) {
        panel.fade->stop();
    }
    if (panel.hold) {
        panel.hold->stop();
    }
    panel.hold = std::make_unique<QTimer>();
    panel.hold->setSingleShot(true);
    // 255 steps of 2 ms, against the fade-in's 255 steps of 1 ms.
    QObject::connect(
        panel.hold.get(), &QTimer::timeout, panel.hold.get(), [this, &panel] { fadeOut(panel, 2 * m_fadeMs); });
    panel.hold->start(delayMs);
    return true;
}

bool NoticePanels::SetText(int32_t mode, const Text& text)
{
    Panel* found = panelFor(mode);
    if (found == nullptr) {
        return false;
    }
    // Of a notice to be read, the words stay: the loading notice that waits behind it takes the new ones.
    if (found->mustRead) {
        if (found->loading) {
            found->loading->text = text;
        }
        return true;
    }
    SetAttribute_LabelEx(*static_cast<LabelEx*>(found->label), LabelEx::kText, text);
    fitWords(*found->box, *found->label);
    return true;
}

void NoticePanels::fadeOut(Panel& panel, int32_t durationMs)
{
    // Deleting the timer that is calling us is left to the event loop.
    if (panel.hold) {
        panel.hold.release()->deleteLater();
    }
    if (panel.fade) {
        panel.fade.release()->deleteLater();
    }
    panel.fade = std::make_unique<QVariantAnimation>();
    panel.fade->setStartValue(ControlGetTransparency(*panel.box));
    panel.fade->setEndValue(0);
    panel.fade->setDuration(durationMs);
    QVariantAnimation* fade = panel.fade.get();
    QObject::connect(fade, &QVariantAnimation::valueChanged, fade, [this, &panel](const QVariant& value) {
        setOpacity(panel, value.toInt());
    });
    QObject::connect(fade, &QVariantAnimation::finished, fade, [this, &panel] {
        setOpacity(panel, 0);
        ControlSetVisual(*panel.box, 0);
        // This animation is calling us: its deletion is left to the event loop.
        if (panel.fade) {
            panel.fade.release()->deleteLater();
        }
        showNext(panel);
    });
    fade->start();
}

void MainWindow::ShowNotice(const Text& text, int32_t mode)
{
    showNotice(text, mode, std::nullopt);
}

void MainWindow::ShowNotice(const Text& text, int32_t mode, int32_t shownMs)
{
    showNotice(text, mode, shownMs);
}

void MainWindow::showNotice(const Text& text, int32_t mode, std::optional<int32_t> shownMs)
{
    noticeText = text;
    noticeMode = mode;
    if (QThread::currentThread() != m_uiContext->thread()) {
        PostToUi([this, text, mode, shownMs] { m_notices->Show(text, mode, shownMs); });
        return;
    }
    m_notices->Show(text, mode, shownMs);
}

void MainWindow::FadeOutNotice(int32_t mode, int32_t delayMs)
{
    m_notices->FadeOut(mode, delayMs);
}

void MainWindow::FinishLoadingNotice(int32_t mode, const Text& text, int32_t delayMs)
{
    m_notices->SetText(mode, text);
    m_notices->FadeOut(mode, delayMs);
}

void MainWindow::SetNoticeTimingForTesting(int32_t fadeMs, int32_t holdMs)
{
    m_notices->SetTiming(fadeMs, holdMs);
}
