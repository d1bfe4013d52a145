#include "data/DictionaryLoad.h"

#include <QFile>

#include <array>
#include <map>
#include <stdexcept>

#include "core/Codepage.h"
#include "core/Prompter.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace data {

namespace {

const QString kLoadFailedText = QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika");
const QString kLoadFailedCaption = QStringLiteral("Błąd!");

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
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool loadDictionaryInteractive(Session& session, core::Prompter& p, const std::function<QString()>& chooseFile)
{
    p.warning(QStringLiteral("Zaczytanie nowego słownika spowoduje zmiany w składnikach kapitału pożyczkowego!"),
              QStringLiteral("Ostrzeżenie !"));
    if (!p.question(QStringLiteral("Czy na pewno chcesz zaczytać nowy słownik?"), QStringLiteral("Pytanie")))
        return false;
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return false;
    return loadDictionary(session, p, path);
}

bool loadDictionary(Session& session, core::Prompter& prompter, const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Nie można otworzyć pliku %1: %2").arg(filePath, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    file.close();

    // Refused before anything is deleted: the dictionary stays as it was.
    auto refuse = [&](const QString& reason) {
        prompter.warning(kLoadFailedText + QLatin1Char('\r') + reason, kLoadFailedCaption);
        return false;
    };
    // Read as Windows-1250, a UTF-8 file would load "KapitaĹ‚" for "Kapitał".
    if (core::looksLikeUtf8(bytes))
        return refuse(QStringLiteral("Plik słownika jest zapisany w kodowaniu UTF-8, a musi być zapisany "
                                     "w kodowaniu Windows-1250."));
    const QStringList lines = splitTextLines(core::decodeWindows1250(bytes));
    // A repeated code would put its components twice into every report of the group.
    if (const std::optional<RepeatedCode> r = findRepeatedCode(lines))
        return refuse(QStringLiteral("Kod %1 powtarza się w wierszu %2 pliku (pierwszy raz w wierszu %3).")
                          .arg(r->code)
                          .arg(r->line)
                          .arg(r->firstLine));

    // Its own transaction: the rollback must not undo unrelated work of the reporting one.
    fb::Transaction tr(session.db.ksu);
    tr.start();
    {
        fb::Query del(tr, QStringLiteral("delete from Slowniki"));
        del.execute();
    }

    fb::Query insert(tr, QStringLiteral("insert into Slowniki (Nazwa,Kod,Grupa,Rodzaj) values (:d0,:d1,:d2,:d3)"));
    std::array<QString, 4> fields;
    int counter = 1;
    bool failed = false;
    for (const QString& line : lines) {
        try {
            fields[size_t(counter - 1)] = line;
            if (counter == 4) {
                for (int i = 0; i < 4; ++i)
                    insert.bindText(i, fields[size_t(i)]);
                insert.execute();
                counter = 0;
            }
            ++counter;
        } catch (const std::exception&) {
            // The counter stays: the next line replaces the field at the same place.
            failed = true;
        }
    }

    if (failed) {
        prompter.warning(kLoadFailedText, kLoadFailedCaption);
        tr.rollback();
        return false;
    }
    prompter.information(QStringLiteral("Nowy słownik zaczytany prawidłowo"));
    tr.commit();
    return true;
}

} // namespace data
