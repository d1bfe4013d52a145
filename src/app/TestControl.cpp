#include "app/TestControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "ui/MainWindow.h"

namespace app {

namespace {

void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString modalCaption()
{
    QWidget* w = QApplication::activeModalWidget();
    return w ? w->windowTitle() : QStringLiteral("-");
}

class TestControl : public QObject {
public:
    explicit TestControl(ui::MainWindow& window)
        : QObject(&window), window_(window), notifier_(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readCommands(); });
        connect(&window, &ui::MainWindow::connectionStepFinished, this, [] { say(QStringLiteral("step-finished")); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            if (auto* d = qobject_cast<QDialog*>(watched))
                say(QStringLiteral("shown ") + d->windowTitle());
        }
        return false;
    }

private:
    void readCommands()
    {
        char chunk[512];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n > 0) {
                buffer_.append(chunk, n);
                continue;
            }
            if (n == 0)
                notifier_.setEnabled(false); // the test closed our stdin
            break;
        }
        for (qsizetype nl; (nl = buffer_.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(buffer_.left(nl)).trimmed();
            buffer_.remove(0, nl + 1);
            // Out of the notifier's call: a command may open a box whose loop reads the next one.
            QMetaObject::invokeMethod(
                this, [this, line] { run(line); }, Qt::QueuedConnection);
        }
    }

    void run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        const QString rest = line.section(QLatin1Char(' '), 2);
        if (command == QLatin1String("click"))
            click(name);
        else if (command == QLatin1String("set"))
            set(name, rest);
        else if (command == QLatin1String("answer"))
            answer(name);
        else if (!command.isEmpty())
            say(QStringLiteral("error unknown command ") + line);
    }

    void click(const QString& name)
    {
        QPushButton* button = window_.button(name);
        QAction* action = button ? nullptr : window_.findChild<QAction*>(name);
        if ((!button || !button->isEnabled()) && (!action || !action->isEnabled())) {
            say(QStringLiteral("error cannot click ") + name);
            return;
        }
        // Fires as soon as events are processed again, wherever that is.
        QTimer::singleShot(0, this, [this, name] {
            say(QStringLiteral("clicked %1 busy=%2 modal=%3")
                    .arg(name)
                    .arg(window_.isBusy() ? 1 : 0)
                    .arg(modalCaption()));
        });
        if (button)
            button->click();
        else
            action->trigger();
    }

    void set(const QString& name, const QString& text)
    {
        QComboBox* list = window_.combo(name);
        if (!list) {
            say(QStringLiteral("error no list ") + name);
            return;
        }
        list->setCurrentText(text);
    }

    void answer(const QString& what)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const QMessageBox::StandardButton which = what == QLatin1String("yes")  ? QMessageBox::Yes
                                                  : what == QLatin1String("no") ? QMessageBox::No
                                                                                : QMessageBox::Ok;
        QAbstractButton* b = box ? box->button(which) : nullptr;
        if (!b) {
            say(QStringLiteral("error no box to answer"));
            return;
        }
        b->click();
    }

    ui::MainWindow& window_;
    QSocketNotifier notifier_;
    QByteArray buffer_;
};

} // namespace

void installTestControlIfRequested(ui::MainWindow& window)
{
    if (qEnvironmentVariableIntValue("TARVORS_TEST_CONTROL") == 1)
        new TestControl(window);
}

} // namespace app
