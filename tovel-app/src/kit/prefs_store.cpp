#include "kit/prefs_store.hpp"

#include "kit/actions.hpp"

namespace tovel::views::kit {

PrefsStore::PrefsStore(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)), value_(prefs::load(file_)) {}

std::filesystem::path PrefsStore::user_file() { return prefs::file(home_or_root()); }

void PrefsStore::update(const std::function<void(prefs::Prefs&)>& change) {
    prefs::Prefs next = value_;
    change(next);
    (void)prefs::save(file_, next);  // a failure to save is not worth a word; the change holds
    if (next == value_) return;
    value_ = next;
    emit changed();
}

}  // namespace tovel::views::kit
