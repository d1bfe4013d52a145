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

// Runs the import of the period picked in the four period lists (nullopt: the selection is no
// valid period, which the run tells after its first steps as the period warning) into `shown`.
// The run is one transaction of the reporting database, committed when every step and the
// report PDF succeeded: any error (or a killed process) leaves the database and the Eksport
// folder as they were, `shown` is put back as it was, and ImportFailed says why (data::BusyError
// too). core::Cancelled (the program is ending) passes through, nothing stored either.
ImportOutcome runImport(data::Session& session, core::ShownPeriod& shown, const std::optional<core::Period>& picked,
                        const ImportServices& services);

} // namespace import
