#include "period/PeriodData.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include "core/Catalogue.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "import/FundData.h"
#include "import/PozyczkiRow.h"
#include "import/VersionRule.h"
#include "period/Periods.h"

namespace period {

namespace {

// A NULL date reads as day 0 of the date-time serials, as the picker shows an unset date.
const QDate kDayZero(1899, 12, 30);

// One column of the current row into the field that shows it; NULL (or no row) empties the field.
void putColumn(core::PeriodSheet& sheet, const QString& field, const fb::Query* q, const QString& column)
{
    const core::FieldInfo* f = core::findField(field);
    const int i = q ? q->columnIndex(column) : -1;
    const bool has = i >= 0 && !q->isNull(i);
    switch (f->kind) {
    case core::FieldKind::Text:
        sheet.setText(field, has ? q->text(i) : QString());
        break;
    case core::FieldKind::Count:
        sheet.setCount(field, has ? std::optional<qint64>(q->integer(i)) : std::nullopt);
        break;
    case core::FieldKind::Value:
    case core::FieldKind::Ratio:
        sheet.setValue(field, has ? std::optional<core::Money>(q->money(i)) : std::nullopt);
        break;
    case core::FieldKind::Date:
        sheet.setDate(field, has ? q->date(i) : kDayZero);
        break;
    }
}

// Binds a field the way the save statements take it: counts as whole numbers, values and ratios
// as floating point (empty is 0), texts as shown.
void bindField(fb::Query& q, int n, const core::PeriodSheet& sheet, const QString& field)
{
    switch (core::findField(field)->kind) {
    case core::FieldKind::Text:
        q.bindText(n, sheet.text(field));
        break;
    case core::FieldKind::Count:
        q.bindInt(n, sheet.countOrZero(field));
        break;
    case core::FieldKind::Value:
    case core::FieldKind::Ratio:
        q.bindDouble(n, sheet.valueOrZero(field).toDouble());
        break;
    case core::FieldKind::Date: {
        const QDate d = sheet.date(field);
        if (d.isValid())
            q.bindDate(n, d);
        else
            q.bindNull(n);
        break;
    }
    }
}

// Parameter number of each column in a statement whose columns are bound :d0, :d1, ... in this order.
QHash<QString, int> parameterOf(const QStringList& columns)
{
    QHash<QString, int> h;
    for (int i = 0; i < columns.size(); ++i)
        h.insert(columns[i], i);
    return h;
}

// The operator data columns and their fields, in the order of the update statement.
struct OperatorColumn {
    const char* column;
    const char* field;
};
// clang-format off
const OperatorColumn kOperatorColumns[] = {
    {"NAZWA", "e_nazwa_inst"}, {"NIP", "e_nip_inst"}, {"KRS", "e_krs_inst"}, {"ADRES", "e_adres_inst"},
    {"KOD_POCZTA", "e_kod_inst"}, {"MIASTO", "e_miasto_inst"}, {"TELEFON", "e_tel_inst"}, {"FAX", "e_fax_inst"},
    {"EMAIL", "e_mail_inst"}, {"ROK_ZAL", "dt_rok_inst"}, {"FORMA", "cb_forma_inst"},
};
// clang-format on

} // namespace

void loadOperatorData(data::Session& session)
{
    // Operator data are one for all periods: the latest row, whatever its period.
    fb::Query q(session.db.reporting(), QStringLiteral("select * from Dane_Inst order by id_ok desc ;"));
    q.execute();
    const bool row = q.next();
    for (const OperatorColumn& c : kOperatorColumns)
        putColumn(session.sheet, QLatin1String(c.field), row ? &q : nullptr, QLatin1String(c.column));
    q.close();
}

void loadActiveLost(data::Session& session)
{
    fb::Query q(session.db.reporting(), QStringLiteral("select * from AKT_STR where ID_OK=:d0;"));
    q.bindInt(0, session.period.currentIdInt());
    q.execute();
    const bool row = q.next();
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        putColumn(session.sheet, r.countField, row ? &q : nullptr, r.countColumn);
        putColumn(session.sheet, r.valueField, row ? &q : nullptr, r.valueColumn);
    }
    q.close();
}

void loadRules(data::Session& session)
{
    fb::Query q(session.db.reporting(), QStringLiteral("select * from ZASADY where ID_OK=:d0;"));
    q.bindInt(0, session.period.currentIdInt());
    q.execute();
    const bool row = q.next();
    for (const core::Rule& r : core::rules())
        putColumn(session.sheet, r.field, row ? &q : nullptr, r.column);
    q.close();
}

void loadStatistics(data::Session& session)
{
    fb::Query q(session.db.reporting(), QStringLiteral("select * from POZYCZKI where ID_OK=:d0;"));
    q.bindInt(0, session.period.currentIdInt());
    q.execute();
    const bool row = q.next();
    for (const core::Category& c : core::categories()) {
        putColumn(session.sheet, c.countField, row ? &q : nullptr, c.countColumn);
        putColumn(session.sheet, c.valueField, row ? &q : nullptr, c.valueColumn);
        // Value columns are read as amounts: a stored NULL is 0.00, only a missing row is empty.
        if (row && !session.sheet.value(c.valueField))
            session.sheet.setValue(c.valueField, core::Money());
    }
    q.close();
    // The sums are not stored: an empty member counts as 0.
    core::recomputeAllSums(session.sheet);
}

void prepareComponentQuery(data::Session& session)
{
    session.pendingComponentEdits.clear();
}

OpenOutcome openPeriod(data::Session& session, const QString& odmc, const QString& odrok, const QString& domc,
                       const QString& dorok, const std::function<void()>& loaded)
{
    session.db.reconnectTarvo();

    session.reportDoc.clearHeader();
    session.errorDoc.clearHeader();
    session.pickedGroup.clear();

    import::applyVersionRule(session);

    session.period.loaded = false;

    if (!checkPeriodSelection(odmc, odrok, domc, dorok)) {
        session.prompter->warning(kBadPeriodText, kPeriodWarningCaption);
        return OpenOutcome::BadSelection;
    }

    // The dates are only kept when the period exists: a failed opening leaves the period that is
    // shown (its id, dates and texts) as it was, so nothing written later mixes the two.
    const core::PeriodState shown = session.period;
    computePeriodDates(session, odmc, odrok, domc, dorok);
    const std::optional<int> found = findPeriod(session);
    if (!found) {
        session.period = shown;
        session.prompter->warning(kNotImportedText, kPeriodWarningCaption);
        return OpenOutcome::NotImported;
    }

    session.period.currentId = QString::number(*found);

    loadOperatorData(session);
    loadGroupTable(session);
    loadActiveLost(session);
    loadRules(session);
    loadStatistics(session);
    prepareComponentQuery(session);
    import::showChangeRow(session);
    import::refreshSourcesList(session);

    if (loaded)
        loaded();
    session.prompter->information(kOpenedText);
    session.period.loaded = true;
    session.progressOrNull().setValue(100);
    return OpenOutcome::Opened;
}

void saveOperatorData(data::Session& session)
{
    fb::Query q(session.db.reporting(),
                QStringLiteral("Update Dane_inst set Nazwa=:d0, Nip=:d1, Krs=:d2, Adres=:d3, Kod_poczta=:d4, Miasto=:d5, "
                               "Telefon=:d6, Fax=:d7, Email=:d8, Rok_zal=:d9, Forma=:d10, Dataw=:d11"));
    int n = 0;
    for (const OperatorColumn& c : kOperatorColumns)
        bindField(q, n++, session.sheet, QLatin1String(c.field));
    q.bindTimestamp(n, QDateTime::currentDateTime());
    q.execute();
    session.db.commitReporting();
}

void saveActiveLost(data::Session& session)
{
    static const QHash<QString, int> param = parameterOf(
        {QStringLiteral("PA_L"), QStringLiteral("PA_W"), QStringLiteral("ST_L"), QStringLiteral("ST_W"),
         QStringLiteral("PO_31_180_L"), QStringLiteral("PO_31_180_W"), QStringLiteral("PS_L"), QStringLiteral("PS_W"),
         QStringLiteral("WSDO_L"), QStringLiteral("WSDO_W"), QStringLiteral("PO_180_L"), QStringLiteral("PO_180_W"),
         QStringLiteral("PW_L"), QStringLiteral("PW_W")});
    fb::Query q(session.db.reporting(),
                QStringLiteral("Update AKT_STR set PA_L=:d0, PA_W=:d1, ST_L=:d2, ST_W=:d3, PO_31_180_L=:d4, "
                               "PO_31_180_W=:d5, PS_L=:d6 ,PS_W=:d7, WSDO_L=:d8, WSDO_W=:d9, PO_180_L=:d10, "
                               "PO_180_W=:d11,PW_L=:d12,PW_W=:d13 where Id_ok=:d14;"));
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        bindField(q, param.value(r.countColumn), session.sheet, r.countField);
        bindField(q, param.value(r.valueColumn), session.sheet, r.valueField);
    }
    q.bindInt(int(param.size()), session.period.currentIdInt());
    q.execute();
    session.db.commitReporting();
}

void applyComponentEdits(data::Session& session)
{
    if (session.pickedGroup.isEmpty())
        return;
    if (session.pendingComponentEdits.empty())
        return;
    fb::Query q(session.db.reporting(),
                QStringLiteral("update KAPITAL_FUND set WARTOSC=:d0, SZCZEGOLY=:d1 where ID_SKL=:d2"));
    for (const data::ComponentEdit& e : session.pendingComponentEdits) {
        if (e.wartosc)
            q.bindMoney(0, *e.wartosc);
        else
            q.bindNull(0);
        q.bindText(1, e.szczegoly);
        q.bindInt(2, e.idSkl);
        q.execute();
    }
    session.pendingComponentEdits.clear();
}

void saveRules(data::Session& session)
{
    static const QHash<QString, int> param = parameterOf(
        {QStringLiteral("FUN_NIE_ZYS"), QStringLiteral("MIN_OPR"), QStringLiteral("PO_ANALIZ"),
         QStringLiteral("MAX_POZ"), QStringLiteral("TRUD_SYT"), QStringLiteral("POT_EKO"), QStringLiteral("KWAL_PRAC"),
         QStringLiteral("INNE"), QStringLiteral("WYM_TECH"), QStringLiteral("WYM_EKO"), QStringLiteral("WYM_USL"),
         QStringLiteral("ET_ZAW"), QStringLiteral("OKRES_SPL")});
    fb::Query q(session.db.reporting(),
                QStringLiteral("UPDATE ZASADY set Fun_nie_zys=:d0, MIN_OPR=:d1, PO_ANALIZ=:d2, MAX_POZ=:d3, "
                               "TRUD_SYT=:d4, POT_EKO=:d5, KWAL_PRAC=:d6, INNE=:d7,WYM_TECH=:d8,WYM_EKO=:d9,"
                               "WYM_USL=:d10,ET_ZAW=:d11,OKRES_SPL=:d12 where Id_ok=:d13"));
    for (const core::Rule& r : core::rules())
        bindField(q, param.value(r.column), session.sheet, r.field);
    q.bindInt(int(param.size()), session.period.currentIdInt());
    q.execute();
    session.db.commitReporting();
}

void saveStatistics(data::Session& session)
{
    {
        fb::Query del(session.db.reporting(), QStringLiteral("delete from POZYCZKI where ID_OK=:d0"));
        del.bindInt(0, session.period.currentIdInt());
        del.execute();
    }
    session.db.commitReporting();
    import::storePozyczkiRow(session);
}

void saveCapitalChange(data::Session& session)
{
    import::storeChangeRow(session);
}

void saveAll(data::Session& session)
{
    saveOperatorData(session);
    saveActiveLost(session);
    applyComponentEdits(session);
    saveRules(session);
    saveStatistics(session);
    saveCapitalChange(session);
    session.prompter->information(kSavedText);
}

} // namespace period
