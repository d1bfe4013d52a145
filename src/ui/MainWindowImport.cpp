// bb_zdane: the import run, and the worker thread that long work runs on. The window keeps
// painting and answering while the run works; every button but bb_przerwij and every menu
// action is disabled meanwhile, and the fields do not write the sheet the run fills.
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <exception>

#include "import/ImportRun.h"
#include "ui/ConnectionWorker.h"
#include "ui/MainWindow.h"
#include "ui/QtPrompter.h"

namespace ui {

namespace {

const QString kImportStoppedText =
    QStringLiteral("Import przerwany.\rNic nie zapisano, dane i folder Eksport są takie jak przed importem.");

// Progress of work on the worker thread: the bar is set on the UI thread (queued, the worker
// does not wait), and a pulse throws Cancelled once the program is ending or the user stopped.
class WorkerProgress : public core::Progress {
public:
    WorkerProgress(QProgressBar* bar, std::stop_token stop, const std::atomic<bool>& cancel)
        : bar_(bar), stop_(std::move(stop)), cancel_(cancel)
    {
    }
    void setValue(int percent) override
    {
        QMetaObject::invokeMethod(
            bar_, [bar = bar_, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    }
    void pulse() override
    {
        if (stop_.stop_requested() || cancel_.load())
            throw core::Cancelled();
    }

private:
    QProgressBar* bar_;
    std::stop_token stop_;
    const std::atomic<bool>& cancel_;
};

} // namespace

void MainWindow::onUiThread(const std::function<void()>& fn)
{
    runOnThreadOf(this, fn);
}

void MainWindow::runOffUiThread(const WorkFn& work, bool cancellable)
{
    cancelRequested_ = false;
    WorkerProgress progress(postep_, session_.stop.get_token(), cancelRequested_);
    UiThreadPrompter boxes(prompter(), this);
    std::exception_ptr failure;
    ConnectionWorker worker([&] {
        try {
            work(progress, boxes);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The sheet is the work's until it has ended: what is typed meanwhile is not kept.
    workRunning_ = true;
    if (cancellable) {
        przerwij_->setVisible(true);
        przerwij_->setEnabled(true);
    }
    {
        QEventLoop loop;
        connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker.start();
        loop.exec();
    }
    // The loop also ends when the application quits: the worker is served until it has ended.
    while (!worker.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.wait(20);
    }
    // The bar's last values, queued by the worker, before anyone reads it.
    QCoreApplication::sendPostedEvents(postep_, QEvent::MetaCall);
    przerwij_->setEnabled(false);
    przerwij_->setVisible(false);
    workRunning_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

void MainWindow::onPrzerwijClicked()
{
    cancelRequested_ = true;
    przerwij_->setEnabled(false);
    // The run hears it at its next pulse; a long statement on a local file (the active and lost
    // loans' one scan) is stopped in the engine rather than waited for, and the connections to a
    // server are given up, so that a server that does not answer holds nothing (it rolls the
    // import back when it sees them gone).
    session_.db.abandonWork();
}

void MainWindow::onZdaneClicked()
{
    const QString odmc = combo(QStringLiteral("cb_odmc"))->currentText();
    const QString odrok = combo(QStringLiteral("cb_odrok"))->currentText();
    const QString domc = combo(QStringLiteral("cb_domc"))->currentText();
    const QString dorok = combo(QStringLiteral("cb_dorok"))->currentText();
    const std::optional<core::Period> picked = core::Period::fromSelection(odmc, odrok, domc, dorok);

    // The run empties the group pick; the list shows it at once.
    combo(QStringLiteral("cb_grupa"))->setEditText(QString());
    setBusy(true);
    import::ImportOutcome outcome;
    try {
        runOffUiThread(
            [&](core::Progress& progress, core::Prompter& boxes) {
                import::ImportServices services;
                services.prompter = &boxes;
                services.progress = &progress;
                // Modal on the UI thread; the run waits until it is closed.
                services.showErrorReport = [this](const core::Document& doc) {
                    onUiThread([&] { reportViewer_(doc, true); });
                };
                outcome = import::runImport(session_, shown_, picked, services);
            },
            true);
    } catch (const core::Cancelled&) {
        setBusy(false);
        sheetToWidgets();
        if (!cancelRequested_ || session_.stop.stop_requested())
            throw;
        postep_->setValue(0);
        prompter().information(kImportStoppedText);
        return;
    } catch (...) {
        // What the finished steps stored stays, and the window shows it.
        setBusy(false);
        sheetToWidgets();
        throw;
    }
    setBusy(false);
    if (outcome.result != import::ImportResult::New && outcome.result != import::ImportResult::Overwritten)
        return;
    widget<QLabel>(QStringLiteral("spr_imp"))->setText(QString::number(outcome.errorCount));
    sheetToWidgets();
    showPeriodCaptions();
    refreshGroupList();
    refreshSourcesGrid();
    enterEditMode();
}

} // namespace ui
