/*
 * Collects a program and its argument pieces, each marked quoted or not, and renders them three
 * ways: a double-quoted text for the log, a POSIX shell text, and the program plus argument list
 * used to start the process. Only Arguments passes quoted pieces through ByteNames::ForTool.
 */
#include "Util/CommandLine.h"

#include "Util/ByteNames.h"
#include "Util/StringUtil.h"

CommandLine::CommandLine(std::string program) : program_(std::move(program)) {}

CommandLine& CommandLine::Options(const std::string& words) {
    for (const std::string& word : StringUtil::Split(words, ' ')) {
        pieces_.push_back({word, false});
    }
    return *this;
}

CommandLine& CommandLine::Value(const std::string& value) {
    pieces_.push_back({value, false});
    return *this;
}

CommandLine& CommandLine::Quoted(const std::string& value) {
    pieces_.push_back({value, true});
    return *this;
}

std::string CommandLine::Text() const {
    std::string text = "\"" + program_ + "\"";
    for (const Piece& piece : pieces_) {
        text += piece.quoted ? " \"" + piece.text + "\"" : " " + piece.text;
    }
    return text;
}

namespace {

std::string ShellQuoted(const std::string& piece) {
    static const std::string kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    // A piece made only of these characters needs no quoting. An empty piece is still quoted,
    // giving '', so it stays one argument.
    if (!piece.empty() && piece.find_first_not_of(kPlain) == std::string::npos) {
        return piece;
    }
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
    return "'" + StringUtil::ReplaceAllCopy(piece, "'", "'\\''") + "'";
}

}  // namespace

std::string CommandLine::ShellText() const {
    std::string text = ShellQuoted(program_);
    for (const Piece& piece : pieces_) {
        text += " " + ShellQuoted(piece.text);
    }
    return text;
}

QString CommandLine::Program() const { return QString::fromStdString(program_); }

QStringList CommandLine::Arguments() const {
    QStringList arguments;
    for (const Piece& piece : pieces_) {
        // Paths go through ByteNames: a name that is not UTF-8 would reach the tool as
        // another name.
        arguments << QString::fromStdString(piece.quoted ? ByteNames::ForTool(piece.text)
                                                         : piece.text);
    }
    return arguments;
}
