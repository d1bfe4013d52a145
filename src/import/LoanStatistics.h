// The loan statistics step of an import: every contract with a disbursement in the period,
// classified along eight axes, counted and summed per category, listed in the import report
// document, with an error row for every missing classification item.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

#include "core/FieldName.h"
#include "core/Money.h"
#include "core/Period.h"
#include "import/LoanStatisticsSources.h"

#include <QStringList>
#include <vector>

namespace core {
class PeriodSheet;
class Progress;
} // namespace core
namespace fb {
class Transaction;
}

namespace import {

// A loan category: its index into core::categories() (the POZYCZKI column order), named by
// its count field so that the catalogue alone spells and orders the categories.
using LoanCategory = int;
inline constexpr LoanCategory Mikro = core::categoryOf("Jvl_mik"), Male = core::categoryOf("Jvl_mal"),
                              Srednie = core::categoryOf("Jvl_sred"), Inne = core::categoryOf("Jvl_in"),
                              Eko = core::categoryOf("Jvl_ek");
inline constexpr LoanCategory Obrotowe = core::categoryOf("Jvl_obr"), Inwestycyjne = core::categoryOf("Jvl_inw"),
                              InwestObrotowe = core::categoryOf("Jvl_oi");
inline constexpr LoanCategory Rolnictwo = core::categoryOf("l_rol"), Gornictwo = core::categoryOf("l_gor"),
                              Przetworstwo = core::categoryOf("l_przet"), Energia = core::categoryOf("l_dzial"),
                              Budownictwo = core::categoryOf("l_bud"), Handel = core::categoryOf("l_han"),
                              Transport = core::categoryOf("l_tran"), Uslugi = core::categoryOf("l_poz"),
                              InneDzialalnosci = core::categoryOf("l_in");
// The six amount bands follow each other: band b (1..6) is Band1 + b - 1.
inline constexpr LoanCategory Band1 = core::categoryOf("Jvl_10"), Band2 = core::categoryOf("Jvl_10_30"),
                              Band3 = core::categoryOf("Jvl_30_50"), Band4 = core::categoryOf("Jvl_50_120"),
                              Band5 = core::categoryOf("Jvl_120_300"), Band6 = core::categoryOf("Jvl_300");
static_assert(Band2 == Band1 + 1 && Band3 == Band1 + 2 && Band4 == Band1 + 3 && Band5 == Band1 + 4
              && Band6 == Band1 + 5);
inline constexpr LoanCategory Rozpoczynajacy = core::categoryOf("l_12mc"), Kontynuujacy = core::categoryOf("l_kon");
inline constexpr LoanCategory Kobieta = core::categoryOf("l_kob"), Mezczyzna = core::categoryOf("l_men"),
                              InnaPlec = core::categoryOf("l_popl");
inline constexpr LoanCategory PierwszyRaz = core::categoryOf("l_pier"), Kolejny = core::categoryOf("l_kol");
inline constexpr LoanCategory Wiejski = core::categoryOf("l_wiej"), Miejski = core::categoryOf("l_miej");
using core::kCategoryCount;

// Counts are 32-bit, sums doubles added in the order the rows arrive (that is what the report
// has always done; the window rounds them to 4 decimals afterwards).
struct LoanStatistics {
    std::array<qint32, kCategoryCount> count{};
    std::array<double, kCategoryCount> sum{};
    qint32 bandCountTotal = 0;
    double bandSumTotal = 0.0;

    // A loan reaching a category: the count grows only for a new loan, the sum always.
    void add(LoanCategory c, double amount, bool isNew)
    {
        if (isNew)
            ++count[c];
        sum[c] += amount;
    }
};

// Amount band 1..6 of an exact amount: up to 10000, 30000, 50000, 120000, 300000, above.
int amountBand(core::Money amount);

// Sector code from a client's first activity code: the division followed by "0", else the digits
// of the subclass; the number written by the first three characters, 0 when none.
int sectorCode(const QString& podklasa, const QString& dzial);
// The sector category of a code; none for codes outside the nine ranges (40 among them).
std::optional<LoanCategory> sectorOf(int code);

// Listing texts of the status/gender/kind/area listing.
QString genderText(qint64 plec);
QString clientKindText(qint64 ru);
QString areaText(qint64 obszar);

// Days between payout and business start the way the loan-accounting program counts them:
// date-time serials (day 0 = 1899-12-30) subtracted, fractions included; an empty payout date
// counts as serial 0. nullopt when the start date is not set (serial not above 0).
std::optional<double> businessAgeDays(const std::optional<QDateTime>& start, const std::optional<QDateTime>& payout);

// The axis an error row is about; the column of the import error report that shows it.
enum class ErrorAxis { Size = 4, Purpose = 5, Sector = 6, Status = 7, Gender = 8, Area = 10 };

// One missing classification item of a loan.
struct ErrorRow {
    qint64 id = 0;
    QString idText; // the contract as the source wrote it
    double a = 0.0; // the loan's amount in the period
    ErrorAxis axis = ErrorAxis::Size;
    QString text; // "Brak typu", "Brak przeznaczenia", ...
    QString name; // the client's name
};

// A loan with an activity code, as the sector listing shows it.
struct SectorListing {
    QString idText;
    QString amountText;
    QString pkd; // the subclass, else the division
};

// A loan of the period as the passes classified it, for the contract register: its amount, the
// new-loan rule, and its category on every axis (index into core::categories(), -1 none; the
// axes in core::groupings() order).
struct ClassifiedLoan {
    qint64 id = 0;
    core::Money amount;
    bool isNew = false;
    std::array<int, 8> category{-1, -1, -1, -1, -1, -1, -1, -1};
    QString pkd; // the activity code the sector came from
};

// The step's result: the figures, what the error report says, and the rows of the listings.
struct StatisticsResult {
    LoanStatistics stats;
    QStringList errorHeader; // dictionary and disbursement checks, after the first line
    std::vector<ErrorRow> errors; // in the order found
    int disbursementMismatches = 0; // contracts found by the disbursement check
    bool dictionaryFailed = false; // a dictionary lacks codes
    QVector<SizeRow> sizes;
    QVector<PurposeRow> purposes;
    std::vector<SectorListing> sectors;
    QVector<StatusRow> statuses;
    std::vector<ClassifiedLoan> loans; // ascending contract
    QHash<qint64, QString> clientNames; // of every contract with a client

    // The error report is shown when it has anything to say.
    bool hasAnythingToReport() const;
};

// Classifies every loan disbursed in the period. Progress 46 to 66; pulses between rows.
StatisticsResult computeStatistics(fb::Transaction& loanAccounting, const core::Period& period,
                                   core::Progress& progress);

// Count fields get the counts; value fields the sums rounded half-even to 4 decimals; the sum
// fields of every grouping the double sum of their members, rounded the same way.
void fillStatisticsFields(const LoanStatistics& stats, core::PeriodSheet& sheet);

} // namespace import
