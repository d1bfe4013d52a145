// The printed data summary: the grid built from the sheet and the reporting database, and one
// summary printed to PDF and page 1 rendered as PNG for a look.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "core/Formats.h"
#include "period/PeriodData.h"
#include "support/ReportingDb.h"
#include "print/DocumentRenderer.h"
#include "print/PrintTestSupport.h"
#include "print/Summary.h"

using testsupport::money;

namespace {

struct Cell {
    int column;
    int row;
    QString text;
};

class Summary : public ::testing::Test, public testsupport::ReportingSession {
protected:
    void SetUp() override
    {
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        show(2, "2013-01-01", "2013-12-31");
    }

    // Decimal texts as the fields show them, in the locale the test runs in.
    static QString shownText(const char* text)
    {
        return QString::fromLatin1(text).replace(QLatin1Char('.'), core::localeDecimalSeparator());
    }

    void fill()
    {
        core::PeriodSheet& s = shown.sheet;
        s.setCount("Jvl_mik", 2);
        s.setValue("Jvw_mik", money("1234.5"));
        s.setCount("Jvl_mal", 1);
        s.setValue("Jvw_mal", money("1234"));
        s.setCount("Jvl_r", 99); // a sum as it stands on screen, not recomputed
        s.setValue("Jvw_r", money("2468.5"));
        s.setCount("l_przet", 4);
        s.setCount("sl_dzial", 4);
        s.setValue("Jvw_300", money("300000.01"));
        s.setCount("l_12mc", 3);
        s.setCount("l_kon", 5);
        s.setValue("w_miej", money("0.25"));
        s.setCount("Jvl_poz_akt", 12);
        s.setValue("Jvw_poz_akt", money("150000.5"));
        s.setValue("Jvl_wspol_strat", money("12.35"));
        s.setValue("Jvw_wspol_strat", money("0.3"));
        s.setText("cb_fundusz", "Tak");
        s.setValue("jv_min_opr", money("7.5"));
        s.setValue("jv_max", money("50000"));
        s.setCount("Okres_spl", 84);
        s.setText("cb_et_zaw", "Nie dotyczy");
        s.setText("e_zinne", QStringLiteral("Zabezpieczenie wekslem"));
        s.setValue("Prz_kw", money("-300"));
        s.setText("Przyr_spad", QStringLiteral("Spłata dotacji"));
    }

    const core::Document& doc() const { return summary; }

    core::Document summary;
};

TEST_F(Summary, FixedRowsCarryTheSheetAsShown)
{
    fill();
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored));
    const std::vector<Cell> cells{
        {0, 0, "DANE ZBIORCZE"},
        {0, 1, "TYP PRZED."},
        {1, 2, "Mikro"},
        {5, 2, QStringLiteral("Ekonom. społ.")},
        {6, 2, "Suma"},
        {0, 3, QStringLiteral("Liczba poż.")},
        {1, 3, "2"},
        {3, 3, ""}, // empty count: empty cell
        {6, 3, "99"},
        {0, 4, QStringLiteral("Wartość poż.")},
        {1, 4, "1234.5"},
        {2, 4, "1234.00"},
        {3, 4, "0.00"}, // empty value: 0.00
        {6, 4, "2468.5"},
        {0, 6, "PRZEZNACZENIE"},
        {4, 7, "Suma"},
        {0, 11, QStringLiteral("SEKTOR DZIAŁ.")},
        {4, 12, "Wytwarzanie i zaop..."},
        {10, 12, "Suma"},
        {3, 13, "4"},
        {10, 13, "4"},
        {0, 16, QStringLiteral("WIELKOŚĆ UDZIELONEJ\rPOŻYCZKI")},
        {1, 17, QStringLiteral("<10 tys. zł")},
        {6, 19, "300000.01"},
        {7, 19, "0.00"},
        {0, 21, "STATUS PRZED."},
        {1, 22, QStringLiteral("Rozpoczynający dział.")},
        {1, 23, "3"},
        {2, 23, "5"},
        {0, 26, QStringLiteral("PŁEĆ PRZED.")},
        {3, 27, QStringLiteral("Pozostałe")},
        {0, 31, "RODZAJ KLIENTA"},
        {0, 36, QStringLiteral("MIEJSCE ZAREJESTR.\rDZIAŁALNOŚCI")},
        {1, 37, "Obszar wiejski"},
        {2, 39, "0.25"},
        {0, 41, QStringLiteral("DANE DOTYCZĄCE POŻYCZEK\rAKTYWNYCH I STRACONYCH")},
        {2, 41, QStringLiteral("WARTOŚĆ")},
        {0, 42, QStringLiteral("Pożyczki aktywne")},
        {1, 42, "12"},
        {2, 42, "150000.5"},
        {0, 46, QStringLiteral("-poż. wypowiedziane, windykowane")},
        {0, 48, QStringLiteral("Wsp. strat w danym okresie")},
        {1, 48, shownText("12.35 %")},
        {2, 48, "0.3"},
        {0, 50, QStringLiteral("ZASADY GOSPODAROWANIA\rFUNDUSZEM POŻYCZKOWYM")},
        {0, 51, QStringLiteral("Fundusz nie działa dla\rzysku")},
        {1, 51, "Tak"},
        {1, 52, shownText("7.50 %")},
        {1, 54, shownText("50000.00")},
        {1, 55, "84"},
        {0, 62, QStringLiteral("Fundusz\rprzestrzega\rzasad etyki zaw.")},
        {1, 62, "Nie dotyczy"},
        {0, 63, "Inne"},
        {1, 63, QStringLiteral("Zabezpieczenie wekslem")},
        {0, 65, QStringLiteral("KAPITAŁ POŻYCZKOWY")},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(doc().cell(c.column, c.row), c.text) << "column " << c.column << ", row " << c.row;
    for (int row : {5, 10, 15, 20, 25, 30, 35, 40, 49, 64})
        for (int col = 0; col < doc().columnCount(); ++col)
            EXPECT_EQ(doc().cell(col, row), "") << "column " << col << ", row " << row;
}

TEST_F(Summary, NoCapitalGroupPutsChangeAndSourcesRightAfterTheTitle)
{
    fill();
    source(2, QStringLiteral("Bank"), money("20000.5"));
    source(2, QStringLiteral("Gmina"), money("750"));
    source(1, QStringLiteral("Inny okres"), money("1"));
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored));

    const std::vector<Cell> cells{
        {0, 68, "DANE DOT. KAP."},
        {0, 69, "Przyrost(+)\rSpadek(-)"},
        {1, 69, "Przyczyna"},
        {0, 70, shownText("-300.00")},
        {1, 70, QStringLiteral("Spłata dotacji")},
        {0, 72, QStringLiteral("ŹRÓDŁA KAP.")},
        {1, 73, "Nazwa"},
        {2, 73, "Kwota"},
        {1, 74, "Bank"},
        {2, 74, "20000.5"},
        {1, 75, "Gmina"},
        {2, 75, "750.00"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(doc().cell(c.column, c.row), c.text) << "column " << c.column << ", row " << c.row;
    EXPECT_EQ(doc().rowCount(), 76);
}

TEST_F(Summary, GroupsPrintNameAndHeadingsAndSkipUnknownKinds)
{
    dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);
    dictionary(QStringLiteral("Pusta grupa"), 20, 0, 0);
    dictionary(QStringLiteral("Trzecia"), 30, 0, 0);
    shown.groups = {{10, QStringLiteral("Kapitał własny"), 0, 0},
                    {20, QStringLiteral("Pusta grupa"), 0, 0},
                    {30, QStringLiteral("Trzecia"), 0, 0}};
    component(1, 2, QStringLiteral("Inne"), money("10"), 13, 10, 3, QStringLiteral("opis"));
    component(2, 2, QStringLiteral("Zero"), money("5"), 14, 10, 0, "");
    component(3, 2, QStringLiteral("Dotacja"), money("1000.5"), 11, 10, 1, "");
    component(4, 2, QStringLiteral("Cztery"), money("5"), 15, 10, 4, "");
    component(5, 2, QStringLiteral("Pożyczka"), money("25000"), 12, 10, 2, QStringLiteral("Bank"));
    component(6, 1, QStringLiteral("Inny okres"), money("1"), 11, 30, 1, "");
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored));

    // Rows in the order returned (by id here), kinds 0 and 4 leave no row.
    const std::vector<Cell> cells{
        {0, 67, QStringLiteral("Kapitał własny")},
        {1, 68, QStringLiteral("Składnik")},
        {2, 68, QStringLiteral("Wartość")},
        {3, 68, QStringLiteral("Szczegóły")},
        {1, 69, "Inne"},
        {2, 69, "10.00"},
        {3, 69, "opis"},
        {1, 70, "Dotacja"},
        {2, 70, "1000.5"},
        {3, 70, ""},
        {1, 71, QStringLiteral("Pożyczka")},
        {3, 71, "Bank"},
        {0, 73, "Pusta grupa"},
        {1, 74, QStringLiteral("Składnik")},
        {0, 76, "Trzecia"},
        {1, 77, QStringLiteral("Składnik")},
        {0, 80, "DANE DOT. KAP."},
        {0, 84, QStringLiteral("ŹRÓDŁA KAP.")},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(doc().cell(c.column, c.row), c.text) << "column " << c.column << ", row " << c.row;
    for (int row : {72, 75, 78})
        EXPECT_EQ(doc().cell(0, row) + doc().cell(1, row), "") << "row " << row;
}

TEST_F(Summary, PrintingTwiceGivesTheSameGridAndOnlyTheTimeDiffers)
{
    fill();
    const QDateTime first(QDate(2014, 2, 3), QTime(9, 5, 7));
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored), first);
    const core::Document once = summary;
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored), first.addSecs(60));

    ASSERT_EQ(summary.rowCount(), once.rowCount());
    ASSERT_EQ(summary.columnCount(), once.columnCount());
    EXPECT_EQ(once.columnCount(), 11); // the sector block is the widest
    for (int r = 0; r < once.rowCount(); ++r)
        for (int c = 0; c < once.columnCount(); ++c)
            ASSERT_EQ(summary.cell(c, r), once.cell(c, r)) << c << "," << r;
    const QStringList header = summary.headerLines();
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header[0], "Dane sprawozdania za okres '2013-01-01' do '2013-12-31'");
    EXPECT_EQ(header[1], QStringLiteral("Data utworzenia: ") + core::shortDateLongTime(first.addSecs(60)));
    EXPECT_EQ(header[2], "Wersja programu: Prog 1.16.5");
    EXPECT_EQ(once.headerLines()[1], QStringLiteral("Data utworzenia: ") + core::shortDateLongTime(first));
}

TEST_F(Summary, PrintedSummaryPageImageForReview)
{
    fill();
    dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);
    shown.groups = {{10, QStringLiteral("Kapitał własny"), 0, 0}};
    component(1, 2, QStringLiteral("Dotacja"), money("1000.5"), 11, 10, 1, "");
    source(2, QStringLiteral("Bank"), money("20000.5"));
    summary = print::buildSummary(period::reportValues(session, shown, period::Sources::Stored));

    // The PDF and the PNG of its first page stay in the build folder for a look by eye.
    const QString prefix = QStringLiteral(TARVORS_BINARY_DIR "/summary-sample");
    const QString pdf = prefix + QStringLiteral(".pdf");
    print::writePdf(summary, false, pdf);
    QFile::remove(prefix + QStringLiteral(".png"));
    const printtest::ToolResult r = printtest::runTool(
        QStringLiteral("pdftoppm"), {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    ASSERT_EQ(r.exitCode, 0);
    const QImage png(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), png.height()); // landscape

    const QString text = printtest::pdfText(pdf);
    for (const char* expected : {"Dane sprawozdania za okres '2013-01-01' do '2013-12-31'", "DANE ZBIORCZE", "150000.5",
                                 "Wersja programu: Prog 1.16.5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(printtest::pdfText(pdf).contains(QStringLiteral("ŹRÓDŁA KAP.")));
}

} // namespace
