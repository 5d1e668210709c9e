#include "preferences/aboutdialog.h"

#include "app/application.h"
#include "preferences/partnerdialog.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kv {

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("about-dialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About Kelvra"));
    setWindowIcon(Application::getAppIcon(
        QStringLiteral("ic_kelvra"), QStringLiteral("other"), QStringLiteral(".png")));
    resize(636, 432);

    setupUI();
    setupAbout();
    setupPartners();
    updateLabels();

    m_previous->setEnabled(false);
    m_next->setEnabled(m_texts.size() > 1);

    connect(m_previous, &QPushButton::clicked, this, &AboutDialog::previous);
    connect(m_next, &QPushButton::clicked, this, &AboutDialog::next);
}

void AboutDialog::setupUI()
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
    m_next = new QPushButton(tr("Our partners"), this);
    m_buttonLayout->addItem(m_spacer);
    m_buttonLayout->addWidget(m_previous);
    m_buttonLayout->addWidget(m_next);
    m_layout->addWidget(m_image);
    m_layout->addWidget(m_description);
    m_layout->addLayout(m_buttonLayout);
}

void AboutDialog::setupAbout()
{
    m_images.append(QStringLiteral(":icons/other/aboutkelvra.png"));
    m_texts.append(tr("<p><b>Kelvra %1 (Qt %2)</b></p>"
                      "<p>Kelvra is a web browser built around tab spaces: every window holds a "
                      "grid of independent tab areas, each with its own tabs, home page, side "
                      "bar and closed tabs, so that several tasks live side by side.</p>"
                      "<p>Made by the Kelvra developers and contributors, on the Qt toolkit and "
                      "its web engine.</p>"
                      "<p>Contact: through the project's chat server (main menu, Discord "
                      "Server).</p>")
                       .arg(Application::currentVersion, QString::fromLatin1(qVersion())));
}

void AboutDialog::setupPartners()
{
    m_images.append(PartnerDialog::partnerImages());
    m_texts.append(PartnerDialog::partnerTexts());
}

void AboutDialog::updateLabels()
{
    if (m_currentPage < 0 || m_currentPage >= m_texts.size())
        return;
    m_image->setPixmap(QPixmap(m_images.value(m_currentPage)));
    m_description->setText(m_texts.at(m_currentPage));
}

void AboutDialog::updateButtonTexts()
{
    m_next->setText(m_currentPage == 0 ? tr("Our partners") : tr("Next"));
    m_previous->setText(m_currentPage == 1 ? tr("What's Kelvra") : tr("Previous"));
}

void AboutDialog::next()
{
    if (m_currentPage >= m_texts.size() - 1)
        return;
    ++m_currentPage;
    updateLabels();
    m_previous->setEnabled(true);
    m_next->setEnabled(m_currentPage < m_texts.size() - 1);
    updateButtonTexts();
}

void AboutDialog::previous()
{
    if (m_currentPage <= 0)
        return;
    --m_currentPage;
    updateLabels();
    m_next->setEnabled(true);
    m_previous->setEnabled(m_currentPage > 0);
    updateButtonTexts();
}

} // namespace Kv
