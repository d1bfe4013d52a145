// The About window To_prog: who makes the program, two links, the e-mail address and the version
// with the database locations in use. Not modal; hidden on close and reused.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

#include "data/Settings.h"

class QLabel;
class QPlainTextEdit;

namespace ui {

class AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // Shows the window (brought forward when open) with the four lines afresh.
    void showFor(const data::Settings& settings);

    // Opens an address with the system's default handler; tests replace it.
    using UrlOpener = std::function<void(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    static const QUrl& remoteHelpUrl();
    static const QUrl& webSiteUrl();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override; // Esc closes the window
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* label4_;
    QLabel* label5_;
    QLabel* label6_;
    QPlainTextEdit* mProg_;
    UrlOpener opener_;
};

} // namespace ui
