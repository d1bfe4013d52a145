// A period's stored data: opening it into the sheet ("Edycja okresu"), writing the sheet back
// ("Zapisz zmiany" and the save offered when the program ends), and the values the XML file and
// the printed summary are made of.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/Period.h"
#include "core/ReportValues.h"

namespace core {
class Progress;
class Prompter;
struct ShownPeriod;
} // namespace core
namespace data {
struct Session;
}

namespace period {

inline const QString kPeriodWarningCaption = QStringLiteral("Błąd!");
inline const QString kBadPeriodText = QStringLiteral("Błędnie podany okres sprawozdawczy");
inline const QString kNotImportedText = QStringLiteral("Podany okres, nie został jeszcze zaimportowany !");
inline const QString kOpenedText = QStringLiteral("Podany okres był już importowany i można go edytować");
inline const QString kSavedText = QStringLiteral("Dane zaktualizowane");
// A save of a period that another station (or window) has imported again or deleted since it was opened.
inline const QString kReplacedText =
    QStringLiteral("Okres %1 – %2 został w międzyczasie zaimportowany ponownie albo usunięty (na innym stanowisku "
                   "lub w innym oknie programu), więc zmian nie można w nim zapisać.\rOtwórz okres ponownie "
                   "(„Edycja okresu”) i wprowadź zmiany jeszcze raz.");
QString replacedText(const core::Period& period);
inline const QString kNothingSavedText =
    QStringLiteral("Zapis nie został wykonany: nic nie zapisano, zapisane dane okresu są takie jak przed zapisem.");

enum class OpenOutcome {
    Opened,
    BadSelection, // the period warning was shown
    NotImported, // the "not imported" warning was shown; the caller moves the focus to e_nazwa_inst
};

// "Edycja okresu" for the period picked (nullopt: the selection is no valid period) into
// `shown`, every table read from one committed state (a ReadSnapshot, unless the caller holds
// one). Progress follows the tables (20, 40, 60, 80, then 100 at the end). Throws the database error when the
// loan-accounting database cannot be reopened (nothing else happens then). On a bad selection or a period never
// imported `shown` keeps its period, the loaded flag stays false. `loaded` runs once the data are in the sheet, before
// the information message (the window shows them there). Progress 100 at the end.
OpenOutcome openPeriod(data::Session& session, core::ShownPeriod& shown, const std::optional<core::Period>& picked,
                       core::Prompter& prompter, core::Progress* progress = nullptr,
                       const std::function<void()>& loaded = {});

// The stored `period` into `shown` for reading it only (the command line's show, check,
// export-xml, print): the reporting database alone, one committed state, no message; the
// progress as the opening gives it. False when the period was never imported; `shown` is as it
// was then.
bool readStoredPeriod(data::Session& session, core::ShownPeriod& shown, const core::Period& period,
                      core::Progress* progress = nullptr);

// "Zapisz zmiany": the texts checked against their columns, then the operator data, the active
// and lost loans, the component grid's edits (with a group picked), the rules, the statistics
// and the capital change as one transaction of the reporting database holding its write lock,
// then "Dane zaktualizowane". A period that is no longer the import that was opened or imported
// here (its OKRES row gone, or stored again: id, days and import time) stores nothing and says
// so (kReplacedText). On any error nothing of it is stored and SaveFailed says so (no message of
// success).
class SaveFailed : public std::runtime_error {
public:
    explicit SaveFailed(const std::exception& cause);
};
void saveAll(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter);

// The shown period's values for the XML file and the printed summary: its sheet as it stands, its
// capital sources and its components by dictionary group (read from one committed state). The file takes the sources as
// the list shows them (none while it is not open), the summary the period's stored ones.
enum class Sources { AsListed, Stored };
core::ReportValues reportValues(data::Session& session, const core::ShownPeriod& shown,
                                Sources sources = Sources::AsListed);

} // namespace period
