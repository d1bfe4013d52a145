#include "period/Periods.h"

#include <QDate>
#include <QDateTime>

#include <stdexcept>

#include "core/Formats.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace period {

namespace {

constexpr int kFirstYear = 1985;

// A whole number written with digits only (no sign, no blanks inside); nullopt otherwise.
std::optional<int> digitsValue(const QString& text, int minDigits, int maxDigits)
{
    const QString t = text.trimmed();
    if (t.size() < minDigits || t.size() > maxDigits)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toInt();
}

std::optional<int> monthValue(const QString& text)
{
    const auto m = digitsValue(text, 1, 2);
    if (!m || *m < 1 || *m > 12)
        return std::nullopt;
    return m;
}

std::optional<int> yearValue(const QString& text)
{
    return digitsValue(text, 4, 4);
}

// The years the lists offer; a year typed or given on the command line must be one of them.
bool offeredYear(int year)
{
    return year >= kFirstYear && year <= QDate::currentDate().year() + 1;
}

} // namespace

QStringList monthItems()
{
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return items;
}

QStringList yearItems(int currentYear)
{
    QStringList items;
    for (int y = kFirstYear; y <= currentYear + 1; ++y)
        items << QString::number(y);
    return items;
}

QStringList yearItems()
{
    return yearItems(QDate::currentDate().year());
}

bool checkPeriodSelection(const QString& odmc, const QString& odrok, const QString& domc, const QString& dorok)
{
    const auto fromMonth = monthValue(odmc);
    const auto fromYear = yearValue(odrok);
    const auto toMonth = monthValue(domc);
    const auto toYear = yearValue(dorok);
    if (!fromMonth || !fromYear || !toMonth || !toYear || !offeredYear(*fromYear) || !offeredYear(*toYear))
        return false;
    return *fromYear < *toYear || (*fromYear == *toYear && *fromMonth <= *toMonth);
}

void computePeriodDates(core::PeriodState& state, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok)
{
    const auto fromMonth = monthValue(odmc);
    const auto fromYear = yearValue(odrok);
    const auto toMonth = monthValue(domc);
    const auto toYear = yearValue(dorok);
    if (!fromMonth || !fromYear || !toMonth || !toYear)
        throw std::invalid_argument("period: month or year is not a valid number");

    const QDate first(*fromYear, *fromMonth, 1);
    const QDate toFirst(*toYear, *toMonth, 1);
    const QDate last(*toYear, *toMonth, toFirst.daysInMonth());
    state.start = QDateTime(first, QTime(0, 0, 0, 0));
    state.end = QDateTime(last, QTime(23, 59, 59, 999));
    state.startText = core::periodText(first);
    state.endText = core::periodText(last);
}

void computePeriodDates(data::Session& session, const QString& odmc, const QString& odrok, const QString& domc,
                        const QString& dorok)
{
    computePeriodDates(session.period, odmc, odrok, domc, dorok);
}

std::optional<int> findPeriod(data::Session& session)
{
    // ODK and DOK are compared by their day only; the lowest id wins when periods repeat.
    fb::Query q(session.db.reporting(),
                QStringLiteral("select first 1 ID_OK from OKRES where cast(ODK as date)=:d0 and cast(DOK as date)=:d1 "
                               "order by ID_OK"));
    q.bindDate(0, session.period.start.date());
    q.bindDate(1, session.period.end.date());
    q.execute();
    std::optional<int> found;
    if (q.next())
        found = int(q.integer(0));
    q.close();
    return found;
}

void createPeriod(data::Session& session)
{
    fb::Transaction& tr = session.db.reporting();
    qint64 last = 0;
    {
        fb::Query q(tr, QStringLiteral("select * from OKRES order by id_ok;"));
        q.execute();
        const int idColumn = q.columnIndex(QStringLiteral("ID_OK"));
        while (q.next())
            last = q.integer(idColumn);
    }
    session.period.previousId = QString::number(last);
    session.period.currentId = QString::number(last + 1);

    fb::Query ins(tr, QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values (:d0,:d1,:d2,:d3,:d4)"));
    ins.bindInt(0, last + 1);
    ins.bindDate(1, session.period.start.date());
    ins.bindDate(2, session.period.end.date());
    ins.bindTimestamp(3, QDateTime::currentDateTime());
    ins.bindInt(4, 1);
    ins.execute();
    session.db.commitReporting();
}

QString captionFrom(const core::PeriodState& state)
{
    return QStringLiteral("od ") + state.startText;
}

QString captionTo(const core::PeriodState& state)
{
    return QStringLiteral("do ") + state.endText;
}

void loadGroupTable(data::Session& session)
{
    session.groups.clear();
    fb::Query q(session.db.reporting(), QStringLiteral("Select Nazwa,Kod,Grupa,Rodzaj from Slowniki"));
    q.execute();
    while (q.next()) {
        if (q.integer(2) != 0)
            continue;
        data::DictEntry e;
        e.nazwa = q.text(0);
        e.kod = qint32(q.integer(1));
        e.grupa = 0;
        e.rodzaj = qint32(q.integer(3));
        session.groups.push_back(e);
    }
}

} // namespace period
