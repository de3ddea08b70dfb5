#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>

#include "app_test_support.hpp"
#include "kit/figures.hpp"
#include "kit/tasks.hpp"
#include "kit/view.hpp"
#include "test_support.hpp"
#include "tovel/process.hpp"

using namespace tovel;
using tovel::testing::wait_until;

namespace {

// A step that runs a tool which never ends, and the tool's process id once it has started.
struct Hang {
    std::filesystem::path pid_file;
    std::filesystem::path tool;
    explicit Hang(const test::TempDir& dir)
        : pid_file(dir / "pid"),
          tool(test::write_script(dir / "hang", "echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n")) {}
    std::function<std::string()> step(std::shared_ptr<int> held) const {
        return [tool = tool, held] {
            (void)held;  // kept by the step until its worker lets go of it
            const auto r = proc::run(tool.string(), {});
            return r ? std::string("ended on its own") : r.error();
        };
    }
    // Whether the tool started and is gone by now (killed when it is not).
    bool started_and_gone() const {
        if (!wait_until([&] { return test::read_file(pid_file).ends_with("\n"); })) return false;
        const pid_t pid = std::stoi(test::read_file(pid_file));
        const bool gone = wait_until([&] { return !test::running(pid); });
        if (!gone) ::kill(pid, SIGKILL);
        return gone;
    }
};

}  // namespace

// Steps run side by side within one bound: each answer as it came, a step that panicked said as
// such, and one that waits on a tool that never ends has none. Its tool is ended at the bound and
// its worker lets go of what it held: nothing stays for the life of the app.
TEST(SideBySide, EachStepAnswersWithinTheBoundOrHasNone) {
    test::TempDir dir;
    const Hang hang(dir);
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    std::vector<std::function<std::string()>> steps = {
        [] { return std::string("first"); },
        []() -> std::string { throw std::runtime_error("broken"); },
        hang.step(std::move(held)),
        [] { return std::string("last"); },
    };
    const auto answers = views::kit::side_by_side(std::move(steps), std::chrono::milliseconds(5000));
    using Answer = std::optional<views::kit::TaskResult<std::string>>;
    EXPECT_EQ(answers, (std::vector<Answer>{std::string("first"),
                                            std::unexpected(std::string(views::kit::PANICKED)), std::nullopt,
                                            std::string("last")}));
    EXPECT_TRUE(hang.started_and_gone());
    EXPECT_TRUE(wait_until([&] { return watch.expired(); }));
}

// The calling worker's stop ends the run at once, with what its steps wait on; the bound is far off.
TEST(SideBySide, TheCallersStopEndsTheRunAndItsTools) {
    test::TempDir dir;
    const Hang hang(dir);
    std::stop_source stop;
    std::atomic<bool> returned = false;
    std::vector<std::optional<views::kit::TaskResult<std::string>>> answers;
    std::thread caller([&] {
        const proc::StopScope scope(stop.get_token());
        answers = views::kit::side_by_side(std::vector<std::function<std::string()>>{hang.step(nullptr)},
                                           std::chrono::minutes(10));
        returned = true;
    });
    ASSERT_TRUE(wait_until([&] { return test::read_file(hang.pid_file).ends_with("\n"); }));
    stop.request_stop();
    const bool ended = wait_until([&] { return returned.load(); });
    caller.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answers, (std::vector<std::optional<views::kit::TaskResult<std::string>>>{std::nullopt}));
    EXPECT_TRUE(hang.started_and_gone());
}

TEST(WithCli, AFailureIsLoggedAndBecomesTheUserMessage) {
    ::testing::internal::CaptureStderr();
    const error::TovelError failure = error::TovelError::Failed{"bad flag", 2};
    auto result = views::kit::with_cli([&](const cli::TovelCli&) -> cli::Result<int> { return std::unexpected(failure); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), failure.user_message());
    EXPECT_EQ(err, "tidyvane: tovel error: " + failure.display() + "\n");

    auto ok = views::kit::with_cli([](const cli::TovelCli& tool) -> cli::Result<std::string> { return tool.root.string(); });
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(ok->empty());
}

TEST(TextHelpers, FormatBytes) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {102400, "100 KB"},
        {1024ull * 1024 * 99, "99.0 MB"},
        {1024ull * 1024 * 1024 * 5 / 2, "2.5 GB"},
        {1024ull * 1024 * 1024 * 1024 * 1024 * 3, "3.0 PB"},
        {UINT64_MAX, "16384 PB"},  // never past PB
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(views::kit::format_bytes(bytes), text) << bytes;
    // A size counted without part of what it measures is a lower bound.
    EXPECT_EQ(views::kit::format_bytes(5033165, true), "at least 4.8 MB");
    EXPECT_EQ(views::kit::format_bytes(5033165, false), "4.8 MB");
}

// A size read from outside shows only when a disk can hold it; a total leaves the others out and
// says so.
TEST(KitFigures, ImpossibleSizesAreUnknownAndLeftOutOfSums) {
    namespace kit = views::kit;
    const std::uint64_t kib_18e15 = 18'000'000'000'000'000ull * 1024;  // du's 18e15 KiB
    const std::uint64_t tb_99999 = 99'999ull << 40;                     // a line ending ", 99999 TB"
    const struct {
        std::optional<std::uint64_t> size;
        const char* text;
    } cases[] = {
        {0, "0 B"},           {1536, "1.5 KB"},       {1ull << 53, "8.0 PB"}, {(1ull << 53) + 1, "--"},
        {tb_99999, "--"},     {kib_18e15, "--"},      {UINT64_MAX, "--"},      {std::nullopt, "--"},
    };
    kit::SizeSum sum;
    for (const auto& c : cases) {
        EXPECT_EQ(kit::size_text(c.size), c.text) << c.text;
        sum.add(c.size);
    }
    EXPECT_EQ(sum.bytes, 1ull << 53);  // held at the bound
    EXPECT_EQ(sum.unknown, 5u);
    EXPECT_EQ(sum.text(), "at least 8.0 PB");
    EXPECT_EQ(kit::size_text(1536, true), "at least 1.5 KB");
    EXPECT_EQ(kit::SizeSum{}.add(1024).text(), "1.0 KB");
    EXPECT_EQ(kit::SizeSum{}.add(1024, true).text(), "at least 1.0 KB");
    EXPECT_EQ(kit::SizeSum{}.add(1ull << 53).add(1ull << 53).bytes, 1ull << 53) << "held at the bound";
}

TEST(TextHelpers, ExpandTilde) {
    const std::pair<const char*, const char*> cases[] = {
        {"~", "/Users/ann"},
        {"  ~/Library/Caches/x \n", "/Users/ann/Library/Caches/x"},
        {"~/", "/Users/ann/"},
        {"~bob/x", "~bob/x"},
        {"$HOME/x", "$HOME/x"},
        {"Library/x", "Library/x"},
        {"/opt/~/x", "/opt/~/x"},
        {"~//Library/x", "/Users/ann//Library/x"},  // joined as bytes: still under the home folder
    };
    for (const auto& [typed, path] : cases) EXPECT_EQ(views::kit::expand_tilde(typed, "/Users/ann").string(), path) << typed;
}

TEST(TextHelpers, FormatCount) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(views::kit::format_count(n), text) << n;
}

// Halves go to the even neighbour, so a page and the menu bar round one reading the same way.
TEST(TextHelpers, FormatWholeAndPercent) {
    const std::tuple<double, const char*, const char*> cases[] = {
        {0, "0", "0%"}, {12.5, "12", "12%"}, {13.5, "14", "14%"}, {99.6, "100", "100%"}, {1e6, "1000000", "1000000%"},
    };
    for (const auto& [v, whole, percent] : cases) {
        EXPECT_EQ(views::kit::format_whole(v), whole) << v;
        EXPECT_EQ(views::kit::format_percent(v), percent) << v;
    }
}

TEST(TextHelpers, MiddleTruncateCountsCharacters) {
    struct Case {
        const char* text;
        std::size_t n;
        const char* out;
    };
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefghij", 7, "abc\u2026hij"},
        {"abcdefghij", 8, "abcd\u2026hij"},
        {"abcdefghij", 4, "ab\u2026j"},
        {"abcdefghij", 3, "abc"},
        {"abcdefghij", 0, ""},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 6, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},  // 12 bytes, 6 characters
        {"\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00ee", 5, "\u00e9\u00e8\u2026\u00e2\u00ee"},
    };
    for (const Case& c : cases) EXPECT_EQ(views::kit::middle_truncate(c.text, c.n), c.out) << c.text << " " << c.n;
}

TEST(TextHelpers, NameLineMakesLineBreaksAndControlCharactersVisible) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"two\nlines", "two\u21B5lines"},
        {"dos\r\nline", "dos\u21B5line"},
        {"\r\r", "\u21B5\u21B5"},
        {"a\u2028b\u2029c\u0085d", "a\u21B5b\u21B5c\u21B5d"},
        {"tab\there", "tab\u2409here"},
        {"bell\x07, esc\x1b[0m, del\x7f", "bell\u2407, esc\u241B[0m, del\u2421"},
        {"bad\xFFname", "bad\uFFFDname"},
        {"\u00e9t\u00e9\n", "\u00e9t\u00e9\u21B5"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(views::kit::name_line(in), out) << in;
}
