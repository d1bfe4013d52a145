// A loan-accounting database filled for years by a Windows program: its text columns are
// CHARACTER SET NONE holding Windows-1250 bytes. Imported end to end, every Polish letter reaches
// the window's fields, the stored rows, the error report and the XML file unchanged, whether or
// not the bytes happen to form valid UTF-8.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QXmlStreamReader>

#include "export/XmlReport.h"
#include "period/PeriodData.h"
#include "import/ImportRun.h"
#include "import/ImportTestEnv.h"
#include "import/LoanStatisticsSources.h"

using fixtures::ContractSpec;

namespace {

struct NoneEnv : importtest::Env {
    NoneEnv() : Env(fixtures::TextColumns::Windows1250InNone) { shown.period = {}; }
    // The error report's rows as "contract|name|error texts".
    QStringList errorRows() const
    {
        const core::Document& errorReport = errorReportShown;
        QStringList out;
        for (int r = 1; r < errorReport.rowCount(); ++r) {
            QStringList errors;
            for (int c = 4; c < errorReport.columnCount(); ++c)
                if (!errorReport.cell(c, r).isEmpty())
                    errors << errorReport.cell(c, r);
            out << errorReport.cell(1, r) + u'|' + QString(errorReport.cell(2, r)).remove(u'\r') + u'|'
                       + errors.join(u',');
        }
        return out;
    }
};

ContractSpec person(const char* first, const char* last, bool withError)
{
    ContractSpec c;
    c.status = QStringLiteral("K");
    c.firstName = QString::fromUtf8(first);
    c.lastName = QString::fromUtf8(last);
    if (withError)
        c.size = std::nullopt; // "Brak typu"
    return c;
}

ContractSpec firm(const char* name, bool withError)
{
    ContractSpec c;
    c.firmName = QString::fromUtf8(name);
    if (withError)
        c.gender = 0; // "niewybrany"
    return c;
}

TEST(NoneText, PolishNamesReachEveryOutputUnchanged)
{
    NoneEnv env;
    fixtures::FirmaSpec f;
    f.nazwa = QString::fromUtf8("SPÓŁDZIELNIA RÓŻAN");
    f.miasto = QString::fromUtf8("Łódź");
    f.ulica = QString::fromUtf8("ul. Żółkiewskiego 5");
    f.formPrawna = 123; // "Spółka Z O.O." in the script's dictionary
    f.datarozdz = QDate(2005, 3, 1);
    env.loan.setFirma(f);
    const int lucja = env.loan.addContract(person("Łucja", "Żółć", true));
    const int bank = env.loan.addContract(firm("SPÓŁDZIELCZY BANK RÓŻAN", true));
    env.loan.addContract(person("Jan", "Kowalski", false));

    const import::ImportOutcome out =
        import::runImport(env.s, env.shown, core::Period::fromMonths(1, 2013, 6, 2013), env.services());
    ASSERT_EQ(out.result, import::ImportResult::New);

    // The window's fields and the stored row.
    EXPECT_EQ(env.shown.sheet.text("e_nazwa_inst"), QString::fromUtf8("SPÓŁDZIELNIA RÓŻAN"));
    EXPECT_EQ(env.shown.sheet.text("e_miasto_inst"), QString::fromUtf8("Łódź"));
    EXPECT_EQ(env.shown.sheet.text("cb_forma_inst"), QString::fromUtf8("Spółka Z O.O."));
    EXPECT_EQ(env.rows(QStringLiteral("select NAZWA, MIASTO, ADRES, FORMA from DANE_INST")),
              QStringList{QString::fromUtf8("SPÓŁDZIELNIA RÓŻAN|Łódź|ul. Żółkiewskiego 5|Spółka Z O.O.")});

    // The error report names both clients as they are written.
    EXPECT_EQ(env.errorRows(), (QStringList{QStringLiteral("%1|Łucja Żółć|Brak typu").arg(lucja),
                                            QStringLiteral("%1|SPÓŁDZIELCZY BANK RÓŻAN|niewybrany").arg(bank)}));

    // The XML file is well formed and carries the period's texts unchanged.
    env.shown.sheet.setText("e_zinne", QString::fromUtf8("Zasady Łódzkie"));
    const QByteArray xml = xmlexport::buildXml(period::reportValues(env.s, env.shown));
    QXmlStreamReader reader(xml);
    QString inne;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("zg_inne"))
            inne = reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(inne, QString::fromUtf8("Zasady Łódzkie"));
}

// The name as the statement once joined it, on a table of the cases that matter.
TEST(ClientName, PersonsFirmsAndMissingParts)
{
    using import::clientName;
    const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    EXPECT_EQ(clientName(s("K"), s("Łucja"), s("Żółć"), "ignored"), QString::fromUtf8("Łucja Żółć"));
    EXPECT_EQ(clientName(s("K "), s("Jan"), s("Nowak"), {}), QStringLiteral("Jan Nowak")); // CHAR padding
    EXPECT_EQ(clientName(s("K"), std::nullopt, s("Nowak"), "Firma"), QString()); // NULL part: NULL name
    EXPECT_EQ(clientName(s("F"), s("Jan"), s("Nowak"), "Firma Sp. z o.o."), QStringLiteral("Firma Sp. z o.o."));
    EXPECT_EQ(clientName(std::nullopt, s("Jan"), s("Nowak"), "Firma"), QStringLiteral("Firma")); // NULL status
    EXPECT_EQ(clientName(s("k"), s("Jan"), s("Nowak"), "Firma"), QStringLiteral("Firma")); // case counts
}

} // namespace
