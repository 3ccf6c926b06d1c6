#pragma once

// Runs the program inside an existing QApplication: claims the single-instance mark, shows
// the main window and runs the event loop. A second instance tells the user and returns 0.
int RunTranzio();
