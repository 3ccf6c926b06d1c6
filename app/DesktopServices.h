#pragma once

#include <string>

// Shows a folder in the desktop's file manager (detached; nothing is reported).
void OpenInExplorer(const std::string& folder);
