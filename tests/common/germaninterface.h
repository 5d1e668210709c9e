#pragma once

#include "storedtextscatalogue.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <memory>

// The interface in German while the object lives: the browser's own German
// translation, installed over whatever else is loaded. Tests of stored texts
// use it to show that what is written does not follow the language.
//
// The texts the browser stores in English are named as storedTexts: they
// are then translated in every context the German catalogue has no
// translation for (see StoredTextsCatalogue), so a tr() around a stored text
// shows in any class, while what a person sees still reads as the German
// catalogue has it.
class GermanInterface
{
public:
    explicit GermanInterface(const QStringList &storedTexts = {})
    {
        // Installed first, so that the German catalogue answers before it.
        if (!storedTexts.isEmpty())
            m_storedTexts = std::make_unique<StoredTextsCatalogue>(storedTexts);
        m_installed = m_translator.load(QStringLiteral("de_DE.qm"), QStringLiteral(":data/locale"))
            && QCoreApplication::installTranslator(&m_translator);
    }

    ~GermanInterface()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
        m_storedTexts.reset();
    }

    GermanInterface(const GermanInterface &) = delete;
    GermanInterface &operator=(const GermanInterface &) = delete;

    // True when the translations are in use: a test checks it, so that a
    // missing translation cannot pass for an untranslated text.
    bool isInstalled() const
    {
        return m_installed
            && QCoreApplication::translate("Kv::TabWidget", "New Tab")
            == QLatin1String("Neuer Tab")
            && (!m_storedTexts || m_storedTexts->isInstalled());
    }

private:
    std::unique_ptr<StoredTextsCatalogue> m_storedTexts;
    QTranslator m_translator;
    bool m_installed = false;
};
