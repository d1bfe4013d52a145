// A period's stored data: loading it into the sheet when a period is opened for editing, and
// writing the sheet back on "Zapisz zmiany" (and on the save offered when the program ends).
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace data {
struct Session;
}

namespace period {

inline const QString kPeriodWarningCaption = QStringLiteral("Błąd!");
inline const QString kBadPeriodText = QStringLiteral("Błędnie podany okres sprawozdawczy");
inline const QString kNotImportedText = QStringLiteral("Podany okres, nie został jeszcze zaimportowany !");
inline const QString kOpenedText = QStringLiteral("Podany okres był już importowany i można go edytować");
inline const QString kSavedText = QStringLiteral("Dane zaktualizowane");

// Load operations: each reads the rows of session.period.currentId into session.sheet.
void loadOperatorData(data::Session& session);      // the DANE_INST row with the highest ID_OK
void loadActiveLost(data::Session& session);        // AKT_STR
void loadRules(data::Session& session);             // ZASADY
void loadStatistics(data::Session& session);        // POZYCZKI, and every grouping's sums
// The component grid is empty until a group is picked: forgets the picked group's rows and edits.
void prepareComponentQuery(data::Session& session);

enum class OpenOutcome {
    Opened,
    BadSelection,       // the period warning was shown
    NotImported,        // the "not imported" warning was shown; the caller moves the focus to e_nazwa_inst
};

// "Edycja okresu". Throws the database error when the loan-accounting database cannot be
// reopened (nothing else happens then). On a bad selection or a period never imported the
// session's period keeps what it held, the loaded flag stays false. `loaded` runs once the data
// are in the sheet, before the information message (the window shows them there).
OpenOutcome openPeriod(data::Session& session, const QString& odmc, const QString& odrok, const QString& domc,
                       const QString& dorok, const std::function<void()>& loaded = {});

inline const QString kNothingSavedText =
    QStringLiteral("Zapis nie został wykonany: nic nie zapisano, zapisane dane okresu są takie jak przed zapisem.");

// Save operations, in the order Save all runs them. Each commits its own work (retaining) when it
// runs alone; inside Save all they are one transaction.
void saveOperatorData(data::Session& session);      // every DANE_INST row, whatever its period
void saveActiveLost(data::Session& session);
// Applies session.pendingComponentEdits when a group is picked; no commit of its own (Save all
// forgets them once they are stored).
void applyComponentEdits(data::Session& session);
void saveRules(data::Session& session);
void saveStatistics(data::Session& session);        // the POZYCZKI row replaced
void saveCapitalChange(data::Session& session);     // the ZRODLO 0 row of DANE_KAP

// A text the window holds does not fit the column that stores it; names the field.
class TextTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every text Save all stores, against the length of the column that takes it (characters, or
// Windows-1250 bytes for a CHARACTER SET NONE column of an older database). Throws TextTooLong.
void checkTextsFit(data::Session& session);

// "Zapisz zmiany": the texts checked, the six save operations as one transaction of the
// reporting database holding its write lock, then "Dane zaktualizowane". On any error nothing of
// it is stored and the error says so (SaveFailed; no message of success).
class SaveFailed : public std::runtime_error {
public:
    explicit SaveFailed(const std::exception& cause);
};
void saveAll(data::Session& session);

} // namespace period
