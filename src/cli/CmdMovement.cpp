// tarvors-cli movement FROM1 TO1 FROM2 TO2 [--format text|csv|json]: how the contracts moved between
// the rows of tab "Aktywne i stracone pożyczki" from one imported period to another, from the two
// periods' contract registers. Needs only the reporting database.
#include <algorithm>
#include <functional>

#include "cli/Commands.h"
#include "core/Formats.h"
#include "data/ContractRegister.h"
#include "data/Movement.h"
#include "data/Periods.h"
#include "data/ReadSnapshot.h"
#include "period/PeriodData.h"

namespace {

using data::MoveState;

const QString kNoTableText = QStringLiteral(
    "Baza danych sprawozdań nie ma jeszcze rejestru umów: wykonaj „tarvors-cli upgrade” i zaimportuj okresy ponownie.");
const QString kNoRegisterText = QStringLiteral(
    "Okres %1 – %2 nie ma rejestru umów: został zaimportowany wcześniej, niż program zaczął go zapisywać. Zaimportuj "
    "okres ponownie.");

MoveState state(int i)
{
    return MoveState(i);
}

QString periodJson(const core::Period& p)
{
    return QStringLiteral("{\"od\": \"%1\", \"do\": \"%2\"}")
        .arg(p.first().toString(Qt::ISODate), p.last().toString(Qt::ISODate));
}

QString multiRowJson(const std::vector<data::MultiRowContract>& list)
{
    QStringList items;
    for (const data::MultiRowContract& c : list)
        items << QStringLiteral("{\"umowa\": %1, \"klient\": %2, \"wiersze\": %3}")
                     .arg(c.id)
                     .arg(core::jsonString(c.client), core::jsonString(c.rows));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Every non-empty cell with its contracts, exact amounts with '.'.
QString asJson(const data::Movement& m, const core::Period& p1, const core::Period& p2)
{
    QStringList cells;
    for (int a = 0; a < data::kMoveStates; ++a)
        for (int b = 0; b < data::kMoveStates; ++b) {
            const data::MovementCell& c = m.cell(state(a), state(b));
            if (c.contracts.empty())
                continue;
            QStringList contracts;
            for (const data::MovedContract& k : c.contracts)
                contracts << QStringLiteral("{\"umowa\": %1, \"klient\": %2, \"saldo1\": %3, \"saldo2\": %4}")
                                 .arg(k.id)
                                 .arg(core::jsonString(k.client), core::exactNumber(k.balance1),
                                      core::exactNumber(k.balance2));
            cells << QStringLiteral(
                         "    {\"z\": \"%1\", \"do\": \"%2\", \"liczba\": %3, \"saldo1\": %4, \"saldo2\": %5,\n"
                         "     \"umowy\": [\n      %6\n     ]}")
                         .arg(data::moveStateKey(state(a), false), data::moveStateKey(state(b), true))
                         .arg(c.count())
                         .arg(core::exactNumber(c.value1), core::exactNumber(c.value2),
                              contracts.join(QStringLiteral(",\n      ")));
        }
    return QStringLiteral("{\n  \"okres1\": %1,\n  \"okres2\": %2,\n  \"komorki\": [\n%3\n  ],\n"
                          "  \"w_kilku_wierszach1\": %4,\n  \"w_kilku_wierszach2\": %5\n}\n")
        .arg(periodJson(p1), periodJson(p2), cells.join(QStringLiteral(",\n")), multiRowJson(m.multiRow1),
             multiRowJson(m.multiRow2));
}

// One line per non-empty cell.
QString asCsv(const data::Movement& m)
{
    QString out = QStringLiteral("z,do,liczba,saldo1,saldo2,umowy\n");
    for (int a = 0; a < data::kMoveStates; ++a)
        for (int b = 0; b < data::kMoveStates; ++b) {
            const data::MovementCell& c = m.cell(state(a), state(b));
            if (c.contracts.empty())
                continue;
            QStringList ids;
            for (const data::MovedContract& k : c.contracts)
                ids << QString::number(k.id);
            out += QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                       .arg(data::moveStateKey(state(a), false), data::moveStateKey(state(b), true))
                       .arg(c.count())
                       .arg(core::exactNumber(c.value1), core::exactNumber(c.value2), ids.join(QLatin1Char(' ')));
        }
    return out;
}

// A table of the terminal: the first period's states down, the second's across, with totals.
QString matrix(const QString& title, const data::Movement& m,
               const std::function<QString(const data::MovementCell&)>& cellText,
               const std::function<QString(const std::vector<const data::MovementCell*>&)>& totalText)
{
    std::vector<QStringList> rows;
    QStringList head{QStringLiteral("okres 1 \\ okres 2")};
    for (int b = 0; b < data::kMoveStates; ++b)
        head << data::moveStateLabel(state(b), true);
    head << QStringLiteral("razem");
    rows.push_back(head);
    std::array<std::vector<const data::MovementCell*>, data::kMoveStates> columns;
    std::vector<const data::MovementCell*> all;
    for (int a = 0; a < data::kMoveStates; ++a) {
        QStringList line{data::moveStateLabel(state(a), false)};
        std::vector<const data::MovementCell*> row;
        for (int b = 0; b < data::kMoveStates; ++b) {
            const data::MovementCell& c = m.cell(state(a), state(b));
            line << cellText(c);
            row.push_back(&c);
            columns[size_t(b)].push_back(&c);
            all.push_back(&c);
        }
        line << totalText(row);
        rows.push_back(line);
    }
    QStringList total{QStringLiteral("razem")};
    for (const auto& column : columns)
        total << totalText(column);
    total << totalText(all);
    rows.push_back(total);

    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& r : rows)
        for (qsizetype i = 0; i < r.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], r[i].size());
    QString out = title + QLatin1Char('\n');
    for (const QStringList& r : rows) {
        QStringList cells;
        for (qsizetype i = 0; i < r.size(); ++i)
            cells << (i == 0 ? r[i].leftJustified(widths[0]) : r[i].rightJustified(widths[size_t(i)]));
        out += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return out;
}

QString multiRowText(const core::Period& p, const std::vector<data::MultiRowContract>& list)
{
    if (list.empty())
        return {};
    QString out = QStringLiteral("\nUmowy w kilku wierszach zakładki w okresie %1 – %2 (w tabeli liczone raz, w "
                                 "pierwszym z: stracone, wypowiedziane, opóźnione): %3\n")
                      .arg(p.firstText(), p.lastText())
                      .arg(list.size());
    for (const data::MultiRowContract& c : list)
        out += QStringLiteral("  %1%2: %3\n")
                   .arg(c.id)
                   .arg(c.client.isEmpty() ? QString() : QLatin1Char(' ') + c.client, c.rows);
    return out;
}

QString asText(const data::Movement& m, const core::Period& p1, const core::Period& p2)
{
    const auto count = [](const data::MovementCell& c) { return QString::number(c.count()); };
    const auto countTotal = [](const std::vector<const data::MovementCell*>& cs) {
        qint64 n = 0;
        for (const data::MovementCell* c : cs)
            n += c->count();
        return QString::number(n);
    };
    const auto value = [](bool second) {
        return [second](const data::MovementCell& c) { return core::moneyText(second ? c.value2 : c.value1); };
    };
    const auto valueTotal = [](bool second) {
        return [second](const std::vector<const data::MovementCell*>& cs) {
            core::Money v;
            for (const data::MovementCell* c : cs)
                v += second ? c->value2 : c->value1;
            return core::moneyText(v);
        };
    };
    QString out = QStringLiteral("Przepływy umów między okresem 1 (%1 – %2) a okresem 2 (%3 – %4)\n\n")
                      .arg(p1.firstText(), p1.lastText(), p2.firstText(), p2.lastText());
    out += matrix(QStringLiteral("Liczba umów"), m, count, countTotal);
    out += QLatin1Char('\n') + matrix(QStringLiteral("Saldo na koniec okresu 1"), m, value(false), valueTotal(false));
    out += QLatin1Char('\n') + matrix(QStringLiteral("Saldo na koniec okresu 2"), m, value(true), valueTotal(true));
    out += multiRowText(p1, m.multiRow1) + multiRowText(p2, m.multiRow2);
    return out;
}

int runMovement(const cli::CliArgs& args)
{
    if (args.positional.size() != 4)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD1 DO1 OD2 DO2 (MM/RRRR) dwóch okresów")};
    const QString format =
        args.isSet(QStringLiteral("format")) ? args.value(QStringLiteral("format")) : QStringLiteral("text");
    if (format != QLatin1String("text") && format != QLatin1String("json") && format != QLatin1String("csv"))
        throw cli::UsageError{QStringLiteral("nieznany format „%1” (dozwolone: text, csv, json)").arg(format)};
    std::array<core::Period, 2> periods;
    for (int i = 0; i < 2; ++i)
        periods[size_t(i)] = cli::periodOf(args.positional[qsizetype(2) * i], args.positional[qsizetype(2) * i + 1]);
    auto session = cli::openSession(false);
    const data::ReadSnapshot snapshot(session->db); // both registers from one committed state
    fb::Transaction& tr = session->db.reporting();
    if (!data::hasRegisterTable(tr)) {
        cli::printErr(kNoTableText + QLatin1Char('\n'));
        return cli::kFailure;
    }
    std::array<std::vector<data::RegisterRow>, 2> registers;
    for (int i = 0; i < 2; ++i) {
        const core::Period& p = periods[size_t(i)];
        const std::optional<int> id = data::findPeriod(tr, p);
        if (!id) {
            cli::printErr(QStringLiteral("%1 – %2: ").arg(p.firstText(), p.lastText()) + period::kNotImportedText
                          + QLatin1Char('\n'));
            return cli::kFailure;
        }
        std::optional<std::vector<data::RegisterRow>> rows = data::storedRegister(tr, *id);
        if (!rows) {
            cli::printErr(kNoRegisterText.arg(p.firstText(), p.lastText()) + QLatin1Char('\n'));
            return cli::kFailure;
        }
        registers[size_t(i)] = std::move(*rows);
    }
    const data::Movement m = data::computeMovement(registers[0], registers[1]);
    cli::printOut(format == QLatin1String("json")  ? asJson(m, periods[0], periods[1])
                  : format == QLatin1String("csv") ? asCsv(m)
                                                   : asText(m, periods[0], periods[1]));
    return cli::kSuccess;
}

cli::CliRegistrar reg(
    {"movement",
     "OD1 DO1 OD2 DO2 [--format FORMAT]",
     "pokazuje przepływy umów między dwoma okresami",
     "Porównuje rejestry umów dwóch zaimportowanych okresów i pokazuje, jak umowy przeszły między wierszami "
     "zakładki „Aktywne i stracone pożyczki”: spłacane terminowo, opóźnione 31–90 dni, opóźnione ponad 90 dni, "
     "wypowiedziane, stracone. Wiersze tabeli to stan umowy w okresie 1 (oraz „nowe”: umowy, których w okresie 1 "
     "nie było w żadnym wierszu), kolumny to stan w okresie 2 (oraz „spłacone lub nieaktywne”: umowy, których w "
     "okresie 2 nie ma w żadnym wierszu).\n\n"
     "Umowa jest w wierszu, gdy ma w rejestrze jego znacznik i saldo większe od zera. Umowa w kilku wierszach "
     "naraz (np. aktywna i stracona w ostatnim dniu okresu) jest liczona raz, w pierwszym z: stracone, "
     "wypowiedziane, opóźnione ponad 90 dni, opóźnione 31–90 dni, spłacane terminowo; takie umowy są wypisane "
     "pod tabelą. Każda umowa ma saldo na koniec obu okresów (zero poza wierszami), więc sumy wierszy tabeli "
     "są liczbami i wartościami zakładki okresu 1, a sumy kolumn – okresu 2 (mniejszymi tylko o drugi i "
     "kolejny wiersz takich umów).\n\n"
     "Format text (domyślny) to trzy tabele: liczba umów, saldo na koniec okresu 1 i saldo na koniec okresu 2. "
     "Format csv ma wiersz na niepustą komórkę: z, do, liczba, saldo1, saldo2 i numery umów. Format json "
     "zawiera okresy, niepuste komórki z listą umów (numer, klient, oba salda) i umowy w kilku wierszach. "
     "Kończy się kodem 1, gdy któregoś okresu nie ma w bazie albo nie ma on rejestru umów.",
     {QCommandLineOption(QStringLiteral("format"), QStringLiteral("text, csv albo json"), QStringLiteral("FORMAT"))},
     runMovement});

} // namespace
