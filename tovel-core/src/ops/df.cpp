#include "tovel/ops/df.hpp"

#include <vector>

#include "tovel/bound.hpp"
#include "tovel/parse.hpp"
#include "tovel/text.hpp"

namespace tovel::ops {
namespace {

// The header's and the data line's words. df asked about one folder writes one line for its
// volume: a reply with none, with two (one volume twice, with one figure or two) or with its line
// cut short gives no words, never the first or the last line's.
std::pair<std::vector<std::string_view>, std::vector<std::string_view>> head_and_line(std::string_view output) {
    const auto head_end = output.find('\n');
    if (head_end == std::string_view::npos) return {};
    const parse::Given line = parse::only_line(output.substr(head_end + 1));
    if (!line.once()) return {};
    return {text::fields(output.substr(0, head_end)), text::fields(line.text)};
}

std::optional<std::uint64_t> kib(const std::vector<std::string_view>& words, std::size_t at) {
    if (at >= words.size()) return std::nullopt;
    const auto units = text::parse_unsigned(words[at]);
    return units ? bound::bytes(*units, 1024) : std::nullopt;
}

// The first line of what a failed run said, or its status.
std::string failure(const tools::Run& run) {
    const auto said = text::lines(run.err);
    const std::string_view first = said.empty() ? std::string_view() : text::trim(said.front());
    // df names the folder it was given, and a folder's name may hold a line break.
    if (!first.empty()) return text::visible(first);
    if (run.code < 0) return "df did not finish.";
    return "df exited with status " + std::to_string(run.code) + ".";
}

// Whether the data line has, under the header's capacity column, a percentage there: a figure
// holding a space or a unit shifts the columns after it, and no percentage stands there then.
bool columns_hold(const std::vector<std::string_view>& head, const std::vector<std::string_view>& words) {
    for (std::size_t column = 0; column < head.size(); ++column) {
        if (head[column] != "Capacity" && head[column] != "Use%") continue;
        if (column >= words.size() || !words[column].ends_with('%')) return false;
        std::string_view share = words[column];
        share.remove_suffix(1);
        return text::all_digits(share);
    }
    return true;
}

}  // namespace

std::optional<Volume> parse_df(std::string_view output) {
    const auto [head, words] = head_and_line(output);
    if (!columns_hold(head, words)) return std::nullopt;
    const auto total = kib(words, 1);
    const auto available = kib(words, 3);
    if (!total || !available || *total == 0 || *available > *total) return std::nullopt;
    return Volume{*total, *available};
}

std::optional<std::uint64_t> parse_df_inodes(std::string_view output) {
    const auto [head, values] = head_and_line(output);
    for (std::size_t column = 0; column < head.size(); ++column) {
        if (head[column] != "iused") continue;
        if (column >= values.size()) return std::nullopt;
        const auto used = text::parse_unsigned(values[column]);
        return used ? bound::count(*used) : std::nullopt;
    }
    return std::nullopt;
}

std::expected<Volume, std::string> df_reply(const tools::Run& run) {
    if (!run.started) return std::unexpected("df could not be run: " + std::string(text::trim(run.err)));
    if (run.code != 0) return std::unexpected(failure(run));
    if (auto volume = parse_df(run.out)) return *volume;
    return std::unexpected(std::string("df gave no figures that can be read."));
}

std::expected<Volume, std::string> df(const std::filesystem::path& folder) {
    return df_reply(tools::run(tools::df, {"-k", folder.string()}, {.input = proc::Input::Null}));
}

std::optional<std::uint64_t> df_inodes(const std::filesystem::path& folder) {
    const tools::Run run = tools::run(tools::df, {"-i", folder.string()}, {.input = proc::Input::Null});
    return run.ok() ? parse_df_inodes(run.out) : std::nullopt;
}

}  // namespace tovel::ops
