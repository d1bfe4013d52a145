// 8-bit text of the Polish Windows code page, in one place for the whole program: the
// loan-accounting database's CHARACTER SET NONE columns, older reporting databases, dictionary
// files and TR.ini written by Windows editors.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace core {

// Windows-1250 bytes as text. Total and reversible: the five bytes the code page leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) become the C1 characters of the same number, as
// Windows itself reads them, so that encoding gives the same bytes back.
QString decodeWindows1250(const QByteArray& bytes);
QString decodeWindows1250(const char* data, qsizetype size);

// Text as Windows-1250 bytes; nullopt when a character has no byte in the code page.
std::optional<QByteArray> encodeWindows1250(const QString& text);

// True when the bytes hold at least one multi-byte UTF-8 sequence and are valid UTF-8 as a
// whole: a file saved as UTF-8 where Windows-1250 was expected.
bool looksLikeUtf8(const QByteArray& bytes);

// An 8-bit code page known by name ("windows-1250", "cp1250", "1250", "windows-1252", "latin2" ...);
// the loan-accounting database's NONE text may be set to another one than Windows-1250.
class Codepage {
public:
    Codepage() = default; // Windows-1250
    static std::optional<Codepage> byName(const QString& name);
    QString name() const;
    QString decode(const char* data, qsizetype size) const;
    QString decode(const QByteArray& bytes) const { return decode(bytes.constData(), bytes.size()); }
    std::optional<QByteArray> encode(const QString& text) const;
    bool operator==(const Codepage&) const = default;

private:
    explicit Codepage(int table) : table_(table) {}
    int table_ = 0;
};

} // namespace core
