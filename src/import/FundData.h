// Fund operator data, management rules and loan capital change and sources of an imported
// period: the operator data come once from the loan-accounting firm record, the rest is carried
// over from the previous period of the reporting database.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "core/Money.h"
#include "data/CapitalComponents.h"

namespace data { struct Session; }

namespace import {

inline const QString kFundDataErrorText = QStringLiteral("Błąd w próbie importu danych funduszu");
inline const QString kFundDataErrorCaption = QStringLiteral("Błąd!");

// The fund operator data (all text).
struct Dfunduszu {
    QString Nazwa, NIP, Krs, Adres, Kod_poczta, Miasto, Telefon, Fax, E_mail, Forma, Rok_zal;
};

// The management rules of a period.
struct Dzasad {
    QString Fun_nie_zys, Po_analiz, Trud_syt, Pot_eko, Kwal_prac, Inne, Wym_tech, Wym_eko, Wym_usl, Et_zaw;
    long double min_opr = 0;
    long double max_poz = 0;
    qint32 max_spl = 0;
};

using CapitalSource = data::CapitalSource;

// Operator data: from the firm record and stored while DANE_INST is empty, otherwise the most
// recent stored data are shown (and nothing is stored).
void importFundData(data::Session& session);
// The firm record (row nr_rekordu 1) with the legal form's name looked up in slownik.
Dfunduszu readOperatorData(data::Session& session);
// Inserts the current period's DANE_INST row from the window fields; throws on failure.
void storeOperatorData(data::Session& session);
// A founding date text as the firm record gives it; throws std::runtime_error when it is no date.
QDate foundingDate(const QString& text);

// Rules of the previous period into the window fields and a new ZASADY row of the current period.
void carryOverRules(data::Session& session);
Dzasad readPreviousRules(data::Session& session);
void storeRules(data::Session& session);

// The change row of the current period and the previous period's sources and change.
void carryOverCapitalChangeAndSources(data::Session& session);
void createChangeRow(data::Session& session);
void showChangeRow(data::Session& session);
void storeChangeRow(data::Session& session);
// Reopens the sources list on the current period: the window re-reads it through readSources.
void refreshSourcesList(data::Session& session);
std::vector<CapitalSource> readSources(data::Session& session);

} // namespace import
