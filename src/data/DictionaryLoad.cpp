#include "data/DictionaryLoad.h"

#include <QFile>

#include <array>
#include <stdexcept>

#include "core/Codepage.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace data {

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

bool loadDictionaryInteractive(Session& session, const std::function<QString()>& chooseFile)
{
    core::Prompter& p = *session.prompter;
    p.warning(QStringLiteral("Zaczytanie nowego słownika spowoduje zmiany w składnikach kapitału pożyczkowego!"),
              QStringLiteral("Ostrzeżenie !"));
    if (!p.question(QStringLiteral("Czy na pewno chcesz zaczytać nowy słownik?"), QStringLiteral("Pytanie")))
        return false;
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return false;
    return loadDictionary(session, path);
}

bool loadDictionary(Session& session, const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Nie można otworzyć pliku %1: %2")
                                     .arg(filePath, file.errorString())
                                     .toStdString());
    const QStringList lines = splitTextLines(core::decodeWindows1250(file.readAll()));
    file.close();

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
        session.prompter->warning(QStringLiteral("Wystąpiły błędy podczas wczytywania nowego składnika"),
                                  QStringLiteral("Błąd!"));
        tr.rollback();
        return false;
    }
    session.prompter->information(QStringLiteral("Nowy słownik zaczytany prawidłowo"));
    tr.commit();
    return true;
}

} // namespace data
