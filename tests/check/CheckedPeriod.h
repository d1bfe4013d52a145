// A reporting database holding period 1 (the year 2013) as a clean import leaves it: the report
// check finds nothing in it. Tests put one fault in and see it found.
#pragma once

#include "check/ReportCheck.h"
#include "core/Catalogue.h"
#include "data/CapitalRows.h"
#include "data/ContractRegister.h"
#include "data/Dictionary.h"
#include "data/PeriodRows.h"
#include "support/ReportingDb.h"

namespace testsupport {

class CheckedPeriodDb : public ReportingSession {
public:
    CheckedPeriodDb()
    {
        period(1, QDate(2013, 1, 1), QDate(2013, 12, 31));
        show(1, QStringLiteral("2013-01-01"), QStringLiteral("2013-12-31"));
        core::PeriodSheet& s = shown.sheet;
        s.setText("e_nazwa_inst", QStringLiteral("Fundacja Testowa"));
        s.setText("e_nip_inst", QStringLiteral("5261040828"));
        s.setText("e_krs_inst", QStringLiteral("0000123456"));
        for (const core::Rule& r : core::rules()) {
            switch (r.kind) {
            case core::RuleKind::YesNo:
            case core::RuleKind::Requirement: s.setText(r.field, QStringLiteral("Tak")); break;
            case core::RuleKind::Percent: s.setValue(r.field, money("6.5")); break;
            case core::RuleKind::Amount: s.setValue(r.field, money("120000")); break;
            case core::RuleKind::Months: s.setCount(r.field, 84); break;
            case core::RuleKind::Text: break;
            }
        }
        // Three loans of the period, each classified on every axis: every block holds 3 and 60000.
        const auto& cats = core::categories();
        for (const core::Grouping& g : core::groupings()) {
            for (int m : g.members) {
                s.setCount(cats[m].countField, 0);
                s.setValue(cats[m].valueField, core::Money());
            }
            s.setCount(cats[g.members[0]].countField, 2);
            s.setValue(cats[g.members[0]].valueField, money("45000"));
            s.setCount(cats[g.members[1]].countField, 1);
            s.setValue(cats[g.members[1]].valueField, money("15000"));
        }
        core::recomputeAllSums(s);
        // 4 active (3 on time, 1 late 31-90), 1 lost: 25 %.
        const auto& rows = core::activeLostRows();
        const std::pair<qint64, const char*> figures[] = {{4, "100000"}, {3, "80000"}, {1, "20000"},
                                                          {0, "0"},      {0, "0"},     {1, "5000"}};
        for (size_t i = 0; i < 6; ++i) {
            s.setCount(rows[i].countField, figures[i].first);
            s.setValue(rows[i].valueField, money(figures[i].second));
        }
        s.setValue(rows[6].countField, money("25"));
        s.setValue(rows[6].valueField, money("5"));
        s.setValue("Prz_kw", money("1000"));
        s.setText("Przyr_spad", QStringLiteral("Dotacja"));

        dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);
        dictionary(QStringLiteral("Dotacja"), 11, 10, 1);
        component(1, 1, QStringLiteral("Dotacja"), money("1000"), 11, 10, 1, QString());
        source(1, QStringLiteral("Bank"), money("5000"));
        storeRows();
        storeRegister();
        fb::Transaction tr(session.db.ksu);
        tr.start();
        shown.groups = data::groupTable(tr);
        tr.commit();
        shown.sourcesListOpen = true;
    }

    // The rows an import stores from the sheet.
    void storeRows(bool rules = true, bool statistics = true, bool activeLost = true)
    {
        fb::Transaction tr(session.db.ksu);
        tr.start();
        data::insertOperatorData(tr, 1, shown.sheet);
        if (rules)
            data::insertRules(tr, 1, shown.sheet);
        if (statistics)
            data::insertStatistics(tr, 1, shown.sheet);
        if (activeLost)
            data::insertActiveLost(tr, 1, shown.sheet);
        data::storeCapitalChange(tr, 1, shown.sheet);
        tr.commit();
    }

    // The contracts behind those figures: two loans in the first category of every block (22 500
    // each), one in the second (15 000); four active (three on time), one lost.
    void storeRegister()
    {
        std::vector<data::RegisterRow> rows;
        auto loan = [&](qint64 id, const char* payout, int member, const char* balance, int days) {
            data::RegisterRow r;
            r.id = id;
            r.client = QStringLiteral("Klient %1").arg(id);
            if (payout) {
                r.payout = money(payout);
                r.counts = true;
                for (int a = 0; a < data::kAxisCount; ++a)
                    r.category[size_t(a)] = core::groupings()[size_t(a)].members[size_t(member)];
            }
            r.balance = money(balance);
            r.active = true;
            r.arrearsDays = days;
            rows.push_back(r);
        };
        loan(1, "22500", 0, "30000", 0);
        loan(2, "22500", 0, "30000", 10);
        loan(3, "15000", 1, "20000", 30);
        loan(4, nullptr, 0, "20000", 45);
        data::RegisterRow lost;
        lost.id = 5;
        lost.client = QStringLiteral("Klient 5");
        lost.balance = money("5000");
        lost.lost = true;
        rows.push_back(lost);
        fb::Transaction tr(session.db.ksu);
        tr.start();
        data::storeRegister(tr, 1, rows);
        tr.commit();
    }

    std::vector<check::Finding> findings() { return check::checkShownPeriod(session, shown); }
};

} // namespace testsupport
