#include "import/ImportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/ShownPeriod.h"
#include "data/CapitalRows.h"
#include "data/CommitCheck.h"
#include "data/ContractRegister.h"
#include "data/Dictionary.h"
#include "data/PeriodRows.h"
#include "data/Periods.h"
#include "data/Session.h"
#include "data/VersionRule.h"
#include "data/WriteScope.h"
#include "fb/Fb.h"
#include "import/ActiveLost.h"
#include "import/FundData.h"
#include "import/ImportReport.h"
#include "import/LoanStatistics.h"
#include "import/RegisterRows.h"
#include "print/DocumentRenderer.h"

namespace import {

namespace {

const QString kBadPeriodText = QStringLiteral("Błędnie podany okres sprawozdawczy !");
const QString kBadPeriodCaption = QStringLiteral("Błąd!");
const QString kOverwriteText = QStringLiteral("Podany okres został już wcześniej zaimportowany. Przykryc dany okres ?");
const QString kOverwriteCaption = QStringLiteral("Pytanie");

QString failureText(const std::exception& e)
{
    const auto* fbError = dynamic_cast<const fb::Error*>(&e);
    const QString reason = fbError ? fbError->message() : QString::fromUtf8(e.what());
    return reason + QLatin1Char('\r') + kNothingStoredText;
}

// The progress of work beside the run: the values are kept to be shown in order once the work
// is taken up; a pulse stops it when the run ends early.
class BesideProgress : public core::Progress {
public:
    void setValue(int percent) override { values.push_back(percent); }
    void pulse() override
    {
        if (stop.load())
            throw core::Cancelled();
    }
    std::vector<int> values;
    std::atomic<bool> stop{false};
};

// Work on another thread beside the run, whose result the run takes up later.
template <class T>
class Beside {
public:
    explicit Beside(std::function<T(core::Progress&)> work)
    {
        result_ = std::async(std::launch::async, [this, work = std::move(work)] { return work(progress_); });
    }
    // Stops and waits when the run did not take the result.
    ~Beside()
    {
        if (result_.valid()) {
            progress_.stop = true;
            result_.wait();
        }
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    // Waits, pulsing the run's progress (a stop reaches the run meanwhile), then shows the
    // work's progress values in order; what the work threw comes out here.
    T take(core::Progress& progress)
    {
        progress.pulse();
        while (result_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            progress.pulse();
        T r = result_.get();
        for (int v : progress_.values)
            progress.setValue(v);
        return r;
    }

private:
    BesideProgress progress_;
    std::future<T> result_;
};

const QString kTemporaryPdfFailed = QStringLiteral("Nie można zapisać pliku tymczasowego raportu: %1");

// Paints the report as PDF into a temporary file that has no name (the system removes it when
// it is closed or the process ends), rewound for reading.
std::shared_ptr<std::FILE> paintPdfAside(const core::Document& report, const std::function<void()>& betweenPages)
{
    std::shared_ptr<std::FILE> file(std::tmpfile(), [](std::FILE* f) {
        if (f)
            std::fclose(f);
    });
    if (!file)
        throw std::runtime_error(kTemporaryPdfFailed.arg(QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    {
        QFile device;
        if (!device.open(file.get(), QIODevice::WriteOnly))
            throw std::runtime_error(kTemporaryPdfFailed.arg(device.errorString()).toStdString());
        print::writePdf(report, false, device, betweenPages);
        if (!device.flush() || device.error() != QFileDevice::NoError)
            throw std::runtime_error(kTemporaryPdfFailed.arg(device.errorString()).toStdString());
    }
    if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        throw std::runtime_error(kTemporaryPdfFailed.arg(QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    return file;
}

void copyInto(std::FILE* from, core::AtomicFile& to)
{
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const size_t n = std::fread(chunk.data(), 1, size_t(chunk.size()), from);
        if (n > 0)
            to.write(QByteArray::fromRawData(chunk.constData(), qsizetype(n)));
        if (n < size_t(chunk.size()))
            break;
    }
    if (std::ferror(from))
        throw std::runtime_error(kTemporaryPdfFailed.arg(QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

// The loan statistics on an attachment of their own: they read other tables than the active and
// lost loans (and the postings by the date index), so the two overlap.
std::unique_ptr<Beside<StatisticsResult>> statisticsBeside(const fb::ConnectParams& loanAccounting,
                                                           const core::Period& period)
{
    return std::make_unique<Beside<StatisticsResult>>([loanAccounting, period](core::Progress& progress) {
        fb::Database db;
        db.attach(loanAccounting);
        StatisticsResult r;
        {
            fb::Transaction tr(db);
            r = computeStatistics(tr, period, progress);
        }
        db.detach();
        return r;
    });
}

// Months as the command line takes them.
QString monthsText(const core::Period& period)
{
    return period.first().toString(QStringLiteral("MM/yyyy")) + QLatin1Char(' ')
           + period.last().toString(QStringLiteral("MM/yyyy"));
}

const QString kPdfNotWrittenCaption = QStringLiteral("Plik z importem");

QString pdfNotWrittenText(bool overwritten, int errorCount, const QString& reason, const QString& olderFile,
                          const core::Period& period)
{
    QString text = outcomeHead(overwritten, errorCount).section(QLatin1Char('\r'), 0, 0) + QLatin1Char('\r')
                   + QStringLiteral("Okres jest zapisany w bazie danych, ale pliku z importem nie zapisano.\r")
                   + reason;
    if (!olderFile.isEmpty())
        text += QStringLiteral("\rPlik %1 pochodzi z poprzedniego importu tego okresu.").arg(olderFile);
    return text
           + QStringLiteral("\rAby zapisać plik z importem, zaimportuj ten okres ponownie z nadpisaniem („Zaimportuj "
                            "dane” i odpowiedź „Tak” albo tarvors-cli import %1 --overwrite); dane zostaną wtedy "
                            "odczytane z bazy programu Tarvo jeszcze raz.")
                 .arg(monthsText(period));
}

const QString kCommitLostButStoredText =
    QStringLiteral("Połączenie z serwerem bazy danych zerwało się podczas zatwierdzania importu; po ponownym "
                   "połączeniu sprawdzono, że okres został zapisany.");

QString outcomeUnknownText(const QString& database, const core::Period& period)
{
    return QStringLiteral("Nie wiadomo, czy import został zapisany: połączenie z serwerem bazy danych %1 zerwało "
                          "się podczas zatwierdzania importu, a ponowne połączenie nie dało odpowiedzi. Pliku z "
                          "importem nie zapisano.\rGdy serwer będzie dostępny, sprawdź okres od %2 do %3: otwórz go "
                          "przyciskiem „Edycja okresu” albo wpisz tarvors-cli show %4. Aby mieć pewność, "
                          "zaimportuj go ponownie (z nadpisaniem, jeśli już jest); zapisze to też plik z importem.")
        .arg(database, period.firstText(), period.lastText(), monthsText(period));
}

// Commits the import. When the connection fails during the commit, the server may have stored
// it or not: a new connection looks for this import's OKRES row. Returns whether that look was
// needed (and found it); throws when the import is not stored (an error that ImportFailed
// completes) or when nobody can tell (ImportOutcomeUnknown).
bool commitOrLook(data::Session& s, data::WriteScope& scope, const data::WriteMark& mark,
                  const std::function<bool(fb::Transaction&)>& stored, const core::Period& period)
{
    try {
        scope.commit();
        return false;
    } catch (const fb::Error& e) {
        if (!e.isNetworkError())
            throw;
    }
    switch (data::lookForCommit(s.db.ksu.params(), mark, stored)) {
    case data::CommitFate::Stored: return true;
    case data::CommitFate::NotStored:
        throw std::runtime_error(QStringLiteral("Połączenie z serwerem bazy danych zerwało się podczas "
                                                "zatwierdzania importu; po ponownym połączeniu sprawdzono, że okres "
                                                "nie został zapisany.")
                                     .toStdString());
    case data::CommitFate::Unknown: break;
    }
    throw ImportOutcomeUnknown(outcomeUnknownText(s.db.ksu.params().databaseName(), period).toStdString());
}

} // namespace

ImportFailed::ImportFailed(const std::exception& cause) : std::runtime_error(failureText(cause).toStdString()) {}

QString outcomeHead(bool overwritten, int errorCount)
{
    if (!overwritten)
        return errorCount <= 0
                   ? QStringLiteral("Dane zaimportowane pomyślnie\rPlik z importem zapisany w ")
                   : QStringLiteral("Dane zaimportowane...ale wystąpiły błędy\rPlik z importem zapisany w ");
    return errorCount <= 0 ? QStringLiteral("Dane przyryte pomyślnie\rPlik z importem zapisany w ")
                           : QStringLiteral("Dane przykryte...ale wystąpiły błędy\rPlik z importem zapisany w ");
}

ImportOutcome runImport(data::Session& s, core::ShownPeriod& shown, const std::optional<core::Period>& picked,
                        const ImportServices& services)
{
    core::NullProgress noProgress;
    core::Progress& progress = services.progress ? *services.progress : noProgress;
    core::Prompter* prompter = services.prompter;
    ImportOutcome out;
    const core::ShownPeriod before = shown;

    progress.setValue(0);
    s.db.reconnectTarvo();
    shown.pickedGroup.clear();
    data::applyVersionRule(s.db.loanAccounting(), prompter);
    shown.period.loaded = false;

    if (!picked) {
        if (prompter)
            prompter->warning(kBadPeriodText, kBadPeriodCaption);
        out.result = ImportResult::Refused;
        return out;
    }
    shown.period.period = *picked;

    try {
        // One transaction for the whole run, holding the database's write lock: a failure or a
        // killed process at any point leaves every table as it was.
        data::ensureRegisterTable(s.db);
        data::WriteScope scope(s.db);
        fb::Transaction& tr = scope.transaction();

        const std::optional<int> existing = data::findPeriod(tr, *picked);
        if (existing) {
            const bool yes = prompter && prompter->question(kOverwriteText, kOverwriteCaption);
            if (!yes) {
                out.result = ImportResult::Declined;
                return out;
            }
            shown.period.currentId = *existing;
        }
        auto createPeriod = [&] {
            const data::CreatedPeriod created = data::createPeriod(tr, *picked);
            shown.period.currentId = created.id;
            shown.period.previousId = created.previousId;
            shown.period.importedAt = created.importedAt;
        };

        // The active and lost loans: computed, shown in their tab, stored; the report document
        // starts with their section.
        int reportRow = 0;
        ActiveLostResult al;
        auto activeAndLost = [&] {
            al = computeActiveLost(s.db.loanAccounting(), *picked, progress);
            fillActiveLostFields(shown.sheet, al.figures);
            data::insertActiveLost(tr, shown.period.currentId, shown.sheet);
            progress.setValue(40);
            reportRow = writeActiveLostSection(out.report, al, *picked, QDateTime::currentDateTime());
        };
        // The loan statistics, on a fresh look at the loan-accounting database, computed beside
        // the active and lost loans: the report's listings, the error report (shown when it has
        // anything to say), the tab, the row.
        const auto beside = statisticsBeside(s.db.tarvo.params(), *picked);
        StatisticsResult stats;
        auto statistics = [&] {
            stats = beside->take(progress);
            progress.pulse();
            writeStatisticsSection(out.report, reportRow, stats);
            progress.pulse();
            out.errors = errorReport(stats, *picked);
            if (stats.hasAnythingToReport() && services.showErrorReport)
                services.showErrorReport(out.errors);
            progress.setValue(70);
            fillStatisticsFields(stats.stats, shown.sheet);
            data::insertStatistics(tr, shown.period.currentId, shown.sheet);
        };
        // The contracts behind both tabs' figures, named by the statistics' read. What only the
        // register needs goes once its rows are made: the report's PDF is painted beside them.
        std::vector<data::RegisterRow> registerRowsOfRun;
        auto contractRegisterRows = [&] {
            registerRowsOfRun = registerRows(al, stats, stats.clientNames);
            stats.clientNames = {};
            stats.loans = {};
            al.contracts = {};
        };
        auto fundData = [&] { importFundData(tr, s.db.loanAccounting(), shown, prompter); };

        if (!existing) {
            createPeriod();
            shown.groups = data::groupTable(tr);
            carryOverRules(tr, shown, progress);
            activeAndLost();
            fundData();
            statistics();
        } else {
            data::deletePeriodRows(tr, shown.period.currentId);
            createPeriod();
            fundData();
            shown.groups = data::groupTable(tr);
            carryOverRules(tr, shown, progress);
            activeAndLost();
            statistics();
        }

        contractRegisterRows();
        // The report is whole now: its PDF is painted on another thread while the register and
        // the capital are stored, into a nameless temporary file (gone with the process however
        // it ends). Then it goes beside its place and takes the place of an older one only once
        // the period is stored; a PDF that cannot be written stores nothing.
        Beside<std::shared_ptr<std::FILE>> painting([&report = std::as_const(out.report)](core::Progress& pages) {
            return paintPdfAside(report, [&pages] { pages.pulse(); });
        });
        data::storeRegister(tr, shown.period.currentId, registerRowsOfRun);
        registerRowsOfRun = {};
        progress.setValue(75);
        data::copyComponents(tr, shown.period.previousId, shown.period.currentId);
        carryOverCapitalChangeAndSources(tr, shown);
        const std::shared_ptr<std::FILE> painted = painting.take(progress);
        core::AtomicFile pdf(print::importPdfPath(s.folders.exportDir, picked->firstText(), picked->lastText()));
        const bool olderPdf = QFileInfo::exists(pdf.path());
        copyInto(painted.get(), pdf);
        // All of the PDF that can fail happens before the commit: written whole and synced under
        // a name of its own beside its place. After the commit only its rename is left.
        pdf.prepare();
        const data::WriteMark mark = data::markOf(tr);
        // The last moment a stop is heard: up to here it leaves everything as it was.
        progress.pulse();
        const bool foundAfterLoss = commitOrLook(
            s, scope, mark,
            [&](fb::Transaction& look) {
                return data::isSameImport(look, shown.period.currentId, *picked, shown.period.importedAt);
            },
            *picked);
        QString pdfFailure;
        try {
            pdf.commit();
        } catch (const std::exception& e) {
            pdfFailure = QString::fromUtf8(e.what());
        }
        progress.setValue(80);

        out.result = existing ? ImportResult::Overwritten : ImportResult::New;
        out.errorCount = int(stats.errors.size());
        out.pdfPath = QDir::toNativeSeparators(pdf.path());
        out.pdfWritten = pdfFailure.isEmpty();
        out.message = out.pdfWritten ? outcomeHead(existing.has_value(), out.errorCount) + out.pdfPath
                                     : pdfNotWrittenText(existing.has_value(), out.errorCount, pdfFailure,
                                                         olderPdf ? out.pdfPath : QString(), *picked);
        if (foundAfterLoss)
            out.message = kCommitLostButStoredText + QLatin1Char('\r') + out.message;
    } catch (const ImportOutcomeUnknown&) {
        shown = before;
        throw;
    } catch (const std::exception& e) {
        shown = before;
        // A stop asked for meanwhile may have ended a statement in the engine: it is a stop.
        progress.pulse();
        throw ImportFailed(e);
    } catch (const core::Cancelled&) {
        shown = before;
        throw;
    }

    if (prompter) {
        if (out.pdfWritten)
            prompter->information(out.message);
        else
            prompter->warning(out.message, kPdfNotWrittenCaption);
    }

    shown.period.loaded = true;
    progress.setValue(100);
    return out;
}

} // namespace import
