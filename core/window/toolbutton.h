#pragma once

#include "kelvracore_export.h"

#include <QImage>
#include <QTimer>
#include <QToolButton>

class QMenu;

namespace Kv {

// The tool button used all over the browser and offered to plugins. On top of
// QToolButton it paints an optional strip of four state images (normal,
// hovered, pressed, disabled, top to bottom), takes its icon by theme name
// with a fallback, exposes fixed sizes and icons to style sheets, opens a menu
// of its own on a long press, a right press or at once, and reports middle
// clicks, Control clicks and double clicks. The menu is not owned, and the
// QToolButton menu is never used, so the base class opens nothing by itself.
class KELVRA_CORE_EXPORT ToolButton : public QToolButton
{
    Q_OBJECT

    Q_PROPERTY(QSize fixedsize READ size WRITE setFixedSize)
    Q_PROPERTY(int fixedwidth READ width WRITE setFixedWidth)
    Q_PROPERTY(int fixedheight READ height WRITE setFixedHeight)
    Q_PROPERTY(QImage multiIcon READ multiIcon WRITE setMultiIcon)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QString themeIcon READ themeIcon WRITE setThemeIcon)
    Q_PROPERTY(QIcon fallbackIcon READ icon WRITE setFallbackIcon)

public:
    explicit ToolButton(QWidget *parent = nullptr);

    QImage multiIcon() const { return m_multiIcon; }
    void setMultiIcon(const QImage &image);

    QString themeIcon() const { return m_themeIcon; }
    void setThemeIcon(const QString &name);

    void setFallbackIcon(const QIcon &icon);

    QIcon icon() const { return QToolButton::icon(); }
    void setIcon(const QIcon &icon);

    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu);

    // Opens the menu to the left of the button's bottom-right corner instead
    // of below its left edge, so a menu of a button at a window's right edge
    // stays inside the window.
    bool showMenuInside() const { return m_options.testFlag(MenuInside); }
    void setShowMenuInside(bool inside);

    // Tool-bar buttons get the style's tool-bar icon size and the dynamic
    // property "toolbar-look" that style sheets select on.
    bool toolBarButtonLook() const { return m_options.testFlag(ToolBarLook); }
    void setToolBarButtonLook(bool on);

Q_SIGNALS:
    void middleMouseClicked();
    void controlClicked();
    void doubleClicked();
    void aboutToShowMenu();
    void aboutToHideMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private Q_SLOTS:
    void menuAboutToHide();
    void showMenu();

private:
    // The tool-bar look is a flag of its own: switching it must not start the
    // icon strip (which would paint nothing without a strip) nor move menus.
    enum Option { MultiIconOption = 1, MenuInside = 2, ToolBarLook = 4 };
    Q_DECLARE_FLAGS(Options, Option)

    QImage m_multiIcon;
    QString m_themeIcon;
    QTimer m_pressTimer;
    QMenu *m_menu = nullptr;
    Options m_options;
};

} // namespace Kv
