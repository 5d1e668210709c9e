// Build-time tool: writes a window-template file from a readable JSON
// description, with the browser's own record writer, so that the built-in
// default template always has the layout the browser reads.
//
//   kelvra-maquettegrid-writer <description.json> <output.dat>
//
// The description: { "spaces": [ { "x": 0, "y": 0, "home": "...",
// "current": 0, "tabs": [ { "title": "...", "url": "...", "pinned": false } ] } ] }
#include "app/restoredata.h"
#include "window/maquettegriditem.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The records ask the settings for the default zoom; there are none here.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.settings.warning=false"));
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: kelvra-maquettegrid-writer <description.json> <output.dat>\n";
        return 2;
    }

    QFile input(args.at(1));
    if (!input.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args.at(1) << ": " << input.errorString() << "\n";
        return 1;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    if (!document.isObject()) {
        err << args.at(1) << ": " << error.errorString() << "\n";
        return 1;
    }

    Kv::BrowserWindow::SavedWindow window;
    const QJsonArray spaces = document.object().value(QStringLiteral("spaces")).toArray();
    for (const QJsonValue &spaceValue : spaces) {
        const QJsonObject space = spaceValue.toObject();
        Kv::TabsSpaceSplitter::SavedTabsSpace record;
        record.x = space.value(QStringLiteral("x")).toInt();
        record.y = space.value(QStringLiteral("y")).toInt();
        record.homeUrl = space.value(QStringLiteral("home")).toString();
        record.currentTab = space.value(QStringLiteral("current")).toInt();
        const QJsonArray tabs = space.value(QStringLiteral("tabs")).toArray();
        for (const QJsonValue &tabValue : tabs) {
            const QJsonObject tab = tabValue.toObject();
            Kv::WebTab::SavedTab saved;
            saved.title = tab.value(QStringLiteral("title")).toString();
            saved.url = QUrl(tab.value(QStringLiteral("url")).toString());
            saved.isPinned = tab.value(QStringLiteral("pinned")).toBool();
            record.tabs.append(saved);
        }
        window.tabsSpaces.append(record);
    }

    Kv::RestoreData data;
    data.windows.append(window);
    const QByteArray bytes = Kv::MaquetteGridItem::writeRecord(data);

    // What is built in must be what the browser accepts.
    Kv::RestoreData check;
    if (!data.isValid() || !Kv::MaquetteGridItem::readRecord(bytes, check)
        || check.windows.first().tabsSpaces.count() != window.tabsSpaces.count()) {
        err << args.at(1) << ": the description does not make a valid window template\n";
        return 1;
    }

    QSaveFile output(args.at(2));
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size()
        || !output.commit()) {
        err << "cannot write " << args.at(2) << ": " << output.errorString() << "\n";
        return 1;
    }
    return 0;
}
