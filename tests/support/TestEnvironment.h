#pragma once

#include <QString>

// Points the workspace, home and temporary folders of this process (and of every child it
// starts) at a fresh temporary folder, so that tests never touch the real ones and two
// test programs never share a single-instance mark.
class TestEnvironment final {
public:
    static void Isolate();
    static QString Folder();
    // Path of a program built beside the test executable.
    static QString BuiltProgram(const QString& name);
};
