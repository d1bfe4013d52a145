#include "ui/FindingsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/WindowSize.h"

namespace ui {

namespace {

// 1 błąd, 2-4 błędy, 5 błędów ...; the same for uwaga.
QString counted(qsizetype n, const char* one, const char* few, const char* many)
{
    const qsizetype tens = n % 100;
    const qsizetype ones = n % 10;
    const char* word = n == 1 ? one : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? few : many;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

FindingsDialog::FindingsDialog(std::vector<check::Finding> findings, QWidget* parent)
    : QDialog(parent), findings_(std::move(findings))
{
    setObjectName(QStringLiteral("SprawdzenieSprawozdania"));
    setWindowTitle(QStringLiteral("Sprawdzenie sprawozdania"));

    qsizetype errors = 0;
    for (const check::Finding& f : findings_)
        errors += f.severity == check::Severity::Error ? 1 : 0;
    const qsizetype notes = qsizetype(findings_.size()) - errors;

    auto* outer = new QVBoxLayout(this);
    auto* summary = new QLabel;
    summary->setObjectName(QStringLiteral("l_sprawdzenie"));
    summary->setWordWrap(true);
    QString text;
    if (errors > 0)
        text =
            QStringLiteral("Sprawdzenie znalazło %1%2. Sprawozdania z błędami nie należy wysyłać do KSU w tej postaci.")
                .arg(counted(errors, "błąd", "błędy", "błędów"),
                     notes > 0 ? QStringLiteral(" i ") + counted(notes, "uwagę", "uwagi", "uwag") : QString());
    else
        text = QStringLiteral("Sprawdzenie znalazło %1: warto je przejrzeć przed wysłaniem sprawozdania.")
                   .arg(counted(notes, "uwagę", "uwagi", "uwag"));
    summary->setText(text + QStringLiteral(" Dwukrotne kliknięcie pokazuje pole, którego dotyczy."));
    outer->addWidget(summary);

    table_ = new QTableWidget(int(findings_.size()), 2);
    table_->setObjectName(QStringLiteral("tw_sprawdzenie"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Rodzaj"), QStringLiteral("Opis")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int i = 0; i < int(findings_.size()); ++i) {
        const check::Finding& f = findings_[size_t(i)];
        auto* kind = new QTableWidgetItem(check::severityWord(f.severity));
        QFont bold = kind->font();
        bold.setBold(true);
        kind->setFont(bold);
        kind->setForeground(f.severity == check::Severity::Error ? QColor(176, 0, 0) : QColor(150, 90, 0));
        kind->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        table_->setItem(i, 0, kind);
        auto* about = new QTableWidgetItem(f.text);
        about->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (!f.field.isEmpty())
            about->setToolTip(QStringLiteral("Dwukrotne kliknięcie pokazuje to pole."));
        table_->setItem(i, 1, about);
    }
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QString field = findings_[size_t(row)].field;
        if (field.isEmpty())
            return;
        pickedField_ = field;
        reject();
    });
    outer->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("&Zapisz mimo to"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("bb_zapisz_mimo"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bb_anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // With an error in the list, Enter does not write the file by accident. (Set once the
    // buttons are in the dialog, or the dialog picks its own default when shown.)
    QPushButton* first = errors > 0 ? cancel : save;
    first->setDefault(true);
    first->setFocus();

    resize(fittedWindowSize(QSize(900, 520), QSize(560, 320), screen()));
}

} // namespace ui
