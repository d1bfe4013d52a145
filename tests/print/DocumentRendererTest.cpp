// The report renderer on real PDF files (read back with poppler's tools) and on page images.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PrintTestSupport.h"
#include "core/Document.h"
#include "print/DocumentRenderer.h"

using namespace printtest;

namespace {

const QColor kGreen(192, 220, 192);
constexpr double kScaleForTitle = 1.0;
constexpr double kTableLeft = 11.34;

// 33 characters, then 7: wrapped into two lines of one cell.
const QString kNameStart = QStringLiteral("Firma Handlowo-Usługowa Jan Nowak");
const QString kNameEnd = QStringLiteral("Żuławka");

// Three header lines; a heading row with a two-line cell; Polish letters; a row that fills only
// its first two cells; a wrapped 40-character client name.
core::Document sampleDocument()
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Umowy o pożyczkach aktywnych od '2013-01-01' do '2013-06-30'"));
    d.addHeaderLine(QStringLiteral("Data importowania: 2013-07-01 12:34:56"));
    d.addHeaderLine(QStringLiteral("Wersja programu: Prog 1.16.5"));
    int c = 0;
    c = d.setCell(c, 0, QStringLiteral("Lp"));
    c = d.setCell(c, 0, QStringLiteral("Nazwa"));
    c = d.setCell(c, 0, QStringLiteral("Kwota pożyczki"));
    c = d.setCell(c, 0, QStringLiteral("Typ przedsiębiorstwa\r(Wielkość)"));
    d.setCell(c, 0, QStringLiteral("Płeć"));
    c = 0;
    c = d.setCell(c, 1, QStringLiteral("1"));
    c = d.setCell(c, 1, QStringLiteral("Zakład Ślusarski Źródło"));
    c = d.setCell(c, 1, QStringLiteral("    1234,50"));
    c = d.setCell(c, 1, QStringLiteral("Brak typu"));
    d.setCell(c, 1, QStringLiteral("niewybrany"));
    c = 0;
    c = d.setCell(c, 2, QStringLiteral("2"));
    c = d.setCell(c, 2, core::wrapName(kNameStart + kNameEnd));
    d.setCell(c, 2, QStringLiteral("      99,00"));
    c = 0;
    c = d.setCell(c, 3, QStringLiteral("3"));
    d.setCell(c, 3, QStringLiteral("Krótki wiersz"));
    return d;
}

bool isDark(QRgb p)
{
    return qGray(p) < 128;
}

// First dark pixel going down column x from y0: the top frame line of the table below the title.
int firstDarkBelow(const QImage& img, int x, int y0)
{
    for (int y = y0; y < img.height(); ++y) {
        if (isDark(img.pixel(x, y)))
            return y;
    }
    return -1;
}

// Bounding box of the pixels of exactly the given colour.
QRect colourBox(const QImage& img, const QColor& colour)
{
    const QRgb want = colour.rgb();
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == want)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Horizontal extent of the dark pixels strictly inside a cell (frame lines left out).
QPair<int, int> inkExtent(const QImage& img, const QRectF& cell)
{
    int left = -1, right = -1;
    for (int y = int(cell.top()) + 3; y < int(cell.bottom()) - 2; ++y) {
        for (int x = int(cell.left()) + 3; x < int(cell.right()) - 2; ++x) {
            if (isDark(img.pixel(x, y))) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// Bands of text rows in the title area (above the report document's table).
int titleLineCount(const QImage& img, double scale)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < int(110 * scale); ++y) {
        bool ink = false;
        for (int x = int(18.9 * scale); x < std::min(img.width(), int(300 * scale)) && !ink; ++x)
            ink = isDark(img.pixel(x, y));
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

double sum(const QVector<double>& v, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += v[i];
    return s;
}

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(PrintPdf, SampleShowsHeaderAndCellsInOrder)
{
    const QString pdf = path(QStringLiteral("sample.pdf"));
    print::writePdf(sampleDocument(), false, pdf);

    const QStringList lines = pdfLines(pdf);
    // In reading order: the three header lines, the heading row, then the rows of the grid.
    const QStringList expected{
        QStringLiteral("Umowy o pożyczkach aktywnych od '2013-01-01' do '2013-06-30'"),
        QStringLiteral("Data importowania: 2013-07-01 12:34:56"),
        QStringLiteral("Wersja programu: Prog 1.16.5"),
        QStringLiteral("Typ przedsiębiorstwa"),
        QStringLiteral("(Wielkość)"),
        QStringLiteral("Zakład Ślusarski Źródło"),
        kNameStart,
        kNameEnd,
        QStringLiteral("Krótki wiersz"),
    };
    int at = 0;
    for (const QString& text : expected) {
        const int found = lineIndex(lines, text, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << text.toStdString() << "\n"
                            << lines.join('\n').toStdString();
        at = found + 1;
    }
    // The heading cells share one line; the data cells of row 1 another.
    const int heading = lineIndex(lines, QStringLiteral("Kwota pożyczki"));
    EXPECT_TRUE(lines[heading].contains(QStringLiteral("Lp")) && lines[heading].contains(QStringLiteral("Nazwa")));
    const int row1 = lineIndex(lines, QStringLiteral("Zakład Ślusarski"));
    EXPECT_TRUE(lines[row1].contains(QStringLiteral("1234,50")) && lines[row1].contains(QStringLiteral("niewybrany")));
    // The two-line heading cell: the second line comes right after the first.
    EXPECT_GT(lineIndex(lines, QStringLiteral("(Wielkość)")), lineIndex(lines, QStringLiteral("Typ przedsiębiorstwa")));
    EXPECT_EQ(lineIndex(lines, QStringLiteral("Typ przedsiębiorstwa(Wielkość)")), -1);
}

TEST_F(PrintPdf, FortyCharacterNamePrintsOnTwoLines)
{
    const QString pdf = path(QStringLiteral("name.pdf"));
    print::writePdf(sampleDocument(), false, pdf);

    const QStringList lines = pdfLines(pdf);
    const int first = lineIndex(lines, kNameStart);
    ASSERT_GE(first, 0);
    EXPECT_FALSE(lines[first].contains(kNameEnd)) << lines[first].toStdString();
    const int second = lineIndex(lines, kNameEnd, first + 1);
    ASSERT_GE(second, 0);
    EXPECT_LE(second - first, 2); // the other cells of the row may sit on a line between
}

TEST_F(PrintPdf, PageIsA4LandscapeWithArialMetricFonts)
{
    const QString pdf = path(QStringLiteral("page.pdf"));
    print::writePdf(sampleDocument(), false, pdf);

    EXPECT_TRUE(pdfInfo(pdf).contains(
        QRegularExpression(QStringLiteral("Page size:\\s+(841\\.89|842) x (595\\.28|595) pts \\(A4\\)"))))
        << pdfInfo(pdf).toStdString();
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const QString fonts = pdfFonts(pdf);
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Bold")) || fonts.contains(QStringLiteral("Arial-Bold")))
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("(LiberationSans|ArialMT|Arial)\\s"))))
        << fonts.toStdString();
}

TEST_F(PrintPdf, SamplePageImageForReview)
{
    // The PDF and the PNG of page 1 stay in the build folder for a look by eye.
    const QString prefix = QStringLiteral(TARVORS_BINARY_DIR "/print-sample");
    const QString pdf = prefix + QStringLiteral(".pdf");
    print::writePdf(sampleDocument(), false, pdf);
    QFile::remove(prefix + QStringLiteral(".png"));

    const ToolResult r =
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    ASSERT_EQ(r.exitCode, 0);
    QImage png(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(png.isNull());
    // A4 landscape at 60 dpi.
    EXPECT_NEAR(png.width(), 702, 2);
    EXPECT_NEAR(png.height(), 496, 2);
    // The heading row's green survives the trip through the PDF.
    png = png.convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(colourBox(png, kGreen).isEmpty());
}

TEST_F(PrintPdf, LongGridContinuesOnFollowingPagesWithTitleOnlyOnFirst)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Nagłówek raportu długiego"));
    d.setCell(0, 0, QStringLiteral("Wiersz"));
    d.setCell(1, 0, QStringLiteral("Kwota"));
    for (int r = 1; r < 200; ++r) {
        d.setCell(0, r, QStringLiteral("W%1").arg(r, 3, 10, QLatin1Char('0')));
        d.setCell(1, r, QString::number(r * 10));
    }
    const QString pdf = path(QStringLiteral("long.pdf"));
    print::writePdf(d, false, pdf);

    const int pages = pdfPageCount(pdf);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pages, print::DocumentRenderer(d, false).pageCount());
    EXPECT_TRUE(pdfText(pdf, 1, 1).contains(QStringLiteral("Nagłówek raportu długiego")));
    for (int p = 2; p <= pages; ++p)
        EXPECT_FALSE(pdfText(pdf, p, p).contains(QStringLiteral("Nagłówek"))) << "page " << p;
    // Every row once, in order, across the pages.
    const QStringList lines = pdfLines(pdf);
    int at = 0;
    for (int r = 1; r < 200; ++r) {
        const QString key = QStringLiteral("W%1").arg(r, 3, 10, QLatin1Char('0'));
        const int found = lineIndex(lines, key, at);
        ASSERT_GE(found, 0) << key.toStdString();
        EXPECT_EQ(lineIndex(lines, key, found + 1), -1) << key.toStdString();
        at = found + 1;
    }
}

TEST_F(PrintPdf, TableWiderThanPageContinuesWithItsRemainingColumns)
{
    core::Document d;
    for (int c = 0; c < 12; ++c) {
        d.setCell(c, 0, QStringLiteral("Nagłówek kolumny numer %1 zzzzz").arg(c, 2, 10, QLatin1Char('0')));
        for (int r = 1; r < 4; ++r)
            d.setCell(c, r, QStringLiteral("K%1W%2").arg(c).arg(r));
    }
    const QString pdf = path(QStringLiteral("wide.pdf"));
    print::writePdf(d, false, pdf);

    const int pages = pdfPageCount(pdf);
    ASSERT_GT(pages, 1);
    const QString first = pdfText(pdf, 1, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("K0W1")));
    EXPECT_FALSE(first.contains(QStringLiteral("K11W1")));
    const QString all = pdfText(pdf);
    for (int c = 0; c < 12; ++c) {
        for (int r = 1; r < 4; ++r)
            EXPECT_EQ(all.count(QStringLiteral("K%1W%2 ").arg(c).arg(r))
                          + all.count(QStringLiteral("K%1W%2\n").arg(c).arg(r)),
                      1)
                << c << "," << r;
    }
}

TEST_F(PrintPdf, LongHeaderListIsPrintedWhole)
{
    core::Document d;
    for (int i = 1; i <= 70; ++i)
        d.addHeaderLine(QStringLiteral("Brak kodu w słowniku: pozycja %1").arg(i, 2, 10, QLatin1Char('0')));
    d.setCell(0, 0, QStringLiteral("Lp"));
    d.setCell(0, 1, QStringLiteral("Ostatni wiersz tabeli"));
    const QString pdf = path(QStringLiteral("header.pdf"));
    print::writePdf(d, true, pdf);

    const QStringList lines = pdfLines(pdf);
    int at = 0;
    for (int i = 1; i <= 70; ++i) {
        const int found = lineIndex(lines, QStringLiteral("pozycja %1").arg(i, 2, 10, QLatin1Char('0')), at);
        ASSERT_GE(found, 0) << i;
        at = found + 1;
    }
    EXPECT_GE(lineIndex(lines, QStringLiteral("Ostatni wiersz tabeli"), at), 0);
}

TEST_F(PrintPdf, MissingFolderIsCreated)
{
    const QString pdf = print::importPdfPath(path(QStringLiteral("home/Eksport")), QStringLiteral("2013-01-01"),
                                             QStringLiteral("2013-06-30"));
    ASSERT_FALSE(QFileInfo::exists(path(QStringLiteral("home"))));

    print::writePdf(sampleDocument(), false, pdf);

    EXPECT_TRUE(QFileInfo(path(QStringLiteral("home/Eksport"))).isDir());
    EXPECT_GT(pdfPageCount(pdf), 0);
}

TEST_F(PrintPdf, SecondWriteReplacesTheFileAndLeavesNoTemporaryFiles)
{
    const QString pdf = path(QStringLiteral("IMP_2013-01-01_2013-06-30.pdf"));
    core::Document first = sampleDocument();
    first.addHeaderLine(QStringLiteral("Pierwszy zapis"));
    print::writePdf(first, false, pdf);
    core::Document second = sampleDocument();
    second.addHeaderLine(QStringLiteral("Drugi zapis"));
    print::writePdf(second, false, pdf);

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Drugi zapis")));
    EXPECT_FALSE(text.contains(QStringLiteral("Pierwszy zapis")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(pdf).fileName()});
}

TEST_F(PrintPdf, FolderThatCannotBeCreatedThrows)
{
    // The parent of the target is a regular file, which stops even root.
    const QString blocker = path(QStringLiteral("Eksport"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a folder");
    f.close();

    try {
        print::writePdf(sampleDocument(), false, blocker + QStringLiteral("/IMP_a_b.pdf"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Eksport"))) << e.what();
    }
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

// Removes the immutable flag again whatever the outcome, so the folder can be deleted.
struct ImmutableGuard {
    QString path;
    bool set = false;
    ~ImmutableGuard()
    {
        if (set)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }
};

TEST_F(PrintPdf, FailedWriteLeavesEarlierFileWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chattr")).isEmpty()) {
        GTEST_SKIP() << "chattr not available";
    }
    const QString folder = path(QStringLiteral("Eksport"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/IMP_2013-01-01_2013-06-30.pdf");
    print::writePdf(sampleDocument(), false, pdf);
    QFile before(pdf);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    // Root ignores file modes; an immutable folder refuses new files even to root.
    ImmutableGuard guard{folder};
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0) {
        GTEST_SKIP() << "the file system does not support the immutable flag";
    }
    guard.set = true;

    core::Document changed = sampleDocument();
    changed.addHeaderLine(QStringLiteral("Nowa treść"));
    EXPECT_THROW(print::writePdf(changed, false, pdf), std::runtime_error);

    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
}

// A full disk, short of root: a child whose file size limit lies inside the new file, with
// SIGXFSZ ignored, so the writes fail as on a full disk: nothing at all, the first buffer, the
// file but its last byte.
TEST_F(PrintPdf, FullDiskLeavesTheEarlierFileByteForByte)
{
    const QString pdf = path(QStringLiteral("Eksport/IMP_2013-01-01_2013-06-30.pdf"));
    core::Document earlier;
    earlier.setCell(0, 0, QStringLiteral("Poprzedni"));
    print::writePdf(earlier, false, pdf);
    QFile before(pdf);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    const QString measure = path(QStringLiteral("pelny.pdf"));
    print::writePdf(sampleDocument(), false, measure);
    const qint64 size = QFileInfo(measure).size();
    QFile::remove(measure);

    for (rlim_t limit : {rlim_t(0), rlim_t(4096), rlim_t(size - 1)}) {
        SCOPED_TRACE(testing::Message() << size << " bytes, limit " << limit);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            try {
                print::writePdf(sampleDocument(), false, pdf);
            } catch (const std::runtime_error& e) {
                const QString m = QString::fromUtf8(e.what());
                _exit(m.startsWith(QStringLiteral("Nie można zapisać pliku ") + pdf + QStringLiteral(": ")) ? 3 : 4);
            }
            _exit(0); // claimed success
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "0: success claimed, 4: a message not for the user";
        QFile after(pdf);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_TRUE(after.readAll() == original) << "the earlier file was changed";
        EXPECT_EQ(QDir(path(QStringLiteral("Eksport"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(pdf).fileName()});
    }
}

// Cells are printed literally: a tab is a blank like any other, in a heading or a data row, in a
// short cell or one that wraps, and the text after it is printed too.
TEST_F(PrintPdf, TextAfterATabInACellIsPrinted)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Nagłówek\tz tabulatorem"));
    d.setCell(0, 0, QStringLiteral("Lp\tnumer"));
    d.setCell(1, 0, QStringLiteral("Nazwa"));
    d.setCell(0, 1, QStringLiteral("1"));
    d.setCell(1, 1, QStringLiteral("Firma\tKowalski"));
    d.setCell(0, 2, QStringLiteral("2"));
    d.setCell(1, 2,
              QStringLiteral("Przedsiębiorstwo\tWielobranżowe Handlowo-Usługowe Produkcyjne Eksportowe "
                             "Spółka\tJawna Ostatnie"));
    d.setCell(0, 3, QStringLiteral("3"));
    d.setCell(1, 3, QStringLiteral("\tpo tabulatorze na początku\r\tdruga linia\t"));
    const QString pdf = path(QStringLiteral("tab.pdf"));
    print::writePdf(d, false, pdf);

    const QString text = pdfText(pdf);
    for (const char* words : {"tabulatorem", "numer", "Kowalski", "Wielobranżowe", "Jawna", "Ostatnie",
                              "po tabulatorze na początku", "druga linia"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
    EXPECT_GE(lineIndex(pdfLines(pdf), QStringLiteral("Firma Kowalski")), 0) << text.toStdString();

    // Measured as printed: the cell with a tab is as wide as the same text with a blank.
    core::Document blank = d;
    blank.setCell(1, 1, QStringLiteral("Firma Kowalski"));
    blank.setCell(0, 0, QStringLiteral("Lp numer"));
    const print::DocumentRenderer withTab(d, false), withBlank(blank, false);
    EXPECT_DOUBLE_EQ(withTab.columnWidths()[0], withBlank.columnWidths()[0]);
}

TEST_F(PrintPdf, LongHeaderLineWrapsInsideTheTitleBox)
{
    core::Document d;
    QStringList words;
    for (int i = 1; i <= 45; ++i)
        words << QStringLiteral("słowo%1").arg(i, 2, 10, QLatin1Char('0'));
    d.addHeaderLine(words.join(QLatin1Char(' ')));
    d.setCell(0, 0, QStringLiteral("A"));
    const QString pdf = path(QStringLiteral("wrap.pdf"));
    print::writePdf(d, false, pdf);

    const QString text = pdfText(pdf);
    for (const QString& w : words)
        EXPECT_TRUE(text.contains(w)) << w.toStdString();
    // No ink right of the title box.
    const print::DocumentRenderer r(d, false);
    const QImage img = pageImage(r, 0, kScaleForTitle);
    const int boxRight = int(std::ceil((18.9 + 1016.69) * kScaleForTitle));
    for (int y = 0; y < int(117 * kScaleForTitle); ++y) {
        for (int x = boxRight; x < img.width(); ++x)
            ASSERT_FALSE(isDark(img.pixel(x, y))) << x << "," << y;
    }
}

TEST(PrintLayout, FollowsThePagesSetUp)
{
    core::Document d;
    for (int c = 0; c < 12; ++c) {
        d.setCell(c, 0, QStringLiteral("Kolumna numer %1 z długim tytułem").arg(c));
        d.setCell(c, 1, QString::number(c));
    }
    const print::DocumentRenderer landscape(d, false);
    QPageLayout portraitLayout = print::DocumentRenderer::pageLayout();
    portraitLayout.setOrientation(QPageLayout::Portrait);
    const print::DocumentRenderer portrait(d, false, portraitLayout);

    // 297 and 210 mm less two margins of 10 mm, in 1/96 inch.
    EXPECT_NEAR(landscape.pageSize().width(), 277 / 25.4 * 96, 0.5);
    EXPECT_NEAR(landscape.pageSize().height(), 190 / 25.4 * 96, 0.5);
    EXPECT_NEAR(portrait.pageSize().width(), 190 / 25.4 * 96, 0.5);
    EXPECT_GT(portrait.pageCount(), landscape.pageCount());
}

TEST(PrintLayout, TitleWrapsToANarrowerPage)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Raport błędów wynikających z braku danych ").repeated(5));
    d.setCell(0, 0, QStringLiteral("A"));
    QPageLayout portraitLayout = print::DocumentRenderer::pageLayout();
    portraitLayout.setOrientation(QPageLayout::Portrait);

    const int wide = titleLineCount(pageImage(print::DocumentRenderer(d, false), 0, 1.0), 1.0);
    const int narrow = titleLineCount(pageImage(print::DocumentRenderer(d, false, portraitLayout), 0, 1.0), 1.0);
    EXPECT_GE(wide, 2);
    EXPECT_GT(narrow, wide);
}

TEST(ImportPdfPath, NamesTheFileAfterThePeriod)
{
    EXPECT_EQ(print::importPdfPath(QStringLiteral("/opt/tarvors/Eksport"), QStringLiteral("2013-01-01"),
                                   QStringLiteral("2013-06-30")),
              QStringLiteral("/opt/tarvors/Eksport/IMP_2013-01-01_2013-06-30.pdf"));
}

// ---- page images painted directly ----

constexpr double kScale = 2.0; // pixels per report unit

TEST(PrintImage, OnlyTheFirstRowIsGreen)
{
    const core::Document doc = sampleDocument();
    const print::DocumentRenderer r(doc, false);
    const QImage img = pageImage(r, 0, kScale);

    const QRect green = colourBox(img, kGreen);
    ASSERT_FALSE(green.isEmpty());
    const int tableTop = firstDarkBelow(img, int((kTableLeft + 5) * kScale), int(60 * kScale));
    const double tableWidth = sum(r.columnWidths(), r.columnWidths().size());
    EXPECT_NEAR(green.top(), tableTop, 2);
    EXPECT_NEAR(green.height(), r.rowHeights()[0] * kScale, 3);
    EXPECT_NEAR(green.left(), kTableLeft * kScale, 2);
    EXPECT_NEAR(green.width(), tableWidth * kScale, 3);
}

struct BandCase {
    const char* name;
    bool errorReport;
    int headerLines;
    double tableTop; // 0: just below the title text
};
void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(TitleBand, TableStartsBelowTheTitleBand)
{
    const BandCase& c = GetParam();
    core::Document d;
    for (int i = 0; i < c.headerLines; ++i)
        d.addHeaderLine(QStringLiteral("Linia %1").arg(i + 1));
    d.setCell(0, 0, QStringLiteral("A"));
    const print::DocumentRenderer r(d, c.errorReport);
    const QImage img = pageImage(r, 0, kScale);

    // The title text starts 1 unit inside its box at 17.9 and ends 1 unit above the table.
    const double lineHeight = QFontMetricsF(print::DocumentRenderer::titleFont()).lineSpacing();
    const double expected = c.tableTop > 0 ? c.tableTop : 17.9 + 1 + c.headerLines * lineHeight + 1;
    EXPECT_GE(expected, c.errorReport ? 199.83 : 117.17);
    EXPECT_NEAR(firstDarkBelow(img, int((kTableLeft + 5) * kScale), 0), expected * kScale, 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reports, TitleBand, ::testing::Values(
    BandCase{"report_document",        false, 3,  117.17},
    BandCase{"error_report",           true,  3,  199.83},
    BandCase{"empty_title_block",      false, 0,  117.17},
    // 14 lines of bold 13 px no longer fit the error report's band: the table moves down.
    BandCase{"grown_title_block",      true,  14, 0}),
    [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST(PrintImage, TitleIsBoldAndHasOneLinePerHeaderLine)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Pierwsza"));
    d.addHeaderLine(QStringLiteral("Druga"));
    d.addHeaderLine(QStringLiteral("Trzecia"));
    const print::DocumentRenderer r(d, false);
    const QImage img = pageImage(r, 0, kScale);

    EXPECT_EQ(titleLineCount(img, kScale), 3);
    EXPECT_TRUE(print::DocumentRenderer::titleFont().bold());
    EXPECT_EQ(print::DocumentRenderer::titleFont().pixelSize(), 13);
    EXPECT_EQ(print::DocumentRenderer::cellFont().pixelSize(), 9);
}

TEST(PrintImage, HeadingCentredAndDataRightAligned)
{
    core::Document d;
    d.setCell(0, 0, QStringLiteral("Nr"));
    d.setCell(0, 1, QStringLiteral("123456789012345678901234"));
    d.setCell(0, 2, QStringLiteral("7"));
    const print::DocumentRenderer r(d, false);
    const QImage img = pageImage(r, 0, kScale);
    const int top = firstDarkBelow(img, int((kTableLeft + 5) * kScale), 0);
    ASSERT_GT(top, 0);
    const double w = r.columnWidths()[0];
    const QVector<double>& h = r.rowHeights();

    const auto cellRect = [&](int row) {
        return QRectF(kTableLeft * kScale, top + sum(h, row) * kScale, w * kScale, h[row] * kScale);
    };
    const QRectF heading = cellRect(0);
    const auto [hl, hr] = inkExtent(img, heading);
    ASSERT_GE(hl, 0);
    EXPECT_NEAR(hl - heading.left(), heading.right() - hr, 3 * kScale);

    const QRectF data = cellRect(2);
    const auto [dl, dr] = inkExtent(img, data);
    ASSERT_GE(dl, 0);
    EXPECT_NEAR(data.right() - dr, 3 * kScale, 2 * kScale); // the inner gap on the right
    EXPECT_GT(dl - data.left(), data.width() / 2);
}

struct WidthCase {
    const char* name;
    QString text;
    double minWidth;
    double maxWidth;
    int lines; // lines of the row; 0: wrapped into more than one
};
void PrintTo(const WidthCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColumnWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidth, FitsContentBetween30And200)
{
    const WidthCase& c = GetParam();
    core::Document d;
    d.setCell(0, 0, QStringLiteral("x"));
    d.setCell(0, 1, c.text);
    const print::DocumentRenderer r(d, false);
    const double lineHeight = r.rowHeights()[0] - 6; // a one-line row: the text and two gaps of 3

    EXPECT_GE(r.columnWidths()[0], c.minWidth);
    EXPECT_LE(r.columnWidths()[0], c.maxWidth);
    if (c.lines > 0) {
        EXPECT_NEAR(r.rowHeights()[1], c.lines * lineHeight + 6, 0.01);
    } else {
        EXPECT_GE(r.rowHeights()[1], 2 * lineHeight + 6);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cells, ColumnWidth, ::testing::Values(
    WidthCase{"empty_column_is_30",  QString(),                                         30,  30,  1},
    WidthCase{"short_text_is_30",    QStringLiteral("1"),                               30,  30,  1},
    WidthCase{"fitted_to_text",      QStringLiteral("Kwota pożyczki ogółem"),           60,  150, 1},
    WidthCase{"widest_line_counts",  QStringLiteral("ab\rNajdłuższa linia komórki"),    60,  150, 2},
    WidthCase{"three_lines",         QStringLiteral("a\rb\rc"),                         30,  30,  3},
    WidthCase{"crlf_is_one_break",   QStringLiteral("a\r\nb"),                          30,  30,  2},
    WidthCase{"capped_at_200_wraps", QStringLiteral("Pożyczka ").repeated(12),        200, 200, 0}),
    [](const ::testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });
// clang-format on

TEST(PrintImage, ShortRowPrintsFramedEmptyCellsUpToTheWidestRow)
{
    core::Document d;
    for (int c = 0; c < 5; ++c)
        d.setCell(c, 0, QStringLiteral("Kol %1").arg(c));
    d.setCell(0, 1, QStringLiteral("tylko jedna"));
    d.setCell(0, 2, QStringLiteral("ostatni"));
    const print::DocumentRenderer r(d, false);
    const QImage img = pageImage(r, 0, kScale);
    const int top = firstDarkBelow(img, int((kTableLeft + 5) * kScale), 0);
    const QVector<double>& h = r.rowHeights();
    const double rowMid = top + (h[0] + h[1] / 2) * kScale; // middle of the short row
    const double right = (kTableLeft + sum(r.columnWidths(), 5)) * kScale;

    // The right frame of the fifth cell of the short row, and nothing beyond it.
    bool frame = false;
    for (int x = int(right) - 2; x <= int(right) + 2; ++x)
        frame = frame || isDark(img.pixel(x, int(rowMid)));
    EXPECT_TRUE(frame);
    EXPECT_FALSE(isDark(img.pixel(int(right) + 6, int(rowMid))));
    // Every inner column boundary of the short row is framed too.
    for (int c = 1; c < 5; ++c) {
        const double x = (kTableLeft + sum(r.columnWidths(), c)) * kScale;
        bool line = false;
        for (int dx = -2; dx <= 2; ++dx)
            line = line || isDark(img.pixel(int(x) + dx, int(rowMid)));
        EXPECT_TRUE(line) << "column " << c;
    }
}

// Cells of plain Latin text, and cells the font must shape: a combining accent, a soft hyphen.
core::Document mixedDocument()
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Zestawienie kontrolne"));
    int c = d.setCell(0, 0, QStringLiteral("Nr umowy"));
    c = d.setCell(c, 0, QStringLiteral("Kwota\rpożyczki"));
    d.setCell(c, 0, QStringLiteral("Uwagi"));
    for (int r = 1; r < 12; ++r) {
        c = d.setCell(0, r, QStringLiteral("%1/2013/P").arg(r * 37));
        c = d.setCell(c, r, QStringLiteral("%1 234,5%2").arg(r).arg(r % 10));
        d.setCell(c, r,
                  r % 3 == 0   ? QStringLiteral("Ze\u0301 znakiem ła\u0328cza\u0328cym")
                  : r % 3 == 1 ? QStringLiteral("dziel\u00ADenie Żółć ĘĄŚ – „cytat”")
                               : core::wrapName(QStringLiteral("Przedsiębiorstwo Produkcyjno-Handlowe Źródełko")));
    }
    return d;
}

// Ink of the cells of page 0 on an image, per row and column: dark pixel count and extents.
struct CellInk {
    int dark = 0;
    QPair<int, int> extent;
    int top = -1, bottom = -1;
};
QVector<CellInk> cellInks(const QImage& img, const print::DocumentRenderer& r, double scale)
{
    QVector<CellInk> out;
    const int top = firstDarkBelow(img, int((kTableLeft + 5) * scale), int(60 * scale));
    double y = top;
    for (const double h : r.rowHeights()) {
        double x = kTableLeft * scale;
        for (const double w : r.columnWidths()) {
            const QRectF cell(x, y, w * scale, h * scale);
            CellInk ink;
            ink.extent = inkExtent(img, cell);
            for (int py = int(cell.top()) + 3; py < int(cell.bottom()) - 2; ++py)
                for (int px = int(cell.left()) + 3; px < int(cell.right()) - 2; ++px) {
                    if (isDark(img.pixel(px, py))) {
                        ++ink.dark;
                        ink.top = ink.top < 0 ? py : ink.top;
                        ink.bottom = py;
                    }
                }
            out << ink;
            x += w * scale;
        }
        y += h * scale;
    }
    return out;
}

// A picture records text as text and replays it through the shaper; painting the page straight on
// an image draws plain lines from the glyph tables. Every cell must get the same ink in the same
// place (the replay may land a pixel off).
TEST(PrintImage, GlyphTablesDrawWhatTheShaperDraws)
{
    const core::Document doc = mixedDocument();
    const print::DocumentRenderer r(doc, false);
    for (const double scale : {2.0, 3.3}) {
        const QImage direct = pageImage(r, 0, scale);
        QPicture picture;
        QPainter recorder(&picture);
        r.paintPage(recorder, 0);
        recorder.end();
        QImage replayed(direct.size(), QImage::Format_RGB32);
        replayed.fill(Qt::white);
        QPainter player(&replayed);
        player.scale(scale, scale);
        picture.play(&player);
        player.end();

        const QVector<CellInk> a = cellInks(direct, r, scale);
        const QVector<CellInk> b = cellInks(replayed, r, scale);
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) {
            const QString where = QStringLiteral("scale %1 row %2 column %3")
                                      .arg(scale)
                                      .arg(i / r.columnWidths().size())
                                      .arg(i % r.columnWidths().size());
            ASSERT_GT(a[i].dark, 0) << where.toStdString();
            EXPECT_NEAR(a[i].dark, b[i].dark, 0.1 * b[i].dark) << where.toStdString();
            EXPECT_NEAR(a[i].extent.first, b[i].extent.first, 1.5) << where.toStdString();
            EXPECT_NEAR(a[i].extent.second, b[i].extent.second, 1.5) << where.toStdString();
            EXPECT_NEAR(a[i].top, b[i].top, 1.5) << where.toStdString();
            EXPECT_NEAR(a[i].bottom, b[i].bottom, 1.5) << where.toStdString();
        }
    }
}

// Lines drawn from the glyph tables and lines the font shapes share a PDF line and read back whole.
TEST(PrintPdfText, PlainAndShapedCellsReadBackInTheirRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("mixed.pdf"));
    print::writePdf(mixedDocument(), false, pdf);

    const QStringList lines = pdfLines(pdf);
    for (int r = 1; r < 12; ++r) {
        const int at = lineIndex(lines, QStringLiteral("%1/2013/P").arg(r * 37));
        ASSERT_GE(at, 0) << r << "\n" << lines.join('\n').toStdString();
        const QString& line = lines[at];
        EXPECT_TRUE(line.contains(QStringLiteral("%1 234,5%2").arg(r).arg(r % 10))) << line.toStdString();
        if (r % 3 == 1) {
            EXPECT_TRUE(line.contains(QStringLiteral("Żółć ĘĄŚ – „cytat”"))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("dziel"))) << line.toStdString();
        } else if (r % 3 == 0) {
            EXPECT_TRUE(line.contains(QStringLiteral("znakiem"))) << line.toStdString();
        } else {
            // The row's one-line cells sit between the two lines of the wrapped name.
            const int first = lineIndex(lines, QStringLiteral("Przedsiębiorstwo Produkcyjno-Hand"), at - 1);
            EXPECT_EQ(first, at - 1) << lines.join('\n').toStdString();
            EXPECT_EQ(lineIndex(lines, QStringLiteral("lowe Źródełko"), first), at + 1)
                << lines.join('\n').toStdString();
        }
    }
}

} // namespace
