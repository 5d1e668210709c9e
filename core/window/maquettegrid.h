#pragma once

#include "kelvracore_export.h"
#include "window/maquettegriditem.h"

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

namespace Kv {

// The window templates of the profile, loaded once from its "maquette-grid"
// folder. The store writes no file of its own accord: each template writes
// its file when the template editor saves it; the store only deletes the
// file of a removed template.
class KELVRA_CORE_EXPORT MaquetteGrid : public QObject
{
    Q_OBJECT

public:
    explicit MaquetteGrid(QObject *parent = nullptr);
    ~MaquetteGrid() override;

    QList<MaquetteGridItem *> maquetteGrids() const { return m_maquetteGrids; }

    // Takes ownership.
    void addMaquetteGrid(MaquetteGridItem *item);
    // Deletes the template's file. The object stays alive (an editor may
    // still show it) until the store is destroyed.
    void removeMaquetteGrid(MaquetteGridItem *item);
    void changeMaquetteGrid(MaquetteGridItem *item);
    bool contains(MaquetteGridItem *item) const { return m_maquetteGrids.contains(item); }

    // Writes every template that is not damaged.
    void save();

Q_SIGNALS:
    void maquetteGridAdded(Kv::MaquetteGridItem *maquetteGrid);
    void maquetteGridRemoved(Kv::MaquetteGridItem *maquetteGrid);
    void maquetteGridChanged(Kv::MaquetteGridItem *maquetteGrid);

private:
    void loadMaquetteGrid();

    QList<MaquetteGridItem *> m_maquetteGrids;
    std::vector<std::unique_ptr<MaquetteGridItem>> m_removed;
};

} // namespace Kv
