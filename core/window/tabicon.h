#pragma once

#include "kelvracore_export.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;
class QWebEnginePage;

namespace Kv {

class WebTab;

// The small picture at the icon side of a tab. By priority it shows a
// spinning animation while the page loads, a speaker while the page plays
// sound or is muted (a click on it toggles muting), else the site icon.
// With nothing to show it collapses to zero size a little later; every
// change between 16 x 16 and 0 x 0 is announced so that the tab can lay
// its buttons out again.
class KELVRA_CORE_EXPORT TabIcon : public QWidget
{
    Q_OBJECT

public:
    explicit TabIcon(QWidget *parent = nullptr);

    void setWebTab(WebTab *tab);
    void updateIcon();

    // Shown only with something to show; hidden only with nothing.
    void show();
    void hide();
    bool shouldBeVisible() const;

    // Frames in the shared loading sprite.
    static int frameCount();

    // Loading animations show their first frame only until the page has
    // put its first frame on screen, has finished or gone, or two seconds
    // have passed; held for several pages, until that is so for each.
    static void holdLoadingAnimationsUntilPainted(QWebEnginePage *page);

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void showLoadingAnimation();
    void hideLoadingAnimation();
    void updateAudioIcon(bool recentlyAudible);
    void updateAnimationFrame();

private:
    bool isCollapsed() const;
    void expand();
    void collapse();

    // The strip may outlive the tab it shows the icon for.
    QPointer<WebTab> m_webTab;
    QTimer *m_hideTimer;
    QPixmap m_sitePixmap;
    int m_currentFrame = 0;
    bool m_animationRunning = false;
    bool m_audioIconShown = false;
};

} // namespace Kv
