#include "ui/AddComponentDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "core/Prompter.h"
#include "data/Session.h"
#include "ui/AnswerList.h"
#include "ui/NumericEdit.h"
#include "ui/TypingLimit.h"
#include "ui/XmlSafeInput.h"

namespace ui {

AddComponentDialog::AddComponentDialog(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                                       QWidget* parent)
    : QDialog(parent), session_(session), shown_(shown), prompter_(prompter)
{
    setObjectName(QStringLiteral("Tdodaj_s"));
    setWindowTitle(QStringLiteral("Dodawanie składnika kapitału pożyczkowego Funduszu Pożyczkowego"));
    setModal(false);

    auto* grid = new QGridLayout(this);
    auto* lSkl = new QLabel(QStringLiteral("Składnik"));
    skl_ = new AnswerList;
    skl_->setObjectName(QStringLiteral("cb_skl"));
    skl_->setMinimumWidth(360);
    lSkl->setBuddy(skl_);
    grid->addWidget(lSkl, 0, 0);
    grid->addWidget(skl_, 0, 1);

    lUl_ = new QLabel(QStringLiteral("Szczegóły"));
    lUl_->setObjectName(QStringLiteral("l_ul"));
    szcz_ = new AnswerList;
    szcz_->setObjectName(QStringLiteral("cb_szcz"));
    lUl_->setBuddy(szcz_);
    grid->addWidget(lUl_, 1, 0);
    grid->addWidget(szcz_, 1, 1);

    lU_ = new QLabel(QStringLiteral("Szczegóły"));
    lU_->setObjectName(QStringLiteral("l_u"));
    uw_ = new QLineEdit;
    uw_->setObjectName(QStringLiteral("e_uw"));
    limitTyping(uw_, 100, lU_->text(),
                [this](const QString& text, const QString& caption) { prompter_.warning(text, caption); }); // SZCZEGOLY
    lU_->setBuddy(uw_);
    grid->addWidget(lU_, 2, 0);
    grid->addWidget(uw_, 2, 1);

    auto* lKap = new QLabel(QStringLiteral("Wartość"));
    kap_ = new NumericEdit(NumericEdit::Kind::Currency);
    kap_->setObjectName(QStringLiteral("Jvw_kap"));
    kap_->setLabel(lKap->text());
    kap_->setWarn([this](const QString& text, const QString& caption) { prompter_.warning(text, caption); });
    lKap->setBuddy(kap_);
    grid->addWidget(lKap, 3, 0);
    grid->addWidget(kap_, 3, 1, Qt::AlignLeft);

    save_ = new QPushButton(QStringLiteral("Zapisz"));
    save_->setObjectName(QStringLiteral("BitBtn1"));
    save_->setAutoDefault(false);
    grid->addWidget(save_, 4, 1, Qt::AlignRight);

    connect(skl_, &QComboBox::activated, this, [this] { onComponentPicked(); });
    // A press that took the focus from a value it refused adds nothing: the dialog stays open.
    connect(save_, &QPushButton::pressed, this, [this] { saveRefused_ = kap_->refusedJustNow(); });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (std::exchange(saveRefused_, false) || !kap_->commitEntry())
            return;
        if (guard_)
            guard_([this] { onSave(); });
        else
            onSave();
    });

    resetInputs();
    refuseXmlForbiddenCharactersIn(this);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AddComponentDialog::refreshChoices()
{
    const QStringList items = period::componentChoices(shown_);
    skl_->clear();
    skl_->addItems(items);
    skl_->setCurrentIndex(-1);
    skl_->setEditText(QString());
}

void AddComponentDialog::resetInputs()
{
    uw_->hide();
    lU_->hide();
    szcz_->hide();
    lUl_->hide();
    skl_->setCurrentIndex(-1);
    skl_->setEditText(QString());
    kap_->clearValue();
    szcz_->setCurrentIndex(-1);
    szcz_->setEditText(QString());
}

void AddComponentDialog::onComponentPicked()
{
    const period::DetailInput in = period::detailInput(session_, shown_, skl_->currentText());
    if (in.kind == 0)
        return;
    if (in.kind == period::ListDetail) {
        szcz_->clear();
        szcz_->addItems(in.listItems);
        szcz_->setCurrentIndex(-1);
        szcz_->setEditText(QString());
        lUl_->show();
        szcz_->show();
    }
    if (in.kind == period::TextDetail) {
        lU_->show();
        uw_->show();
        lUl_->hide();
        szcz_->hide();
    } else {
        lU_->hide();
        uw_->hide();
    }
    if (in.kind == period::ValueOnly) {
        lUl_->hide();
        szcz_->hide();
    }
}

void AddComponentDialog::onSave()
{
    const std::optional<period::GroupView> view = period::addComponent(
        session_, shown_, prompter_, skl_->currentText(), szcz_->currentText(), uw_->text(), kap_->money());
    if (!view)
        return; // nothing chosen: the dialog stays open
    uw_->clear();
    emit componentAdded(*view);
    resetInputs();
    hide();
}

void AddComponentDialog::reject()
{
    resetInputs();
    QDialog::reject();
}

void AddComponentDialog::closeEvent(QCloseEvent* e)
{
    resetInputs();
    QDialog::closeEvent(e);
}

} // namespace ui
