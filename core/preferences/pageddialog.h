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

// A dialog of pages, each a picture above a rich text, leafed through with
// Previous and Next; shown as a tab of a tab space. Subclasses give the
// pages and the texts of the two buttons.
class KELVRA_CORE_EXPORT PagedDialog : public QDialog
{
    Q_OBJECT

public:
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_texts.size(); }

protected:
    explicit PagedDialog(QWidget *parent = nullptr);

    // Shows the first of these pages (image resource paths and rich texts).
    void setPages(const QStringList &images, const QStringList &texts);

    // Shows the current page in the labels.
    virtual void updateLabels();
    // Names the buttons for the current page.
    virtual void updateButtonTexts() = 0;

    QLabel *imageLabel() const { return m_image; }
    QLabel *descriptionLabel() const { return m_description; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }

private Q_SLOTS:
    void previous();
    void next();

private:
    void setupUI();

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
