/*
 * Shows the stored proxy in widgets, checks what the user enters and writes it back to the
 * "Proxy-Settings" group. The constructor builds the widgets, fills them through StoredProxy and
 * only then listens for changes of the manual button. problem() holds the check of host and port
 * for both directions: loadSettings() uses it to explain a stored proxy that is refused, and
 * save() uses it to turn an entry down before a key is written. It reads the widgets and not the
 * settings, so they must be filled before it is called.
 */
#include "preferences/proxyconfigpage.h"

#include "app/settings.h"
#include "network/proxyaddress.h"
#include "network/storedproxy.h"
#include "utils/plaintext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QRadioButton>
#include <QStringList>

namespace Kv {

ProxyConfigPage::ProxyConfigPage(QWidget *parent)
    : QWidget(parent)
{
    // Closing the page deletes it, so it has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setupUI();
    loadSettings();
    connect(m_manualProxy, &QRadioButton::toggled, this, &ProxyConfigPage::useManualProxyChanged);
}

void ProxyConfigPage::setupUI()
{
    auto *layout = new QGridLayout(this);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("proxy-refusal"));
    // The text can quote what the settings hold, such as an unknown proxy type, so markup in it
    // has to appear as plain characters.
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    m_refusal->setVisible(false);
    QFont bold = m_refusal->font();
    bold.setBold(true);
    m_refusal->setFont(bold);
    // Both buttons have the page as parent, which makes them exclusive: checking one unchecks the
    // other, so watching m_manualProxy alone is enough to follow the choice.
    m_systemProxy = new QRadioButton(tr("System proxy configuration"), this);
    m_manualProxy = new QRadioButton(tr("Manual configuration"), this);

    auto *serverRow = new QHBoxLayout();
    m_type = new QComboBox(this);
    m_type->addItems({ QStringLiteral("HTTP"), QStringLiteral("SOCKS5") });
    m_host = new QLineEdit(this);
    m_portLabel = new QLabel(tr("Port:"), this);
    m_port = new QLineEdit(this);
    serverRow->addWidget(m_type);
    serverRow->addWidget(m_host);
    serverRow->addWidget(m_portLabel);
    serverRow->addWidget(m_port);

    auto *userRow = new QHBoxLayout();
    m_userLabel = new QLabel(tr("Username:"), this);
    m_user = new QLineEdit(this);
    m_passwordLabel = new QLabel(tr("Password:"), this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    userRow->addWidget(m_userLabel);
    userRow->addWidget(m_user);
    userRow->addWidget(m_passwordLabel);
    userRow->addWidget(m_password);
    userRow->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    layout->addWidget(m_systemProxy, 0, 0, 1, 2);
    layout->addWidget(m_manualProxy, 1, 0, 1, 2);
    // The fixed 20-pixel spacer in column 0 indents the two field rows under the manual button;
    // the buttons and the refusal text span both columns.
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 0);
    layout->addLayout(serverRow, 2, 1);
    layout->addLayout(userRow, 3, 1);
    layout->addWidget(m_refusal, 4, 0, 1, 2);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
}

void ProxyConfigPage::loadSettings()
{
    // The page shows the stored proxy as the browser goes by it. A type it
    // cannot show as it works shows as a manual HTTP proxy, as does a proxy
    // whose type line did not read: saving then stores that.
    const StoredProxy stored = StoredProxy::fromSettings();
    if (stored.showsManual())
        m_manualProxy->setChecked(true);
    else
        m_systemProxy->setChecked(true);
    // The index follows the order in which setupUI() adds the items, 0 for HTTP and 1 for SOCKS5.
    // save() maps it back the same way, so a new or moved item needs a change in all three places.
    m_type->setCurrentIndex(stored.shownType() == QNetworkProxy::Socks5Proxy ? 1 : 0);
    m_host->setText(stored.host());
    m_port->setText(QString::number(stored.port()));
    m_user->setText(stored.user());
    m_password->setText(stored.password());

    // Called by hand because the constructor connects toggled() only after loading. Even a
    // connected signal would stay silent for the system choice, since the manual button starts
    // unchecked, and the fields would remain enabled.
    useManualProxyChanged(m_manualProxy->isChecked());

    // The browser holds every request back while the stored proxy cannot be
    // used or known; the page says so, and what is wrong with it, until one
    // is saved.
    if (!stored.isRefused())
        return;
    QStringList lines { tr("The proxy in the settings cannot be used, so no page is loaded "
                           "until a usable proxy or the system proxy configuration is saved.") };
    // Either the whole file failed, with one error text to show, or single lines did, which are
    // then listed.
    if (stored.refusal() == StoredProxy::UnreadLines) {
        const QString fileError = stored.unreadFileError();
        if (!fileError.isEmpty()) {
            lines.append(tr("The settings file could not be read (%1): check the proxy before "
                            "saving it.")
                             .arg(PlainText::bounded(fileError)));
        } else {
            lines.append(tr("These lines of the proxy settings could not be read, or not as "
                            "this page writes them; check the proxy before saving it:"));
            lines += stored.shownUnreadLines();
        }
    }
    if (!stored.hasReadableType()) {
        lines.append(tr("The proxy type \"%1\" is not one Kelvra knows. Choose HTTP or "
                        "SOCKS5, or the system proxy configuration.")
                         .arg(PlainText::bounded(stored.typeText())));
    }
    // The fields hold the stored values by now, so this adds the host or port message for them. It
    // adds nothing when only the type or unread lines are at fault.
    const QString hostOrPort = problem();
    if (!hostOrPort.isEmpty())
        lines.append(hostOrPort);
    m_refusal->setText(lines.join(QLatin1Char('\n')));
    m_refusal->setVisible(true);
}

// Checks the host before the port and reports just the first problem. The system choice passes at
// once, so text left in the disabled fields cannot keep it from being saved.
QString ProxyConfigPage::problem() const
{
    if (!m_manualProxy->isChecked())
        return QString();
    if (ProxyAddress::usableHost(m_host->text()).isEmpty()) {
        return tr("The proxy host \"%1\" cannot be used. Enter a host name such as "
                  "proxy.example.com, or an IP address, without a scheme, port, path or blanks.")
            .arg(m_host->text());
    }
    // toInt() gives 0 for text that is no number, so isNumber tells "abc" from an entered 0 and
    // the port check sees only real numbers.
    bool isNumber = false;
    const int port = m_port->text().toInt(&isNumber);
    if (!isNumber || !ProxyAddress::isUsablePort(port))
        return tr("The proxy port \"%1\" cannot be used. Enter a number from 1 to 65535.")
            .arg(m_port->text());
    return QString();
}

bool ProxyConfigPage::save()
{
    // A proxy the web engine cannot use would stop the browser: it is not
    // stored, and the proxy stored before stays in force.
    const QString refusal = problem();
    if (!refusal.isEmpty()) {
        // Deletes itself, and goes with the page should the page go first.
        auto *box = new QMessageBox(
            QMessageBox::Warning, tr("Proxy not saved"), refusal, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->exec();
        return false;
    }

    // NoProxy is the stored form of the system choice. The fields are written in that case too, so
    // host and credentials are still there when the user returns to the manual proxy.
    int type = QNetworkProxy::NoProxy;
    if (m_manualProxy->isChecked())
        type = m_type->currentIndex() == 0 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy;

    Settings settings;
    settings.beginGroup(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("proxyType"), type);
    settings.setValue(QStringLiteral("hostName"), m_host->text());
    settings.setValue(QStringLiteral("port"), m_port->text().toInt());
    settings.setValue(QStringLiteral("username"), m_user->text());
    settings.setValue(QStringLiteral("password"), m_password->text());
    // A choice is saved: the lines that did not read no longer count.
    settings.remove(QStringLiteral("unreadLines"));
    settings.endGroup();
    // What was just stored has passed problem(), so the message about the earlier proxy no longer
    // applies.
    m_refusal->setVisible(false);
    return true;
}

void ProxyConfigPage::useManualProxyChanged(bool enabled)
{
    // The casts give the braced list one element type; without them the loop would not compile, as
    // the widgets are of different classes.
    for (QWidget *w : { static_cast<QWidget *>(m_type), static_cast<QWidget *>(m_host),
             static_cast<QWidget *>(m_portLabel), static_cast<QWidget *>(m_port),
             static_cast<QWidget *>(m_userLabel), static_cast<QWidget *>(m_user),
             static_cast<QWidget *>(m_passwordLabel), static_cast<QWidget *>(m_password) }) {
        w->setEnabled(enabled);
    }
}

} // namespace Kv
