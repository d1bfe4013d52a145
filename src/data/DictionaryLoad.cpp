#include "data/DictionaryLoad.h"

#include <QFile>

#include <map>
#include <stdexcept>

#include "core/Codepage.h"
#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/Session.h"
#include "data/WriteScope.h"
#include "fb/Fb.h"

namespace data {

namespace {

const QString kLoadFailedText = QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika");
const QString kLoadFailedCaption = QStringLiteral("Błąd!");
const QString kRecordShape = QStringLiteral("nazwa, kod, kod nadrzędny, rodzaj");

QString lineRange(qsizetype first, qsizetype last)
{
    return first == last ? QStringLiteral("wiersz %1").arg(first)
                         : QStringLiteral("wiersze %1–%2").arg(first).arg(last);
}

// Why the database refused the record at `first` (0-based line of its name): a number field
// that is no whole number, named in Polish, else the database's own words.
QString refusedRecordText(const QStringList& lines, qsizetype first, const std::exception& e)
{
    static const char* const kNumberFields[] = {"kod", "kod nadrzędny", "rodzaj"};
    QString why;
    for (int i = 0; i < 3 && why.isEmpty(); ++i) {
        const QString& field = lines[first + 1 + i];
        bool whole = false;
        bool number = false;
        field.trimmed().toLongLong(&whole);
        field.trimmed().toDouble(&number); // the database rounds a fraction: no fault of its own
        if (!whole && !number)
            why = QStringLiteral("w wierszu %1 %2 „%3” nie jest liczbą całkowitą")
                      .arg(first + 2 + i)
                      .arg(QString::fromUtf8(kNumberFields[i]), field);
    }
    if (why.isEmpty()) {
        const auto* fbError = dynamic_cast<const fb::Error*>(&e);
        why = fbError ? fbError->message() : QString::fromUtf8(e.what());
    }
    return QStringLiteral("Pozycja z wierszy %1–%2 pliku nie została wczytana: %3.")
        .arg(first + 1)
        .arg(first + 4)
        .arg(why);
}

} // namespace

std::optional<RepeatedCode> findRepeatedCode(const QStringList& lines)
{
    std::map<qint64, int> firstLine; // code -> file line of its first record
    for (qsizetype record = 0; (record + 1) * 4 <= lines.size(); ++record) {
        const int line = int(record * 4 + 2); // the code is the second line of a record
        bool number = false;
        const qint64 code = lines[line - 1].trimmed().toLongLong(&number);
        if (!number)
            continue; // not a code at all: the database refuses it
        const auto [at, first] = firstLine.emplace(code, line);
        if (!first)
            return RepeatedCode{code, line, at->second};
    }
    return std::nullopt;
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList dictionaryFileLines(const QByteArray& bytes)
{
    static const QByteArray kBom("\xEF\xBB\xBF");
    const qsizetype skip = bytes.startsWith(kBom) ? kBom.size() : 0;
    return splitTextLines(core::decodeWindows1250(bytes.constData() + skip, bytes.size() - skip));
}

bool loadDictionaryInteractive(Session& session, core::Prompter& p, const std::function<QString()>& chooseFile,
                               const std::function<bool(const QString& path)>& load)
{
    p.warning(QStringLiteral("Zaczytanie nowego słownika spowoduje zmiany w składnikach kapitału pożyczkowego!"),
              QStringLiteral("Ostrzeżenie !"));
    if (!p.question(QStringLiteral("Czy na pewno chcesz zaczytać nowy słownik?"), QStringLiteral("Pytanie")))
        return false;
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return false;
    return load ? load(path) : loadDictionary(session, p, path);
}

bool loadDictionary(Session& session, core::Prompter& prompter, const QString& filePath, core::Progress* progress)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Nie można otworzyć pliku %1: %2").arg(filePath, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Nie można odczytać pliku %1: %2").arg(filePath, file.errorString()).toStdString());
    file.close();

    auto refuse = [&](const QString& reason) {
        prompter.warning(kLoadFailedText + QLatin1Char('\r') + reason, kLoadFailedCaption);
        return false;
    };

    // Refused before anything is deleted: the dictionary stays as it was.
    static const QByteArray kBom("\xEF\xBB\xBF");
    // Read as Windows-1250, a UTF-8 file would load "KapitaĹ‚" for "Kapitał".
    if (core::looksLikeUtf8(bytes.startsWith(kBom) ? bytes.mid(kBom.size()) : bytes))
        return refuse(QStringLiteral("Plik słownika jest zapisany w kodowaniu UTF-8, a musi być zapisany "
                                     "w kodowaniu Windows-1250."));
    QStringList lines = dictionaryFileLines(bytes);
    bytes = QByteArray();
    // Empty lines after the last whole record are no record; anything else there is a record cut
    // short (a file cut in a download or a copy), which would silently be lost.
    const qsizetype whole = lines.size() - lines.size() % 4;
    for (qsizetype i = whole; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            return refuse(QStringLiteral("Plik kończy się niepełną pozycją (%1 z %2): pozycja ma cztery wiersze "
                                         "(%3). Plik mógł zostać ucięty.")
                              .arg(lineRange(whole + 1, lines.size()))
                              .arg(lines.size())
                              .arg(kRecordShape));
    lines.resize(whole);
    if (lines.isEmpty())
        return refuse(QStringLiteral("Plik nie zawiera żadnej pozycji słownika (pozycja to cztery wiersze: %1).")
                          .arg(kRecordShape));
    // A repeated code would put its components twice into every report of the group.
    if (const std::optional<RepeatedCode> r = findRepeatedCode(lines))
        return refuse(QStringLiteral("Kod %1 powtarza się w wierszu %2 pliku (pierwszy raz w wierszu %3).")
                          .arg(r->code)
                          .arg(r->line)
                          .arg(r->firstLine));

    std::optional<QString> refused;
    {
        // A write of its own holding the database's write lock: its rollback cannot undo
        // unrelated work, and two loads (or a load and an import) never mix.
        WriteScope scope(session.db);
        fb::Transaction& tr = scope.transaction();
        fb::Query(tr, QStringLiteral("delete from Slowniki")).execute();
        fb::Query insert(tr, QStringLiteral("insert into Slowniki (Nazwa,Kod,Grupa,Rodzaj) values (:d0,:d1,:d2,:d3)"));
        const qsizetype records = lines.size() / 4;
        for (qsizetype r = 0; r < records; ++r) {
            const qsizetype first = r * 4;
            try {
                for (int i = 0; i < 4; ++i)
                    insert.bindText(i, lines[first + i]);
                insert.execute();
            } catch (const std::exception& e) {
                // The first refused record ends the load: it is rolled back whatever follows.
                refused = refusedRecordText(lines, first, e);
                break;
            }
            if (progress && (r % 256 == 0 || r + 1 == records)) {
                progress->setValue(int((r + 1) * 100 / records));
                progress->pulse();
            }
        }
        if (!refused)
            scope.commit();
    }
    // Told once the outcome is stored (or rolled back) and the lock is free again.
    if (refused)
        return refuse(*refused);
    prompter.information(QStringLiteral("Nowy słownik zaczytany prawidłowo"));
    return true;
}

} // namespace data
