#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// A tool invocation kept as its pieces. Text() gives the one-line form with the program and
// every quoted piece in double quotes (for the log and for tests); Program() and Arguments()
// give what the process is started with, so no piece is ever re-parsed or passed through a
// shell: blanks, quotes, "$" and non-ASCII text reach the tool unchanged.
class CommandLine final {
public:
    explicit CommandLine(std::string program);

    // Appends blank-separated option words of a fixed text ("-y -i").
    CommandLine& Options(const std::string& words);
    // Appends one piece as it is, unquoted in the text form.
    CommandLine& Value(const std::string& value);
    // Appends one piece that the text form puts in double quotes (paths).
    CommandLine& Quoted(const std::string& value);

    std::string Text() const;
    // The same for pasting into a POSIX shell: every piece that needs it in single quotes,
    // so that "$(...)", "`...`", blanks and quotes stay part of the name.
    std::string ShellText() const;
    QString Program() const;
    QStringList Arguments() const;

private:
    struct Piece {
        std::string text;
        bool quoted;
    };

    std::string program_;
    std::vector<Piece> pieces_;
};
