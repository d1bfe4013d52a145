// A test hook of the program, off unless the environment has TARVORS_TEST_CONTROL=1. A test that
// starts the real program as a process drives its widgets through stdin, one command a line:
//   click NAME         clicks the button, or triggers the menu action, with that object name
//   set NAME TEXT      puts TEXT into the list (combo box) with that name
//   answer yes|no|ok   presses that button of the message box that is open
// and follows it on stdout, one event a line:
//   step-finished      the connection step has ended
//   shown CAPTION      a dialog or message box opened
//   clicked NAME busy=0|1 modal=CAPTION|-   events flow again after a click: inside the box or
//                      the long work it started, or after it returned
//   error TEXT         a command that could not be carried out
#pragma once

namespace ui {
class MainWindow;
}

namespace app {

void installTestControlIfRequested(ui::MainWindow& window);

} // namespace app
