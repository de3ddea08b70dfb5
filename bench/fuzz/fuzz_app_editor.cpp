// The settings page's list editor: a list file's text, then typed entries, cut at NUL bytes;
// each typed entry is added, the list saved and read again. Properties: an added entry is
// trimmed, starts as a path, holds no "..", and is listed once; a list of entries without
// control characters and in valid UTF-8 reads back as it was saved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pages/settings/editor.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;
using namespace tovel::views::settings;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The list file, in a folder of its own under the temporary folder that goes when the run ends.
struct ListFolder {
    std::filesystem::path folder;
    ListFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz_app_editor.XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        folder = name;
    }
    ~ListFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const std::filesystem::path& list_file() {
    static const ListFolder holder;
    static const std::filesystem::path file = holder.folder / "list";
    return file;
}

bool storable(const std::string& entry) {
    return utf8::is_valid(entry) &&
           std::none_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        const auto end = text.find('\0', at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    const auto& file = list_file();
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << pieces.front(); }

    ListEditor editor = ListEditor::load(file);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        editor.input = std::string(pieces[i]);
        const auto before = editor.entries.size();
        (void)editor.add_entry();
        if (editor.entries.size() > before) {
            const std::string& added = editor.entries.back();
            check(added == text::trim(pieces[i]));
            check(added.find("..") == std::string::npos);
            check(added.starts_with('/') || added.starts_with('~') || added.starts_with("$HOME"));
            check(std::count(editor.entries.begin(), editor.entries.end(), added) == 1);
        }
    }
    if (!editor.entries.empty() && (size & 1)) editor.remove(editor.entries.front());
    editor.save("# header\n");
    if (!editor.unsaved() && std::all_of(editor.entries.begin(), editor.entries.end(), storable)) {
        const ListEditor again = ListEditor::load(file);
        // The file's own entries may repeat or have spaces around them; what the editor added does not.
        std::vector<std::string> want;
        for (const auto& e : editor.entries) {
            const std::string t(text::trim(e));
            if (!t.empty() && std::find(want.begin(), want.end(), t) == want.end()) want.push_back(t);
        }
        check(again.entries == want);
    }
    (void)reveal_action(file);
    return 0;
}
