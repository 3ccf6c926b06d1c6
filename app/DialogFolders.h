#pragma once

class QFileDialog;

// The add dialogs and the output-folder dialog open where the user last left them, also
// after a restart (kept in the user settings).
void OpenInLastInputDir(QFileDialog& dialog);
void RememberInputDir(const QFileDialog& dialog);
void OpenInLastOutputPickDir(QFileDialog& dialog);
void RememberOutputPickDir(const QFileDialog& dialog);
