#include "ui/ReportPreview.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include <exception>

#include "core/Document.h"
#include "core/Formats.h"
#include "print/DocumentRenderer.h"

namespace ui {

QString withPdfEnding(const QString& file)
{
    return QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".pdf") : file;
}

void showReportPreview(const core::Document& doc, bool errorReport, QWidget* parent, const QString& exportDir)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(print::DocumentRenderer::pageLayout());
    printer.setDocName(doc.headerLines().value(0));

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("reportPreview"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // Re-laid out for the printer's current page set-up whenever the preview asks for pages.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) {
        // The print dialog's "print to file" would write the file in place and keep quiet about a
        // full disk: it is written all or nothing like every other PDF of the program.
        const QPaintEngine* engine = p->paintEngine();
        if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty() && engine
            && engine->type() == QPaintEngine::Pdf) {
            try {
                print::writePdf(doc, errorReport, p->outputFileName(), p->pageLayout());
            } catch (const std::exception& e) {
                QMessageBox::critical(&dialog, QString::fromLatin1(core::kAppTitle), QString::fromUtf8(e.what()));
            }
            return;
        }
        print::renderDocument(doc, errorReport, *p);
    });

    // The export always asks for a file name; the silent export of an import never runs from here.
    auto* exportPdf = new QAction(QStringLiteral("Eksport do PDF"), &dialog);
    exportPdf->setObjectName(QStringLiteral("exportPdf"));
    QObject::connect(exportPdf, &QAction::triggered, &dialog, [&] {
        QFileDialog ask(&dialog, QStringLiteral("Eksport do PDF"), exportDir, QStringLiteral("Pliki PDF (*.pdf)"));
        ask.setObjectName(QStringLiteral("exportPdfFile"));
        ask.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an ending gets ".pdf", before the dialog asks about overwriting.
        ask.setDefaultSuffix(QStringLiteral("pdf"));
        if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty())
            return;
        const QString file = withPdfEnding(ask.selectedFiles().first());
        try {
            print::writePdf(doc, errorReport, file);
        } catch (const std::exception& e) {
            QMessageBox::critical(&dialog, QString::fromLatin1(core::kAppTitle), QString::fromUtf8(e.what()));
        }
    });
    if (auto* bar = dialog.findChild<QToolBar*>())
        bar->addAction(exportPdf);

    // As large as the screen allows, so that a page at 100 % is seen whole or nearly so.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.resize(screen->availableGeometry().size() * 9 / 10);

    // The dialog picks its own zoom when it first lays out; 100 % is set once it is running,
    // the zoom box told, and the page shown from its top left corner.
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        QTimer::singleShot(0, &dialog, [preview] {
            preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
            preview->setZoomFactor(1.0);
            emit preview->previewChanged();
            if (auto* view = preview->findChild<QAbstractScrollArea*>()) {
                view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
            }
        });
    }
    dialog.exec();
}

} // namespace ui
