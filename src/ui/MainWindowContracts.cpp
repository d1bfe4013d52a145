// The contract register of the shown period: the contracts behind a figure (double-click or
// Enter on a count or value field of tabs 4 and 5) and the import's error rows (menu).
#include <QEvent>
#include <QSet>

#include "check/ReportCheck.h"
#include "core/Formats.h"
#include "data/ContractRegister.h"
#include "export/ContractTables.h"
#include "ui/ContractListWindow.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"

namespace ui {

namespace {

const QString kContractsCaption = QStringLiteral("Umowy pola");
const QString kErrorsCaption = QStringLiteral("Raport błędów importu");
const QString kNoPeriodText = QStringLiteral("Najpierw zaimportuj okres albo otwórz go przyciskiem „Edycja okresu”.");
const QString kNoRegisterText =
    QStringLiteral("Okres nie ma rejestru umów: zaimportowała go starsza wersja programu. Zaimportuj okres ponownie "
                   "(„Zaimportuj dane”), aby zobaczyć umowy, z których powstały liczby.");

// 1 umowa, 2-4 umowy, 5 umów ...
QString contractsText(qsizetype n)
{
    const qsizetype tens = n % 100;
    const qsizetype ones = n % 10;
    const char* word = n == 1 ? "umowa" : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? "umowy" : "umów";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

ContractListWindow* MainWindow::contractWindow(const QString& objectName)
{
    auto* window = findChild<ContractListWindow*>(objectName, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new ContractListWindow(objectName, prompter(), session_.folders.exportDir, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return window;
}

std::optional<std::vector<data::RegisterRow>> MainWindow::shownRegister(const QString& caption)
{
    if (!shown_.period.loaded || !session_.db.ksuConnected()) {
        prompter().information(kNoPeriodText, caption);
        return std::nullopt;
    }
    auto contracts = check::periodRegister(session_.db.reporting(), shown_.period.currentId, shown_.sheet);
    if (!contracts)
        prompter().information(kNoRegisterText, caption);
    return contracts;
}

void MainWindow::showContractsBehind(const QString& field)
{
    const std::optional<data::RegisterField> rf = data::registerField(field);
    // During an import or an opening nothing else starts, a list neither.
    if (!rf || busy_)
        return;
    widgetsToSheet();
    const auto contracts = shownRegister(kContractsCaption);
    if (!contracts)
        return;
    const std::vector<data::BehindRow> behind = data::contractsBehind(*contracts, field);
    core::Money sum;
    for (const data::BehindRow& b : behind)
        sum += b.amount;
    const core::Money figure = data::registerFigure(*contracts, field);

    ContractList list;
    list.title = kContractsCaption + QStringLiteral(": ") + core::fieldLabel(field);
    list.heading = QStringLiteral("%1 – okres %2 – %3")
                       .arg(core::fieldLabel(field), shown_.period.period.firstText(), shown_.period.period.lastText());
    const QString figureText =
        rf->isCount ? QString::number(figure.raw() / core::Money::Scale) : core::moneyText(figure);
    const QString shownText = shown_.sheet.displayText(field);
    list.summary = rf->isCount ? QStringLiteral("Na liście: %1 (liczba w polu: %2). Suma ich wypłat w okresie: %3 zł.")
                                     .arg(contractsText(qsizetype(behind.size())), shownText, core::moneyText(sum))
                               : QStringLiteral("Na liście: %1. Suma kwot: %2 zł (kwota w polu: %3 zł).")
                                     .arg(contractsText(qsizetype(behind.size())), core::moneyText(sum),
                                          core::moneyText(shown_.sheet.valueOrZero(field)));
    const bool edited = rf->isCount ? shown_.sheet.countOrZero(field) != figure.raw() / core::Money::Scale
                                    : shown_.sheet.valueOrZero(field).roundedTo(2) != figure.roundedTo(2);
    if (edited)
        list.warning = QStringLiteral("Pole w oknie pokazuje %1, a rejestr umów daje %2: liczbę zmieniono po imporcie, "
                                      "lista pokazuje umowy z importu.")
                           .arg(shownText, figureText);
    list.table = spreadsheet::behindTable(behind, *rf);
    list.fileName =
        QStringLiteral("umowy_%1_%2_%3").arg(field, shown_.period.period.firstText(), shown_.period.period.lastText());

    ContractListWindow* window = contractWindow(QStringLiteral("UmowyPola"));
    window->setList(std::move(list));
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::onRaportBledowClicked()
{
    const auto contracts = shownRegister(kErrorsCaption);
    if (!contracts)
        return;
    const std::vector<data::RegisterError> errors = data::registerErrors(*contracts);
    QSet<qint64> withErrors;
    for (const data::RegisterError& e : errors)
        withErrors.insert(e.contract->id);

    ContractList list;
    list.title = kErrorsCaption;
    list.heading = QStringLiteral("Raport błędów wynikających z braku danych za okres od '%1' do '%2'")
                       .arg(shown_.period.period.firstText(), shown_.period.period.lastText());
    list.summary =
        errors.empty()
            ? QStringLiteral("Import okresu nie znalazł braków danych w umowach.")
            : QStringLiteral(
                  "Błędów: %1 w %2. Aby je usunąć, uzupełnij dane w programie Tarvo i zaimportuj okres ponownie.")
                  .arg(errors.size())
                  .arg(withErrors.size() == 1 ? QStringLiteral("1 umowie")
                                              : QStringLiteral("%1 umowach").arg(withErrors.size()));
    list.table = spreadsheet::errorTable(errors);
    list.fileName =
        QStringLiteral("bledy_%1_%2").arg(shown_.period.period.firstText(), shown_.period.period.lastText());

    ContractListWindow* window = contractWindow(QStringLiteral("RaportBledow"));
    window->setList(std::move(list));
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::connectContractLists()
{
    for (const data::RegisterField& f : data::registerFields()) {
        NumericEdit* edit = numeric(f.name);
        if (!edit)
            continue;
        edit->installEventFilter(this);
        edit->setToolTip(QStringLiteral("Dwukrotne kliknięcie albo Enter: umowy, z których powstała ta liczba"));
        const QString name = f.name;
        // The first Enter after typing ends the entry; on a figure as shown it opens the list.
        connect(edit, &QLineEdit::returnPressed, this, [this, edit, name] {
            if (edit->isModified()) {
                edit->setModified(false);
                return;
            }
            guard([this, name] { showContractsBehind(name); });
        });
        connect(edit, &NumericEdit::left, edit, [edit] { edit->setModified(false); });
    }
}

bool MainWindow::contractListEvent(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* edit = qobject_cast<NumericEdit*>(watched);
    if (!edit || !data::registerField(edit->objectName()))
        return false;
    const QString name = edit->objectName();
    guard([this, name] { showContractsBehind(name); });
    return true;
}

} // namespace ui
