/*
 * Keeps one list file's entries in memory and applies the editor's load, add, remove and save
 * steps to them. load (or unread on failure) builds an editor whose saved list equals its entries.
 * add_entry runs the typed text through a series of refusals before appending it. save gives
 * ops::save_config_list both the last saved and the edited entries, then adopts what was written
 * as both lists. reveal_action chooses between selecting the file and opening its folder,
 * depending on whether stat finds it.
 */
#include "pages/settings/editor.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/text.hpp"

namespace tovel::views::settings {

ListEditor ListEditor::load(const std::filesystem::path& path) {
    auto list = ops::read_config_entries(path);
    if (!list) return unread(path, list.error().display());
    ListEditor e;
    e.path = path;
    e.entries = std::move(list->entries);
    e.unclear = std::move(list->unclear);
    // Starting saved equal to entries makes unsaved() false right after a read.
    e.saved = e.entries;
    return e;
}

ListEditor ListEditor::unread(const std::filesystem::path& path, std::string_view why) {
    ListEditor e;
    e.path = path;
    e.status = "Could not read " + files::display_path(path) + ": " + std::string(why);
    // read_error takes the same text as status so the reason survives later status messages; only
    // a successful save clears it.
    e.read_error = e.status;
    return e;
}

bool ListEditor::add_entry() {
    if (!input) return false;
    const std::string typed(text::trim(*input));
    if (typed.empty()) return false;
    // The ops check runs first, so its reason wins over the local checks below. Returning true
    // with status set redraws the card with the refusal.
    if (auto why = ops::entry_refusal(typed)) {
        status = std::move(why);
        return true;
    }
    for (const char c : typed)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // A carriage return gets the line-break message. Any other byte below 0x20, or DEL,
            // gets the general control-character message.
            status = std::string(c == '\r' ? ops::LINE_BREAK_REFUSED : CONTROL_REFUSED);
            return true;
        }
    if (typed.find("..") != std::string::npos) {
        status = std::string(DOTS_REFUSED);
        return true;
    }
    if (!(typed.starts_with('/') || typed.starts_with('~') || typed.starts_with("$HOME"))) {
        status = std::string(RELATIVE_REFUSED);
        return true;
    }
    // A duplicate leaves input and status untouched but still asks for a redraw.
    if (std::ranges::find(entries, typed) != entries.end()) return true;
    entries.push_back(typed);
    status.reset();
    // The input is set to an empty string rather than reset, so the field stays present for the
    // page.
    input = std::string();
    return true;
}

void ListEditor::remove(const std::string& text) { std::erase(entries, text); }

bool ListEditor::save(std::string_view header) {
    // Passing saved along with entries lets the writer tell edits made here from changes made to
    // the file since it was read.
    auto written = ops::save_config_list(path, saved, entries, header);
    if (!written) {
        status = "Could not save: " + written.error().display();
        return false;
    }
    // Both lists take the written entries, so unsaved() is false after a save even when outside
    // changes were merged in.
    entries = written->entries;
    saved = std::move(written->entries);
    unclear = std::move(written->unclear);
    status = "Saved to " + files::display_path(path);
    if (written->merged) *status += ", keeping the changes made to it outside the app";
    read_error.reset();
    return true;
}

std::optional<RevealAction> reveal_action(const std::filesystem::path& path) {
    struct stat st {};
    // A path that stat finds is selected. Otherwise its parent folder is opened. A bare name with
    // no parent gives nothing.
    if (::stat(path.c_str(), &st) == 0) return RevealAction{true, path.string()};
    if (path.has_parent_path()) return RevealAction{false, path.parent_path().string()};
    return std::nullopt;
}

}  // namespace tovel::views::settings
