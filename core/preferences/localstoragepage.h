#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace Kv {

// The "Local Storage" page: the web engine's network cache (on disk or in
// memory, its folder and its maximum size) and whether history is kept and
// cleared at quit.
class KELVRA_CORE_EXPORT LocalStoragePage : public QWidget
{
    Q_OBJECT

public:
    explicit LocalStoragePage(QWidget *parent = nullptr);

    void save();

private Q_SLOTS:
    void allowNetworkStorageChanged(bool allow);
    void cacheValueChanged(int value);
    void changeStorageLocationClicked();
    void allowSavingHistoryChanged(bool allow);
    void allowHTML5StorageChanged(bool allow);
    void deleteHTML5StorageClicked();

private:
    void setupUI();
    void loadSettings();

    QCheckBox *m_allowCache = nullptr;
    QLabel *m_maximumLabel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QSlider *m_cacheSize = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLineEdit *m_cachePath = nullptr;
    QPushButton *m_cachePathButton = nullptr;
    QCheckBox *m_allowHistory = nullptr;
    QCheckBox *m_deleteHistory = nullptr;
    QCheckBox *m_allowHTML5 = nullptr;
    QCheckBox *m_deleteHTML5 = nullptr;
    QPushButton *m_deleteHTML5Now = nullptr;
};

} // namespace Kv
