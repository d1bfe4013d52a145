#include "core/XmlText.h"

namespace core {

namespace {

// Calls f(index, length, forbidden) for each character of the text, a surrogate pair as one.
template <typename F>
void eachCharacter(const QString& text, F&& f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            f(i, 2, false); // every plane above the first is allowed
            i += 2;
            continue;
        }
        f(i, 1, isXmlForbidden(c.unicode()));
        ++i;
    }
}

QString replaced(const QString& text, bool keepAsSpace)
{
    if (!hasXmlForbidden(text))
        return text;
    QString out;
    out.reserve(text.size());
    eachCharacter(text, [&](qsizetype i, qsizetype len, bool forbidden) {
        if (!forbidden)
            out += QStringView(text).mid(i, len);
        else if (keepAsSpace)
            out += QLatin1Char(' ');
    });
    return out;
}

} // namespace

bool isXmlForbidden(char32_t c)
{
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

qsizetype firstXmlForbidden(const QString& text)
{
    qsizetype first = -1;
    eachCharacter(text, [&](qsizetype i, qsizetype, bool forbidden) {
        if (forbidden && first < 0)
            first = i;
    });
    return first;
}

QString xmlSafe(const QString& text)
{
    return replaced(text, true);
}

QString withoutXmlForbidden(const QString& text)
{
    return replaced(text, false);
}

} // namespace core
