#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Kv {

// The title row of a side bar: the provider's title and a button that
// closes the side bar.
class KELVRA_CORE_EXPORT SideBarTitle : public QWidget
{
public:
    SideBarTitle(const QString &title, QWidget *parent);

    void setTitle(const QString &title);
    QString title() const;
    QPushButton *closeButton() const { return m_closeButton; }

private:
    void setupUI();

    QHBoxLayout *m_layout;
    QLabel *m_titleLabel;
    QPushButton *m_closeButton;
};

} // namespace Kv
