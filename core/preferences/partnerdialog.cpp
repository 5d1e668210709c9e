#include "preferences/partnerdialog.h"

#include "app/application.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kv {

PartnerDialog::PartnerDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Partners"));
    setWindowIcon(Application::getAppIcon(
        QStringLiteral("ic_kelvra"), QStringLiteral("other"), QStringLiteral(".png")));
    resize(636, 432);

    setupUI();
    setupPartners();
    updateLabels();

    m_previous->setEnabled(false);
    m_next->setEnabled(m_texts.size() > 1);
    // Without partners only the note and the buttons are left: no room is
    // kept for a picture.
    if (m_texts.isEmpty()) {
        m_image->hide();
        resize(sizeHint());
    }

    connect(m_previous, &QPushButton::clicked, this, &PartnerDialog::previous);
    connect(m_next, &QPushButton::clicked, this, &PartnerDialog::next);
}

QStringList PartnerDialog::partnerImages()
{
    return {};
}

QStringList PartnerDialog::partnerTexts()
{
    return {};
}

void PartnerDialog::setupUI()
{
    m_layout = new QVBoxLayout(this);
    m_buttonLayout = new QHBoxLayout();
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("partners-image"));
    m_image->setAlignment(Qt::AlignCenter);
    auto *shadow = new QGraphicsDropShadowEffect(m_image);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(Qt::black);
    m_image->setGraphicsEffect(shadow);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("partners-description"));
    m_description->setWordWrap(true);
    m_spacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_previous = new QPushButton(tr("Previous"), this);
    m_next = new QPushButton(tr("Next"), this);
    m_buttonLayout->addItem(m_spacer);
    m_buttonLayout->addWidget(m_previous);
    m_buttonLayout->addWidget(m_next);
    m_layout->addWidget(m_image);
    m_layout->addWidget(m_description);
    m_layout->addLayout(m_buttonLayout);
}

void PartnerDialog::setupPartners()
{
    m_images = partnerImages();
    m_texts = partnerTexts();
}

void PartnerDialog::updateLabels()
{
    // Without partners there is no page to show, only a word about it.
    if (m_currentPage < 0 || m_currentPage >= m_texts.size()) {
        m_image->clear();
        m_description->setText(tr("There is no partner to present at the moment."));
        return;
    }
    m_image->setPixmap(QPixmap(m_images.value(m_currentPage)));
    m_description->setText(m_texts.at(m_currentPage));
}

void PartnerDialog::next()
{
    if (m_currentPage >= m_texts.size() - 1)
        return;
    ++m_currentPage;
    updateLabels();
    m_previous->setEnabled(true);
    m_next->setEnabled(m_currentPage < m_texts.size() - 1);
}

void PartnerDialog::previous()
{
    if (m_currentPage <= 0)
        return;
    --m_currentPage;
    updateLabels();
    m_next->setEnabled(true);
    m_previous->setEnabled(m_currentPage > 0);
}

} // namespace Kv
