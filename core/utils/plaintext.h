#pragma once

#include "kelvracore_export.h"

#include <QString>

class QLabel;

namespace Kv {

class EllipseLabel;

// The one way text from outside (page and bookmark titles, addresses, file and
// folder names, certificate fields, cookie values, login names) reaches a
// widget. Qt renders a tool tip, a QLabel in Qt::AutoText or a message box
// text that merely looks like markup as HTML, local images included, and takes
// "&" in a menu entry for a mnemonic. These helpers make such text show as the
// characters it holds, cut to a length that a widget can lay out at once.
namespace PlainText {

// Longest text shown in a tool tip, label, message box or menu entry.
constexpr int MaxShownLength = 1000;

// `text` cut to MaxShownLength characters, an ellipsis marking the cut.
KELVRA_CORE_EXPORT QString bounded(const QString &text);

// A name from outside (a file or folder name) to be quoted inside a sentence
// of this program: bounded and set apart as a unit of its own (between
// U+2068 and U+2069), so that no character in it (a direction override, a
// right-to-left letter, a stray end of isolation, a line break) turns the
// sentence around it. Line and paragraph breaks show as U+FFFD.
KELVRA_CORE_EXPORT QString isolated(const QString &text);

// Bounded and escaped, to be put inside a rich text composed by the caller.
KELVRA_CORE_EXPORT QString escaped(const QString &text);

// A rich text that shows exactly the bounded `text`, line breaks kept: for tool
// tips, message boxes and every other place that guesses the format.
KELVRA_CORE_EXPORT QString toRichText(const QString &text);

// Same as toRichText(): the name says where it goes.
inline QString toolTip(const QString &text)
{
    return toRichText(text);
}

// A menu or button text: bounded, "&" kept as a character.
KELVRA_CORE_EXPORT QString menuText(const QString &text);

// Sets the label to show `text` as plain text, bounded.
KELVRA_CORE_EXPORT void setLabelText(QLabel *label, const QString &text);
// An eliding label shows plain text of a bounded length by itself, and keeps
// the whole text for copying: its own setText() is the one to call.
void setLabelText(EllipseLabel *label, const QString &text) = delete;

} // namespace PlainText
} // namespace Kv
