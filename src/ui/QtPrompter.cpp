#include "ui/QtPrompter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <functional>

#include "core/Formats.h"

namespace ui {

void runOnThreadOf(QObject* context, const std::function<void()>& fn)
{
    if (!context || QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        context, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

QtPrompter::QtPrompter(QWidget* parent, std::stop_token stop)
    : parent_(parent), uiContext_(new QObject), stop_(std::move(stop))
{
    uiContext_->moveToThread(QCoreApplication::instance()->thread());
}

QtPrompter::~QtPrompter()
{
    delete uiContext_;
}

namespace {
int showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

// Message texts break lines with "\r".
QString lines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
} // namespace

// The stop is looked at on the UI thread, just before the box would open: a box asked for by the
// worker while the program began to end does not open either.
void QtPrompter::warning(const QString& text, const QString& caption)
{
    runOnThreadOf(uiContext_, [&] {
        if (!stop_.stop_requested())
            showBox(parent_, QMessageBox::Warning, lines(text), caption, QMessageBox::Ok);
    });
}

void QtPrompter::error(const QString& text, const QString& caption)
{
    runOnThreadOf(uiContext_, [&] {
        if (!stop_.stop_requested())
            showBox(parent_, QMessageBox::Critical, lines(text), caption, QMessageBox::Ok);
    });
}

void QtPrompter::information(const QString& text, const QString& caption)
{
    const QString c = caption.isEmpty() ? QString::fromLatin1(core::kAppTitle) : caption;
    runOnThreadOf(uiContext_, [&] {
        if (!stop_.stop_requested())
            showBox(parent_, QMessageBox::Information, lines(text), c, QMessageBox::Ok);
    });
}

bool QtPrompter::question(const QString& text, const QString& caption)
{
    bool yes = false;
    runOnThreadOf(uiContext_, [&] {
        yes = !stop_.stop_requested()
              && showBox(parent_, QMessageBox::Question, lines(text), caption, QMessageBox::Yes | QMessageBox::No)
                     == QMessageBox::Yes;
    });
    return yes;
}

void UiThreadPrompter::warning(const QString& text, const QString& caption)
{
    runOnThreadOf(ui_, [&] { target_.warning(text, caption); });
}

void UiThreadPrompter::error(const QString& text, const QString& caption)
{
    runOnThreadOf(ui_, [&] { target_.error(text, caption); });
}

void UiThreadPrompter::information(const QString& text, const QString& caption)
{
    runOnThreadOf(ui_, [&] { target_.information(text, caption); });
}

bool UiThreadPrompter::question(const QString& text, const QString& caption)
{
    bool yes = false;
    runOnThreadOf(ui_, [&] { yes = target_.question(text, caption); });
    return yes;
}

} // namespace ui
