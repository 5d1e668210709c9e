/*
 * Reads the "*.dat" files of the template folder into items once, at construction, then hands out
 * those same pointers and announces additions, removals and changes by signal. A removed item
 * moves from m_maquetteGrids to m_removed, so each item has one owner at a time and a listener's
 * pointer stays usable until the store is destroyed.
 */
#include "window/maquettegrid.h"

#include "window/maquettegriditem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Kv {

MaquetteGrid::MaquetteGrid(QObject *parent)
    : QObject(parent)
{
    loadMaquetteGrid();
}

MaquetteGrid::~MaquetteGrid()
{
    qDeleteAll(m_maquetteGrids);
}

void MaquetteGrid::loadMaquetteGrid()
{
    const QDir folder(MaquetteGridItem::folder());
    const QFileInfoList entries = folder.entryInfoList(
        { QStringLiteral("*.dat") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The whole name before ".dat": "work.day.dat" is the template "work.day".
    for (const QFileInfo &entry : entries)
        m_maquetteGrids.append(new MaquetteGridItem(entry.completeBaseName(), false));

    if (m_maquetteGrids.isEmpty())
        m_maquetteGrids.append(new MaquetteGridItem(QStringLiteral("default"), true));
}

void MaquetteGrid::addMaquetteGrid(MaquetteGridItem *item)
{
    if (!item)
        return;
    m_maquetteGrids.append(item);
    emit maquetteGridAdded(item);
}

void MaquetteGrid::removeMaquetteGrid(MaquetteGridItem *item)
{
    // An item that is not in the list stops here, so removing one twice neither touches a file nor
    // gives it a second owner.
    if (!m_maquetteGrids.removeOne(item))
        return;
    QFile::remove(MaquetteGridItem::filePath(item->name()));
    m_removed.emplace_back(item);
    emit maquetteGridRemoved(item);
}

void MaquetteGrid::changeMaquetteGrid(MaquetteGridItem *item)
{
    emit maquetteGridChanged(item);
}

void MaquetteGrid::save()
{
    for (MaquetteGridItem *item : qAsConst(m_maquetteGrids)) {
        if (!item->isDamaged())
            item->saveMaquetteGrid();
    }
}

} // namespace Kv
