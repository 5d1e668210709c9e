#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace Kv {

// "About Kelvra": a page on the browser, its version and the Qt version it
// runs on, followed by the partners' pages. Shown as a tab of a tab space.
class KELVRA_CORE_EXPORT AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_texts.size(); }

private Q_SLOTS:
    void previous();
    void next();

private:
    void setupUI();
    void setupAbout();
    void setupPartners();
    void updateLabels();
    void updateButtonTexts();

    int m_currentPage = 0;
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_description = nullptr;
    QSpacerItem *m_spacer = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QStringList m_images;
    QStringList m_texts;
};

} // namespace Kv
