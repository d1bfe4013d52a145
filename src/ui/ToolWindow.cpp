#include "ui/ToolWindow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace ui {

namespace {

// Sees the key events that reach the window itself, after its children passed them on.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == window_ && e->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            window_->close();
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void closeOnEscape(QWidget* window)
{
    window->installEventFilter(new EscapeCloses(window));
}

void addCloseButton(QBoxLayout* row, QWidget* window)
{
    auto* close = new QPushButton(QStringLiteral("&Zamknij"));
    close->setObjectName(QStringLiteral("bb_zamknij"));
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    row->addWidget(close);
}

} // namespace ui
