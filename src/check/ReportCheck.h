// The check of a period's report before its XML file goes out ("Zapisz do pliku", tarvors-cli
// check): a list of findings, each an error (the report should not be sent as it is) or a note
// (worth a look), naming the window field or the contract it is about.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/CapitalValues.h"
#include "core/ReportValues.h"
#include "data/CapitalRows.h"
#include "data/ContractRegister.h"
#include "data/Periods.h"

namespace core {
struct ShownPeriod;
}
namespace data {
struct Session;
}
namespace fb {
class Transaction;
}

namespace check {

enum class Severity { Error, Note };

inline const QString kErrorWord = QStringLiteral("BŁĄD");
inline const QString kNoteWord = QStringLiteral("UWAGA");

struct Finding {
    Severity severity = Severity::Error;
    QString field; // the window field it is about (objectName); empty when none
    QString contract; // the contract it is about (idumowy); empty when none
    QString text; // for the user: names the field by its window label
    bool operator==(const Finding&) const = default;
};

QString severityWord(Severity s); // "BŁĄD" / "UWAGA"
QString findingLine(const Finding& f); // "BŁĄD: " + text
bool hasErrors(const std::vector<Finding>& findings);

// Everything the check looks at, read beforehand.
struct CheckInput {
    core::ReportValues values; // the period, its sheet as it stands, its capital as the file takes it
    data::StoredParts stored; // the period's rows as stored
    std::vector<data::ComponentRow> unvalued; // capital components with no value
    std::vector<core::DictEntry> groups; // the group table, for the components' group names
    // The period's contract register; nullopt when the period has none (imported by an older
    // version). With it the figures are checked contract by contract.
    std::optional<std::vector<data::RegisterRow>> contracts;
};

// The register of the period (empty for a period without loans), or nullopt when it has none: no
// register table, or imported before the register existed while the sheet shows figures.
std::optional<std::vector<data::RegisterRow>> periodRegister(fb::Transaction& tr, int periodId,
                                                             const core::PeriodSheet& sheet);

// The findings, errors first, each group in the window's order of tabs and fields.
std::vector<Finding> checkReport(const CheckInput& in);

// Reads what the check needs for the shown period (its sheet as shown, the rest from the
// reporting database) and checks it. Throws the database's error.
std::vector<Finding> checkShownPeriod(data::Session& session, const core::ShownPeriod& shown);

} // namespace check
