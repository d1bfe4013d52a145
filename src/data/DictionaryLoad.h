// "Wczytanie słownika składników": replaces the component dictionary (SLOWNIKI) as a whole with
// the records of a text file, all or nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace core {
class Prompter;
}

namespace data {

struct Session;

// Lines of a text file: CRLF or LF ends a line; a final line end does not start another line.
QStringList splitTextLines(const QString& text);

// The first record of the dictionary file's lines whose code an earlier record has already used
// (codes compared as numbers, "010" is 10); file lines count from 1. Leftover lines are no record.
struct RepeatedCode {
    qint64 code;
    int line; // the repeating record's code line
    int firstLine; // the code line of the record that used it first
};
std::optional<RepeatedCode> findRepeatedCode(const QStringList& lines);

// The whole menu action: the warning, the question, the file choice (chooseFile returns an
// empty path when cancelled), then loadDictionary. Returns false when the user stopped it.
bool loadDictionaryInteractive(Session& session, core::Prompter& prompter, const std::function<QString()>& chooseFile);

// Dictionary files are 8-bit Windows-1250 text (Polish names, no encoding mark).
// A file in UTF-8, or one whose records repeat a code, is refused before anything changes: the
// warning "Wystąpiły błędy podczas wczytywania nowego składnika" with the reason on a second line.
// The load itself, in a transaction of its own on the reporting database: delete every row,
// insert one row per four lines (fields bound as text; the database converts them), leftover
// lines ignored. Any failed insert rolls the whole load back after the warning "Wystąpiły błędy
// podczas wczytywania nowego składnika"; success shows "Nowy słownik zaczytany prawidłowo" and
// commits. Returns true when the new dictionary was committed. A file that cannot be read or a
// failing delete throws.
bool loadDictionary(Session& session, core::Prompter& prompter, const QString& filePath);

} // namespace data
