#include "ui/SourceDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "ui/NumericEdit.h"
#include "ui/QtPrompter.h"
#include "ui/TypingLimit.h"
#include "ui/XmlSafeInput.h"

namespace ui {

SourceDialog::SourceDialog(QWidget* parent) : QDialog(parent)
{
    build(false);
    amount_->setMoney(core::Money());
}

SourceDialog::SourceDialog(const QString& name, core::Money amount, QWidget* parent) : QDialog(parent)
{
    build(true);
    name_->setText(name);
    amount_->setMoney(amount);
}

void SourceDialog::build(bool editing)
{
    setObjectName(QStringLiteral("SourceDialog"));
    setWindowTitle(editing ? QStringLiteral("Edycja źródła") : QStringLiteral("Dodawanie źródła"));
    setModal(true);
    setFixedSize(410, 244);

    auto* grid = new QGridLayout(this);
    auto* lName = new QLabel(QStringLiteral("Nazwa źródła"));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("e_nazwa_zrodla"));
    limitTyping(name_, 100, lName->text(),
                [this](const QString& text, const QString& caption) { warn(text, caption); }); // DANE_KAP.NAZWA
    lName->setBuddy(name_);
    grid->addWidget(lName, 0, 0);
    grid->addWidget(name_, 1, 0);

    auto* lAmount = new QLabel(QStringLiteral("Kwota źrodła"));
    amount_ = new NumericEdit(NumericEdit::Kind::Decimal);
    amount_->setObjectName(QStringLiteral("e_kwota_zrodla"));
    amount_->setLabel(lAmount->text());
    amount_->setWarn([this](const QString& text, const QString& caption) { warn(text, caption); });
    lAmount->setBuddy(amount_);
    grid->addWidget(lAmount, 2, 0);
    grid->addWidget(amount_, 3, 0, Qt::AlignLeft);
    grid->setRowStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Zapisz"));
    save->setObjectName(QStringLiteral("bb_zapisz_zrodlo"));
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"));
    cancel->setObjectName(QStringLiteral("bb_anuluj_zrodlo"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0);
    // A press that took the focus from an amount it refused leaves the dialog open, so that the
    // source is not stored with the previous amount; so does Enter on a refused amount.
    connect(save, &QPushButton::pressed, this, [this] { saveRefused_ = amount_->refusedJustNow(); });
    connect(save, &QPushButton::clicked, this, [this] {
        if (std::exchange(saveRefused_, false) || !amount_->commitEntry())
            return;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refuseXmlForbiddenCharactersIn(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SourceDialog::setPrompter(core::Prompter* prompter)
{
    prompter_ = prompter;
}

void SourceDialog::warn(const QString& text, const QString& caption)
{
    if (prompter_)
        prompter_->warning(text, caption);
    else
        QtPrompter(this).warning(text, caption);
}

QString SourceDialog::name() const
{
    return name_->text();
}

std::optional<core::Money> SourceDialog::amount() const
{
    return amount_->money();
}

} // namespace ui
