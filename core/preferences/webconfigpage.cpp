/*
 * Carries the web engine options between the "Web-Settings" group and a column of widgets. The
 * constructor builds the widgets and loads them once; after that the widgets alone hold the user's
 * changes until save() writes all of them back, changed or not. loadSettings() and save() have to
 * agree on each key and its meaning, and the defaults for keys not yet stored are found only in
 * loadSettings().
 */
#include "preferences/webconfigpage.h"

#include "app/settings.h"
#include "web/webview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Kv {

WebConfigPage::WebConfigPage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUI();
    loadSettings();
}

static QFrame *horizontalLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void WebConfigPage::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    m_plugins = new QCheckBox(tr("Allow Pepper Plugins (Flash plugin)"), this);
    m_javaScript = new QCheckBox(tr("Allow JavaScript"), this);
    m_focusChain = new QCheckBox(tr("Include links in focus chain"), this);
    m_xssAuditing = new QCheckBox(tr("Enable XSS Auditing"), this);
    m_animateScrolling = new QCheckBox(tr("Animated scrolling"), this);
    m_spatialNavigation = new QCheckBox(tr("Enable spatial navigation"), this);
    // The order of this list is the order of the boxes on the page.
    for (QCheckBox *box : { m_plugins, m_javaScript, m_focusChain, m_xssAuditing,
             m_animateScrolling, m_spatialNavigation }) {
        layout->addWidget(box);
    }

    layout->addWidget(horizontalLine(this));
    auto *wheelRow = new QHBoxLayout();
    // No range is set, so the spin box keeps Qt's default of 0 to 99, and a stored value outside
    // it is shown as the nearest limit.
    m_wheelLines = new QSpinBox(this);
    wheelRow->addWidget(new QLabel(tr("Mouse wheel scrolls"), this));
    wheelRow->addWidget(m_wheelLines);
    wheelRow->addWidget(new QLabel(tr("lines on page"), this));
    layout->addLayout(wheelRow);

    layout->addWidget(horizontalLine(this));
    auto *zoomRow = new QHBoxLayout();
    m_zoom = new QComboBox(this);
    zoomRow->addWidget(new QLabel(tr("Default zoom on pages: "), this));
    zoomRow->addWidget(m_zoom);
    // Takes the spare width, which keeps the label and the drop-down together at the left.
    zoomRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(zoomRow);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void WebConfigPage::loadSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    m_plugins->setChecked(settings.value(QStringLiteral("allowPlugins"), true).toBool());
    m_javaScript->setChecked(settings.value(QStringLiteral("allowJavaScript"), true).toBool());
    m_focusChain->setChecked(
        settings.value(QStringLiteral("includeLinkInFocusChain"), false).toBool());
    m_xssAuditing->setChecked(settings.value(QStringLiteral("XSSAuditing"), false).toBool());
    m_animateScrolling->setChecked(
        settings.value(QStringLiteral("animateScrolling"), true).toBool());
    m_spatialNavigation->setChecked(
        settings.value(QStringLiteral("spatialNavigation"), false).toBool());
    // Until a value is stored, the page shows the number of lines the application currently
    // scrolls by.
    m_wheelLines->setValue(
        settings.value(QStringLiteral("wheelScrollLines"), QApplication::wheelScrollLines())
            .toInt());

    // The items are appended in the order of zoomLevels(), so a position in the drop-down is also
    // a position in that list. Running this twice on one page would list every level twice.
    const QList<int> levels = WebView::zoomLevels();
    for (int level : levels)
        m_zoom->addItem(QStringLiteral("%1%").arg(level));
    // The setting is a position in the list, not a percentage: with levels 50, 75, 100 the default
    // would be 2. The items must exist before it is set, since an empty drop-down has no position
    // to select.
    m_zoom->setCurrentIndex(
        settings.value(QStringLiteral("defaultZoomLevel"), levels.indexOf(100)).toInt());
    settings.endGroup();
}

void WebConfigPage::save()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    settings.setValue(QStringLiteral("allowPlugins"), m_plugins->isChecked());
    settings.setValue(QStringLiteral("allowJavaScript"), m_javaScript->isChecked());
    settings.setValue(QStringLiteral("includeLinkInFocusChain"), m_focusChain->isChecked());
    settings.setValue(QStringLiteral("XSSAuditing"), m_xssAuditing->isChecked());
    settings.setValue(QStringLiteral("animateScrolling"), m_animateScrolling->isChecked());
    settings.setValue(QStringLiteral("spatialNavigation"), m_spatialNavigation->isChecked());
    settings.setValue(QStringLiteral("wheelScrollLines"), m_wheelLines->value());
    // Stores the position that loadSettings() expects. Adding or reordering levels in zoomLevels()
    // would therefore change what an already stored number means.
    settings.setValue(QStringLiteral("defaultZoomLevel"), m_zoom->currentIndex());
    settings.endGroup();
}

} // namespace Kv
