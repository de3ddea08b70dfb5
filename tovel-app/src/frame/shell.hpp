#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "frame/app.hpp"
#include "kit/services.hpp"
#include "kit/view.hpp"

namespace tovel::app::shell {

// The main window's content: title bar and body. Owns the application object.
class AppShell : public views::View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(tovel::app::TovelApp* app READ app CONSTANT)
    Q_PROPERTY(QString versionText READ version_text NOTIFY changed)
    Q_PROPERTY(QString chipText READ chip_text NOTIFY changed)

public:
    // Takes ownership of app; asks the Tovel tool for its version on a worker thread.
    explicit AppShell(TovelApp* app, QObject* parent = nullptr);

    TovelApp* app() const { return app_; }
    // The tool's version, "CLI missing", or empty while the task runs.
    QString version_text() const;
    QString chip_text() const;

    bool tick();

private:
    TovelApp* app_;
    std::optional<services::TaskHandle<std::string>> version_task_;
    std::optional<std::string> version_;
};

}  // namespace tovel::app::shell
