#pragma once

// Runs the program inside an existing QApplication: claims the single-instance mark, shows
// the main window and runs the event loop. A second instance tells the user and returns 0.
int RunTranzio();

class Widget;

// Log-out, power-off or a closed terminal (SIGTERM, SIGHUP, Ctrl-C): the window stops its
// jobs in order and the program ends; a second request ends it at once, and its encoders
// die with it.
void WatchStopRequests(Widget& window);
