// The modal report preview on the offscreen platform: every page laid out, 100 % zoom, A4
// landscape, a PDF export action, and control back to the caller once it is closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <functional>

#include "core/Document.h"
#include "print/DocumentRenderer.h"
#include "ui/ReportPreview.h"

namespace {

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
    QTimer::singleShot(0, [&seen, triesLeft] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* preview = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if ((!preview || preview->zoomMode() != QPrintPreviewWidget::CustomZoom) && triesLeft > 0) {
            inspectWhenShown(seen, triesLeft - 1);
            return;
        }
        if (!dialog)
            return;
        seen.shown = dialog->isVisible();
        seen.modal = dialog->isModal();
        seen.pages = preview->pageCount();
        seen.zoom = preview->zoomFactor();
        seen.mode = preview->zoomMode();
        seen.orientation = preview->orientation() == QPageLayout::Landscape ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait;
        for (QAction* a : dialog->findChildren<QAction*>())
            seen.exportAction = seen.exportAction || a->objectName() == QLatin1String("exportPdf");
        dialog->reject();
    });
}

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
    const int expectedPages = print::DocumentRenderer(doc, GetParam().errorReport).pageCount();
    ASSERT_GT(expectedPages, 1);

    Seen seen;
    inspectWhenShown(seen);
    ui::showReportPreview(doc, GetParam().errorReport, nullptr);

    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.pages, expectedPages);
    EXPECT_EQ(seen.mode, QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(seen.zoom, 1.0);
    EXPECT_EQ(seen.orientation, QPageLayout::Landscape);
    EXPECT_TRUE(seen.exportAction);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Documents, ReportPreview,
                         ::testing::Values(PreviewCase{"report_document", false}, PreviewCase{"error_report", true}),
                         [](const ::testing::TestParamInfo<PreviewCase>& i) { return std::string(i.param.name); });

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
