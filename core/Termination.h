#pragma once

// A program that is asked to stop (SIGTERM from the platform or the run
// command, SIGINT from a console) ends its event loop and leaves through main,
// so its sockets are closed and their files removed, instead of dying in the
// middle of whatever it was doing.
namespace Termination
{

// Makes SIGTERM and SIGINT quit the application's event loop. A signal handler
// may do next to nothing safely: it writes one byte into a pipe that the event
// loop reads. Call once, after the QCoreApplication exists.
void quitEventLoopOnSignals();

// The signal that ended the loop, or 0 while none came.
int receivedSignal();

// Ends the application's event loop with `status`, as a stop request does, for
// a program that hands over to another (the wireless firmware updater): main
// then leaves the way it always does, never from under the other threads.
void quitEventLoop(int status);

} // namespace Termination
