/*
 * Shows the subject, issuer and validity of one certificate as a form, and gives other code a
 * short name for a certificate. The constructor first builds the labels, then fills each one once;
 * the certificate is not kept. Names and the serial number pass through
 * showCertificateInformation(), which picks the first entry or the "not set" marker, then through
 * clearCertificateSpecialSymbols(), which folds escaped characters to simple letters and escapes
 * the result for HTML. richValue() comes last and treats the marker separately, because the value
 * labels read their text as rich text.
 */
#include "web/certificateinformation.h"

#include "utils/plaintext.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QSslCertificate>

#include <initializer_list>
#include <utility>
#include <vector>

namespace Kv {

namespace {

// One folded character or a range of them, and the text it becomes.
struct Folding
{
    // Plain ASCII, since replacements() converts it with fromLatin1(). An empty text removes the
    // character.
    const char *replacement;
    // Both ends are included, so a single character is written with the same value twice. An
    // initializer_list only refers to its elements: they live as long as the table because each
    // entry is initialised in place. A Folding filled from a list inside a function would be left
    // pointing at dead elements.
    std::initializer_list<std::pair<char32_t, char32_t>> ranges;
};

// clang-format off
const Folding foldings[] = {
    {"A", {{0xC0, 0xC5}, {0x100, 0x100}, {0x102, 0x102}, {0x104, 0x104}, {0x1CD, 0x1CD}, {0x1FA, 0x1FA}}},
    {"AE", {{0xC6, 0xC6}, {0x1FC, 0x1FC}}},
    {"C", {{0xC7, 0xC7}, {0x106, 0x106}, {0x108, 0x108}, {0x10A, 0x10A}, {0x10C, 0x10C}}},
    {"E", {{0xC8, 0xCB}, {0x112, 0x112}, {0x114, 0x114}, {0x116, 0x116}, {0x118, 0x118}, {0x11A, 0x11A}, {0x18F, 0x18F}}},
    {"I", {{0xCC, 0xCF}, {0x128, 0x128}, {0x12A, 0x12A}, {0x12C, 0x12C}, {0x12E, 0x12E}, {0x130, 0x130}, {0x1CF, 0x1CF}}},
    {"D", {{0xD0, 0xD0}, {0x10E, 0x10E}, {0x110, 0x110}}},
    {"N", {{0xD1, 0xD1}, {0x143, 0x143}, {0x145, 0x145}, {0x147, 0x147}, {0x14A, 0x14A}}},
    {"O", {{0xD2, 0xD6}, {0xD8, 0xD8}, {0x14C, 0x14C}, {0x14E, 0x14E}, {0x150, 0x150}, {0x1A0, 0x1A0}, {0x1D1, 0x1D1}, {0x1FE, 0x1FE}}},
    {"U", {{0xD9, 0xDC}, {0x168, 0x168}, {0x16A, 0x16A}, {0x16C, 0x16C}, {0x16E, 0x16E}, {0x170, 0x170}, {0x172, 0x172}, {0x1AF, 0x1AF}, {0x1D3, 0x1D3}, {0x1D5, 0x1D5}, {0x1D7, 0x1D7}, {0x1D9, 0x1D9}, {0x1DB, 0x1DB}}},
    {"Y", {{0xDD, 0xDD}, {0x176, 0x176}, {0x178, 0x178}}},
    {"P", {{0xDE, 0xDE}}},
    {"ss", {{0xDF, 0xDF}}},
    {"e", {{0xE8, 0xEB}, {0x113, 0x113}, {0x115, 0x115}, {0x117, 0x117}, {0x119, 0x119}, {0x11B, 0x11B}, {0x259, 0x259}}},
    {"a", {{0xE0, 0xE5}, {0x101, 0x101}, {0x103, 0x103}, {0x105, 0x105}, {0x1CE, 0x1CE}, {0x1FB, 0x1FB}}},
    {"ae", {{0xE6, 0xE6}, {0x1FD, 0x1FD}}},
    {"c", {{0xE7, 0xE7}, {0x107, 0x107}, {0x109, 0x109}, {0x10B, 0x10B}, {0x10D, 0x10D}}},
    {"i", {{0xEC, 0xEF}, {0x129, 0x129}, {0x12B, 0x12B}, {0x12D, 0x12D}, {0x12F, 0x12F}, {0x131, 0x131}, {0x1D0, 0x1D0}}},
    {"o", {{0xF0, 0xF0}, {0xF2, 0xF6}, {0xF8, 0xF8}, {0x14D, 0x14D}, {0x14F, 0x14F}, {0x151, 0x151}, {0x1A1, 0x1A1}, {0x1D2, 0x1D2}, {0x1FF, 0x1FF}}},
    {"n", {{0xF1, 0xF1}, {0x144, 0x144}, {0x146, 0x146}, {0x148, 0x149}, {0x14B, 0x14B}}},
    {"u", {{0xF9, 0xFC}, {0x169, 0x169}, {0x16B, 0x16B}, {0x16D, 0x16D}, {0x16F, 0x16F}, {0x171, 0x171}, {0x173, 0x173}, {0x1B0, 0x1B0}, {0x1D4, 0x1D4}, {0x1D6, 0x1D6}, {0x1D8, 0x1D8}, {0x1DA, 0x1DA}, {0x1DC, 0x1DC}}},
    {"y", {{0xFD, 0xFD}, {0xFF, 0xFF}, {0x177, 0x177}}},
    {"p", {{0xFE, 0xFE}}},
    {"d", {{0x10F, 0x10F}, {0x111, 0x111}}},
    {"G", {{0x11C, 0x11C}, {0x11E, 0x11E}, {0x120, 0x120}, {0x122, 0x122}}},
    {"g", {{0x11D, 0x11D}, {0x11F, 0x11F}, {0x121, 0x121}, {0x123, 0x123}}},
    {"H", {{0x124, 0x124}, {0x126, 0x126}}},
    {"h", {{0x125, 0x125}, {0x127, 0x127}}},
    {"IJ", {{0x132, 0x132}}},
    {"ij", {{0x133, 0x133}}},
    {"J", {{0x134, 0x134}}},
    {"j", {{0x135, 0x135}}},
    {"K", {{0x136, 0x136}}},
    {"k", {{0x137, 0x138}}},
    {"L", {{0x139, 0x139}, {0x13B, 0x13B}, {0x13D, 0x13D}, {0x13F, 0x13F}, {0x141, 0x141}}},
    {"l", {{0x13A, 0x13A}, {0x13C, 0x13C}, {0x13E, 0x13E}, {0x140, 0x140}, {0x142, 0x142}}},
    {"CE", {{0x152, 0x152}}},
    {"ce", {{0x153, 0x153}}},
    {"R", {{0x154, 0x154}, {0x156, 0x156}, {0x158, 0x158}}},
    {"r", {{0x155, 0x155}, {0x157, 0x157}, {0x159, 0x159}}},
    {"S", {{0x15A, 0x15A}, {0x15C, 0x15C}, {0x15E, 0x15E}, {0x160, 0x160}}},
    {"s", {{0x15B, 0x15B}, {0x15D, 0x15D}, {0x15F, 0x15F}, {0x161, 0x161}}},
    {"T", {{0x162, 0x162}, {0x164, 0x164}, {0x166, 0x166}}},
    {"t", {{0x163, 0x163}, {0x165, 0x165}, {0x167, 0x167}}},
    {"W", {{0x174, 0x174}}},
    {"w", {{0x175, 0x175}}},
    {"Z", {{0x179, 0x179}, {0x17B, 0x17B}, {0x17D, 0x17D}}},
    {"z", {{0x17A, 0x17A}, {0x17C, 0x17C}, {0x17E, 0x17E}}},
    {",", {{0x82, 0x82}}},
    {",,", {{0x84, 0x84}}},
    {"...", {{0x85, 0x85}}},
    {"^", {{0x88, 0x88}}},
    {"\\x27", {{0x91, 0x92}, {0x2BF, 0x2BF}}},
    {"\\x22", {{0x93, 0x94}}},
    {"-", {{0x96, 0x96}}},
    {"--", {{0x97, 0x97}}},
    {"<<", {{0xAB, 0xAB}}},
    {">>", {{0xBB, 0xBB}}},
    {"1/4", {{0xBC, 0xBC}}},
    {"1/2", {{0xBD, 0xBD}}},
    {"3/4", {{0xBE, 0xBE}}},
    {"|", {{0xA6, 0xA6}}},
    // Combining marks are dropped: the letter before them stays.
    {"", {{0x328, 0x328}, {0x331, 0x331}}},
};
// clang-format on

// The escaped form of a character's UTF-8 bytes: "\xC3\x80" for U+00C0.
QString escapedUtf8(char32_t codePoint)
{
    // The code points in the table lie between U+0082 and U+0331, so each gives two bytes and a
    // pattern of eight characters.
    const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
    QString pattern;
    // The cast to uchar matters where char is signed: the byte 0xC3 would otherwise be formatted
    // as a negative number. The digits are upper case because the later search is case-sensitive.
    for (const char byte : bytes)
        pattern += QStringLiteral("\\x")
            + QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return pattern;
}

using Replacements = std::vector<std::pair<QString, QString>>;

// The folding table spread out to one pair per character: the escaped form to look for and its
// replacement. The range {0xC0, 0xC5} for "A" becomes six pairs, from \xC3\x80 to \xC3\x85.
const Replacements &replacements()
{
    // Built once, on the first call, and shared from then on. The language makes this first
    // initialisation thread-safe, and later calls only read the table.
    static const Replacements table = [] {
        Replacements result;
        for (const Folding &folding : foldings) {
            for (const auto &range : folding.ranges) {
                for (char32_t c = range.first; c <= range.second; ++c)
                    result.emplace_back(escapedUtf8(c), QString::fromLatin1(folding.replacement));
            }
        }
        return result;
    }();
    return table;
}

// The value labels show rich text; the "not set" marker has angle brackets of
// its own that must stay visible.
QString richValue(const QString &value)
{
    // Other values arrive already escaped, and a second pass would turn "&amp;" into "&amp;amp;",
    // which the label shows as "&amp;". The marker is recognised by comparing the whole translated
    // text, so the wording here must stay identical to the one in showCertificateInformation(). If
    // they differ, the marker's angle brackets reach the label as a tag.
    return value == CertificateInformation::tr("<not set in certificate>") ? value.toHtmlEscaped()
                                                                           : value;
}

} // namespace

CertificateInformation::CertificateInformation(const QSslCertificate &certificate, QWidget *parent)
    : QWidget(parent)
{
    // Must come first, as it creates the labels that the lines below write to.
    setupUi();

    m_issuedToCN->setText(richValue(
        showCertificateInformation(certificate.subjectInfo(QSslCertificate::CommonName))));
    m_issuedToO->setText(richValue(
        showCertificateInformation(certificate.subjectInfo(QSslCertificate::Organization))));
    m_issuedToOU->setText(richValue(showCertificateInformation(
        certificate.subjectInfo(QSslCertificate::OrganizationalUnitName))));

    // The serial number is an ASCII text; stop at a stray zero byte.
    QByteArray serial = certificate.serialNumber();
    // If the zero byte is the very first one, the text becomes empty and the row shows the "not
    // set" marker.
    const int zero = serial.indexOf('\0');
    if (zero != -1)
        serial.truncate(zero);
    m_issuedToSN->setText(richValue(showCertificateInformation(QString::fromLatin1(serial))));

    m_issuedByCN->setText(
        richValue(showCertificateInformation(certificate.issuerInfo(QSslCertificate::CommonName))));
    m_issuedByO->setText(richValue(
        showCertificateInformation(certificate.issuerInfo(QSslCertificate::Organization))));
    m_issuedByOU->setText(richValue(showCertificateInformation(
        certificate.issuerInfo(QSslCertificate::OrganizationalUnitName))));

    // The validity rows are shown as a plain date in the user's format.
    const QLocale locale;
    // Converted to local time first, which can move the day: 23:30 UTC is 00:30 on the next day at
    // UTC+1. Dates do not go through showCertificateInformation(), so an invalid date leaves the
    // row empty instead of showing the marker. They are escaped here because the label expects
    // rich text.
    m_validityIssuedOn->setText(
        locale.toString(certificate.effectiveDate().toLocalTime(), QLocale::LongFormat)
            .toHtmlEscaped());
    m_validityExpiresOn->setText(
        locale.toString(certificate.expiryDate().toLocalTime(), QLocale::LongFormat)
            .toHtmlEscaped());
}

// The labels and the layout are children of this widget, so Qt deletes them with it.
CertificateInformation::~CertificateInformation() = default;

// Creates the labels and places them in the form. The value labels stay empty until the
// constructor fills them.
void CertificateInformation::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("this"));
    resize(512, 264);

    m_formLayout = new QFormLayout(this);
    m_formLayout->setObjectName(QStringLiteral("m_formLayout"));

    // Captions keep QLabel's automatic text format, which is what makes the <b> headings bold. A
    // translation has to keep these tags to look the same.
    const auto label = [this](const char *name, const QString &text) {
        auto *result = new QLabel(text, this);
        result->setObjectName(QLatin1String(name));
        return result;
    };
    const auto value = [this](const char *name) {
        auto *result = new QLabel(this);
        result->setObjectName(QLatin1String(name));
        // Lets the user select a value with the mouse, for example to copy the serial number.
        result->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
        // The helpers give HTML-escaped text, so it is always shown as rich
        // text: "&amp;" must read as "&" whatever else the name holds.
        result->setTextFormat(Qt::RichText);
        return result;
    };

    m_lIssuedTo = label("m_lIssuedTo", tr("<b>Issued To</b>"));
    m_lCN1 = label("m_lCN1", tr("Common Name (CN):"));
    m_issuedToCN = value("m_issuedToCN");
    m_lO1 = label("m_lO1", tr("Organization (O):"));
    m_issuedToO = value("m_issuedToO");
    m_lOU1 = label("m_lOU1", tr("Organizational Unit (OU):"));
    m_issuedToOU = value("m_issuedToOU");
    m_lSN = label("m_lSN", tr("Serial Number:"));
    m_issuedToSN = value("m_issuedToSN");
    m_lIssuedBy = label("m_lIssuedBy", tr("<b>Issued By</b>"));
    m_lCN2 = label("m_lCN2", tr("Common Name (CN):"));
    m_issuedByCN = value("m_issuedByCN");
    m_lO2 = label("m_lO2", tr("Organization (O):"));
    m_issuedByO = value("m_issuedByO");
    m_lOU2 = label("m_lOU2", tr("Organizational Unit (OU):"));
    m_issuedByOU = value("m_issuedByOU");
    m_lValidity = label("m_lValidity", tr("<b>Validity</b>"));
    m_lIO = label("m_lIO", tr("Issued On:"));
    m_validityIssuedOn = value("m_validityIssuedOn");
    m_lON = label("m_lON", tr("Expires On:"));
    m_validityExpiresOn = value("m_validityExpiresOn");

    // Rows are numbered by hand. Rows 0, 5 and 9 are section headings and have no field beside
    // them. A new row in the middle means renumbering all rows after it, since QFormLayout does
    // not put a second widget into a cell that is taken.
    m_formLayout->setWidget(0, QFormLayout::LabelRole, m_lIssuedTo);
    m_formLayout->setWidget(1, QFormLayout::LabelRole, m_lCN1);
    m_formLayout->setWidget(1, QFormLayout::FieldRole, m_issuedToCN);
    m_formLayout->setWidget(2, QFormLayout::LabelRole, m_lO1);
    m_formLayout->setWidget(2, QFormLayout::FieldRole, m_issuedToO);
    m_formLayout->setWidget(3, QFormLayout::LabelRole, m_lOU1);
    m_formLayout->setWidget(3, QFormLayout::FieldRole, m_issuedToOU);
    m_formLayout->setWidget(4, QFormLayout::LabelRole, m_lSN);
    m_formLayout->setWidget(4, QFormLayout::FieldRole, m_issuedToSN);
    m_formLayout->setWidget(5, QFormLayout::LabelRole, m_lIssuedBy);
    m_formLayout->setWidget(6, QFormLayout::LabelRole, m_lCN2);
    m_formLayout->setWidget(6, QFormLayout::FieldRole, m_issuedByCN);
    m_formLayout->setWidget(7, QFormLayout::LabelRole, m_lO2);
    m_formLayout->setWidget(7, QFormLayout::FieldRole, m_issuedByO);
    m_formLayout->setWidget(8, QFormLayout::LabelRole, m_lOU2);
    m_formLayout->setWidget(8, QFormLayout::FieldRole, m_issuedByOU);
    m_formLayout->setWidget(9, QFormLayout::LabelRole, m_lValidity);
    m_formLayout->setWidget(10, QFormLayout::LabelRole, m_lIO);
    m_formLayout->setWidget(10, QFormLayout::FieldRole, m_validityIssuedOn);
    m_formLayout->setWidget(11, QFormLayout::LabelRole, m_lON);
    m_formLayout->setWidget(11, QFormLayout::FieldRole, m_validityExpiresOn);
}

// The result comes in two forms: a value found is HTML-escaped, but the marker is returned with
// its raw angle brackets. A caller that shows it as rich text has to pass it through richValue().
QString CertificateInformation::showCertificateInformation(const QString &text)
{
    if (text.isEmpty())
        return tr("<not set in certificate>");
    return clearCertificateSpecialSymbols(text);
}

// Only the first entry counts. A list whose first entry is empty is treated as not set, even if a
// later entry holds text.
QString CertificateInformation::showCertificateInformation(const QStringList &texts)
{
    if (texts.isEmpty() || texts.constFirst().isEmpty())
        return tr("<not set in certificate>");
    return clearCertificateSpecialSymbols(texts.constFirst());
}

// Works on characters written out as escaped bytes, not on the characters themselves. The text
// "M\xC3\xBCller" holds the escaped bytes of U+00FC, which the table maps to "u", so it becomes
// "Muller". A name that already holds the real letter keeps it. A sequence that is not in the
// table, such as \xE2\x80\x93, also stays as written.
QString CertificateInformation::clearCertificateSpecialSymbols(const QString &text)
{
    // Folded first, escaped last: folding makes angle brackets and quotes
    // ("<<", ">>", \x22) that must not reach a rich-text label as markup.
    QString result = text;
    // Each pattern starts with a backslash, so a text without one cannot match. This skips a
    // search for every table entry, and also avoids building the table until it is needed.
    if (result.contains(QLatin1Char('\\'))) {
        for (const auto &[pattern, replacement] : replacements())
            result.replace(pattern, replacement, Qt::CaseSensitive);
    }
    return PlainText::escaped(result);
}

QString CertificateInformation::clearCertificateSpecialSymbols(const QStringList &texts)
{
    // constFirst() must not be called on an empty list. Unlike showCertificateInformation(), this
    // gives an empty text and not the marker.
    if (texts.isEmpty())
        return QString();
    return clearCertificateSpecialSymbols(texts.constFirst());
}

// A one-line name for the certificate: the first common name, or the first organization when the
// common name is missing or empty. With neither in the certificate the result is empty, so a
// caller that needs a visible text must supply its own. The result is HTML-escaped, so it belongs
// in a place that reads rich text.
QString CertificateInformation::certificateItemText(const QSslCertificate &certificate)
{
    const QStringList commonNames = certificate.subjectInfo(QSslCertificate::CommonName);
    // Both checks are needed: the list can be empty, or it can hold an empty first entry, which
    // would otherwise win over a usable organization.
    if (!commonNames.isEmpty() && !commonNames.constFirst().isEmpty())
        return clearCertificateSpecialSymbols(commonNames);
    return clearCertificateSpecialSymbols(certificate.subjectInfo(QSslCertificate::Organization));
}

} // namespace Kv
