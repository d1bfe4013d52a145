// What the loan statistics read from the loan-accounting database, each read done once.
//
// The disbursements of the period are summed per contract by one statement on the postings; the
// contract attributes of each source (size, purpose, client, status) come from statements on the
// contract tables alone, grouped and ordered on the same keys as the source's own GROUP BY, and
// are joined to the sums here. The rows and their order are those of the classic one-statement
// form (postings joined to the attributes and grouped), which scanned every posting of the fund
// once per source; a contract whose attribute join yields k equal rows gets k times its sum, as
// the join would give it.
//
// The status source differs on purpose: a contract with several loan applications (wnioski) is
// one row with its own amount, its area being the lowest area code of its applications.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

#include "core/Money.h"
#include "core/Period.h"

namespace fb {
class Transaction;
}

namespace import {

// A client's name as the documents show it: for a private person (status "K") the first name, a
// blank and the surname (empty when either is NULL), otherwise the firm name.
QString clientName(const std::optional<QString>& status, const std::optional<QString>& imie,
                   const std::optional<QString>& nazwisko, const QString& nazwanip);

// The client's name of every contract that has a client (one statement): first name and surname
// of a private person, else the firm name.
QHash<qint64, QString> clientNamesOf(fb::Transaction& tr);

struct SourceRow {
    qint64 id = 0;
    QString idText; // the contract column's own text
    core::Money amount; // disbursed in the period, exact
    QString amountText; // the amount column's own text
    double a = 0.0; // the amount as a floating-point number
};
struct SizeRow : SourceRow {
    qint64 size = 0; // klient.wp, NULL read as 0
};
struct PurposeRow : SourceRow {
    QString kod; // slownik.kod of the purpose, NULL read as ""
};
struct SectorRow : SourceRow {
    qint64 client = 0; // umowy.nrklienta
};
struct StatusRow : SourceRow {
    std::optional<QDateTime> start; // klient.datarozdz
    std::optional<QDateTime> payout; // umowy.datawyplaty
    qint64 plec = 0;
    qint64 ru = 0;
    qint64 obszar = 0;
};
struct DisbursementMismatch {
    QString idText;
    double disbursed = 0.0;
    double loanAmount = 0.0;
};
struct ActivityCode {
    QString podklasa;
    QString dzial;
};

class LoanSources {
public:
    LoanSources(fb::Transaction& tr, const core::Period& period);

    // A dictionary lacks codes when it has no entries or an entry without a code.
    bool dictionaryLacksCodes(int parent);

    // The period's disbursement per contract (the one statement on the postings).
    void loadPeriodAmounts();
    // Contracts whose disbursement in the period differs from their loan amount, by contract id.
    QVector<DisbursementMismatch> disbursementMismatches();

    // First tranche date above zero of every contract (one statement).
    void loadFirstTranches();
    // The first tranche lies within the period.
    bool isNew(qint64 contract) const;

    // The sources, read on first use and kept.
    const QVector<SizeRow>& sizeRows();
    const QVector<PurposeRow>& purposeRows();
    const QVector<SectorRow>& sectorRows();
    const QVector<StatusRow>& statusRows();

    // First activity code of every client, main code first (one statement).
    void loadActivityCodes();
    ActivityCode activityCode(qint64 client) const;

    // The client's name of every contract (clientNamesOf).
    QHash<qint64, QString> clientNames();

private:
    struct PeriodAmount {
        core::Money sum;
        QString text;
    };
    // Fills base from the attribute row: false when the contract has no disbursement above zero.
    bool join(qint64 id, const QString& idText, qint64 multiplicity, SourceRow& base) const;

    fb::Transaction& tr_;
    QDate start_;
    QDate end_;
    QHash<qint64, PeriodAmount> amounts_;
    QHash<qint64, std::optional<QDate>> firstTranche_; // nullopt: the first tranche has no date
    QHash<qint64, ActivityCode> activity_;
    std::optional<QVector<SizeRow>> size_;
    std::optional<QVector<PurposeRow>> purpose_;
    std::optional<QVector<SectorRow>> sector_;
    std::optional<QVector<StatusRow>> status_;
};

} // namespace import
