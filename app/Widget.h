#pragma once

#include <QWidget>
#include <memory>

class KeepAwake;

// The program's main window.
class Widget final : public QWidget {
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    // Tells the user, once per missing item, when the encoder tools next to the program are
    // missing. Never stops the program.
    void precondition_check();

private:
    std::unique_ptr<KeepAwake> keepAwake_;
};
