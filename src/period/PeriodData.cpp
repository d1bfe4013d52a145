#include "period/PeriodData.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include "core/Catalogue.h"
#include "core/Codepage.h"
#include "data/Session.h"
#include "data/WriteScope.h"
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
        q.bindMoney(n, sheet.valueOrZero(field));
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
    // The delete and the insert stand or fall together: no commit between them.
    data::WriteScope scope(session.db);
    {
        fb::Query del(session.db.reporting(), QStringLiteral("delete from POZYCZKI where ID_OK=:d0"));
        del.bindInt(0, session.period.currentIdInt());
        del.execute();
    }
    import::storePozyczkiRow(session);
    scope.commit();
}

void saveCapitalChange(data::Session& session)
{
    import::storeChangeRow(session);
}

namespace {

// Where each stored text of the sheet goes.
struct TextColumn {
    QString field;
    QString table;
    QString column;
};

std::vector<TextColumn> storedTexts()
{
    std::vector<TextColumn> out;
    for (const OperatorColumn& c : kOperatorColumns)
        if (core::findField(QLatin1String(c.field))->kind == core::FieldKind::Text)
            out.push_back({QLatin1String(c.field), QStringLiteral("DANE_INST"), QLatin1String(c.column)});
    for (const core::Rule& r : core::rules())
        if (core::findField(r.field)->kind == core::FieldKind::Text)
            out.push_back({r.field, QStringLiteral("ZASADY"), r.column});
    out.push_back({QStringLiteral("Przyr_spad"), QStringLiteral("DANE_KAP"), QStringLiteral("NAZWA")});
    return out;
}

QString failureText(const std::exception& e, const QString& nothingStored)
{
    const auto* fbError = dynamic_cast<const fb::Error*>(&e);
    const QString reason = fbError ? fbError->message() : QString::fromUtf8(e.what());
    return reason + QLatin1Char('\r') + nothingStored;
}

} // namespace

void checkTextsFit(data::Session& session)
{
    struct Capacity {
        int characters = 0;
        bool eightBit = false;      // CHARACTER SET NONE: one Windows-1250 byte a letter
    };
    QHash<QString, Capacity> capacity;
    fb::Query q(session.db.reporting(),
                QStringLiteral("select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name), "
                               "f.rdb$character_length, f.rdb$character_set_id from rdb$relation_fields rf "
                               "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                               "where rf.rdb$relation_name in ('DANE_INST', 'ZASADY', 'DANE_KAP') "
                               "and f.rdb$character_length is not null"));
    q.execute();
    while (q.next())
        capacity.insert(q.text(0), {int(q.integer(1)), !q.isNull(2) && q.integer(2) == 0});

    for (const TextColumn& t : storedTexts()) {
        const auto it = capacity.constFind(t.table + QLatin1Char('.') + t.column);
        if (it == capacity.cend())
            continue;
        const QString text = session.sheet.text(t.field);
        const QString label = core::fieldLabel(t.field);
        qsizetype length = text.toUcs4().size();
        if (it->eightBit) {
            const std::optional<QByteArray> bytes = core::encodeWindows1250(text);
            if (!bytes)
                throw TextTooLong(QStringLiteral("Pole \u201E%1\u201D zawiera znaki, których ta baza danych nie "
                                                 "może zapisać (kodowanie windows-1250).")
                                      .arg(label)
                                      .toStdString());
            length = bytes->size();
        }
        if (length > it->characters)
            throw TextTooLong(QStringLiteral("Tekst w polu \u201E%1\u201D jest za długi: ma %2 znaków, a baza danych "
                                             "mieści %3. Skróć go i zapisz ponownie.")
                                  .arg(label)
                                  .arg(length)
                                  .arg(it->characters)
                                  .toStdString());
    }
}

SaveFailed::SaveFailed(const std::exception& cause) : std::runtime_error(failureText(cause, kNothingSavedText).toStdString())
{
}

void saveAll(data::Session& session)
{
    try {
        // One transaction holding the database's write lock: on any error the stored period
        // stays as it was, the POZYCZKI row included.
        data::WriteScope scope(session.db);
        checkTextsFit(session);
        saveOperatorData(session);
        saveActiveLost(session);
        applyComponentEdits(session);
        saveRules(session);
        saveStatistics(session);
        saveCapitalChange(session);
        scope.commit();
    } catch (const std::exception& e) {
        throw SaveFailed(e);
    }
    session.pendingComponentEdits.clear();
    session.prompter->information(kSavedText);
}

} // namespace period
