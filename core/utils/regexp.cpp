#include "utils/regexp.h"

namespace Kv {

RegExp::RegExp()
    : QRegularExpression(QString(), QRegularExpression::DotMatchesEverythingOption)
{
}

RegExp::RegExp(const QString &pattern, Qt::CaseSensitivity cs)
    : QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
{
    if (cs == Qt::CaseInsensitive)
        setPatternOptions(patternOptions() | QRegularExpression::CaseInsensitiveOption);
}

RegExp::RegExp(const RegExp &other)
    : QRegularExpression(other)
{
}

RegExp &RegExp::operator=(const RegExp &other)
{
    // Same rule as the copy: a search result belongs to the object that made it.
    QRegularExpression::operator=(other);
    m_capturedTexts.clear();
    m_matchedLength = -1;
    return *this;
}

void RegExp::setMinimal(bool minimal)
{
    QRegularExpression::PatternOptions options = patternOptions();
    if (minimal)
        options |= QRegularExpression::InvertedGreedinessOption;
    else
        options &= ~QRegularExpression::InvertedGreedinessOption;
    setPatternOptions(options);
}

int RegExp::indexIn(const QString &text, int offset) const
{
    const QRegularExpressionMatch m = match(text, offset);
    if (!m.hasMatch()) {
        m_matchedLength = -1;
        m_capturedTexts.clear();
        return -1;
    }

    m_matchedLength = m.capturedLength();
    // Groups keep their numbers: one that did not take part in the middle
    // stays as a null string.
    m_capturedTexts = m.capturedTexts();
    return m.capturedStart();
}

int RegExp::matchedLength() const
{
    return m_matchedLength;
}

QString RegExp::capture(int i) const
{
    if (i < 0 || i >= m_capturedTexts.size())
        return QString();
    return m_capturedTexts.at(i);
}

} // namespace Kv
