#pragma once

#include <string>

class QWidget;

// Asks whether to install a downloaded newer version. 1: install, 2: not now (disabled when
// the update is forced), 3: quit (also the box's Escape and close button), -1: anything else.
int ShowNewVersionDialog(QWidget* parent, const std::string& runningVersion,
                         const std::string& downloadedVersion, bool force);
