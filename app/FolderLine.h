#pragma once

class QLineEdit;
class QString;

// Shows prefix and folder on a display-only line so that the prefix always shows: the folder
// is elided in the middle where the line is too narrow, and the whole folder is the line's
// tool tip. Call again when the line's width or font changed.
void ShowFolderOnLine(QLineEdit& line, const QString& prefix, const QString& folder);

// The folder last shown on the line, whole.
QString FolderOnLine(const QLineEdit& line);
