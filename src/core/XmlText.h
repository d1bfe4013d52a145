// Characters that an XML 1.0 file cannot hold: below U+0020 except TAB, LF and CR; U+FFFE and
// U+FFFF; surrogates that are not part of a pair. The report file never carries them, the text
// fields refuse them, and the report check names the fields that still hold one.
#pragma once

#include <QString>

namespace core {

// For one code point (a surrogate code point counts as forbidden: alone it is no character).
bool isXmlForbidden(char32_t c);

// Index of the first forbidden character of the text (a lone surrogate included), -1 when none.
qsizetype firstXmlForbidden(const QString& text);
inline bool hasXmlForbidden(const QString& text)
{
    return firstXmlForbidden(text) >= 0;
}

// The text with every forbidden character replaced by one space (what the report file holds).
QString xmlSafe(const QString& text);
// The text with every forbidden character left out (what a text field takes from a paste).
QString withoutXmlForbidden(const QString& text);

} // namespace core
