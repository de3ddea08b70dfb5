// The Doctor's verdicts over what each probe printed. Property: a first line holds no line feed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/doctor/checks.hpp"

using namespace tovel::views::doctor;

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string first = first_line(text);
    check(first.find('\n') == std::string::npos);
    std::uint64_t now = 0;
    if (size >= 8) std::memcpy(&now, data, 8);
    std::vector<FolderState> folders;
    for (std::size_t i = 0; i < size && i < 8; ++i) folders.push_back({(data[i] & 1) != 0, (data[i] & 2) != 0});

    (void)tovel_verdict(std::make_pair(std::string(text), std::string(text)));
    (void)tovel_verdict(std::unexpected(std::string(text)));
    (void)full_disk_access_verdict(folders);
    (void)disk_verdict(text);
    (void)memory_verdict(text);
    (void)uptime_verdict(text, now);
    (void)uptime_verdict(text, 1'700'000'000);
    (void)sip_verdict(text);
    (void)filevault_verdict(text);
    (void)firewall_verdict(text);
    (void)gatekeeper_verdict(text);
    (void)touch_id_verdict(std::string(text));
    (void)touch_id_verdict(std::nullopt);
    (void)command_line_tools_verdict(Probe{true, std::string(text)});
    (void)command_line_tools_verdict(Probe{false, std::string(text)});
    (void)homebrew_verdict(std::string(text));
    (void)trash_verdict(text);
    return 0;
}
