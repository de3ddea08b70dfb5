// The tool's text replies, and the line buffer that cuts its streams, checked against a plain
// split of the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/replies.hpp"
#include "tovel/text.hpp"

using namespace tovel;

namespace {

// What the line buffer must hand on: every raw line cut to `max` bytes, then one carriage
// return dropped from its end.
std::vector<std::string> expected_lines(std::string_view text, std::size_t max) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string line(text.substr(0, std::min(nl, text.size())).substr(0, max));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

void check_line_buffer(std::string_view text, std::size_t chunk, std::size_t max) {
    text::LineBuffer buffer(max);
    std::vector<std::string> got;
    const auto sink = [&](std::string_view line) {
        got.emplace_back(line);
        return true;
    };
    for (std::size_t at = 0; at < text.size(); at += chunk) buffer.feed(text.substr(at, chunk), sink);
    buffer.finish(sink);
    if (got != expected_lines(text, max)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ops::strip_ansi(text);
    (void)ops::parse_optimize_output(text);
    (void)ops::parse_purge_output(text, "/Users/ann");
    (void)ops::parse_uninstall_plan(text, "/Users/ann");
    (void)ops::parse_purge_default_paths(text);
    for (const auto line : text::lines(text)) {
        (void)ops::split_path_size(line);
        (void)ops::LineStatus::split(line);
        (void)ops::LineStatus::split_item(line);
        (void)ops::read_item_text(line);
    }
    if (size > 0) check_line_buffer(text.substr(1), 1 + data[0] % 17, 1 + data[0] % 61);
    check_line_buffer(text, 4096, text::LineBuffer::default_max_line);
    return 0;
}
