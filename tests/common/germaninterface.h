#pragma once

#include <QCoreApplication>
#include <QTranslator>

// The interface in German while the object lives: the browser's own German
// translation, installed over whatever else is loaded. Tests of stored texts
// use it to show that what is written does not follow the language.
class GermanInterface
{
public:
    GermanInterface()
    {
        m_installed = m_translator.load(QStringLiteral("de_DE.qm"), QStringLiteral(":data/locale"))
            && QCoreApplication::installTranslator(&m_translator);
    }

    ~GermanInterface()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
    }

    GermanInterface(const GermanInterface &) = delete;
    GermanInterface &operator=(const GermanInterface &) = delete;

    // True when the translation is in use: a test checks it, so that a
    // missing translation cannot pass for an untranslated text.
    bool isInstalled() const
    {
        return m_installed
            && QCoreApplication::translate("Kv::TabWidget", "New Tab")
            == QLatin1String("Neuer Tab");
    }

private:
    QTranslator m_translator;
    bool m_installed = false;
};
