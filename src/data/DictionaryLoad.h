// "Wczytanie słownika składników": replaces the component dictionary (SLOWNIKI) as a whole with
// the records of a text file, all or nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace core {
class Progress;
class Prompter;
} // namespace core

namespace data {

struct Session;

// Lines of a text file: CR LF, LF or CR alone ends a line; a final line end does not start
// another line.
QStringList splitTextLines(const QString& text);

// The lines of a dictionary file as the load reads them: a UTF-8 byte-order mark at the start is
// skipped, the rest is Windows-1250 text.
QStringList dictionaryFileLines(const QByteArray& bytes);

// The first record of the dictionary file's lines whose code an earlier record has already used
// (codes compared as numbers, "010" is 10); file lines count from 1. Leftover lines are no record.
struct RepeatedCode {
    qint64 code;
    int line; // the repeating record's code line
    int firstLine; // the code line of the record that used it first
};
std::optional<RepeatedCode> findRepeatedCode(const QStringList& lines);

// The whole menu action: the warning, the question, the file choice (chooseFile returns an
// empty path when cancelled), then `load` (loadDictionary by default) with the chosen path.
// Returns false when the user stopped it or the load did not replace the dictionary.
bool loadDictionaryInteractive(Session& session, core::Prompter& prompter, const std::function<QString()>& chooseFile,
                               const std::function<bool(const QString& path)>& load = {});

// Dictionary files are 8-bit Windows-1250 text (Polish names; a UTF-8 byte-order mark before it
// is skipped), four lines a record, lines ended by CR LF, LF or CR. Refused before anything
// changes, with the warning "Wystąpiły błędy podczas wczytywania nowego składnika" and the reason
// on a second line: a file in UTF-8, a file with no record, a file whose last record is
// incomplete (empty lines after the last whole record are no record), a file whose records
// repeat a code.
// The load itself is one write of the reporting database holding its write lock (WriteScope):
// delete every row, insert one row per record (fields bound as text; the database converts them).
// The first record the database refuses ends it: nothing is stored and the warning names the
// record's lines. Otherwise it is committed, and only then is "Nowy słownik zaczytany prawidłowo"
// shown: no transaction or lock is held while a message is open. Returns true when the new
// dictionary was committed. A file that cannot be read, a write lock held elsewhere (BusyError),
// a failing delete or commit throws, with nothing changed. `progress` (optional) follows the
// records; its pulse may stop the load (rolled back).
bool loadDictionary(Session& session, core::Prompter& prompter, const QString& filePath,
                    core::Progress* progress = nullptr);

} // namespace data
