#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include <QByteArray>

class QWidget;

// Plays the user at modal dialogs, menus and message boxes: each handler in turn gets the
// next popup or modal widget that appears, and answers it. No test hangs on a box: a widget
// for which no handler is left is rejected and counted.
class ModalDriver final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget*)>;

    ModalDriver();
    ModalDriver& Then(Handler handler);
    // Widgets of this class are left to themselves (dialogs that close on their own).
    ModalDriver& Ignore(const char* className);
    bool Done() const { return handlers_.empty(); }
    int Unexpected() const { return unexpected_; }

private:
    void Poll();

    std::deque<Handler> handlers_;
    std::vector<QByteArray> ignored_;
    QPointer<QWidget> last_;
    int unexpected_ = 0;
    QTimer timer_;
};
