#pragma once
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tovel/prefs.hpp"

namespace tovel::views::kit {

// The user's preferences for the app's run: read once, changed only here and saved whole on each
// change. What shows them or acts on them is handed the store and follows `changed`.
class PrefsStore : public QObject {
    Q_OBJECT
public:
    // Reads `file`; a missing or unusable file gives the defaults.
    explicit PrefsStore(std::filesystem::path file, QObject* parent = nullptr);

    // "Library/Application Support/Tidyvane/prefs.json" under HOME ("/" when unset or empty).
    static std::filesystem::path user_file();

    const prefs::Prefs& value() const { return value_; }
    const std::filesystem::path& file() const { return file_; }

    // Applies a change, saves the whole value and announces it when it differs. A change that
    // cannot be saved still holds for this run, and save_failure() says why it was not saved.
    void update(const std::function<void(prefs::Prefs&)>& change);
    // The system's reason the last change could not be saved; none once a change was saved.
    const std::optional<std::string>& save_failure() const { return save_failure_; }

signals:
    void changed();

private:
    std::filesystem::path file_;
    prefs::Prefs value_;
    std::optional<std::string> save_failure_;
};

}  // namespace tovel::views::kit
