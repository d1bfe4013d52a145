#include "ui/AboutWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/Formats.h"

namespace ui {

namespace {
const QString kProduct = QStringLiteral("TarvoRS — program sprawozdawczy funduszu pożyczkowego");
const QString kMaker = QStringLiteral("Zespół TarvoRS");
const QString kMail = QStringLiteral("pomoc@tarvors.example");

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLabel* makeLink(QWidget* parent, const QString& name, const QString& text, bool underline)
{
    QLabel* l = makeLabel(parent, name, text);
    QFont f = l->font();
    f.setUnderline(underline);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}
} // namespace

const QUrl& AboutWindow::remoteHelpUrl()
{
    static const QUrl url(QStringLiteral("https://pomoc.tarvors.example/zdalna"));
    return url;
}

const QUrl& AboutWindow::webSiteUrl()
{
    static const QUrl url(QStringLiteral("https://www.tarvors.example"));
    return url;
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("To_prog"));
    setWindowTitle(QStringLiteral("O programie"));
    // Closing this window never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(548, 329);
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->addWidget(makeLabel(this, QStringLiteral("Label1"), kProduct), 0, 0);
    grid->addWidget(makeLabel(this, QStringLiteral("Label2"), kMaker), 1, 0);
    grid->addWidget(makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Pomoc zdalna")), 2, 0);
    label6_ = makeLink(this, QStringLiteral("Label6"), kMail, false);
    label5_ = makeLink(this, QStringLiteral("Label5"), webSiteUrl().toString(), true);
    label4_ = makeLink(this, QStringLiteral("Label4"), remoteHelpUrl().toString(), true);
    grid->addWidget(label6_, 0, 1);
    grid->addWidget(label5_, 1, 1);
    grid->addWidget(label4_, 2, 1);
    grid->setColumnStretch(2, 1);
    for (QLabel* l : {label4_, label5_, label6_})
        l->installEventFilter(this);

    mProg_ = new QPlainTextEdit(this);
    mProg_->setObjectName(QStringLiteral("M_prog"));
    mProg_->setFixedSize(425, 113);
    mProg_->setReadOnly(true);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 16, 16, 16);
    box->addLayout(grid);
    box->addSpacing(16);
    box->addWidget(mProg_, 0, Qt::AlignHCenter);
    box->addStretch(1);
}

void AboutWindow::showFor(const data::Settings& settings)
{
    show();
    mProg_->clear();
    mProg_->appendPlainText(QStringLiteral("Wersja programu: ") + QString::fromLatin1(core::kAppTitle));
    mProg_->appendPlainText(QStringLiteral("Ścieżka bazy Tarvo: ") + settings.path);
    mProg_->appendPlainText(QStringLiteral("Ścieżka bazy TarvoRS: ") + settings.pathKsu);
    mProg_->appendPlainText(QStringLiteral("Host: ") + settings.host);
    raise();
    activateWindow();
}

void AboutWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AboutWindow::closeEvent(QCloseEvent* e)
{
    mProg_->clear();
    e->accept();
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The e-mail address starts no mail program.
        if (watched == label4_ && opener_)
            opener_(remoteHelpUrl());
        else if (watched == label5_ && opener_)
            opener_(webSiteUrl());
        return watched == label4_ || watched == label5_ || watched == label6_;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace ui
