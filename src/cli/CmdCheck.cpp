// tarvors-cli check FROM TO [--format text|json]: the report check of an imported period, the
// same one "Zapisz do pliku" shows before the XML file is written. Exit code 4 when it found an
// error, 0 when only notes or nothing, 1 when it could not run.
#include "check/ReportCheck.h"
#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "core/Formats.h"

namespace {

QString asText(const std::vector<check::Finding>& findings)
{
    QString out;
    int errors = 0;
    for (const check::Finding& f : findings) {
        out += check::findingLine(f) + QLatin1Char('\n');
        errors += f.severity == check::Severity::Error ? 1 : 0;
    }
    if (findings.empty())
        return QStringLiteral("Nie znaleziono błędów ani uwag.\n");
    return out + QStringLiteral("Błędy: %1, uwagi: %2.\n").arg(errors).arg(int(findings.size()) - errors);
}

QString asJson(const std::vector<check::Finding>& findings)
{
    if (findings.empty())
        return QStringLiteral("[]\n");
    const auto textOrNull = [](const QString& t) { return t.isEmpty() ? QStringLiteral("null") : core::jsonString(t); };
    QStringList objects;
    for (const check::Finding& f : findings)
        objects << QStringLiteral("  {\"poziom\": %1, \"pole\": %2, \"umowa\": %3, \"tekst\": %4}")
                       .arg(core::jsonString(check::severityWord(f.severity)), textOrNull(f.field),
                            textOrNull(f.contract), core::jsonString(f.text));
    return QStringLiteral("[\n") + objects.join(QStringLiteral(",\n")) + QStringLiteral("\n]\n");
}

int runCheck(const cli::CliArgs& args)
{
    if (args.positional.size() != 2)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR)")};
    const QString format =
        args.isSet(QStringLiteral("format")) ? args.value(QStringLiteral("format")) : QStringLiteral("text");
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        throw cli::UsageError{QStringLiteral("nieznany format „%1” (dozwolone: text, json)").arg(format)};
    auto opened = cli::openPeriodOf(args.positional[0], args.positional[1]);
    if (!opened)
        return cli::kFailure;
    const std::vector<check::Finding> findings = check::checkShownPeriod(*opened->session, opened->shown);
    cli::printOut(format == QLatin1String("json") ? asJson(findings) : asText(findings));
    return check::hasErrors(findings) ? cli::kCheckFoundErrors : cli::kSuccess;
}

cli::CliRegistrar
    reg({"check",
         "OD DO [--format FORMAT]",
         "sprawdza sprawozdanie okresu przed wysłaniem",
         "Sprawdza zaimportowany okres tak jak przycisk „Zapisz do pliku” przed zapisem pliku XML i "
         "wypisuje znalezione problemy, po jednym w wierszu: „BŁĄD” (sprawozdania nie należy wysyłać "
         "w tej postaci) albo „UWAGA” (warto sprawdzić), z nazwą pola okna lub numerem umowy.\n\n"
         "Sprawdzane są m.in.: kompletność importu, odpowiedzi na wszystkie zasady gospodarowania, "
         "cyfra kontrolna NIP, postać numeru KRS lub REGON, zgodność sum bloków danych zbiorczych "
         "(różnice wyjaśnione umowami z rejestru), liczby zmienione po imporcie, znaki niedozwolone "
         "w pliku XML, składniki kapitału bez wartości i współczynnik strat.\n\n"
         "Kod wyjścia 0, gdy nie ma żadnego BŁĘDU (same uwagi albo nic), 4, gdy jest co najmniej "
         "jeden BŁĄD, 1, gdy sprawdzenia nie dało się wykonać (np. okres nie był importowany). Format "
         "json to lista obiektów z kluczami poziom, pole, umowa i tekst.",
         {QCommandLineOption(QStringLiteral("format"), QStringLiteral("text albo json"), QStringLiteral("FORMAT"))},
         runCheck});

} // namespace
