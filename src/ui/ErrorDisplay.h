// The application's default error display: the error's text in a modal box captioned with the
// application title. Used at the edge of every user action; the program then goes on.
#pragma once

#include <QApplication>
#include <exception>

namespace ui {

// The text an error shows: Firebird's message for a database error, else what().
QString errorText(const std::exception& e);

// Last resort for an exception leaving any event handler: shown, and the event loop goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override;
};

} // namespace ui
