// "Historia portfela" as the user meets it: opened from the main window's menu on a reporting
// database with six periods, its table and chart, the chart's export through the file dialog; and
// screenshots of the window and of the chart of a fund's ten half-years, to be looked at.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/History.h"
#include "history/ChartFiles.h"
#include "history/HistoryFixture.h"
#include "support/RecordingPrompter.h"
#include "ui/HistoryChartView.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/UiTestSupport.h"

using core::Money;
using data::PeriodHistory;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

using uitest::column;
using uitest::columnOf;
using uitest::rowNames;
using uitest::typeFileName;
using uitest::whenModal;

const QString kShots = QStringLiteral(TARVORS_BINARY_DIR "/screenshots");

Money m(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The main window on a reporting database of six stored periods (history/HistoryFixture.h).
class HistoryFromMenu : public ::testing::Test, public uitest::ReportingWindow {
protected:
    void SetUp() override
    {
        historytest::storePeriods(session.db.ksu);
        openWindow();
    }

    ui::HistoryWindow* openHistory()
    {
        window->findChild<QAction*>("Historiaportfela1")->trigger();
        return window->findChild<ui::HistoryWindow*>("HistoriaPortfela");
    }
};

TEST_F(HistoryFromMenu, ShowsARowPerStoredPeriodWithItsFigures)
{
    ui::HistoryWindow* history = openHistory();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(history->windowTitle(), "Historia portfela");
    auto* table = history->findChild<QTableWidget*>("tw_historia");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->verticalHeader()->isVisible());
    EXPECT_EQ(rowNames(table),
              QString::fromUtf8("2012-07-01 – 2012-12-31|2013-01-01 – 2013-06-30|2013-01-01 – 2013-12-31|"
                                "2013-07-01 – 2013-12-31|2014-01-01 – 2014-12-31|2015-01-01 – 2015-12-31")
                  .split('|'));

    struct Case {
        const char* header;
        const char* cells; // one per period, in the table's order, '|' between
    };
    // clang-format off
    const Case cases[] = {
        {"Udzielone\nliczba",      "|7|4||0|"},
        {"Udzielone\nwartość",     "|600,29|47\u00a0000,00||0,00|"},
        {"Aktywne\nwartość",       "8,00|100\u00a0000,00|||0,00|9\u00a0999\u00a0999\u00a0999\u00a0999,99"},
        {"31–90 dni\nliczba",      "1|2|||0|0"},
        {"Wypowiedziane\nwartość", "|5\u00a0000,00|||0,00|"},
        {"Stracone\nliczba",       "0|1|||0|0"},
        {"Wsp. strat\n%",          "0,00|10,00||||0,00"},
        {"Zaległe i wyp.\n% aktywnych", "0,12|45,00||||33,33"},
        {"Kapitał\npożyczkowy",    "250\u00a0000,00|1\u00a0000\u00a0300,50|||100,00|"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const int col = columnOf(table, QString::fromUtf8(c.header));
        ASSERT_GE(col, 0);
        EXPECT_EQ(column(table, col).join('|'), QString::fromUtf8(c.cells));
        EXPECT_EQ(table->item(1, col)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    EXPECT_EQ(columnOf(table, QString::fromUtf8("Wsp. strat\nwartościowy")), -1) << "only in the files";

    auto* view = history->findChild<ui::HistoryChartView*>("ch_historia");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->chart().categories(), print::historyCategories(history->periods()));
    EXPECT_EQ(view->chart().categories().size(), 6) << "periods ending on the same day keep a bar each";
    EXPECT_EQ(view->chart().size(), QSizeF(view->size())) << "laid out at the view's size";
}

// A period imported after the window was opened is there when the menu item is chosen again;
// the one window is reused.
TEST_F(HistoryFromMenu, ChosenAgainReadsAfreshInTheSameWindow)
{
    ui::HistoryWindow* first = openHistory();
    ASSERT_TRUE(first);
    // Committed by another connection: the program's read-committed transaction sees it.
    exec("insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (7,'2016-01-01','2016-12-31',1)");
    ui::HistoryWindow* again = openHistory();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->table()->rowCount(), 7);
    EXPECT_EQ(window->findChildren<ui::HistoryWindow*>().size(), 1);
}

TEST_F(HistoryFromMenu, ExportButtonsAskForAFileAndAddItsEnding)
{
    ui::HistoryWindow* history = openHistory();
    ASSERT_TRUE(history);
    QTemporaryDir out;
    struct Case {
        const char* button;
        const char* typed;
        const char* written;
        print::ChartFormat format;
    };
    const Case cases[] = {
        {"bb_png", "wykres", "wykres.png", print::ChartFormat::Png},
        {"bb_svg", "wykres.svg", "wykres.svg", print::ChartFormat::Svg},
        {"bb_pdf", "historia.png", "historia.png.pdf", print::ChartFormat::Pdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        prompter.clear();
        typeFileName(out.filePath(c.typed));
        QTest::mouseClick(history->findChild<QPushButton*>(c.button), Qt::LeftButton);
        historytest::expectChartFile(out.filePath(c.written), c.format);
        ASSERT_EQ(prompter.shown().size(), 1u);
        EXPECT_EQ(prompter.shown()[0].kind, Kind::Information);
        EXPECT_EQ(prompter.shown()[0].text, "Wykres zapisany w pliku " + out.filePath(c.written));
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"historia.png.pdf", "wykres.png", "wykres.svg"}));
}

TEST_F(HistoryFromMenu, AnExportThatCannotBeWrittenSaysWhyAndLeavesNoFile)
{
    ui::HistoryWindow* history = openHistory();
    ASSERT_TRUE(history);
    typeFileName("/proc/nie-ma/wykres.pdf");
    QTest::mouseClick(history->findChild<QPushButton*>("bb_pdf"), Qt::LeftButton);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Error);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(QString::fromUtf8("Nie można")))
        << prompter.shown()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists("/proc/nie-ma/wykres.pdf"));
}

TEST(HistoryWithoutDatabase, TheMenuItemSaysSo)
{
    testsupport::RecordingPrompter prompter;
    data::Session session;
    ui::MainWindow window(session, &prompter);
    window.setConnectionStep({});
    window.findChild<QAction*>("Historiaportfela1")->trigger();
    EXPECT_FALSE(window.findChild<ui::HistoryWindow*>("HistoriaPortfela"));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(QString::fromUtf8("Brak połączenia z bazą danych sprawozdań")));
}

// A fund's half-years 2009-2013, the year 2013 besides its halves, and a period not imported
// yet: the figures grow the way a lending fund's do.
std::vector<PeriodHistory> fundHalfYears()
{
    std::vector<PeriodHistory> out;
    // clang-format off
    struct Half { int year, half; const char* onTime; const char* d31; const char* d90; const char* term; const char* loss; };
    const Half halves[] = {
        {2009, 1, "1850000", "42000", "0", "0", "0"},          {2009, 2, "3120500.50", "96000", "18000", "0", "0.35"},
        {2010, 1, "4480000", "150400.25", "61000", "25000", "0.80"},  {2010, 2, "5725300", "210000", "98000", "60500", "1.10"},
        {2011, 1, "6890000", "198000", "140250", "112000", "1.45"},   {2011, 2, "7950000", "260000", "175000", "150000", "1.90"},
        {2012, 1, "8800000", "240000", "230000", "198000", "2.15"},   {2012, 2, "9600400", "310000", "205000", "240000", "2.40"},
        {2013, 1, "10350000", "280000", "260000", "275500", "2.60"},  {2013, 2, "11200000", "330000", "240000", "301000", "2.75"},
    };
    // clang-format on
    int id = 1;
    for (const Half& h : halves) {
        PeriodHistory p;
        p.idOk = id++;
        p.first = QDate(h.year, h.half == 1 ? 1 : 7, 1);
        p.last = h.half == 1 ? QDate(h.year, 6, 30) : QDate(h.year, 12, 31);
        p.onTime = {120 + id * 40, m(h.onTime)};
        p.late31to90 = {4 + id, m(h.d31)};
        p.lateOver90 = {id, m(h.d90)};
        p.terminated = {id / 2, m(h.term)};
        p.active = {*p.onTime.count + *p.late31to90.count + *p.lateOver90.count,
                    *p.onTime.value + *p.late31to90.value + *p.lateOver90.value};
        p.lost = {id / 3, m("12500")};
        p.granted = {60 + id * 3, m("1450000") + Money::fromInt(id * 85000)};
        p.lossRatioByCount = m(h.loss);
        p.lossRatioByValue = m(h.loss);
        p.arrearsShare = data::arrearsShareOf(p);
        p.capital = m("5000000") + Money::fromInt(id * 750000);
        out.push_back(p);
    }
    PeriodHistory year = out[8];
    year.idOk = id++;
    year.first = QDate(2013, 1, 1);
    year.last = QDate(2013, 12, 31);
    year.granted = {125, m("3100000")};
    out.insert(out.begin() + 9, year);
    PeriodHistory empty;
    empty.idOk = id++;
    empty.first = QDate(2014, 1, 1);
    empty.last = QDate(2014, 6, 30);
    out.push_back(empty);
    return out;
}

// The chart itself: a bar per period made of its four parts, the two percent lines broken where a
// period has no figure, Polish titles.
TEST(HistoryChart, BarsPerPeriodAndLinesBrokenWhereAFigureIsMissing)
{
    const std::vector<PeriodHistory> periods = fundHalfYears();
    const print::HistoryChart chart(periods, QSizeF(print::kChartLayoutSize));
    ASSERT_EQ(chart.bands().size(), 4u);
    EXPECT_EQ(chart.bands()[0].name, print::historySeriesNames()[0]);
    EXPECT_EQ(chart.bands()[0].values.size(), periods.size());
    EXPECT_DOUBLE_EQ(chart.bands()[1].values[3], 0.21) << "31-90 days of the 4th period, in millions";
    EXPECT_DOUBLE_EQ(chart.bands()[3].values[11], 0.0) << "no row: no bar";
    EXPECT_EQ(chart.categories().size(), qsizetype(periods.size()));

    // The year 2013 and the empty period interrupt nothing but the last point.
    ASSERT_EQ(chart.lines().size(), 2u);
    for (const print::HistoryChart::Line& l : chart.lines()) {
        SCOPED_TRACE(l.name.toStdString());
        ASSERT_EQ(l.pieces.size(), 1u);
        EXPECT_EQ(l.pieces[0].size(), 11u);
        EXPECT_EQ(l.pieces[0].back().x(), 10.0);
    }
    EXPECT_EQ(chart.lines()[0].name, print::historySeriesNames()[4]);
    EXPECT_DOUBLE_EQ(chart.lines()[0].pieces[0][1].y(), 0.35);

    // Gaps: a line is split into pieces (the legend names each line once, whatever its pieces).
    std::vector<PeriodHistory> gap = periods;
    gap[4].lossRatioByCount.reset();
    const print::HistoryChart broken(gap, QSizeF(print::kChartLayoutSize));
    ASSERT_EQ(broken.lines()[0].pieces.size(), 2u);
    EXPECT_EQ(broken.lines()[0].pieces[0].size(), 4u);
    EXPECT_EQ(broken.lines()[0].pieces[1].front().x(), 5.0);

    EXPECT_EQ(chart.categoryTitle(), "Koniec okresu");
    EXPECT_EQ(chart.valueAxis().title, QString::fromUtf8("Wartość [mln zł]"));
    EXPECT_EQ(chart.percentAxis().title, "Procent [%]");
    // The axes reach a little past the highest bar (11.2 + 0.33 + 0.24 + 0.301 million) and line
    // (the arrears share of 2013's first half, 7.49 %) in round steps, the marks written as the
    // locale writes numbers.
    EXPECT_EQ(chart.valueAxis().labels(), (QStringList{"0,0", "2,0", "4,0", "6,0", "8,0", "10,0", "12,0", "14,0"}));
    EXPECT_EQ(chart.percentAxis().labels(), (QStringList{"0,0", "2,0", "4,0", "6,0", "8,0", "10,0"}));
}

// A text cut short cannot be read: a narrow chart turns its labels upright and moves its legend
// beside the plot instead.
TEST(HistoryChart, TextsMakeRoomForThemselvesOnANarrowChart)
{
    struct Case {
        double width;
        size_t periods;
        Qt::Alignment legend;
        int angle;
    };
    const Case cases[] = {
        {1600, 12, Qt::AlignBottom, 0}, {1200, 12, Qt::AlignBottom, 0}, {1200, 30, Qt::AlignBottom, -90},
        {700, 12, Qt::AlignRight, -90}, {700, 3, Qt::AlignRight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.periods) + " periods");
        std::vector<PeriodHistory> periods = fundHalfYears();
        while (periods.size() < c.periods)
            periods.push_back(periods[periods.size() - 10]);
        periods.resize(c.periods);
        for (size_t i = 0; i < periods.size(); ++i)
            periods[i].last = QDate(2000, 1, 31).addMonths(int(i));
        const print::HistoryChart chart(periods, QSizeF(c.width, 600));
        EXPECT_EQ(chart.legendAlignment(), c.legend);
        EXPECT_EQ(chart.labelsAngle(), c.angle);
        // Whatever the width, the plot keeps to the chart and leaves room for the texts around it.
        EXPECT_GT(chart.plotArea().left(), 40);
        EXPECT_LT(chart.plotArea().right(), c.width - 40);
        EXPECT_GT(chart.plotArea().height(), 300);
    }
}

TEST(HistoryChart, EndingsOfTheFileNames)
{
    struct Case {
        const char* name;
        std::optional<print::ChartFormat> format;
        const char* asPdf;
    };
    const Case cases[] = {
        {"wykres.png", print::ChartFormat::Png, "wykres.png.pdf"},
        {"w.SVG", print::ChartFormat::Svg, "w.SVG.pdf"},
        {"a/b.Pdf", print::ChartFormat::Pdf, "a/b.Pdf"},
        {"wykres", std::nullopt, "wykres.pdf"},
        {"wykres.jpg", std::nullopt, "wykres.jpg.pdf"},
        {"kropka.", std::nullopt, "kropka..pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(print::chartFormatOf(c.name), c.format);
        EXPECT_EQ(print::withChartSuffix(c.name, print::ChartFormat::Pdf), c.asPdf);
    }
}

// Writes the window and the chart into screenshots/ to be looked at: the table readable, the
// bars and the lines told apart, no label cut.
TEST(HistoryScreenshots, WindowAndChart)
{
    ASSERT_TRUE(QDir().mkpath(kShots));
    testsupport::RecordingPrompter prompter;
    ui::HistoryWindow window(prompter, kShots);
    window.setPeriods(fundHalfYears());
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(kShots + "/historia_portfela.png"));
    EXPECT_TRUE(window.chartView()->grab().save(kShots + "/historia_wykres_okno.png"));
    window.resize(820, 600);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(kShots + "/historia_portfela_waskie.png"));

    const QStringList labels = print::historyCategories(window.periods());
    for (print::ChartFormat f : {print::ChartFormat::Png, print::ChartFormat::Svg, print::ChartFormat::Pdf}) {
        const QString file = kShots + "/historia_wykres." + print::chartSuffix(f);
        print::writeHistoryChart(window.periods(), file, f);
        historytest::expectChartFile(file, f, labels);
    }
}

} // namespace
