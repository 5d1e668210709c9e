#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QCheckBox;
class QFrame;

namespace Kv {

class AutoFillManager;

// The "Password Manager" page: whether logins submitted on sites are offered
// for saving, and under it the stored logins themselves. The switch is
// written by save(); the logins, exceptions and backend change at once.
class KELVRA_CORE_EXPORT PasswordPage : public QWidget
{
    Q_OBJECT

public:
    explicit PasswordPage(QWidget *parent = nullptr);

    void save();

    AutoFillManager *manager() const { return m_manager; }

private Q_SLOTS:
    void allowChanged(bool allow);

private:
    void setupUI();
    void loadSettings();

    QCheckBox *m_allowSaving = nullptr;
    QFrame *m_managerFrame = nullptr;
    AutoFillManager *m_manager = nullptr;
};

} // namespace Kv
