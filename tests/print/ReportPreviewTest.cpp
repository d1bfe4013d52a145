// The modal report preview on the offscreen platform: every page laid out, 100 % zoom, A4
// landscape, a PDF export action, and control back to the caller once it is closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <functional>
#include <memory>

#include "core/Document.h"
#include "print/DocumentRenderer.h"
#include "ui/ReportPreview.h"

namespace {

// The defaults differ from every value the test expects (not shown, not modal, -1 pages, zoom 0,
// FitToWidth, portrait), so an inspection that never ran fails each check.
struct Seen {
    bool shown = false;
    bool modal = false;
    int pages = -1;
    double zoom = 0;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::FitToWidth;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool exportAction = false;
};

// Waits, without sleeping, for the preview to be up with its zoom set, records it and closes it.
void inspectWhenShown(Seen& seen, int triesLeft = 200)
{
    // A zero-delay timer fires inside the modal event loop of showReportPreview. Until the preview
    // widget exists and is at CustomZoom, it reschedules itself, up to 200 times. Capturing seen
    // by reference works because the test's Seen lives until showReportPreview has returned.
    QTimer::singleShot(0, [&seen, triesLeft] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* preview = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if ((!preview || preview->zoomMode() != QPrintPreviewWidget::CustomZoom) && triesLeft > 0) {
            inspectWhenShown(seen, triesLeft - 1);
            return;
        }
        // With no modal preview after all tries, nothing is recorded, and the Seen defaults make
        // the test fail.
        if (!dialog)
            return;
        seen.shown = dialog->isVisible();
        seen.modal = dialog->isModal();
        seen.pages = preview->pageCount();
        seen.zoom = preview->zoomFactor();
        seen.mode = preview->zoomMode();
        seen.orientation =
            preview->orientation() == QPageLayout::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        for (QAction* a : dialog->findChildren<QAction*>())
            seen.exportAction = seen.exportAction || a->objectName() == QLatin1String("exportPdf");
        // Rejecting closes the modal dialog, so showReportPreview returns and the test's checks
        // run.
        dialog->reject();
    });
}

// A header row plus 119 data rows, long enough for the test to assert that layout takes more than
// one page.
core::Document longDocument()
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Raport błędów wynikających z braku danych"));
    d.setCell(0, 0, QStringLiteral("Lp"));
    d.setCell(1, 0, QStringLiteral("Nazwa"));
    for (int r = 1; r < 120; ++r) {
        d.setCell(0, r, QString::number(r));
        d.setCell(1, r, QStringLiteral("Klient %1").arg(r));
    }
    return d;
}

struct PreviewCase {
    const char* name;
    bool errorReport;
};

class ReportPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(ReportPreview, ShowsEveryPageAtFullSizeAndReturnsWhenClosed)
{
    const core::Document doc = longDocument();
    // The expected page count comes from a separate renderer built with the same error-report
    // flag.
    const int expectedPages = print::DocumentRenderer(doc, GetParam().errorReport).pageCount();
    ASSERT_GT(expectedPages, 1);

    Seen seen;
    inspectWhenShown(seen);
    // This call blocks until inspectWhenShown rejects the dialog.
    ui::showReportPreview(doc, GetParam().errorReport, nullptr);

    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.pages, expectedPages);
    EXPECT_EQ(seen.mode, QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(seen.zoom, 1.0);
    EXPECT_EQ(seen.orientation, QPageLayout::Landscape);
    EXPECT_TRUE(seen.exportAction);
    // No modal widget may be left open once the preview has returned.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Documents, ReportPreview,
                         ::testing::Values(PreviewCase{"report_document", false}, PreviewCase{"error_report", true}),
                         [](const ::testing::TestParamInfo<PreviewCase>& i) { return std::string(i.param.name); });

// Both ways a PDF file leaves the preview: its own "Eksport do PDF" and the print dialog's printing
// to a file. Each plays the user through the dialogs that come up (file choice, print dialog) and
// records the message boxes.
enum class Route { ExportAction, PrintToFile };

struct Outcome {
    QStringList messages;
    bool routeTaken = false;
};

// This polls every 10 ms, for at most 500 ticks, and handles whichever modal widget is on top. It
// records and accepts message boxes, picks the target in a file dialog, and accepts a print
// dialog. On the preview it starts the route once, then later closes the preview. The done flag is
// shared so that a tick still pending after writeFromPreview returns does nothing.
void driveDialogs(Outcome& out, Route route, const QString& target, std::shared_ptr<bool> done, int ticks = 500)
{
    QTimer::singleShot(10, [&out, route, target, done, ticks] {
        if (*done || ticks == 0)
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            out.messages << box->text();
            box->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
            files->selectFile(target);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto* printDialog = qobject_cast<QPrintDialog*>(w)) {
            QMetaObject::invokeMethod(printDialog, "accept");
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(w)) {
            // Waiting for pageCount above zero ensures the preview has laid out its pages before
            // the route starts.
            if (!out.routeTaken && preview->findChild<QPrintPreviewWidget*>()->pageCount() > 0) {
                out.routeTaken = true;
                QAction* action = nullptr;
                for (QAction* a : preview->findChildren<QAction*>()) {
                    // Export is found by object name and printing by the action text "Print". If
                    // several actions match, the last one is kept.
                    if (route == Route::ExportAction ? a->objectName() == QLatin1String("exportPdf")
                                                     : a->text() == QLatin1String("Print"))
                        action = a;
                }
                // The output file name is set on the preview's printer, so accepting the print
                // dialog writes the PDF to target.
                if (route == Route::PrintToFile)
                    preview->printer()->setOutputFileName(target); // "print to file" chosen before
                // The next tick is scheduled before triggering because trigger blocks in the
                // nested dialogs' event loops, and those ticks are what drive the dialogs.
                driveDialogs(out, route, target, done, ticks - 1);
                if (action)
                    action->trigger(); // returns when its dialogs are done
                return;
            }
            // Back on the preview after the route has run, it is rejected so showReportPreview can
            // return.
            if (out.routeTaken)
                preview->reject();
        }
        driveDialogs(out, route, target, done, ticks - 1);
    });
}

Outcome writeFromPreview(const core::Document& doc, Route route, const QString& target)
{
    Outcome out;
    auto done = std::make_shared<bool>(false);
    driveDialogs(out, route, target, done);
    ui::showReportPreview(doc, false, nullptr);
    *done = true;
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so the PDF header and trailer checks
    // fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct RouteCase {
    const char* name;
    Route route;
};

// This gives gtest a readable case name in its output instead of the struct's raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewPdf : public ::testing::TestWithParam<RouteCase> {};

TEST_P(PreviewPdf, WritesTheWholeDocument)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("raport.pdf"));
    const Outcome out = writeFromPreview(longDocument(), GetParam().route, target);

    ASSERT_TRUE(out.routeTaken);
    EXPECT_TRUE(out.messages.isEmpty()) << out.messages.join('\n').toStdString();
    const QByteArray pdf = fileBytes(target);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Listing hidden files too shows that only raport.pdf was left in the folder, with no
    // temporary files beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"raport.pdf"});
}

// A folder that cannot be made (its place is taken by a file): the user is told why, in Polish,
// and nothing is written.
TEST_P(PreviewPdf, FileThatCannotBeWrittenIsNamedWithTheReason)
{
    QTemporaryDir dir;
    // A plain file named Eksport takes the place of the folder that the target path needs.
    QFile blocker(dir.filePath(QStringLiteral("Eksport")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("plik, nie folder");
    blocker.close();
    const QString target = dir.filePath(QStringLiteral("Eksport/raport.pdf"));

    const Outcome out = writeFromPreview(longDocument(), GetParam().route, target);

    ASSERT_TRUE(out.routeTaken);
    ASSERT_EQ(out.messages.size(), 1);
    // Exactly one message is expected, and it names the folder with the platform's native
    // separators.
    EXPECT_EQ(out.messages[0],
              QStringLiteral("Nie można utworzyć folderu ") + QDir::toNativeSeparators(dir.filePath("Eksport")));
    // The blocking file's content must be unchanged, proving it was neither overwritten nor
    // replaced.
    EXPECT_EQ(fileBytes(blocker.fileName()), QByteArray("plik, nie folder"));
}

INSTANTIATE_TEST_SUITE_P(Routes, PreviewPdf,
                         ::testing::Values(RouteCase{"export_action", Route::ExportAction},
                                           RouteCase{"print_to_file", Route::PrintToFile}),
                         [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.name); });

} // namespace
