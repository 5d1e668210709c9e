// The certificate formatter: the names in a server's certificate are chosen
// by whoever made it and end up in a rich-text label. The input is tried as
// a certificate (DER and PEM) and as the text of one name.
#include "fuzzsupport.h"
#include "web/certificateinformation.h"

#include <QSslCertificate>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

static void formatNames(const QStringList &names)
{
    using Kv::CertificateInformation;
    CertificateInformation::showCertificateInformation(names);
    CertificateInformation::clearCertificateSpecialSymbols(names);
    for (const QString &name : names) {
        CertificateInformation::showCertificateInformation(name);
        // The text goes into a rich-text label: no markup may come from it.
        const QString shown = CertificateInformation::clearCertificateSpecialSymbols(name);
        if (shown.contains(QLatin1Char('<')) || shown.contains(QLatin1Char('>'))) {
            fprintf(stderr, "Markup in certificate text: %s\n", qPrintable(shown));
            abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = KvFuzz::bytes(data, size);
    formatNames({ QString::fromUtf8(bytes), QString::fromLatin1(bytes) });

    for (QSsl::EncodingFormat format : { QSsl::Der, QSsl::Pem }) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, format);
        for (const QSslCertificate &certificate : certificates) {
            Kv::CertificateInformation::certificateItemText(certificate);
            for (auto field : { QSslCertificate::CommonName, QSslCertificate::Organization,
                     QSslCertificate::OrganizationalUnitName }) {
                formatNames(certificate.subjectInfo(field));
                formatNames(certificate.issuerInfo(field));
            }
        }
    }
    return 0;
}
