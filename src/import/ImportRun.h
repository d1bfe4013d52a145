// The import run behind "Zaimportuj dane": creates or replaces the period's rows and runs the
// import steps in their fixed order, leaving the period open for editing.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include "core/Period.h"

namespace data {
struct Session;
}

namespace import {

enum class ImportResult {
    New,            // a new period was imported
    Overwritten,    // an imported period was replaced after the user agreed
    Refused,        // the period selection is not valid; nothing was written
    Declined,       // the user declined to replace the period; nothing was changed
};

struct ImportOutcome {
    ImportResult result = ImportResult::Refused;
    int errorCount = 0;     // error rows of the import error report
    QString pdfPath;        // the import report document as the outcome message shows it
    QString message;        // the outcome message ("" when refused or declined)
};

// The outcome messages: head + the document's path.
QString outcomeHead(bool overwritten, int errorCount);

inline const QString kNothingStoredText =
    QStringLiteral("Import nie został dokończony: nic nie zapisano, dane i folder Eksport są takie jak przed importem.");

// A run that did not finish: its reason, then on a line of its own that nothing was stored.
class ImportFailed : public std::runtime_error {
public:
    explicit ImportFailed(const std::exception& cause);
};

// Runs the import of the period picked in the four period lists (nullopt: the selection is no
// valid period, which the run tells after its first steps as the period warning). Messages go through the
// session's prompter, progress to its progress. The run is one transaction of the reporting
// database, committed when every step and the report PDF succeeded: any error (or a killed
// process) leaves the database and the Eksport folder as they were, the session's period and
// sheet are put back, and ImportFailed says why. data::BusyError too is an ImportFailed then.
ImportOutcome runImport(data::Session& session, const std::optional<core::Period>& picked);

// Copies the previous period's capital components to the current one, each with the next free
// ID_SKL, committing after every row.
void carryOverCapitalComponents(data::Session& session);

} // namespace import
