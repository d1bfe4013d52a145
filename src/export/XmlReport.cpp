#include "export/XmlReport.h"

#include <QDir>
#include <QXmlStreamReader>

#include <stdexcept>

#include "core/AtomicFile.h"
#include "core/Catalogue.h"
#include "core/Formats.h"
#include "core/XmlText.h"

namespace xmlexport {

namespace {

const QString kRatioTyp = QStringLiteral("Współczynnik strat w danym okresie");
const QString kLossRatioField = QStringLiteral("Jvl_wspol_strat");

// One line per element, no indentation, CR LF after every line.
class Lines {
public:
    void line(const QString& s)
    {
        out_ += s.toUtf8();
        out_ += "\r\n";
    }
    void open(const QString& tag) { line(QLatin1Char('<') + tag + QLatin1Char('>')); }
    void open(const QString& tag, const QString& typ)
    {
        line(QLatin1Char('<') + tag + QStringLiteral(" typ=\"") + escapeAttribute(typ) + QStringLiteral("\">"));
    }
    void close(const QString& tag) { line(QStringLiteral("</") + tag + QLatin1Char('>')); }
    void leaf(const QString& tag, const QString& content)
    {
        line(QLatin1Char('<') + tag + QLatin1Char('>') + escapeText(content) + QStringLiteral("</") + tag
             + QLatin1Char('>'));
    }
    QByteArray bytes() const { return out_; }

private:
    QByteArray out_;
};

QString amount(const core::PeriodSheet& sheet, const QString& field)
{
    return core::amountForm(sheet.valueOrZero(field));
}

QString percent(const core::PeriodSheet& sheet, const QString& field)
{
    return core::percentForm(sheet.valueOrZero(field).toDouble());
}

// Two-state rules know only "Tak"; three-state ones also "Nie", anything else does not apply.
QString flag(const core::Rule& rule, const QString& text)
{
    if (text == QLatin1String("Tak"))
        return QStringLiteral("true");
    if (rule.kind == core::RuleKind::Requirement && text != QLatin1String("Nie"))
        return QStringLiteral("nie_dotyczy");
    return QStringLiteral("false");
}

void writeSources(Lines& x, const std::vector<core::CapitalSource>& sources)
{
    for (const core::CapitalSource& s : sources) {
        x.open(QStringLiteral("zrodlo_kapitalu_pozyczkowego"));
        x.leaf(QStringLiteral("opis"), s.nazwa);
        x.leaf(QStringLiteral("wartosc"), core::amountForm(s.kwota));
        x.close(QStringLiteral("zrodlo_kapitalu_pozyczkowego"));
    }
}

void writeComponents(Lines& x, const std::vector<core::CapitalGroup>& groups)
{
    for (const core::CapitalGroup& g : groups) {
        for (qint64 kind = 1; kind <= 3; ++kind) {
            for (const core::CapitalComponent& c : g.rows) {
                if (c.rodzaj != kind)
                    continue;
                x.open(QStringLiteral("skladnik_kapitalu_pozyczkowego"), g.group.nazwa);
                x.leaf(QStringLiteral("rodzaj_kapitalu"), c.skladnik);
                x.leaf(QStringLiteral("wartosc"), core::amountForm(c.wartosc));
                if (kind == 2) {
                    x.open(QStringLiteral("skp_lista"));
                    x.leaf(QStringLiteral("element_listy"), c.szczegoly);
                    x.close(QStringLiteral("skp_lista"));
                } else if (kind == 3) {
                    x.leaf(QStringLiteral("skp_napis"), c.szczegoly);
                }
                x.close(QStringLiteral("skladnik_kapitalu_pozyczkowego"));
            }
        }
    }
}

} // namespace

QString reportFilePath(const QString& exportDir)
{
    return exportDir + QStringLiteral("/plik.xml");
}

QString escapeText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    // A character XML cannot hold would make the whole file unreadable to KSU: a space stands in.
    for (QChar c : core::xmlSafe(s)) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QString escapeAttribute(const QString& s)
{
    QString out = escapeText(s);
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

QByteArray buildXml(const core::ReportValues& v)
{
    const core::PeriodSheet& sheet = v.sheet;
    Lines x;
    x.line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
    x.open(QStringLiteral("sprawozdanie"));

    x.open(QStringLiteral("naglowek"));
    x.leaf(QStringLiteral("poczatek_okresu_sprawozdawczego"), v.period.firstText());
    x.leaf(QStringLiteral("koniec_okresu_sprawozdawczego"), v.period.lastText());
    x.close(QStringLiteral("naglowek"));

    x.open(QStringLiteral("dane_zbiorcze"));
    const auto& cats = core::categories();
    for (int i : core::xmlCategoryOrder()) {
        const core::Category& c = cats[size_t(i)];
        x.open(QStringLiteral("kategoria"), c.xmlTyp);
        x.leaf(QStringLiteral("ilosc"), sheet.displayText(c.countField));
        x.leaf(QStringLiteral("wartosc"), amount(sheet, c.valueField));
        x.close(QStringLiteral("kategoria"));
    }
    x.close(QStringLiteral("dane_zbiorcze"));

    x.open(QStringLiteral("aktywne_i_stracone_pozyczki"));
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        if (r.xmlTyp.isEmpty())
            continue;
        x.open(QStringLiteral("kategoria_aktywnych_i_straconych"), r.xmlTyp);
        x.leaf(QStringLiteral("ilosc"), sheet.displayText(r.countField));
        x.leaf(QStringLiteral("wartosc"), amount(sheet, r.valueField));
        x.close(QStringLiteral("kategoria_aktywnych_i_straconych"));
    }
    x.open(QStringLiteral("kategoria_aktywnych_i_straconych_procent"), kRatioTyp);
    x.leaf(QStringLiteral("procent"), percent(sheet, kLossRatioField));
    x.close(QStringLiteral("kategoria_aktywnych_i_straconych_procent"));
    x.close(QStringLiteral("aktywne_i_stracone_pozyczki"));

    x.open(QStringLiteral("kapital_pozyczkowy"));
    x.leaf(QStringLiteral("zmiana_wartosc"), amount(sheet, QStringLiteral("Prz_kw")));
    x.leaf(QStringLiteral("zmiana_przyczyna"), sheet.text("Przyr_spad"));
    writeSources(x, v.capital.sources);
    writeComponents(x, v.capital.groups);
    x.close(QStringLiteral("kapital_pozyczkowy"));

    x.open(QStringLiteral("zasady_gospodarowania"));
    for (const core::Rule* r : core::xmlFlagRules()) {
        x.open(QStringLiteral("zasady_gospodarowania_tak_nie"), r->xmlTyp);
        x.leaf(QStringLiteral("wartosc"), flag(*r, sheet.text(r->field)));
        x.close(QStringLiteral("zasady_gospodarowania_tak_nie"));
    }
    x.leaf(QStringLiteral("zg_minimalne_oprocentowanie"), percent(sheet, QStringLiteral("jv_min_opr")));
    x.leaf(QStringLiteral("zg_max_wielkosc_pozyczki"), amount(sheet, QStringLiteral("jv_max")));
    x.leaf(QStringLiteral("zg_inne"), sheet.text("e_zinne"));
    x.leaf(QStringLiteral("zg_max_okres_splaty_mies"), sheet.displayText("Okres_spl"));
    x.close(QStringLiteral("zasady_gospodarowania"));

    x.close(QStringLiteral("sprawozdanie"));
    return x.bytes();
}

QString malformedReason(const QByteArray& content)
{
    QXmlStreamReader reader(content);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return QString();
    return QStringLiteral("plik XML byłby niepoprawny (wiersz %1, kolumna %2)")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

void saveReportFile(const QByteArray& content, const QString& path)
{
    // Checked before the earlier file is touched: KSU must be able to read what is sent.
    const QString malformed = malformedReason(content);
    if (!malformed.isEmpty())
        throw std::runtime_error(core::cannotWriteFileText(path, malformed).toStdString());
    core::AtomicFile file(path);
    file.write(content);
    file.commit();
}

QString writeXml(const core::ReportValues& values, const QString& path)
{
    saveReportFile(buildXml(values), path);
    return kSavedPrefix + QDir::toNativeSeparators(path);
}

} // namespace xmlexport
