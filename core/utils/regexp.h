#pragma once

#include "kelvracore_export.h"

#include <QRegularExpression>
#include <QStringList>

namespace Kv {

// A Perl-compatible regular expression with a find-then-ask calling style:
// search once with indexIn(), then ask for the match length and the captured
// texts. "." always matches line breaks.
//
// The result of the last search is kept in the object, so callers that share
// one object between threads must serialise their searches.
class KELVRA_CORE_EXPORT RegExp : public QRegularExpression
{
public:
    RegExp();
    RegExp(const QString &pattern, Qt::CaseSensitivity cs);
    // A copy takes the expression only, not the result of the last search.
    RegExp(const RegExp &other);
    RegExp &operator=(const RegExp &other);

    // Makes the quantifiers lazy (true) or greedy (false).
    void setMinimal(bool minimal);

    // The start of the first match at or after offset, or -1.
    int indexIn(const QString &text, int offset) const;
    // The length of the last match; -1 before any search and after a failed one.
    int matchedLength() const;
    // Text of group i of the last match (0 is the whole match); a null string
    // for a group that did not take part or does not exist.
    QString capture(int i) const;

private:
    mutable QStringList m_capturedTexts;
    mutable int m_matchedLength = -1;
};

} // namespace Kv
