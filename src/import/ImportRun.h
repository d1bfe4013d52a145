// The import run behind "Zaimportuj dane": creates or replaces the period's rows and runs the
// import steps in their fixed order, leaving the period open for editing.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

#include "core/Document.h"
#include "core/Period.h"

namespace core {
class Progress;
class Prompter;
struct ShownPeriod;
} // namespace core
namespace data {
struct Session;
}

namespace import {

enum class ImportResult {
    New, // a new period was imported
    Overwritten, // an imported period was replaced after the user agreed
    Refused, // the period selection is not valid; nothing was written
    Declined, // the user declined to replace the period; nothing was changed
};

struct ImportOutcome {
    ImportResult result = ImportResult::Refused;
    int errorCount = 0; // error rows of the import error report
    QString pdfPath; // the import report document as the outcome message shows it
    // The period is stored but its PDF could not be put in its place (the only step after the
    // commit): the message says so, why, and how to write it again.
    bool pdfWritten = true;
    QString message; // the outcome message ("" when refused or declined)
    core::Document report; // the import report document, as written to the PDF
    core::Document errors; // the import error report
};

// What the run tells the user through: message boxes, the progress bar, and the import error
// report, shown modally when it has anything to say (the call returns when it is closed).
struct ImportServices {
    core::Prompter* prompter = nullptr;
    core::Progress* progress = nullptr;
    std::function<void(const core::Document&)> showErrorReport;
};

// The outcome messages: head + the document's path.
QString outcomeHead(bool overwritten, int errorCount);

inline const QString kNothingStoredText = QStringLiteral(
    "Import nie został dokończony: nic nie zapisano, dane i folder Eksport są takie jak przed importem.");

// A run that did not finish: its reason, then on a line of its own that nothing was stored.
class ImportFailed : public std::runtime_error {
public:
    explicit ImportFailed(const std::exception& cause);
};

// The connection to the server was lost while the import was being committed, and a new one
// could not tell whether it was stored: the message says so and how to find out.
class ImportOutcomeUnknown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the import of the period picked in the four period lists (nullopt: the selection is no
// valid period, which the run tells after its first steps as the period warning) into `shown`.
// The run is one transaction of the reporting database, committed when every step succeeded and
// the report PDF is written and synced beside its place: any error before (or a killed process)
// leaves the database and the Eksport folder as they were, `shown` is put back as it was, and
// ImportFailed says why (data::BusyError too). core::Cancelled (the program is ending) passes
// through, nothing stored either. After the commit only the PDF's rename remains; when it fails
// the outcome says so (pdfWritten false). A commit whose connection was lost is looked for from a
// new connection: found, the run goes on; not found, ImportFailed; no answer, ImportOutcomeUnknown.
ImportOutcome runImport(data::Session& session, core::ShownPeriod& shown, const std::optional<core::Period>& picked,
                        const ImportServices& services);

} // namespace import
