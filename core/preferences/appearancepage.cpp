#include "preferences/appearancepage.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "utils/regexp.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QVBoxLayout>

namespace Kv {

AppearancePage::AppearancePage(QWidget *parent, PreferencesDialog *dialog)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setupUI();
    loadSettings();
}

AppearancePage::~AppearancePage() = default;

void AppearancePage::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    m_themesList = new QListWidget(this);
    m_themesList->setIconSize(QSize(48, 48));
    layout->addWidget(m_themesList);
}

void AppearancePage::loadSettings()
{
    loadThemesList();
}

QString AppearancePage::colorString(QString name)
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Themes"));

    // The first role word found decides, wherever it stands in the name.
    QColor color;
    if (name.contains(QLatin1String("main")))
        color = settings.value(QStringLiteral("mainColor"), QColor(30, 30, 30)).value<QColor>();
    else if (name.contains(QLatin1String("second")))
        color = settings.value(QStringLiteral("secondColor"), QColor(45, 45, 45)).value<QColor>();
    else if (name.contains(QLatin1String("accent")))
        color = settings.value(QStringLiteral("accentColor"), QColor(29, 94, 173)).value<QColor>();
    else if (name.contains(QLatin1String("text")))
        color = settings.value(QStringLiteral("textColor"), QColor(240, 240, 240)).value<QColor>();

    if (!color.isValid())
        return QStringLiteral("0, 0, 0");

    if (name.contains(QLatin1String("light")))
        color = color.lighter(150);
    else if (name.contains(QLatin1String("dark")))
        color = color.darker(200);

    return QStringLiteral("%1, %2, %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// The value of one theme.info key: the rest of the line after the key's first
// occurrence anywhere in the text, trimmed; empty without a line end after it.
static QString infoValue(const QString &info, const QString &key)
{
    RegExp expression(
        QRegularExpression::escape(key) + QStringLiteral("(.*)\\n"), Qt::CaseSensitive);
    expression.setMinimal(true);
    if (expression.indexIn(info, 0) == -1)
        return QString();
    return expression.capture(1).trimmed();
}

AppearancePage::Theme AppearancePage::parseTheme(const QString &path, const QString &name)
{
    Theme theme;
    if (!QFile::exists(path + QLatin1String("main.kss"))
        || !QFile::exists(path + QLatin1String("theme.info"))) {
        return theme;
    }

    if (QFile::exists(path + QLatin1String("theme.png")))
        theme.icon = QIcon(path + QLatin1String("theme.png"));
    else
        theme.icon = QIcon::fromTheme(
            QStringLiteral("webpage"), QIcon(QStringLiteral(":icons/other/webpage.png")));

    Application *app = Application::instance();
    auto read = [app](const QString &fileName) {
        return app ? app->readFile(fileName)
                   : QString::fromUtf8(Application::readAllFileByteContents(fileName));
    };
    if (QFile::exists(path + QLatin1String("theme.license")))
        theme.license = read(path + QLatin1String("theme.license"));

    const QString info = read(path + QLatin1String("theme.info"));
    theme.name = infoValue(info, QStringLiteral("Name:"));
    if (theme.name.isEmpty())
        return theme;

    theme.author = infoValue(info, QStringLiteral("Author:"));
    theme.shortDescription = infoValue(info, QStringLiteral("Short Description:"));
    theme.longDescription = infoValue(info, QStringLiteral("Long Description:"));

    // The table is keyed by folder, so a folder has at most one row however
    // its display name compares with other themes'.
    theme.isValid = true;
    m_themeHash.insert(name, theme);
    return theme;
}

void AppearancePage::loadThemesList()
{
    {
        Settings settings;
        m_currentTheme
            = settings
                  .value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
                  .toString();
    }

    m_themesList->clear();

    const QDir themes(DataPaths::currentProfilePath() + QLatin1String("/themes"));
    const QFileInfoList folders
        = themes.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders) {
        const QString name = folder.fileName();
        const Theme theme = parseTheme(folder.absoluteFilePath() + QLatin1Char('/'), name);
        if (!theme.isValid)
            continue;

        auto *item = new QListWidgetItem(m_themesList);
        item->setText(theme.name + QLatin1Char('\n') + theme.shortDescription);
        item->setIcon(theme.icon);
        item->setData(Qt::UserRole, name);
        if (name == m_currentTheme)
            m_themesList->setCurrentItem(item);
    }
}

} // namespace Kv
