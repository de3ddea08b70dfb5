#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An editor of one of the Tovel tool's list files. Edits stay in memory until Save; the page reads
// and writes the file off the UI thread (a list file may be of any size).
namespace tovel::views::settings {

inline constexpr std::string_view DOTS_REFUSED = "Paths containing `..` are rejected by Tovel.";
inline constexpr std::string_view RELATIVE_REFUSED = "Use an absolute path, or one starting with ~.";
inline constexpr std::string_view CONTROL_REFUSED = "A path with control characters can't be added to the list.";

struct ListEditor {
    std::filesystem::path path;
    std::vector<std::string> entries;  // as the user is editing them
    std::vector<std::string> saved;    // as last read from or written to the file
    std::optional<std::string> input;  // the text input's text, once the page has made it
    std::optional<std::string> status;
    // Why the file could not be read, until a save succeeds: its entries are not shown, and a
    // save leaves it alone.
    std::optional<std::string> read_error;
    // The entries of the file that only lines with two readings give, with why each stands for
    // nothing (ops::unclear_entries): shown with the reason, never as what they seem to say.
    std::map<std::string, std::string> unclear;

    // Reads the file; an unreadable one gives empty lists and the reason in `status` and
    // `read_error`.
    static ListEditor load(const std::filesystem::path& path);
    // The editor of a file that could not be read, for `why`.
    static ListEditor unread(const std::filesystem::path& path, std::string_view why);

    bool unsaved() const { return entries != saved; }

    // Takes the typed path from `input`: refuses it with a reason (one the file could not hold
    // included), appends it, or (already listed) leaves everything as it is. Returns whether the
    // card needs drawing again.
    bool add_entry();
    // Removes every entry equal to the text.
    void remove(const std::string& text);
    // Writes the entries into the file, its other lines (comments anywhere, blank lines) kept in
    // place; a file without comments gets `header` on top. The file is read again first: a change made to it since it was read is kept unless this edit undid it,
    // and the entries become the list as written. Whether it was written; when not, only
    // `status` changes and the edits stay unsaved.
    bool save(std::string_view header);
};

// What "Reveal file" does for a path: show it selected when it is there, else open its folder.
struct RevealAction {
    bool select = false;  // true: reveal `target`; false: open the folder `target`
    std::string target;
};
std::optional<RevealAction> reveal_action(const std::filesystem::path& path);

}  // namespace tovel::views::settings
