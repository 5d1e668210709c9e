/*
 * Leafs through pages by refilling one picture label and one text label, with m_currentPage as the
 * index into the parallel lists m_images and m_texts. The constructor builds the widgets but shows
 * no page and leaves the buttons unnamed, so a subclass has to call setPages(), which starts at
 * page 0. After that, next() and previous() move the index by one, refill the labels and set the
 * buttons to match the position.
 */
#include "preferences/pageddialog.h"

#include "app/application.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kv {

PagedDialog::PagedDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Application::getAppIcon(
        QStringLiteral("ic_kelvra"), QStringLiteral("other"), QStringLiteral(".png")));
    resize(636, 432);

    setupUI();

    connect(m_previous, &QPushButton::clicked, this, &PagedDialog::previous);
    connect(m_next, &QPushButton::clicked, this, &PagedDialog::next);
}

void PagedDialog::setupUI()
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
    m_previous = new QPushButton(this);
    m_next = new QPushButton(this);
    m_buttonLayout->addItem(m_spacer);
    m_buttonLayout->addWidget(m_previous);
    m_buttonLayout->addWidget(m_next);
    m_layout->addWidget(m_image);
    m_layout->addWidget(m_description);
    m_layout->addLayout(m_buttonLayout);
}

void PagedDialog::setPages(const QStringList &images, const QStringList &texts)
{
    m_images = images;
    m_texts = texts;
    m_currentPage = 0;
    updateLabels();
    updateButtonTexts();

    m_previous->setEnabled(false);
    m_next->setEnabled(m_texts.size() > 1);
}

void PagedDialog::updateLabels()
{
    // Without texts 0 >= 0 holds, and both labels keep what they had.
    if (m_currentPage < 0 || m_currentPage >= m_texts.size())
        return;
    // With fewer images than texts, value() gives an empty path and the picture goes blank, where
    // at() would read past the list.
    m_image->setPixmap(QPixmap(m_images.value(m_currentPage)));
    m_description->setText(m_texts.at(m_currentPage));
}

void PagedDialog::next()
{
    // Of three pages the last index is 2, where this stops; without pages 0 >= -1 stops it too.
    if (m_currentPage >= m_texts.size() - 1)
        return;
    ++m_currentPage;
    updateLabels();
    m_previous->setEnabled(true);
    m_next->setEnabled(m_currentPage < m_texts.size() - 1);
    // Called once the index has moved, so an override can name the buttons by currentPage().
    updateButtonTexts();
}

void PagedDialog::previous()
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
