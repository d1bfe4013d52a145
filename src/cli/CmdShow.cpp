// tarvors-cli show FROM TO: opens an imported period and prints every tab's figures as the
// window shows them, one "field: value" line each, then the capital components and sources.
#include <QTextStream>

#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "core/Catalogue.h"
#include "core/Formats.h"
#include "import/FundData.h"
#include "period/Capital.h"

namespace {

int runShow(const QStringList& args)
{
    if (args.size() != 2)
        throw cli::UsageError{QStringLiteral("show needs FROM and TO (MM/YYYY)")};
    auto session = cli::openPeriodOf(args[0], args[1]);
    if (!session)
        return 1;

    QTextStream out(stdout);
    out << "okres: " << session->period.startText << " - " << session->period.endText << "\n";
    for (const core::FieldInfo& f : core::fields())
        out << f.name << ": " << session->sheet.displayText(f.name) << "\n";
    for (const data::DictEntry& group : session->groups) {
        const period::GroupView v = period::pickGroup(*session, group.nazwa);
        for (const period::ComponentRow& r : v.rows)
            out << "skladnik: " << group.nazwa << " | " << r.skladnik << " | "
                << core::amountForm(r.wartosc.value_or(core::Money())) << " | " << r.szczegoly << "\n";
    }
    for (const import::CapitalSource& s : import::readSources(*session))
        out << "zrodlo: " << s.nazwa << " | " << core::amountForm(s.kwota) << "\n";
    return 0;
}

cli::CliRegistrar reg({"show", "show FROM TO   the figures of an imported period (months as MM/YYYY), every tab",
                       runShow});

} // namespace
