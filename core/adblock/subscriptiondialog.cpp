/*
 * Builds a form in which choosing a preset fills the title and address fields, which the user can
 * then change. The constructor makes the widgets first, then the preset list, then one combo box
 * row for each preset, so that a row number is also an index into the list. indexChanged copies
 * the chosen preset into the two fields. The accessors read the fields and not the preset, so text
 * typed over a preset is what the caller gets.
 */
#include "adblock/subscriptiondialog.h"

#include "adblock/subscription.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace Kv::ADB {

SubscriptionDialog::SubscriptionDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("adblock-subscription-dialog"));
    setWindowTitle(tr("Add Subscription"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Must run before the presets are added and connected below, since it creates the combo box
    // and both fields.
    setupUI();

    // The well-known lists, each from its publisher's own server. The titles
    // name the list's language and stay as they are; only the last entry is
    // the user's own.
    m_presetList = {
        { QStringLiteral("EasyList (English)"), Subscription::easyListUrl().toString() },
        { QStringLiteral("BSI Lista Polska (Polish)"), QStringLiteral("https://www.bsi.info.pl/filtrABP.txt") },
        { QStringLiteral("Czech List (Czech)"), QStringLiteral("https://raw.githubusercontent.com/tomasko126/easylistczechandslovak/master/filters.txt") },
        { QStringLiteral("dutchblock (Dutch)"), QStringLiteral("https://corrupt.nl/dutchblock.txt") },
        { QStringLiteral("Filtros Nauscopicos (Spanish)"), QStringLiteral("https://abp.mozilla-hispano.org/nauscopio/filtros.txt") },
        { QStringLiteral("IsraelList (Hebrew)"), QStringLiteral("https://secure.fanboy.co.nz/israelilist/IsraelList.txt") },
        { QStringLiteral("NLBlock (Dutch)"), QStringLiteral("https://www.verzijlbergh.com/adblock/nlblock.txt") },
        { QStringLiteral("Peter Lowe's list (English)"), QStringLiteral("https://pgl.yoyo.org/adservers/serverlist.php?hostformat=adblockplus&mimetype=plaintext") },
        { QStringLiteral("PLgeneral (Polish)"), QStringLiteral("https://www.niecko.pl/adblock/adblock.txt") },
        { QStringLiteral("Schacks Adblock Plus liste (Danish)"), QStringLiteral("https://adblock.schack.dk/block.txt") },
        { QStringLiteral("Xfiles (Italian)"), QStringLiteral("https://mozilla.gfsolone.com/filtri.txt") },
        { QStringLiteral("EasyPrivacy (English)"), QStringLiteral("https://easylist-downloads.adblockplus.org/easyprivacy.txt") },
        { QStringLiteral("RU Adlist (Russian)"), QStringLiteral("https://easylist-downloads.adblockplus.org/advblock.txt") },
        { QStringLiteral("ABPindo (Indonesian)"), QStringLiteral("https://raw.githubusercontent.com/heradhis/indonesianadblockrules/master/subscriptions/abpindo.txt") },
        { QStringLiteral("Easylist China (Chinese)"), QStringLiteral("https://easylist-downloads.adblockplus.org/easylistchina.txt") },
        { QStringLiteral("Anti-Adblock Killer"), QStringLiteral("https://raw.githubusercontent.com/reek/anti-adblock-killer/master/anti-adblock-killer-filters.txt") },
        { tr("Other..."), QString() },
    };
    // Rows go in by list order, because indexChanged uses the row number to look up the preset.
    for (const Preset &preset : qAsConst(m_presetList))
        m_presets->addItem(preset.title);

    // Connected only after the rows are in: adding the first row to an empty combo box already
    // changes its current index.
    connect(m_presets, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SubscriptionDialog::indexChanged);
    // That first change was not heard, so the fields are filled for row 0 by hand.
    indexChanged(0);
}

void SubscriptionDialog::setupUI()
{
    m_layout = new QFormLayout(this);
    m_heading = new QLabel(tr("Add new subscription to AdBlock:"), this);
    m_heading->setObjectName(QStringLiteral("adblock-subscription-heading"));
    m_presets = new QComboBox(this);
    m_titleLabel = new QLabel(tr("Title:"), this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("adblock-subscription-title"));
    m_addressLabel = new QLabel(tr("Address:"), this);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("adblock-subscription-address"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);

    // The heading and the presets span both columns; the label and field pairs follow in rows 2
    // and 3, and the buttons sit under the fields.
    m_layout->setWidget(0, QFormLayout::SpanningRole, m_heading);
    m_layout->setWidget(1, QFormLayout::SpanningRole, m_presets);
    m_layout->setWidget(2, QFormLayout::LabelRole, m_titleLabel);
    m_layout->setWidget(2, QFormLayout::FieldRole, m_title);
    m_layout->setWidget(3, QFormLayout::LabelRole, m_addressLabel);
    m_layout->setWidget(3, QFormLayout::FieldRole, m_address);
    m_layout->setWidget(4, QFormLayout::FieldRole, m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString SubscriptionDialog::title() const
{
    return m_title->text();
}

QString SubscriptionDialog::address() const
{
    return m_address->text();
}

void SubscriptionDialog::indexChanged(int index)
{
    // A combo box reports -1 when it has no current row.
    if (index < 0 || index >= m_presetList.size())
        return;
    const Preset &preset = m_presetList.at(index);
    // An empty address marks the entry for the user's own list: both fields are emptied, which
    // also drops the text of the preset chosen before.
    if (preset.address.isEmpty()) {
        m_title->clear();
        m_address->clear();
        return;
    }

    QString title = preset.title;
    const int bracket = title.indexOf(QLatin1Char('('));
    // Drops the language from the title: in "EasyList (English)" the bracket is at 9, and the nine
    // characters before it trim to "EasyList". "Anti-Adblock Killer" has no bracket, gives -1 and
    // stays whole.
    if (bracket > 0)
        title = title.left(bracket).trimmed();
    m_title->setText(title);
    // Setting the text leaves the cursor at its end; moving it to the front shows the start of a
    // text longer than the field.
    m_title->setCursorPosition(0);
    m_address->setText(preset.address);
    m_address->setCursorPosition(0);
}

} // namespace Kv::ADB
