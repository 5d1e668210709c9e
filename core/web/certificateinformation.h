#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QFormLayout;
class QLabel;
class QSslCertificate;

namespace Kv {

// A form that shows one TLS certificate: to whom it was issued, by whom, and
// its validity. The static helpers turn certificate texts into display text:
// HTML is escaped, and the escaped UTF-8 byte sequences that some issuers put
// into their names ("\xC3\x89") are folded into plain ASCII letters.
class KELVRA_CORE_EXPORT CertificateInformation : public QWidget
{
    Q_OBJECT

public:
    explicit CertificateInformation(const QSslCertificate &certificate, QWidget *parent = nullptr);
    ~CertificateInformation() override;

    static QString showCertificateInformation(const QString &text);
    static QString showCertificateInformation(const QStringList &texts);
    static QString clearCertificateSpecialSymbols(const QString &text);
    static QString clearCertificateSpecialSymbols(const QStringList &texts);
    static QString certificateItemText(const QSslCertificate &certificate);

private:
    void setupUi();

    QFormLayout *m_formLayout = nullptr;
    QLabel *m_lIssuedTo = nullptr;
    QLabel *m_lCN1 = nullptr;
    QLabel *m_issuedToCN = nullptr;
    QLabel *m_lO1 = nullptr;
    QLabel *m_issuedToO = nullptr;
    QLabel *m_lOU1 = nullptr;
    QLabel *m_issuedToOU = nullptr;
    QLabel *m_lSN = nullptr;
    QLabel *m_issuedToSN = nullptr;
    QLabel *m_lIssuedBy = nullptr;
    QLabel *m_lCN2 = nullptr;
    QLabel *m_issuedByCN = nullptr;
    QLabel *m_lO2 = nullptr;
    QLabel *m_issuedByO = nullptr;
    QLabel *m_lOU2 = nullptr;
    QLabel *m_issuedByOU = nullptr;
    QLabel *m_lValidity = nullptr;
    QLabel *m_lIO = nullptr;
    QLabel *m_validityIssuedOn = nullptr;
    QLabel *m_lON = nullptr;
    QLabel *m_validityExpiresOn = nullptr;
};

} // namespace Kv
