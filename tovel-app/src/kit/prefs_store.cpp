#include "kit/prefs_store.hpp"

#include "kit/actions.hpp"

namespace tovel::views::kit {

PrefsStore::PrefsStore(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)), value_(prefs::load(file_)) {}

std::filesystem::path PrefsStore::user_file() { return prefs::file(home_or_root()); }

void PrefsStore::update(const std::function<void(prefs::Prefs&)>& change) {
    prefs::Prefs next = value_;
    change(next);
    // A change that cannot be saved holds for this run; the page says that it ends with the run.
    const auto saved = prefs::save(file_, next);
    std::optional<std::string> failure;
    if (!saved) failure = saved.error().message();
    if (next == value_ && failure == save_failure_) return;
    value_ = next;
    save_failure_ = std::move(failure);
    emit changed();
}

}  // namespace tovel::views::kit
