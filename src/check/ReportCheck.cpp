#include "check/ReportCheck.h"

#include <QHash>

#include <algorithm>

#include "check/IdNumbers.h"
#include "core/Catalogue.h"
#include "core/Formats.h"
#include "core/ShownPeriod.h"
#include "core/XmlText.h"
#include "data/ReadSnapshot.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "period/PeriodData.h"

namespace check {

namespace {

QString tabName(core::Tab tab)
{
    switch (tab) {
    case core::Tab::DaneFunduszu: return QStringLiteral("Dane Funduszu");
    case core::Tab::KapitalPozyczkowy: return QStringLiteral("Kapitał pożyczkowy");
    case core::Tab::Zasady: return QStringLiteral("Zasady gospodarowania");
    case core::Tab::DaneZbiorcze: return QStringLiteral("Dane zbiorcze");
    case core::Tab::AktywneStracone: return QStringLiteral("Aktywne i stracone pożyczki");
    }
    return {};
}

QString quoted(const QString& s)
{
    return QStringLiteral("„") + s + QStringLiteral("”");
}

// "Zasady gospodarowania: „Fundusz nie działa dla zysku”"
QString fieldRef(const QString& field)
{
    const core::FieldInfo* f = core::findField(field);
    return (f ? tabName(f->tab) + QStringLiteral(": ") : QString()) + quoted(core::fieldLabel(field).trimmed());
}

QString codePoint(const QString& text, qsizetype at)
{
    const char32_t c = text[at].isHighSurrogate() && at + 1 < text.size()
                           ? QChar::surrogateToUcs4(text[at], text[at + 1])
                           : text[at].unicode();
    return QStringLiteral("U+") + QString::number(qulonglong(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

class Findings {
public:
    void error(const QString& field, const QString& text) { add(Severity::Error, field, text); }
    void note(const QString& field, const QString& text) { add(Severity::Note, field, text); }
    void add(Severity s, const QString& field, const QString& text, const QString& contract = {})
    {
        list.push_back({s, field, contract, text});
    }
    std::vector<Finding> list;
};

// ---- the period's rows ------------------------------------------------------------------------

void checkStored(const data::StoredParts& stored, Findings& out)
{
    const std::pair<qint64, core::Tab> parts[] = {{stored.rules, core::Tab::Zasady},
                                                  {stored.statistics, core::Tab::DaneZbiorcze},
                                                  {stored.activeLost, core::Tab::AktywneStracone}};
    for (const auto& [rows, tab] : parts) {
        if (rows == 0)
            out.error({}, QStringLiteral("Okres nie został zaimportowany w całości: brak danych zakładki %1. "
                                         "Zaimportuj okres ponownie.")
                              .arg(quoted(tabName(tab))));
        else if (rows > 1)
            out.error({}, QStringLiteral("Okres ma %1 zapisy danych zakładki %2 zamiast jednego. Zaimportuj okres "
                                         "ponownie.")
                              .arg(rows)
                              .arg(quoted(tabName(tab))));
    }
    if (stored.capitalChange == 0)
        out.note({}, QStringLiteral("Okres nie ma zapisanej zmiany kapitału (zakładka „Kapitał pożyczkowy”): "
                                    "import nie doszedł do niej albo okres zaimportowała starsza wersja programu."));
}

// ---- Dane Funduszu --------------------------------------------------------------------------

void checkIdNumbers(const core::PeriodSheet& sheet, Findings& out)
{
    const QString nipField = QStringLiteral("e_nip_inst");
    const QString nip = sheet.text(nipField).trimmed();
    if (nip.isEmpty()) {
        out.note(nipField, fieldRef(nipField) + QStringLiteral(" nie jest wypełniony."));
    } else {
        const QString digits = digitsOf(nip);
        if (digits.size() != 10)
            out.error(nipField,
                      fieldRef(nipField) + QStringLiteral(" %1 nie składa się z dziesięciu cyfr.").arg(quoted(nip)));
        else if (!nipValid(digits))
            out.error(nipField, fieldRef(nipField) + QStringLiteral(" %1 ma błędną cyfrę kontrolną.").arg(digits));
    }

    const QString krsField = QStringLiteral("e_krs_inst");
    const QString krs = sheet.text(krsField).trimmed();
    if (krs.isEmpty())
        return;
    const QString digits = digitsOf(krs);
    if (krsForm(digits))
        return;
    if (digits.size() == 9 || digits.size() == 14) {
        if (!regonValid(digits))
            out.error(krsField,
                      fieldRef(krsField)
                          + QStringLiteral(" %1 ma postać numeru REGON, ale błędną cyfrę kontrolną.").arg(digits));
        return;
    }
    out.note(
        krsField,
        fieldRef(krsField)
            + QStringLiteral(" %1 nie ma postaci numeru KRS (10 cyfr) ani REGON (9 lub 14 cyfr).").arg(quoted(krs)));
}

// ---- texts the file cannot carry --------------------------------------------------------------

void checkXmlText(const QString& field, const QString& what, const QString& text, Findings& out)
{
    const qsizetype at = core::firstXmlForbidden(text);
    if (at < 0)
        return;
    out.note(field, what
                        + QStringLiteral(" zawiera znak, którego nie może zawierać plik XML (%1 na pozycji %2); "
                                         "w pliku będzie spacją.")
                              .arg(codePoint(text, at))
                              .arg(at + 1));
}

void checkTexts(const core::ReportValues& v, Findings& out)
{
    for (const core::FieldInfo& f : core::fields())
        if (f.kind == core::FieldKind::Text)
            checkXmlText(f.name, fieldRef(f.name), v.sheet.text(f.name), out);
    const QString capital = tabName(core::Tab::KapitalPozyczkowy) + QStringLiteral(": ");
    for (const core::CapitalSource& s : v.capital.sources)
        checkXmlText({}, capital + QStringLiteral("źródło kapitału ") + quoted(core::xmlSafe(s.nazwa)), s.nazwa, out);
    for (const core::CapitalGroup& g : v.capital.groups) {
        for (const core::CapitalComponent& c : g.rows) {
            const QString name = capital + QStringLiteral("składnik ") + quoted(core::xmlSafe(c.skladnik));
            checkXmlText({}, name, c.skladnik, out);
            checkXmlText({}, name + QStringLiteral(", jego szczegóły,"), c.szczegoly, out);
        }
    }
}

// ---- Kapitał pożyczkowy -----------------------------------------------------------------------

void checkCapital(const CheckInput& in, Findings& out)
{
    QHash<qint32, QString> groupNames;
    for (const core::DictEntry& g : in.groups)
        groupNames.insert(g.kod, g.nazwa);
    for (const data::ComponentRow& c : in.unvalued) {
        const QString group = groupNames.value(c.grupa);
        out.error({}, QStringLiteral("Kapitał pożyczkowy: składnik %1%2 nie ma wartości; w pliku byłoby 0.00.")
                          .arg(quoted(c.skladnik),
                               group.isEmpty() ? QString() : QStringLiteral(" (grupa %1)").arg(quoted(group))));
    }
    const core::PeriodSheet& sheet = in.values.sheet;
    if (!sheet.valueOrZero("Prz_kw").isZero() && sheet.text("Przyr_spad").trimmed().isEmpty())
        out.note(QStringLiteral("Przyr_spad"),
                 fieldRef(QStringLiteral("Przyr_spad")) + QStringLiteral(" jest pusta, choć kapitał się zmienił."));
}

// ---- Zasady gospodarowania ----------------------------------------------------------------------

void checkRules(const core::PeriodSheet& sheet, Findings& out)
{
    for (const core::Rule& r : core::rules()) {
        switch (r.kind) {
        case core::RuleKind::YesNo:
        case core::RuleKind::Requirement: {
            // The file takes the answer exactly as stored ("Tak " is not "Tak"), so the check does too.
            const QString answer = sheet.text(r.field);
            const QString written =
                r.kind == core::RuleKind::YesNo ? QStringLiteral("false") : QStringLiteral("nie_dotyczy");
            const core::FieldInfo* f = core::findField(r.field);
            if (answer.trimmed().isEmpty())
                out.error(r.field,
                          fieldRef(r.field) + QStringLiteral(": brak odpowiedzi; w pliku byłoby %1.").arg(written));
            else if (f && !f->items.contains(answer))
                out.error(r.field,
                          fieldRef(r.field)
                              + (f->items.contains(answer.trimmed())
                                     ? QStringLiteral(": odpowiedź %1 ma odstęp na początku albo na końcu, a "
                                                      "plik przyjmuje tylko odpowiedź z listy bez zmian; w "
                                                      "pliku byłoby %2.")
                                     : QStringLiteral(": odpowiedź %1 nie należy do listy; w pliku byłoby %2."))
                                    .arg(quoted(answer), written));
            break;
        }
        case core::RuleKind::Percent:
        case core::RuleKind::Amount:
        case core::RuleKind::Months: {
            const bool months = r.kind == core::RuleKind::Months;
            const bool empty = months ? !sheet.count(r.field).has_value() : !sheet.value(r.field).has_value();
            if (empty) {
                out.error(r.field, fieldRef(r.field) + QStringLiteral(": brak wartości."));
                break;
            }
            const bool zero = months ? sheet.countOrZero(r.field) == 0 : sheet.valueOrZero(r.field).isZero();
            if (zero && r.kind != core::RuleKind::Percent)
                out.note(r.field, fieldRef(r.field) + QStringLiteral(" wynosi 0."));
            break;
        }
        case core::RuleKind::Text: break; // "Inne" may stay empty
        }
    }
}

// ---- Dane zbiorcze ----------------------------------------------------------------------------

void checkFigure(const core::PeriodSheet& sheet, const QString& field, bool isCount, Findings& out)
{
    if (isCount) {
        const auto c = sheet.count(field);
        if (!c)
            out.error(field, fieldRef(field) + QStringLiteral(" jest puste; w pliku byłaby pusta liczba."));
        else if (*c < 0)
            out.error(field, fieldRef(field) + QStringLiteral(" jest ujemne (%1).").arg(*c));
    } else {
        const auto v = sheet.value(field);
        if (!v)
            out.note(field, fieldRef(field) + QStringLiteral(" jest puste; w pliku byłoby 0.00."));
        else if (*v < core::Money())
            out.error(field, fieldRef(field) + QStringLiteral(" jest ujemne (%1).").arg(core::moneyText(*v)));
    }
}

// Every loan of the period falls into exactly one amount band, so the band block is the whole
// the other blocks are compared with; the type block counts its social-economy column ("w tym")
// inside "Inne" already.
const core::Grouping& bandGrouping()
{
    return core::groupings()[3];
}

bool isSocialEconomy(int category)
{
    return category == 4;
}

void checkBlocks(const core::PeriodSheet& sheet, const std::vector<data::RegisterRow>* contracts, Findings& out)
{
    const auto& cats = core::categories();
    for (const core::Category& c : cats) {
        checkFigure(sheet, c.countField, true, out);
        checkFigure(sheet, c.valueField, false, out);
    }
    const core::Category& inne = cats[3];
    const core::Category& eko = cats[4];
    if (sheet.countOrZero(eko.countField) > sheet.countOrZero(inne.countField))
        out.error(eko.countField, fieldRef(eko.countField)
                                      + QStringLiteral(" (%1) jest większa niż %2 (%3), w której się zawiera.")
                                            .arg(sheet.countOrZero(eko.countField))
                                            .arg(quoted(inne.label))
                                            .arg(sheet.countOrZero(inne.countField)));
    if (sheet.valueOrZero(eko.valueField) > sheet.valueOrZero(inne.valueField))
        out.error(eko.valueField, fieldRef(eko.valueField)
                                      + QStringLiteral(" (%1) jest większa niż %2 (%3), w której się zawiera.")
                                            .arg(core::moneyText(sheet.valueOrZero(eko.valueField)), quoted(inne.label),
                                                 core::moneyText(sheet.valueOrZero(inne.valueField))));

    auto countTotal = [&](const core::Grouping& g) {
        qint64 t = 0;
        for (int m : g.members)
            if (!isSocialEconomy(m))
                t += sheet.countOrZero(cats[m].countField);
        return t;
    };
    auto valueTotal = [&](const core::Grouping& g) {
        core::Money t;
        for (int m : g.members)
            if (!isSocialEconomy(m))
                t += sheet.valueOrZero(cats[m].valueField);
        return t;
    };
    // What the totals add: the type block's "w tym" column is left out, being part of "Inne"
    // (the block's sum field in the window counts it twice).
    auto summed = [&](const core::Grouping& g) {
        for (int m : g.members)
            if (isSocialEconomy(m))
                return QStringLiteral("pola bloku bez %1 (zawiera się w %2)")
                    .arg(quoted(cats[m].label), quoted(inne.label));
        return QStringLiteral("pola bloku");
    };
    const core::Grouping& bands = bandGrouping();
    const qint64 bandCount = countTotal(bands);
    const core::Money bandValue = valueTotal(bands);
    for (size_t axis = 0; axis < core::groupings().size(); ++axis) {
        const core::Grouping& g = core::groupings()[axis];
        if (&g == &bands)
            continue;
        const qint64 count = countTotal(g);
        const core::Money value = valueTotal(g);
        if (!contracts) {
            if (count != bandCount)
                out.note(g.countSum, fieldRef(g.countSum)
                                         + QStringLiteral(": %5 dają razem %1, a blok %2 %3 (różnica %4); okres nie ma "
                                                          "rejestru umów, który wyjaśniłby różnicę.")
                                               .arg(count)
                                               .arg(quoted(bands.heading))
                                               .arg(bandCount)
                                               .arg(bandCount - count)
                                               .arg(summed(g)));
            if (value != bandValue)
                out.note(g.valueSum,
                         fieldRef(g.valueSum)
                             + QStringLiteral(": %5 dają razem %1, a blok %2 %3 (różnica %4); okres nie ma "
                                              "rejestru umów, który wyjaśniłby różnicę.")
                                   .arg(core::moneyText(value), quoted(bands.heading), core::moneyText(bandValue),
                                        core::moneyText(bandValue - value), summed(g)));
            continue;
        }
        // The contracts of the period without a category in this block, as the register has them.
        const auto a = data::RegisterAxis(axis);
        QStringList counted, paid;
        qint64 countedMissing = 0;
        core::Money paidMissing;
        for (const data::RegisterRow& r : *contracts) {
            if (!r.payout || r.category[axis] >= 0)
                continue;
            QStringList why;
            for (const QString& e : r.errors)
                if (e == data::errorTextOf(a))
                    why << e;
            // A contract without a client's name reads "1531 (Brak Daty dział)".
            QStringList about;
            if (!r.client.trimmed().isEmpty())
                about << r.client;
            about << (why.isEmpty() ? QStringLiteral("bez kategorii") : why.join(QStringLiteral(", ")));
            const QString item = QStringLiteral("%1 (%2)").arg(r.id).arg(about.join(QStringLiteral(", ")));
            if (r.counts) {
                ++countedMissing;
                counted << item;
            }
            paidMissing += *r.payout;
            paid << item;
        }
        auto explain = [&](const QString& field, const QString& totals, bool explained, const QStringList& list) {
            if (explained)
                out.note(field, fieldRef(field) + totals
                                    + QStringLiteral("; różnicę wyjaśniają umowy bez kategorii w tym bloku: %1.")
                                          .arg(list.join(QStringLiteral("; "))));
            else
                out.error(field,
                          fieldRef(field) + totals
                              + QStringLiteral("; rejestr umów nie wyjaśnia różnicy (umów bez kategorii w tym bloku: "
                                               "%1), liczby zmieniono po imporcie.")
                                    .arg(list.size()));
        };
        if (count != bandCount)
            explain(g.countSum,
                    QStringLiteral(": %5 dają razem %1, a blok %2 %3 (różnica %4)")
                        .arg(count)
                        .arg(quoted(bands.heading))
                        .arg(bandCount)
                        .arg(bandCount - count)
                        .arg(summed(g)),
                    bandCount - count == countedMissing, counted);
        if (value != bandValue)
            explain(g.valueSum,
                    QStringLiteral(": %5 dają razem %1, a blok %2 %3 (różnica %4)")
                        .arg(core::moneyText(value), quoted(bands.heading), core::moneyText(bandValue),
                             core::moneyText(bandValue - value), summed(g)),
                    (bandValue - value).roundedTo(2) == paidMissing.roundedTo(2), paid);
    }
}

bool isActiveLostField(const QString& name)
{
    for (const core::ActiveLostRow& r : core::activeLostRows())
        if (r.countField == name || r.valueField == name)
            return true;
    return false;
}

// Every count and value figure of tabs 4 and 5 against what the register gives it.
void checkAgainstRegister(const core::PeriodSheet& sheet, const std::vector<data::RegisterRow>& contracts,
                          bool statistics, bool activeLost, Findings& out)
{
    for (const data::RegisterField& f : data::registerFields()) {
        // The block sums are not stored (nor in the file): the member fields and the rows of tab 5.
        const bool member = core::groupingOfMember(f.name) != nullptr;
        if (member ? !statistics : !activeLost)
            continue;
        if (!member && !isActiveLostField(f.name))
            continue;
        const core::Money fromRegister = data::registerFigure(contracts, f.name);
        if (f.isCount) {
            const qint64 n = fromRegister.raw() / core::Money::Scale;
            if (sheet.countOrZero(f.name) != n)
                out.note(f.name,
                         fieldRef(f.name)
                             + QStringLiteral(" wynosi %1, a według rejestru umów %2: liczbę zmieniono po imporcie.")
                                   .arg(sheet.countOrZero(f.name))
                                   .arg(n));
        } else if (sheet.valueOrZero(f.name).roundedTo(2) != fromRegister.roundedTo(2)) {
            out.note(f.name, fieldRef(f.name)
                                 + QStringLiteral(" wynosi %1, a według rejestru umów %2: kwotę zmieniono po imporcie.")
                                       .arg(core::moneyText(sheet.valueOrZero(f.name)), core::moneyText(fromRegister)));
        }
    }
}

// ---- Aktywne i stracone pożyczki -----------------------------------------------------------

core::Money lossRatio(qint64 lost, qint64 active)
{
    if (active == 0)
        return {};
    return core::Money::fromDouble(core::roundHalfEven(double(lost) / double(active) * 100.0, 2));
}

QString ratioText(core::Money m)
{
    return core::generalNumber(m.roundedTo(2)) + QStringLiteral(" %");
}

void checkActiveLost(const core::PeriodSheet& sheet, const std::vector<data::RegisterRow>* contracts, Findings& out)
{
    const auto& rows = core::activeLostRows();
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        checkFigure(sheet, rows[i].countField, true, out);
        checkFigure(sheet, rows[i].valueField, false, out);
    }
    // 1 = 1a + 1b + 1c
    const qint64 partsCount = sheet.countOrZero(rows[1].countField) + sheet.countOrZero(rows[2].countField)
                              + sheet.countOrZero(rows[3].countField);
    if (partsCount != sheet.countOrZero(rows[0].countField))
        out.error(rows[0].countField, fieldRef(rows[0].countField)
                                          + QStringLiteral(" (%1) nie równa się sumie wierszy 1 a., 1 b. i 1 c. (%2).")
                                                .arg(sheet.countOrZero(rows[0].countField))
                                                .arg(partsCount));
    const core::Money partsValue = sheet.valueOrZero(rows[1].valueField) + sheet.valueOrZero(rows[2].valueField)
                                   + sheet.valueOrZero(rows[3].valueField);
    if (partsValue != sheet.valueOrZero(rows[0].valueField))
        out.error(rows[0].valueField,
                  fieldRef(rows[0].valueField)
                      + QStringLiteral(" (%1) nie równa się sumie wierszy 1 a., 1 b. i 1 c. (%2).")
                            .arg(core::moneyText(sheet.valueOrZero(rows[0].valueField)), core::moneyText(partsValue)));
    const QString ratioField = rows[6].countField;
    const core::Money shownRatio = sheet.valueOrZero(ratioField).roundedTo(2);
    if (!contracts) {
        const core::Money expected =
            lossRatio(sheet.countOrZero(rows[5].countField), sheet.countOrZero(rows[0].countField));
        if (shownRatio != expected)
            out.error(ratioField,
                      fieldRef(ratioField)
                          + QStringLiteral(" wynosi %1, a z liczby pożyczek straconych (%2) i aktywnych (%3) "
                                           "wynika %4.")
                                .arg(ratioText(shownRatio))
                                .arg(sheet.countOrZero(rows[5].countField))
                                .arg(sheet.countOrZero(rows[0].countField))
                                .arg(ratioText(expected)));
        return;
    }
    // From the register, as the import computes it (data::registerLossRatio); the counts and
    // balances are named in the messages.
    qint64 lost = 0, active = 0;
    core::Money lostValue, activeValue;
    for (const data::RegisterRow& r : *contracts) {
        if (r.lost) {
            lost += r.balance && *r.balance > core::Money() ? 1 : 0;
            lostValue += r.balance.value_or(core::Money());
        }
        if (r.active && r.balance && *r.balance > core::Money()) {
            ++active;
            activeValue += *r.balance;
        }
    }
    const data::LossRatio fromRegister = data::registerLossRatio(*contracts);
    const core::Money expected = core::Money::fromDouble(fromRegister.byCount);
    if (shownRatio != expected)
        out.error(ratioField,
                  fieldRef(ratioField)
                      + QStringLiteral(" wynosi %1, a z rejestru umów (straconych %2, aktywnych %3) wynika %4.")
                            .arg(ratioText(shownRatio))
                            .arg(lost)
                            .arg(active)
                            .arg(ratioText(expected)));
    const QString valueRatioField = rows[6].valueField;
    const core::Money expectedValue = core::Money::fromDouble(fromRegister.byValue);
    const core::Money shownValueRatio = sheet.valueOrZero(valueRatioField).roundedTo(2);
    if (shownValueRatio != expectedValue)
        out.note(valueRatioField,
                 fieldRef(valueRatioField)
                     + QStringLiteral(" wynosi %1, a z rejestru umów (saldo straconych %2, aktywnych %3) "
                                      "wynika %4.")
                           .arg(core::generalNumber(shownValueRatio), core::moneyText(lostValue),
                                core::moneyText(activeValue), core::generalNumber(expectedValue)));
}

} // namespace

QString severityWord(Severity s)
{
    return s == Severity::Error ? kErrorWord : kNoteWord;
}

QString findingLine(const Finding& f)
{
    return severityWord(f.severity) + QStringLiteral(": ") + f.text;
}

bool hasErrors(const std::vector<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::vector<Finding> checkReport(const CheckInput& in)
{
    Findings out;
    const core::PeriodSheet& sheet = in.values.sheet;
    checkStored(in.stored, out);
    checkIdNumbers(sheet, out);
    checkCapital(in, out);
    checkRules(sheet, out);
    const std::vector<data::RegisterRow>* contracts = in.contracts ? &*in.contracts : nullptr;
    if (!contracts && (in.stored.statistics > 0 || in.stored.activeLost > 0))
        out.note({},
                 QStringLiteral("Okres nie ma rejestru umów (zaimportowała go starsza wersja programu), więc liczb nie "
                                "da się sprawdzić umowa po umowie. Zaimportuj okres ponownie."));
    if (in.stored.statistics > 0)
        checkBlocks(sheet, contracts, out);
    if (in.stored.activeLost > 0)
        checkActiveLost(sheet, contracts, out);
    if (contracts)
        checkAgainstRegister(sheet, *contracts, in.stored.statistics > 0, in.stored.activeLost > 0, out);
    checkTexts(in.values, out);
    std::stable_sort(out.list.begin(), out.list.end(), [](const Finding& a, const Finding& b) {
        return a.severity == Severity::Error && b.severity != Severity::Error;
    });
    return out.list;
}

std::optional<std::vector<data::RegisterRow>> periodRegister(fb::Transaction& tr, int periodId,
                                                             const core::PeriodSheet& sheet)
{
    if (!data::hasRegisterTable(tr))
        return std::nullopt;
    if (auto stored = data::storedRegister(tr, periodId))
        return stored;
    // Imported before the register existed: when every figure is 0 no contract could be behind one.
    for (const data::RegisterField& f : data::registerFields())
        if (f.isCount ? sheet.countOrZero(f.name) != 0 : !sheet.valueOrZero(f.name).isZero())
            return std::nullopt;
    return std::vector<data::RegisterRow>{};
}

std::vector<Finding> checkShownPeriod(data::Session& session, const core::ShownPeriod& shown)
{
    const data::ReadSnapshot snapshot(session.db); // every part from one committed state
    CheckInput in;
    in.values = period::reportValues(session, shown);
    fb::Transaction& tr = session.db.reporting();
    in.stored = data::storedParts(tr, shown.period.currentId);
    in.unvalued = data::componentsWithoutValue(tr, shown.period.currentId);
    in.groups = shown.groups;
    in.contracts = periodRegister(tr, shown.period.currentId, in.values.sheet);
    return checkReport(in);
}

} // namespace check
