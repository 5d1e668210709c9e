#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

// A catalogue, installed while the object lives, that translates the given
// English texts in every context, each to translated(text). The shipped
// catalogues hold a text the browser stores in English only where it is
// shown, so under them a tr() put around the stored text in any other class
// still gives English; under this one it gives the translation, and a check
// that the text is stored in English fails, whichever context the call
// names. Installed before a shipped catalogue, it answers only where that
// one has no translation: a text shown through the shipped catalogue still
// reads as a person sees it.
class StoredTextsCatalogue : public QTranslator
{
public:
    explicit StoredTextsCatalogue(const QStringList &texts)
        : m_texts(texts)
    {
        m_installed = QCoreApplication::installTranslator(this);
    }

    ~StoredTextsCatalogue() override
    {
        if (m_installed)
            QCoreApplication::removeTranslator(this);
    }

    StoredTextsCatalogue(const StoredTextsCatalogue &) = delete;
    StoredTextsCatalogue &operator=(const StoredTextsCatalogue &) = delete;

    static QString translated(const QString &text) { return QStringLiteral("<%1>").arg(text); }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        Q_UNUSED(context)
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const QString text = QString::fromUtf8(sourceText);
        return m_texts.contains(text) ? translated(text) : QString();
    }

    bool isEmpty() const override { return m_texts.isEmpty(); }

    // True when every text is translated, in a context no class has: a
    // check made before the stored texts, so that a catalogue not in use
    // cannot pass for an English one.
    bool isInstalled() const
    {
        if (!m_installed || m_texts.isEmpty())
            return false;
        for (const QString &text : m_texts) {
            if (QCoreApplication::translate("NoClass", text.toUtf8().constData())
                != translated(text))
                return false;
        }
        return true;
    }

private:
    QStringList m_texts;
    bool m_installed = false;
};
