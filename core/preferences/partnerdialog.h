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

// The browser's partners, one page each (a picture above a rich text),
// leafed through with Previous and Next. Shown as a tab of a tab space.
class KELVRA_CORE_EXPORT PartnerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PartnerDialog(QWidget *parent = nullptr);

    // The pages of the partners: image resource paths and rich texts, in
    // order (both empty while the browser has no partner to present).
    static QStringList partnerImages();
    static QStringList partnerTexts();

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_texts.size(); }

private Q_SLOTS:
    void previous();
    void next();

private:
    void setupUI();
    void setupPartners();
    void updateLabels();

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
