#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Kv {

// The "Downloads" page: ask where to save every download, or save them all
// into one folder. The download rows read the choice when a download starts.
class KELVRA_CORE_EXPORT DownloadPage : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadPage(QWidget *parent = nullptr);

    void save();

private Q_SLOTS:
    void radioAlwaysAskChanged(bool enabled);
    void choosePath();

private:
    void setupUI();
    void loadSettings();

    QRadioButton *m_alwaysAsk = nullptr;
    QRadioButton *m_customFolder = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderButton = nullptr;
};

} // namespace Kv
