#include "pages/analyze/caches.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/files.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::analyze {
namespace fs = std::filesystem;
namespace {

fs::path caches_folder() { return fs::path(kit::home_or_root()) / "Library/Caches/Tidyvane"; }

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (!utf8::is_valid(text)) return {};
    return text;
}

// Replaces the file whole, or leaves it as it was.
void write_replacing(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return;
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
}

std::vector<std::string_view> cut_lines(std::string_view text) {
    std::vector<std::string_view> out = text::lines(text);
    for (auto& line : out)
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return out;
}

}  // namespace

fs::path totals_file() { return caches_folder() / "scan-totals.tsv"; }
fs::path folder_sizes_file() { return caches_folder() / "folder-sizes.tsv"; }

std::vector<ScanTotal> parse_scan_totals(std::string_view text) {
    std::vector<ScanTotal> out;
    for (std::string_view line : cut_lines(text)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const auto count = text::parse_unsigned(line.substr(0, tab));
        if (!count) continue;
        out.push_back({*count, fs::path(std::string(line.substr(tab + 1)))});
    }
    return out;
}

std::string scan_totals_text(const std::vector<ScanTotal>& totals) {
    std::string out;
    for (const auto& t : totals) out += std::to_string(t.count) + "\t" + files::display_path(t.path) + "\n";
    return out;
}

std::vector<ScanTotal> load_scan_totals() { return parse_scan_totals(read_text(totals_file())); }

void save_scan_total(const fs::path& path, std::uint64_t count) {
    std::vector<ScanTotal> totals = load_scan_totals();
    std::erase_if(totals, [&](const ScanTotal& t) { return t.path == path; });
    totals.push_back({count, path});
    if (totals.size() > TOTALS_KEPT) totals.erase(totals.begin(), totals.end() - TOTALS_KEPT);
    write_replacing(totals_file(), scan_totals_text(totals));
}

SizeMap parse_folder_sizes(std::string_view text) {
    SizeMap out;
    for (std::string_view line : cut_lines(text)) {
        const auto first = line.find('\t');
        if (first == std::string_view::npos) continue;
        const auto second = line.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        const auto size = text::parse_unsigned(line.substr(0, first));
        const auto when = text::parse_unsigned(line.substr(first + 1, second - first - 1));
        if (!size || !when) continue;
        out[fs::path(std::string(line.substr(second + 1)))] = {*size, *when};
    }
    return out;
}

std::string folder_sizes_text(const SizeMap& sizes) {
    std::vector<std::pair<fs::path, OldSize>> list(sizes.begin(), sizes.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.when > b.second.when; });
    if (list.size() > SIZES_KEPT) list.resize(SIZES_KEPT);
    std::string out;
    for (const auto& [path, old] : list)
        out += std::to_string(old.size) + "\t" + std::to_string(old.when) + "\t" + files::display_path(path) + "\n";
    return out;
}

SizeMap load_folder_sizes() { return parse_folder_sizes(read_text(folder_sizes_file())); }

void record_folder_sizes(SizeMap& sizes, const scan::Node& root, std::uint64_t now, bool skip_root) {
    auto put = [&](const scan::Node& node) {
        if (node.is_dir() && node.is_done()) sizes[node.path()] = {node.size(), now};
    };
    if (!skip_root) put(root);
    for (const auto& child : root.children()) {
        put(*child);
        for (const auto& grandchild : child->children()) put(*grandchild);
    }
}

void save_folder_sizes(const scan::Node& root, std::uint64_t now, bool skip_root) {
    SizeMap sizes = load_folder_sizes();
    record_folder_sizes(sizes, root, now, skip_root);
    write_replacing(folder_sizes_file(), folder_sizes_text(sizes));
}

std::optional<Growth> growth_of(const SizeMap& old_sizes, const fs::path& path, std::uint64_t size, bool done) {
    if (!done || old_sizes.empty()) return std::nullopt;
    const auto it = old_sizes.find(path);
    if (it == old_sizes.end()) return std::nullopt;
    const auto diff = static_cast<std::int64_t>(size - it->second.size);
    const std::int64_t threshold = std::max<std::int64_t>(static_cast<std::int64_t>(it->second.size) / 50, 100'000'000);
    // The magnitude as unsigned, so that the most negative difference still compares.
    const std::uint64_t magnitude = diff < 0 ? 0 - static_cast<std::uint64_t>(diff) : static_cast<std::uint64_t>(diff);
    if (magnitude < static_cast<std::uint64_t>(threshold)) return std::nullopt;
    return Growth{diff, it->second.when};
}

std::string size_label(const scan::Node& node) {
    std::string out = views::kit::format_bytes(node.size());
    if (!node.is_done()) out += "\u2026";
    return out;
}

std::string since_label(std::uint64_t when, std::uint64_t now) {
    const std::uint64_t days = (now > when ? now - when : 0) / 86'400;
    if (days == 0) return "since earlier today";
    if (days == 1) return "since yesterday";
    return "in the last " + std::to_string(days) + " days";
}

std::string since_label(std::uint64_t when) { return since_label(when, time::now_secs()); }

std::string signed_bytes(std::int64_t diff) {
    const std::uint64_t magnitude = diff < 0 ? 0 - static_cast<std::uint64_t>(diff) : static_cast<std::uint64_t>(diff);
    return std::string(diff < 0 ? "\u2212" : "+") + views::kit::format_bytes(magnitude);
}

}  // namespace tovel::views::analyze
