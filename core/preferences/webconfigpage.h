#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace Kv {

// The "Web Configuration" page: the web engine's switches, the lines one
// wheel step scrolls and the zoom level pages open with.
class KELVRA_CORE_EXPORT WebConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit WebConfigPage(QWidget *parent = nullptr);

    void save();

private:
    void setupUI();
    void loadSettings();

    QCheckBox *m_plugins = nullptr;
    QCheckBox *m_javaScript = nullptr;
    QCheckBox *m_focusChain = nullptr;
    QCheckBox *m_xssAuditing = nullptr;
    QCheckBox *m_animateScrolling = nullptr;
    QCheckBox *m_spatialNavigation = nullptr;
    QSpinBox *m_wheelLines = nullptr;
    QComboBox *m_zoom = nullptr;
};

} // namespace Kv
