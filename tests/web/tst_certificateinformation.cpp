/*
 * Checks how certificate fields become display text, first through the static text functions and
 * then through the labels of the form. The text functions fold escaped byte patterns to plain
 * ASCII and escape HTML, so that a field cannot bring markup into a label. The embedded PEM
 * certificates cover a full subject, one with only an organization and one with neither name,
 * which leads the code through its fallbacks.
 */
#include "web/certificateinformation.h"

#include "testprofile.h"

#include <QLabel>
#include <QSslCertificate>
#include <QtTest>

using Kv::CertificateInformation;

namespace {

// Subject CN "Example <CN>", O "Example Org", OU "Web Unit", serial 0x1A2B; self-signed.
const char fullCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                               "MIICSjCCAbOgAwIBAgICGiswDQYJKoZIhvcNAQELBQAwQDEVMBMGA1UEAwwMRXhh\n"
                               "bXBsZSA8Q04+MRQwEgYDVQQKDAtFeGFtcGxlIE9yZzERMA8GA1UECwwIV2ViIFVu\n"
                               "aXQwHhcNMjYxMjE0MDYyOTIwWhcNMzYxMjExMDYyOTIwWjBAMRUwEwYDVQQDDAxF\n"
                               "eGFtcGxlIDxDTj4xFDASBgNVBAoMC0V4YW1wbGUgT3JnMREwDwYDVQQLDAhXZWIg\n"
                               "VW5pdDCBnzANBgkqhkiG9w0BAQEFAAOBjQAwgYkCgYEAqtw9pgVSnNzpDauv3FUp\n"
                               "SRr153IfLJa7jfscpWtB51e1XZsZOMBDpXSZs1xYUyTx1hOYK3ZXfOk4SiNn2sAD\n"
                               "WjpJQs2n6qYYsr1UoklMqRzmuh35JGnJD3lFIHd9K7//bJIrpIN3utpwVD9Txa1T\n"
                               "0bFZ7pWBSNrxFaqypRriaLECAwEAAaNTMFEwHQYDVR0OBBYEFAfgUxtZtVZb+6BP\n"
                               "P4l3p5f6n+/KMB8GA1UdIwQYMBaAFAfgUxtZtVZb+6BPP4l3p5f6n+/KMA8GA1Ud\n"
                               "EwEB/wQFMAMBAf8wDQYJKoZIhvcNAQELBQADgYEAod0r2ER1TvTqETe0RmXug4rf\n"
                               "1lXAOIfqj0JB4hXF3w9a8q6d5X7FL9gIT4zhE6bAAXzsMJ8+nkoUjDRyo0jKND32\n"
                               "PimAFXe2GYMuzeRf2zW1WTU6ea9hreKEIJ1mRTsJSnTUy7BdGFazcCkdH81q6NWv\n"
                               "2dXm67AnVStxVf1Bapc=\n"
                               "-----END CERTIFICATE-----\n";

// Subject with only an organization.
const char organizationOnly[] = "-----BEGIN CERTIFICATE-----\n"
                                "MIICAjCCAWugAwIBAgIUW8jURgWDpvzcpY5l9pwgbnO7VMwwDQYJKoZIhvcNAQEL\n"
                                "BQAwEzERMA8GA1UECgwIT25seSBPcmcwHhcNMjYxMjE0MDYyOTIwWhcNMzYxMjEx\n"
                                "MDYyOTIwWjATMREwDwYDVQQKDAhPbmx5IE9yZzCBnzANBgkqhkiG9w0BAQEFAAOB\n"
                                "jQAwgYkCgYEAv9coMYNVtoMx2VwnRfceF/2KeddjFsfEPyfsgQ4nLlnrV+xERTRV\n"
                                "SvlpG83tOyfqS8c1ZfxhP5PECrqBZ0/s7UvByKdWmgTfdEw8WNVdqShZTvVsXUcn\n"
                                "23ZR8BTie6NawtiD0X1RuuEpUGyPGCLRs0bKq0Yf3WSY9kblGvDD8icCAwEAAaNT\n"
                                "MFEwHQYDVR0OBBYEFPATM5QSqOdkJWi9i/Szh94FwdYQMB8GA1UdIwQYMBaAFPAT\n"
                                "M5QSqOdkJWi9i/Szh94FwdYQMA8GA1UdEwEB/wQFMAMBAf8wDQYJKoZIhvcNAQEL\n"
                                "BQADgYEAk2VRKBA5gHG1zoUE64xcSXfs9Z3TglUbgRIz9TNL6L5yszJJg7/GayDW\n"
                                "rb16cNMQJFanialWrrPFjzH0dIEdbmINg9JCLToT3DcYLA+euAuU+eoNlCZ26K6y\n"
                                "EH1Ivcku9vobq9zGAVCZU4q8qbN+5/w0JwjK0J3zNgu2sA0h8Kc=\n"
                                "-----END CERTIFICATE-----\n";

// Subject with neither a common name nor an organization.
const char countryOnly[] = "-----BEGIN CERTIFICATE-----\n"
                           "MIIB9jCCAV+gAwIBAgIUEb9H/O/gU8/PuFBHM/v/T82J7eswDQYJKoZIhvcNAQEL\n"
                           "BQAwDTELMAkGA1UEBhMCREUwHhcNMjYxMjE0MDYyOTIxWhcNMzYxMjExMDYyOTIx\n"
                           "WjANMQswCQYDVQQGEwJERTCBnzANBgkqhkiG9w0BAQEFAAOBjQAwgYkCgYEA2FJ8\n"
                           "XCewU1mdx6ij6mO7GpVodg15V8sL9ENLrFe5/Z1Gjxo23tHJ62ziupBMzqua9llE\n"
                           "Qad9ybXSZiZueQtSEWRvHdQUZa1rQKiVrgtxP/NR4dGCwlFX8vm0+uSfTLQltJ0u\n"
                           "eiwgs5qAbKBwWNXvlxQ62yf/OTg4oQTgsiBNlPUCAwEAAaNTMFEwHQYDVR0OBBYE\n"
                           "FCt9yMWQUsQrzCOsLE2QCvmYuILkMB8GA1UdIwQYMBaAFCt9yMWQUsQrzCOsLE2Q\n"
                           "CvmYuILkMA8GA1UdEwEB/wQFMAMBAf8wDQYJKoZIhvcNAQELBQADgYEAwmSOYssO\n"
                           "+FiWdXWOU1Rl7p8XZZ5aZV6IAkCG4SbkwvIMEH3y7/c+0fClZVrwv5+Rp1Cw8+hb\n"
                           "W32cywxZamoLvkV2Uf4xurDjwjG925/j4fOGahajF3d5t/CewHrTbSvPHZWcHdd+\n"
                           "M/XtLQYLgUCC8AbtQ6rV+ZMpMDMyqGkDPi0=\n"
                           "-----END CERTIFICATE-----\n";

// QSslCertificate does not report unreadable PEM as an error but yields a null certificate, which
// is why itemText checks isNull first.
QSslCertificate certificate(const char *pem)
{
    return QSslCertificate(QByteArray(pem), QSsl::Pem);
}

} // namespace

class CertificateInformationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearSpecialSymbols_data();
    void clearSpecialSymbols();
    void notSetInCertificate();
    void itemText();
    void formShowsEscapedFields();
};

// The doubled backslashes matter: the input holds the visible characters \xC3\x89, eight of them
// for one letter, and not the two UTF-8 bytes they describe.
void CertificateInformationTest::clearSpecialSymbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Example Inc"
                           << "Example Inc";
    QTest::newRow("html is escaped") << "A & B <i>\"x\"</i>"
                                     << "A &amp; B &lt;i&gt;&quot;x&quot;&lt;/i&gt;";
    // \xC3\x89 folds to E and \xC3\x9F to ss; "cole" follows unchanged, which gives "Esscole".
    QTest::newRow("accented letters") << "\\xC3\\x89\\xC3\\x9Fcole"
                                      << "Esscole";
    // Patterns match only with upper-case hex digits, so the same letters in lower case pass
    // through untouched.
    QTest::newRow("lower-case hex stays") << "\\xc3\\x89\\xc3\\x9fcole"
                                          << "\\xc3\\x89\\xc3\\x9fcole";
    // One pattern may grow into two letters: \xC5\x92 becomes CE and \xC5\x93 becomes ce.
    QTest::newRow("ligatures") << "\\xC5\\x92uvre \\xC5\\x93"
                               << "CEuvre ce";
    QTest::newRow("eth and thorn") << "\\xC3\\xB0\\xC3\\x9E"
                                   << "oP";
    // A combining mark has no ASCII letter of its own, so its pattern vanishes and the
    // neighbouring letters close up.
    QTest::newRow("combining ogonek dropped") << "a\\xCC\\xA8b"
                                              << "ab";
    QTest::newRow("combining macron below dropped") << "t\\xCC\\xB1"
                                                    << "t";
    // \xC2\xAB folds to two less-than signs, and each is then escaped to &lt;. \xC2\xBD becomes
    // 1/2 and \xC2\xA6 becomes a bar.
    QTest::newRow("punctuation") << "\\xC2\\xAByes\\xC2\\xBB \\xC2\\xBD \\xC2\\xA6"
                                 << "&lt;&lt;yes&gt;&gt; 1/2 |";
    // Folding makes angle brackets: they are escaped after it, never markup.
    QTest::newRow("folded brackets make no markup")
        << "\\xC2\\xABimg src=x\\xC2\\xBB\\xC2\\xABb\\xC2\\xBBbold"
        << "&lt;&lt;img src=x&gt;&gt;&lt;&lt;b&gt;&gt;bold";
    // Typographic quotes fold to the visible text \x22 or \x27, not to a real quote character, so
    // no &quot; appears in the result.
    QTest::newRow("quotes stay escaped") << "\\xC2\\x93q\\xC2\\x94 \\xC2\\x91"
                                         << "\\x22q\\x22 \\x27";
    // \xC4\x80 gives A, \xC7\xBF gives o and \xC9\x99 gives e.
    QTest::newRow("two-byte range ends") << "\\xC4\\x80\\xC7\\xBF\\xC9\\x99"
                                         << "Aoe";
    // The multiplication and division signs share the \xC3 lead with the folded letters above but
    // have no replacement, so the lead alone must not trigger one.
    QTest::newRow("characters not in the table keep their pattern") << "\\xC3\\x97\\xC3\\xB7"
                                                                    << "\\xC3\\x97\\xC3\\xB7";
    // A backslash that starts no pattern is ordinary text and stays.
    QTest::newRow("lone backslash") << "a\\b"
                                    << "a\\b";
}

void CertificateInformationTest::clearSpecialSymbols()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CertificateInformation::clearCertificateSpecialSymbols(text), expected);
    // The list form uses the first entry only; "other" must not show up in the result.
    QCOMPARE(CertificateInformation::clearCertificateSpecialSymbols(QStringList { text, "other" }),
        expected);
}

void CertificateInformationTest::notSetInCertificate()
{
    // The placeholder comes back with raw angle brackets here, while real values are escaped.
    // Whoever puts it into a label has to escape it, as the last check of formShowsEscapedFields
    // expects.
    const QString notSet = QStringLiteral("<not set in certificate>");
    QCOMPARE(CertificateInformation::showCertificateInformation(QString()), notSet);
    QCOMPARE(CertificateInformation::showCertificateInformation(QStringList()), notSet);
    // The first entry decides: when it is empty the field counts as not set, even though "b"
    // follows.
    QCOMPARE(
        CertificateInformation::showCertificateInformation(QStringList { QString(), "b" }), notSet);
    QCOMPARE(CertificateInformation::showCertificateInformation(QStringList { "a&b" }),
        QStringLiteral("a&amp;b"));
    // Without any entry the folding function gives an empty string; the placeholder belongs to
    // showCertificateInformation alone.
    QCOMPARE(CertificateInformation::clearCertificateSpecialSymbols(QStringList()), QString());
}

// Walks the fallbacks for the item text: the common name is used first, then the organization, and
// with neither the text is empty rather than the placeholder.
void CertificateInformationTest::itemText()
{
    QVERIFY(!certificate(fullCertificate).isNull());
    QCOMPARE(CertificateInformation::certificateItemText(certificate(fullCertificate)),
        QStringLiteral("Example &lt;CN&gt;"));
    QCOMPARE(CertificateInformation::certificateItemText(certificate(organizationOnly)),
        QStringLiteral("Only Org"));
    QCOMPARE(CertificateInformation::certificateItemText(certificate(countryOnly)), QString());
}

void CertificateInformationTest::formShowsEscapedFields()
{
    CertificateInformation form(certificate(fullCertificate));
    // Finds a label by its object name, so those names are part of what the form has to keep. A
    // label that is not found gives "missing", which makes the comparison fail readably instead of
    // following a null pointer.
    const auto text = [&form](const char *name) {
        auto *label = form.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("missing");
    };
    QCOMPARE(form.objectName(), QStringLiteral("this"));
    QCOMPARE(text("m_issuedToCN"), QStringLiteral("Example &lt;CN&gt;"));
    QCOMPARE(text("m_issuedToO"), QStringLiteral("Example Org"));
    QCOMPARE(text("m_issuedToOU"), QStringLiteral("Web Unit"));
    // The serial number 0x1A2B is shown as lower-case hex bytes separated by colons.
    QCOMPARE(text("m_issuedToSN"), QStringLiteral("1a:2b"));
    // Self-signed: the issuer is the subject.
    QCOMPARE(text("m_issuedByCN"), QStringLiteral("Example &lt;CN&gt;"));
    // Only the presence of a date is checked, not its value or format.
    QVERIFY(!text("m_validityExpiresOn").isEmpty());

    CertificateInformation sparse(certificate(countryOnly));
    // The text helper is bound to the first form, so this label is looked up directly and checked
    // for null before use.
    auto *cn = sparse.findChild<QLabel *>(QStringLiteral("m_issuedToCN"));
    QVERIFY(cn);
    // The country-only subject has no common name, so the label shows the placeholder, with its
    // angle brackets escaped to appear as text.
    QCOMPARE(cn->text(), QStringLiteral("&lt;not set in certificate&gt;"));
}

// The test class is defined in a .cpp file, so its moc output is included after it; without that,
// the functions Q_OBJECT declares would have no definition.
KV_TEST_MAIN(CertificateInformationTest)
#include "tst_certificateinformation.moc"
