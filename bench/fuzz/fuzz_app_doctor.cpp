// The Doctor's verdicts over what each probe printed. Properties: a first line holds no line
// feed; a df that could not run or exited non-zero is no reading, whatever it printed; a security
// feature reads as on only when the reply's first line is the one that says so; a reply that reads
// gives no verdict when it is given twice.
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
#include "tovel/ops/df.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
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
    for (const int code : {0, 1, -1}) {
        const auto df = ops::df_reply(tools::Run{true, code, std::string(text), std::string(text)});
        check(code == 0 || !df);
        (void)disk_verdict(df);
    }
    check(!ops::df_reply(tools::Run{false, -1, std::string(text), std::string(text)}));
    (void)memory_verdict(text);
    (void)uptime_verdict(text, now);
    (void)uptime_verdict(text, 1'700'000'000);
    const auto good_only_for = [&](const std::optional<Check>& c, std::string_view line) {
        check(!c || c->status != Status::Good || first_line(text) == line);
    };
    good_only_for(sip_verdict(text), "System Integrity Protection status: enabled.");
    good_only_for(filevault_verdict(text), "FileVault is On.");
    good_only_for(gatekeeper_verdict(text), "assessments enabled");
    if (const auto fw = firewall_verdict(text); fw && fw->status == Status::Good)
        check(first_line(text).starts_with("Firewall is "));
    (void)touch_id_verdict(std::string(text));
    (void)touch_id_verdict(std::nullopt);
    (void)command_line_tools_verdict(Probe{.ok = true, .text = std::string(text), .started = true});
    (void)command_line_tools_verdict(Probe{.ok = false, .text = std::string(text), .started = true});
    (void)command_line_tools_verdict(Probe{.ok = false, .text = {}, .started = true, .failed = std::string(text)});
    (void)command_line_tools_verdict(Probe{.ok = false, .text = std::string(text)});
    (void)unread_check("Disk", text);
    (void)homebrew_verdict(std::string(text));
    (void)trash_verdict(text);
    // A reply that reads, given twice, does not: its figure or status line is then given twice.
    const std::string twice = std::string(text) + "\n" + std::string(text);
    check(!memory_verdict(text) || !memory_verdict(twice));
    check(!uptime_verdict(text, 1'700'000'000) || !uptime_verdict(twice, 1'700'000'000));
    check(!trash_verdict(text) || !trash_verdict(twice));
    for (const auto verdict : {sip_verdict, filevault_verdict, firewall_verdict, gatekeeper_verdict})
        check(!verdict(text) || !verdict(twice));
    return 0;
}
