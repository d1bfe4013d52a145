// Fund operator data, management rules and loan capital change and sources of an imported
// period: the operator data come once from the loan-accounting firm record, the rest is carried
// over from the previous period of the reporting database.
#pragma once

#include <QDate>
#include <QString>

namespace core {
class Progress;
class Prompter;
struct ShownPeriod;
} // namespace core
namespace fb {
class Transaction;
}

namespace import {

inline const QString kFundDataErrorText = QStringLiteral("Błąd w próbie importu danych funduszu");
inline const QString kFundDataErrorCaption = QStringLiteral("Błąd!");

// The fund operator data (all text) as the firm record gives them.
struct Dfunduszu {
    QString Nazwa, NIP, Krs, Adres, Kod_poczta, Miasto, Telefon, Fax, E_mail, Forma, Rok_zal;
};

// Operator data: from the firm record and stored while DANE_INST is empty (a failed store is
// told and the import goes on), otherwise the most recent stored data are shown (and nothing is
// stored).
void importFundData(fb::Transaction& reporting, fb::Transaction& loanAccounting, core::ShownPeriod& shown,
                    core::Prompter* prompter);
// The firm record (row nr_rekordu 1) with the legal form's name looked up in slownik.
Dfunduszu readOperatorData(fb::Transaction& loanAccounting);
// A founding date text as the firm record gives it; throws std::runtime_error when it is no date.
QDate foundingDate(const QString& text);

// Rules of the previous period into the window fields and a new ZASADY row of the current period.
void carryOverRules(fb::Transaction& reporting, core::ShownPeriod& shown, core::Progress& progress);

// The change row of the current period and the previous period's sources and change.
void carryOverCapitalChangeAndSources(fb::Transaction& reporting, core::ShownPeriod& shown);

} // namespace import
