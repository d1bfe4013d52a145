// tarvors-cli show FROM TO [--format text|json|csv]: opens an imported period and prints every
// field of the five tabs. The text form is for reading: the window's labels and its way of
// showing numbers, then the capital components and sources. The JSON and CSV forms are for
// programs: the window's field names, numbers written exactly with '.' whatever the locale.
#include <QDate>

#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "core/Catalogue.h"
#include "core/Formats.h"
#include "period/Capital.h"

namespace {

// clang-format off
const std::pair<core::Tab, const char*> kTabs[] = {
    {core::Tab::DaneFunduszu, "Dane Funduszu"},
    {core::Tab::KapitalPozyczkowy, "Kapitał pożyczkowy"},
    {core::Tab::Zasady, "Zasady gospodarowania"},
    {core::Tab::DaneZbiorcze, "Dane zbiorcze"},
    {core::Tab::AktywneStracone, "Aktywne i stracone pożyczki"},
};
// clang-format on

// A field's value for programs: a number, a text, or nothing (an empty field).
struct Plain {
    enum Kind { Empty, Number, Text } kind = Empty;
    QString text;
};

Plain plainValue(const core::PeriodSheet& sheet, const core::FieldInfo& f)
{
    switch (f.kind) {
    case core::FieldKind::Text: return {Plain::Text, sheet.text(f.name)};
    case core::FieldKind::Count: {
        const auto c = sheet.count(f.name);
        return c ? Plain{Plain::Number, QString::number(*c)} : Plain{};
    }
    case core::FieldKind::Value:
    case core::FieldKind::Ratio: {
        const auto v = sheet.value(f.name);
        return v ? Plain{Plain::Number, core::exactNumber(*v)} : Plain{};
    }
    case core::FieldKind::Date: {
        const QDate d = sheet.date(f.name);
        return d.isValid() ? Plain{Plain::Text, d.toString(Qt::ISODate)} : Plain{};
    }
    }
    return {};
}

QString asJson(const core::ShownPeriod& s)
{
    QStringList members{QStringLiteral("\"od\": ") + core::jsonString(s.period.period.firstText()),
                        QStringLiteral("\"do\": ") + core::jsonString(s.period.period.lastText())};
    for (const core::FieldInfo& f : core::fields()) {
        const Plain v = plainValue(s.sheet, f);
        const QString value = v.kind == Plain::Empty    ? QStringLiteral("null")
                              : v.kind == Plain::Number ? v.text
                                                        : core::jsonString(v.text);
        members << core::jsonString(f.name) + QStringLiteral(": ") + value;
    }
    return QStringLiteral("{\n  ") + members.join(QStringLiteral(",\n  ")) + QStringLiteral("\n}\n");
}

QString asCsv(const core::ShownPeriod& s)
{
    QString out = QStringLiteral("pole,etykieta,wartość\n");
    // A number stays a number ("-300.00"); only texts are made safe for a spreadsheet.
    const auto row = [&out](const QString& name, const QString& label, const Plain& value) {
        out += core::csvCell(name) + QLatin1Char(',') + core::csvCell(label) + QLatin1Char(',')
               + (value.kind == Plain::Text ? core::csvCell(value.text) : value.text) + QLatin1Char('\n');
    };
    row(QStringLiteral("od"), QStringLiteral("Pierwszy dzień okresu"), {Plain::Text, s.period.period.firstText()});
    row(QStringLiteral("do"), QStringLiteral("Ostatni dzień okresu"), {Plain::Text, s.period.period.lastText()});
    for (const core::FieldInfo& f : core::fields())
        row(f.name, core::fieldLabel(f.name), plainValue(s.sheet, f));
    return out;
}

// As the window shows it: currency fields in the money format, the rest as their field shows them.
QString shownValue(const core::PeriodSheet& sheet, const core::FieldInfo& f)
{
    if (f.currency && f.kind == core::FieldKind::Value) {
        const auto v = sheet.value(f.name);
        return v ? core::moneyText(*v) : QString();
    }
    return sheet.displayText(f.name);
}

QString asText(data::Session& session, core::ShownPeriod& s)
{
    QString out = QStringLiteral("Okres: %1 – %2\n").arg(s.period.period.firstText(), s.period.period.lastText());
    for (const auto& [tab, caption] : kTabs) {
        out += QStringLiteral("\n[") + QString::fromUtf8(caption) + QStringLiteral("]\n");
        for (const core::FieldInfo& f : core::fields())
            if (f.tab == tab)
                out += core::fieldLabel(f.name) + QStringLiteral(": ") + shownValue(s.sheet, f) + QLatin1Char('\n');
        if (tab != core::Tab::KapitalPozyczkowy)
            continue;
        for (const core::DictEntry& group : s.groups) {
            const period::GroupView v = period::pickGroup(session, s, group.nazwa);
            for (const period::ComponentRow& r : v.rows)
                out += QStringLiteral("Składnik: ") + group.nazwa + QStringLiteral(" | ") + r.skladnik
                       + QStringLiteral(" | ") + (r.wartosc ? core::moneyText(*r.wartosc) : QString())
                       + QStringLiteral(" | ") + r.szczegoly + QLatin1Char('\n');
        }
        for (const core::CapitalSource& src : period::sources(session, s))
            out += QStringLiteral("Źródło kapitału: ") + src.nazwa + QStringLiteral(" | ") + core::moneyText(src.kwota)
                   + QLatin1Char('\n');
    }
    return out;
}

int runShow(const cli::CliArgs& args)
{
    if (args.positional.size() != 2)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR)")};
    const QString format =
        args.isSet(QStringLiteral("format")) ? args.value(QStringLiteral("format")) : QStringLiteral("text");
    if (format != QLatin1String("text") && format != QLatin1String("json") && format != QLatin1String("csv"))
        throw cli::UsageError{QStringLiteral("nieznany format „%1” (dozwolone: text, json, csv)").arg(format)};
    auto opened = cli::openPeriodOf(args.positional[0], args.positional[1]);
    if (!opened)
        return cli::kFailure;
    cli::printOut(format == QLatin1String("json")  ? asJson(opened->shown)
                  : format == QLatin1String("csv") ? asCsv(opened->shown)
                                                   : asText(*opened->session, opened->shown));
    return cli::kSuccess;
}

cli::CliRegistrar reg({"show",
                       "OD DO [--format FORMAT]",
                       "pokazuje dane zaimportowanego okresu",
                       "Otwiera zaimportowany okres jak przycisk „Edycja okresu” i wypisuje wszystkie pola pięciu "
                       "zakładek.\n\n"
                       "Format text (domyślny) jest do czytania: etykiety pól i liczby tak, jak pokazuje je okno, "
                       "a po nich składniki i źródła kapitału. Format json to jeden obiekt: klucze to nazwy pól "
                       "okna (np. Jvl_mik), liczby są liczbami JSON zapisanymi dokładnie (kwoty z co najmniej "
                       "dwoma miejscami po kropce), teksty napisami, puste pola wartością null; klucze od i do "
                       "podają pierwszy i ostatni dzień okresu (RRRR-MM-DD). Format csv (UTF-8, przecinki, "
                       "wiersz nagłówka) ma wiersz na pole: nazwa, etykieta, wartość w tej samej postaci co w json.",
                       {QCommandLineOption(QStringLiteral("format"), QStringLiteral("text, json albo csv"),
                                           QStringLiteral("FORMAT"))},
                       runShow});

} // namespace
