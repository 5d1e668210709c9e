#include "window/tabicon.h"

#include "app/application.h"
#include "web/firstframewatcher.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/tabwidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVector>

namespace Kv {

namespace {

constexpr int iconSize = 16;

// Decoded once for all tab icons and kept for the life of the process.
struct SharedPictures
{
    SharedPictures()
    {
        sprite = QIcon(QStringLiteral(":icons/tabs/loading.png")).pixmap(512, 16);
        frameCount = sprite.height() == 0 ? 1 : qMax(1, sprite.width() / sprite.height());
        audioPlaying
            = Application::getAppIcon(QStringLiteral("audioplaying"), QStringLiteral("tabs"));
        audioMuted = Application::getAppIcon(QStringLiteral("audiomuted"), QStringLiteral("tabs"));
    }

    int frameCount = 1;
    QPixmap sprite;
    QIcon audioPlaying;
    QIcon audioMuted;
};

// One clock steps every loading animation. A window that holds web views
// composes each of its paints anew (in software where there is no GPU), so
// icons stepping each at its own moment kept such windows painting all the
// time, many times per step, while the pages waited for the processor. Icons
// stepped together are painted together: one paint per window and step.
// Every window paints on the one GUI thread, which also runs the engine's
// work for the pages: with icons stepping in several windows the steps come
// less often, so that the animations together cost no more paints than one
// window's (three restored windows loading at once were otherwise painted
// back to back, and their pages waited seconds for their first frames).
//
// While the first pages of a start are on their way to the screen the clock
// holds still (the icons show their first frame): each step would compose
// the whole window again on the processors the pages' renderers need.
//
// A step's paints are made within the step, and the next step is timed from
// their end, at least twice as long as they took. A composition in software
// on a busy machine takes longer than a step's interval: timed from the
// step's start, the next step came due while its paint still ran, and the
// thread went from paint to paint. The engine's work for the pages, which
// takes its turns of the same event loop, then got one turn per paint, and a
// new tab's page took many seconds to commit.
class AnimationClock : public QObject
{
    Q_OBJECT

public:
    static AnimationClock *instance()
    {
        static QPointer<AnimationClock> clock;
        if (!clock)
            clock = new AnimationClock(QCoreApplication::instance());
        return clock;
    }

    void follow(TabIcon *icon, void (TabIcon::*step)())
    {
        connect(this, &AnimationClock::tick, icon, step, Qt::UniqueConnection);
        if (!m_icons.contains(icon))
            m_icons.append(icon);
        if (m_holds == 0 && !m_timer.isActive())
            m_timer.start(stepInterval(steppingWindows()));
    }

    void leave(TabIcon *icon)
    {
        disconnect(this, &AnimationClock::tick, icon, nullptr);
        m_icons.removeAll(icon);
    }

    // Several windows restored at once each hold the clock for their page:
    // it steps again once the last of them is on screen.
    void holdUntilPainted(QWebEnginePage *page)
    {
        ++m_holds;
        m_timer.stop();
        connect(new FirstFrameWatcher(page, this), &FirstFrameWatcher::shown, this,
            &AnimationClock::release);
    }

Q_SIGNALS:
    void tick();

private:
    explicit AnimationClock(QObject *parent)
        : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_icons.removeAll(nullptr);
            if (m_icons.isEmpty()) {
                m_timer.stop();
                return;
            }
            QElapsedTimer painting;
            painting.start();
            emit tick();
            const QVector<QWidget *> windows = steppingWindows();
            // The icons' updates are waiting as each window's update request.
            for (QWidget *window : windows)
                QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
            // Restarts the timer: the pause begins now that the paints are done.
            m_timer.setInterval(qMax(stepInterval(windows), 2 * int(painting.elapsed())));
        });
    }

    QVector<QWidget *> steppingWindows() const
    {
        QVector<QWidget *> windows;
        for (const QPointer<TabIcon> &icon : m_icons) {
            if (icon && icon->isVisible() && !windows.contains(icon->window()))
                windows.append(icon->window());
        }
        return windows;
    }

    // 25 ms for each window that shows a stepping icon.
    static int stepInterval(const QVector<QWidget *> &windows)
    {
        return 25 * qMax(1, windows.size());
    }

    void release()
    {
        if (m_holds == 0 || --m_holds > 0)
            return;
        m_icons.removeAll(nullptr);
        if (!m_icons.isEmpty())
            m_timer.start(stepInterval(steppingWindows()));
    }

    QTimer m_timer;
    QVector<QPointer<TabIcon>> m_icons;
    int m_holds = 0;
};

SharedPictures *sharedPictures()
{
    // Never freed: pixmaps must not outlive the application object.
    static SharedPictures *pictures = new SharedPictures;
    return pictures;
}

} // namespace

TabIcon::TabIcon(QWidget *parent)
    : QWidget(parent)
    , m_hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("tab-icon"));
    sharedPictures();

    m_hideTimer->setInterval(250);
    connect(m_hideTimer, &QTimer::timeout, this, &TabIcon::hide);

    // A page without an icon of its own shows the theme's page icon, kept
    // as a picture: a new theme brings a new one.
    if (Application *app = Application::instance()) {
        connect(app, &Application::themeApplied, this, [this] {
            if (m_webTab)
                updateIcon();
        });
    }

    resize(iconSize, iconSize);
}

int TabIcon::frameCount()
{
    return sharedPictures()->frameCount;
}

void TabIcon::setWebTab(WebTab *tab)
{
    m_webTab = tab;

    TabbedWebView *view = tab->webView();
    connect(view, &QWebEngineView::loadStarted, this, &TabIcon::showLoadingAnimation);
    connect(view, &QWebEngineView::loadFinished, this, &TabIcon::hideLoadingAnimation);
    connect(view, &QWebEngineView::iconChanged, this, &TabIcon::updateIcon);
    // The tab follows its view's current page, also when the page is
    // replaced.
    connect(tab, &WebTab::playingChanged, this, &TabIcon::updateAudioIcon);
    // Muting from anywhere changes the picture and the tool tip at once.
    connect(tab, &WebTab::mutedChanged, this, [this] {
        WebPage *page = m_webTab->webView()->page();
        updateAudioIcon(page && page->recentlyAudible());
    });

    updateIcon();
}

bool TabIcon::shouldBeVisible() const
{
    return !m_sitePixmap.isNull() || m_animationRunning || m_audioIconShown;
}

bool TabIcon::isCollapsed() const
{
    return width() == 0 && height() == 0;
}

void TabIcon::expand()
{
    setFixedSize(iconSize, iconSize);
    emit resized();
    QWidget::show();
}

void TabIcon::collapse()
{
    setFixedSize(0, 0);
    emit resized();
    QWidget::hide();
}

void TabIcon::show()
{
    if (!shouldBeVisible())
        return;
    m_hideTimer->stop();
    // The strip may show a collapsed icon when it places it: size decides.
    if (isHidden() || isCollapsed())
        expand();
}

void TabIcon::hide()
{
    if (shouldBeVisible())
        return;
    // Once collapsed there is nothing left for the timer to do.
    m_hideTimer->stop();
    if (isHidden() && isCollapsed())
        return;
    collapse();
}

void TabIcon::updateIcon()
{
    m_sitePixmap = m_webTab ? m_webTab->icon(false).pixmap(iconSize, iconSize) : QPixmap();
    if (m_sitePixmap.isNull()) {
        m_hideTimer->start();
    } else if (isCollapsed()) {
        // A collapsed icon shown as it is would stay invisible.
        show();
    } else {
        QWidget::showNormal();
    }
    update();
}

void TabIcon::holdLoadingAnimationsUntilPainted(QWebEnginePage *page)
{
    if (page)
        AnimationClock::instance()->holdUntilPainted(page);
}

void TabIcon::showLoadingAnimation()
{
    m_currentFrame = 0;
    updateAnimationFrame();
    show();
}

void TabIcon::hideLoadingAnimation()
{
    m_animationRunning = false;
    AnimationClock::instance()->leave(this);
    updateIcon();
}

void TabIcon::updateAnimationFrame()
{
    if (!m_animationRunning) {
        AnimationClock::instance()->follow(this, &TabIcon::updateAnimationFrame);
        m_animationRunning = true;
    }
    update();
    m_currentFrame = (m_currentFrame + 1) % frameCount();
}

void TabIcon::updateAudioIcon(bool recentlyAudible)
{
    const bool muted = m_webTab && m_webTab->isMuted();
    if (muted || recentlyAudible) {
        setToolTip(muted ? tr("Unmut Tab") : tr("Mute tab"));
        m_audioIconShown = true;
        m_hideTimer->stop();
        if (isHidden() || isCollapsed())
            expand();
    } else {
        setToolTip(QString());
        m_audioIconShown = false;
        if (!shouldBeVisible() && !(isHidden() && isCollapsed()))
            collapse();
    }
    update();
}

void TabIcon::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const QRect target((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize);

    TabWidget *tabWidget = m_webTab ? m_webTab->tabWidget() : nullptr;
    const bool showsApplication = tabWidget && tabWidget->application(m_webTab);
    SharedPictures *pictures = sharedPictures();

    if (m_animationRunning && !showsApplication) {
        const int side = qRound(iconSize * pictures->sprite.devicePixelRatioF());
        painter.drawPixmap(target, pictures->sprite, QRect(m_currentFrame * side, 0, side, side));
    } else if (m_audioIconShown) {
        const QIcon &icon
            = m_webTab && m_webTab->isMuted() ? pictures->audioMuted : pictures->audioPlaying;
        painter.drawPixmap(target, icon.pixmap(iconSize, iconSize));
    } else {
        painter.drawPixmap(target, m_sitePixmap);
    }
}

void TabIcon::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_audioIconShown && m_webTab) {
        m_webTab->toggleMuted();
        event->accept();
        return;
    }
    // Anything else belongs to the tab bar underneath.
    QWidget::mousePressEvent(event);
}

} // namespace Kv

#include "tabicon.moc"
