// The hostile-figures table through the figures of the menu bar, the network page, the Doctor and
// Home: every figure a command feeds is given each value of the table and each way a command may
// answer, and is checked where the user sees it. A figure shows as itself or as unknown ("--",
// named), no verdict reads normal beside an unknown, and every wait ends with a sentence.
#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "hostile/figures.hpp"
#include "kit/bounds.hpp"
#include "kit/tasks.hpp"
#include "kit/ui_clock.hpp"
#include "menubar/menubar.hpp"
#include "pages/doctor/doctor.hpp"
#include "pages/home/home.hpp"
#include "pages/network/network.hpp"
#include "platform/status_item.hpp"
#include "test_support.hpp"
#include "tovel/bound.hpp"
#include "tovel/brew.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace std::chrono_literals;
using test::TempDir;
using test::hostile::Answer;
using test::hostile::Figure;
using test::hostile::answer_name;
using test::hostile::answers;
using test::hostile::fake_command;
using test::hostile::figures;
using test::hostile::readable;
using test::hostile::readable_text;
using test::hostile::with_figure;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A command that never ends is waited for HANG here, in place of the app's own bounds; every other
// command of such a case has as long to answer. Cases with no such command keep the app's bounds,
// or LONG.
using test::hostile::bound_for;
using test::hostile::HANG;
using test::hostile::LONG;
constexpr int WAIT_MS = 180000;
const double MAX_KIB = double(bound::MAX_BYTES / 1024);

std::string trace(const Figure& f) { return f.what + " (" + text::visible(f.text) + ")"; }
std::string trace(Answer a) { return std::string(answer_name(a)); }

// The answers of a command other than a plain reply.
std::vector<Answer> failing_answers() {
    std::vector<Answer> out;
    for (Answer a : answers())
        if (a != Answer::Replies) out.push_back(a);
    return out;
}

bool holds_space(const Figure& f) {
    for (char c : f.text)
        if (text::is_space(c)) return true;
    return false;
}

// Points a tool at a fake that answers with `reply` as `answer` says.
void fake(const fs::path& dir, std::string_view tool, const std::string& reply, Answer answer = Answer::Replies) {
    const std::string name(tool.substr(tool.rfind('/') + 1));
    tools::set_override(tool, fake_command(dir / name, reply, answer).string());
}
void fake(const TempDir& dir, std::string_view tool, const std::string& reply, Answer answer = Answer::Replies) {
    fake(dir.path(), tool, reply, answer);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// --- The menu bar -------------------------------------------------------------------------------

// The item's title and its three figure lines.
struct TrayText {
    QString title, cpu, memory, free_space;
};

TrayText tray_text() {
    auto* item = dynamic_cast<platform::TrayStatusItem*>(menubar::tray()->item.get());
    const auto rows = item->menu()->actions();
    return {item->icon()->toolTip().section(QLatin1Char('\n'), 1), rows[0]->text(), rows[1]->text(), rows[2]->text()};
}

// Sound replies of the sampler's tools; a case puts a figure in one of them or has one tool
// answer otherwise.
struct MenuBarReplies {
    std::string cores = "8\n";
    std::string memsize = "17179869184\n";
    std::string vm_stat = "Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
                          "Pages free:                               90000.\n"
                          "Pages active:                            500000.\n"
                          "Pages wired down:                        100000.\n"
                          "Pages occupied by compressor:                 0.\n";
    std::string ps = "    1     0  96.0  12345 /sbin/launchd\n";
    std::string df = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n"
                     "/dev/disk3s5 488245288 1000 239550781 46% 7 8 1% /System/Volumes/Data\n";
};
constexpr std::uint64_t USED = 16384ull * 600000;  // active and wired down, as vm_stat above gives them

// One sample of the real sampler on fake tools, written into the item; `tool` answers as `answer`
// says (sysctl for both its questions).
TrayText sample(const MenuBarReplies& r, std::string_view tool = {}, Answer answer = Answer::Replies) {
    TempDir bin;
    test::ToolsReset reset;
    const auto how = [&](std::string_view t) { return t == tool ? answer : Answer::Replies; };
    if (how(tools::sysctl) == Answer::Missing) {
        tools::set_override(tools::sysctl, (bin / "no-sysctl").string());
    } else {
        const auto cores = fake_command(bin / "cores", r.cores, how(tools::sysctl));
        const auto memsize = fake_command(bin / "memsize", r.memsize, how(tools::sysctl));
        tools::set_override(tools::sysctl, test::write_script(bin / "sysctl", "case \"$2\" in hw.logicalcpu) exec '" +
                                                                          cores.string() + "';; hw.memsize) exec '" +
                                                                          memsize.string() + "';; esac\n")
                                               .string());
    }
    fake(bin, tools::vm_stat, r.vm_stat, how(tools::vm_stat));
    fake(bin, tools::ps, r.ps, how(tools::ps));
    fake(bin, tools::df, r.df, how(tools::df));
    platform::ProcessSampler procs(platform::read_ps_listing);
    platform::ToolGate gate;
    menubar::Stats stats;
    {
        const proc::DeadlineScope deadline(bound_for(answer));
        stats = menubar::sample(procs, gate);
    }
    menubar::update_tray(stats);
    return tray_text();
}

const TrayText SOUND{"12%  245 GB", "CPU 12%", "Memory 9.8 GB of 17.2 GB used", "Free space 245 GB of 500 GB"};

QString cpu_text(double share, double cores) {
    return q(views::kit::format_percent(std::min(share / cores, 100.0)));
}

struct MenuBarItem {
    TempDir home;
    test::ScopedEnv env{"HOME", home.path().string()};
    MenuBarItem() { menubar::sync_tray(true); }
    ~MenuBarItem() { menubar::sync_tray(false); }
};

}  // namespace

// Each figure of the menu bar's tools given every value of the table: a line shows the figure
// or "--", never 0 or a figure read from text, a fraction of a count or a count no Mac has. Each
// sample puts the figure in one place for each line: the lines do not share their tools.
TEST(HostileFigures, MenuBarFiguresAreThemselvesOrUnknown) {
    MenuBarItem item;
    {
        const TrayText sound = sample({});
        EXPECT_EQ(sound.title, SOUND.title);
        EXPECT_EQ(sound.cpu, SOUND.cpu);
        EXPECT_EQ(sound.memory, SOUND.memory);
        EXPECT_EQ(sound.free_space, SOUND.free_space);
    }
    const std::string df_head = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n";
    const double max_pages = double(17179869184ull / 16384 - 100000);
    const auto n = [](const Figure& f) { return std::strtod(f.text.c_str(), nullptr); };
    const auto bytes = [&](const Figure& f, std::uint64_t unit) { return std::uint64_t(n(f)) * unit; };
    for (const Figure& f : figures()) {
        SCOPED_TRACE(trace(f));
        // The count of processors (whole, one a Mac has); the memory's size (a count of bytes that
        // holds what is in use); df's size, in KiB (that holds what is free).
        {
            MenuBarReplies r;
            r.cores = f.text + "\n";
            r.memsize = f.text + "\n";
            r.df = df_head + "/dev/disk3s5 " + f.text + " 1000 239550781 46% 7 8 1% /System/Volumes/Data\n";
            const TrayText t = sample(r);
            const QString cpu = readable_text(f, 1, 256, true) ? cpu_text(96, n(f)) : QStringLiteral("--");
            EXPECT_EQ(t.cpu, "CPU " + cpu) << "cores";
            const bool memsize = readable_text(f, double(USED), double(bound::MAX_BYTES), true);
            EXPECT_EQ(t.memory, memsize ? q("Memory 9.8 GB of " + menubar::size_text(bytes(f, 1)) + " used")
                                        : QStringLiteral("Memory --")) << "memsize";
            const bool total = readable_text(f, 239550781, MAX_KIB, true);
            EXPECT_EQ(t.free_space, total ? q("Free space 245 GB of " + menubar::size_text(bytes(f, 1024)))
                                          : QStringLiteral("Free space --")) << "df size";
            EXPECT_EQ(t.title, cpu + "  " + (total ? QStringLiteral("245 GB") : QStringLiteral("--")));
        }
        // A process's share of one processor (from 0 to all eight; ps parts its columns at white
        // space, so a figure holding some is other columns, judged as those); vm_stat's count of
        // pages, whose own form ends with a point; df's free space.
        {
            MenuBarReplies r;
            if (!holds_space(f)) r.ps = "    1     0 " + f.text + "  12345 /sbin/launchd\n";
            r.vm_stat = with_figure("Mach Virtual Memory Statistics: (page size of 16384 bytes)\nPages active: {}.\n"
                                    "Pages wired down: 100000.\nPages occupied by compressor: 0.\n",
                                    f.text);
            r.df = df_head + "/dev/disk3s5 488245288 1000 " + f.text + " 46% 7 8 1% /System/Volumes/Data\n";
            const TrayText t = sample(r);
            const QString cpu = holds_space(f)          ? QStringLiteral("12%")
                                : readable_printed(f, 0, 800) ? cpu_text(n(f), 8)
                                                         : QStringLiteral("--");
            EXPECT_EQ(t.cpu, "CPU " + cpu) << "ps";
            // A count in vm_stat's own form: the figure and the one point that ends it.
            EXPECT_EQ(t.memory, readable_text(f, 0, max_pages, true)
                                    ? q("Memory " + menubar::size_text(16384 * (std::uint64_t(n(f)) + 100000)) + " of 17.2 GB used")
                                    : QStringLiteral("Memory --")) << "pages";
            const bool free = readable_text(f, 0, 488245288, true);
            const QString free_text = free ? q(menubar::size_text(bytes(f, 1024))) : QStringLiteral("--");
            EXPECT_EQ(t.free_space, free ? "Free space " + free_text + " of 500 GB" : QStringLiteral("Free space --")) << "df free";
            EXPECT_EQ(t.title, cpu + "  " + free_text);
        }
        // vm_stat's page size: none of the table is one a Mac uses.
        {
            MenuBarReplies r;
            r.vm_stat = with_figure("Mach Virtual Memory Statistics: (page size of {} bytes)\nPages active: 500000.\n"
                                    "Pages wired down: 100000.\nPages occupied by compressor: 0.\n",
                                    f.text);
            EXPECT_EQ(sample(r).memory, "Memory --") << "page size";
        }
    }
}

// A tool that fails after a good-looking reply, is missing or never ends gives no figure: its
// lines show "--" and the others stand.
TEST(HostileFigures, MenuBarToolsThatDoNotAnswerGiveUnknowns) {
    MenuBarItem item;
    const struct {
        std::string_view tool;
        TrayText shown;
    } cases[] = {
        {tools::sysctl, {"--  245 GB", "CPU --", "Memory --", SOUND.free_space}},
        {tools::ps, {"--  245 GB", "CPU --", SOUND.memory, SOUND.free_space}},
        {tools::vm_stat, {SOUND.title, SOUND.cpu, "Memory --", SOUND.free_space}},
        {tools::df, {"12%  --", SOUND.cpu, SOUND.memory, "Free space --"}},
    };
    for (const auto& c : cases) {
        for (Answer a : failing_answers()) {
            SCOPED_TRACE(std::string(c.tool) + " " + trace(a));
            const TrayText t = sample({}, c.tool, a);
            EXPECT_EQ(t.title, c.shown.title);
            EXPECT_EQ(t.cpu, c.shown.cpu);
            EXPECT_EQ(t.memory, c.shown.memory);
            EXPECT_EQ(t.free_space, c.shown.free_space);
        }
    }
}

// The menu-bar loop's own bound ends a sample whose tool never ends: the item shows "--" where
// its figure would be, and sampling goes on.
TEST(HostileFigures, TheMenuBarLoopEndsAToolThatNeverEnds) {
    MenuBarItem item;
    TempDir bin;
    test::ToolsReset reset;
    views::kit::PrefsStore prefs{tovel::prefs::file(item.home.path())};
    const MenuBarReplies r;
    tools::set_override(tools::sysctl, test::write_script(bin / "sysctl", "case \"$2\" in hw.logicalcpu) echo 8;; "
                                                                      "hw.memsize) echo 17179869184;; esac\n")
                                           .string());
    fake(bin, tools::vm_stat, r.vm_stat);
    fake(bin, tools::ps, r.ps);
    fake(bin, tools::df, r.df, Answer::NeverEnds);
    platform::ProcessSampler procs(platform::read_ps_listing);
    platform::ToolGate gate;
    const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, HANG);
    const auto t0 = menubar::Clock::now();
    menubar::Loop loop(t0, prefs, {.sample = [&] { return menubar::sample(procs, gate); }, .alert = [](std::uint64_t) {}});
    loop.turn(t0);
    ASSERT_TRUE(wait_until([&] { return loop.sample_waiting(); }, WAIT_MS));
    loop.turn(t0 + 250ms);
    const TrayText t = tray_text();
    EXPECT_EQ(t.title, "12%  --");
    EXPECT_EQ(t.free_space, "Free space --");
    EXPECT_EQ(t.memory, SOUND.memory);
    loop.stop_sampler();
}

// --- The network page ---------------------------------------------------------------------------

namespace {

// The network page's view with every connection tool missing, so that a reading is quick.
struct NetworkPage {
    TempDir bin;
    test::ToolsReset reset;
    views::network::NetworkView view;
    NetworkPage() {
        for (std::string_view tool : {tools::route, tools::ipconfig, tools::networksetup, tools::scutil, tools::ping})
            tools::set_override(tool, (bin / "missing").string());
    }
    // A row of the traffic card by the process's name: its counts and its meter.
    std::optional<std::pair<QString, double>> traffic(const QString& name) {
        QAbstractItemModel* m = view.trafficRows();
        const auto roles = m->roleNames();
        const int name_role = roles.key("name"), bytes_role = roles.key("bytes"), fraction_role = roles.key("fraction");
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex at = m->index(i, 0);
            if (m->data(at, name_role).toString() == name)
                return std::pair{m->data(at, bytes_role).toString(), m->data(at, fraction_role).toDouble()};
        }
        return std::nullopt;
    }
    void read() {
        view.refresh();
        ASSERT_TRUE(wait_until([&] { return !view.reading(); }, WAIT_MS));
    }
    // The figures of the speed card by label.
    QString figure(const QString& label) {
        for (const QVariant& v : view.speedFigures())
            if (v.toMap()["label"].toString() == label) return v.toMap()["value"].toString();
        return QStringLiteral("<none>");
    }
    void speed() {
        view.runSpeed();
        ASSERT_TRUE(wait_until([&] { return !view.speedBusy(); }, WAIT_MS));
    }
};

const std::string NETTOP = ",bytes_in,bytes_out,\nMail.512,{},300,\nSafari.733,900000,2000,\n";

}  // namespace

// A count nettop gives for a process shows as itself or as "--", named under the rows, and an
// unknown count fills no meter and sets no scale.
TEST(HostileFigures, TrafficCountsAreThemselvesOrUnknownAndNamed) {
    for (const Figure& f : figures()) {
        SCOPED_TRACE(trace(f));
        NetworkPage page;
        fake(page.bin, tools::nettop, with_figure(NETTOP, f.text));
        page.read();
        const auto mail = page.traffic("Mail");
        const auto safari = page.traffic("Safari");
        ASSERT_TRUE(mail && safari);
        if (readable_text(f, 0, double(bound::MAX_BYTES), true)) {
            const auto n = std::uint64_t(std::strtod(f.text.c_str(), nullptr));
            EXPECT_EQ(mail->first, q("\u2193 " + views::kit::format_bytes(n) + "  \u2191 300 B"));
            EXPECT_EQ(page.view.trafficUnread(), "");
        } else {
            // A figure holding a comma is a column more: the counts after it are not known either.
            const bool shifted = f.text.find(',') != std::string::npos;
            EXPECT_EQ(mail->first, shifted ? q("\u2193 --  \u2191 --") : q("\u2193 --  \u2191 300 B"));
            EXPECT_EQ(mail->second, 0.0);
            EXPECT_DOUBLE_EQ(safari->second, 1.0);
            EXPECT_EQ(page.view.trafficUnread(), "Couldn't read the traffic of Mail");
        }
    }
}

// A nettop that fails after a good-looking reply, is missing or never ends shows no rows and
// says why where they would be.
TEST(HostileFigures, ATrafficReadingThatDoesNotAnswerSaysSo) {
    for (Answer a : failing_answers()) {
        SCOPED_TRACE(trace(a));
        const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, bound_for(a));
        NetworkPage page;
        fake(page.bin, tools::nettop, with_figure(NETTOP, "12"), a);
        page.read();
        EXPECT_EQ(page.view.trafficRows()->rowCount(), 0);
        const QString said = page.view.trafficUnread();
        EXPECT_TRUE(said.startsWith("Couldn't read the traffic. ")) << said.toStdString();
        const char* why = a == Answer::FailsWithReply    ? "nettop exited with status 1"
                        : a == Answer::Missing           ? "nettop could not be run"
                        : a == Answer::RepliesOnStderr   ? "nettop's reply could not be read"
                                                         : "It timed out after";
        EXPECT_TRUE(said.contains(QString::fromLatin1(why))) << said.toStdString();
    }
}

// Each figure of the speed test's reply given every value of the table, as a JSON value, and left
// out: a figure shows as itself or as "--", and one that is "--" is named under the figures with no
// word of the scale beside it. Left out, the responsiveness is "not measured" and the idle latency
// not shown, as the tool reports none of them on some networks.
TEST(HostileFigures, SpeedTestFiguresAreThemselvesOrUnknown) {
    const std::string reply = R"({"dl_throughput": 4e7, "ul_throughput": 2e7, "responsiveness": 1200, "base_rtt": 20,
                                  "interface_name": "en0"})";
    const struct {
        const char* key;
        const char* label;
        const char* name;  // as the summary names it
        double hi;         // the most the figure can be, in the reply's unit
        double per;        // the reply's units in one that is shown
    } places[] = {
        {"dl_throughput", "Download", "download", double(bound::MAX_RATE) * 8, 1'000'000},
        {"ul_throughput", "Upload", "upload", double(bound::MAX_RATE) * 8, 1'000'000},
        {"responsiveness", "Responsiveness", "responsiveness", 60'000'000, 1},
        {"base_rtt", "Idle latency", "idle latency", 60'000, 1},
    };
    const QString calm = "en0 \u00B7 High responsiveness";
    for (const auto& slot : places) {
        const std::string key = std::string("\"") + slot.key + "\": ";
        const auto at = reply.find(key);
        const auto end = reply.find_first_of(",}", at + key.size());
        for (const Figure& f : figures()) {
            SCOPED_TRACE(std::string(slot.key) + ": " + trace(f));
            std::string body = reply;
            body.replace(at + key.size(), end - at - key.size(), test::hostile::json_value(f));
            NetworkPage page;
            fake(page.bin, tools::network_quality, body);
            page.speed();
            ASSERT_EQ(page.view.speedState(), "result") << page.view.error().toStdString();
            const bool known = readable(f, 0, slot.hi);
            EXPECT_EQ(page.figure(slot.label), known ? q(views::kit::format_whole(*f.number / slot.per)) : "--");
            const QString read = std::string_view(slot.key) == "responsiveness" && known
                                     ? q("en0 \u00B7 " + views::network::responsiveness_word(*f.number))
                                     : calm;
            EXPECT_EQ(page.view.speedSummary(), known ? read : "en0 \u00B7 Couldn't read: " + QString::fromLatin1(slot.name));
        }
        // Left out.
        SCOPED_TRACE(std::string(slot.key) + " left out");
        std::string body = reply;
        body.erase(at, end + 1 - at);
        NetworkPage page;
        fake(page.bin, tools::network_quality, body);
        page.speed();
        ASSERT_EQ(page.view.speedState(), "result") << page.view.error().toStdString();
        const std::string_view k = slot.key;
        if (k == "responsiveness") {
            EXPECT_EQ(page.figure(slot.label), "<none>");
            EXPECT_EQ(page.view.speedSummary(), "en0 \u00B7 Responsiveness not measured");
        } else if (k == "base_rtt") {
            EXPECT_EQ(page.figure(slot.label), "<none>");
            EXPECT_EQ(page.view.speedSummary(), calm);
        } else {
            EXPECT_EQ(page.figure(slot.label), "--");
            EXPECT_EQ(page.view.speedSummary(), "en0 \u00B7 Couldn't read: " + QString::fromLatin1(slot.name));
        }
        // Given more than once, with one value or two that each read alone: never the first nor the
        // last, but "--" and named, with no word of the scale.
        std::string slotted = reply;
        slotted.replace(at + key.size(), end - at - key.size(), "{}");
        const std::string sound = reply.substr(at + key.size(), end - at - key.size());
        for (const auto& form : test::hostile::given_twice()) {
            SCOPED_TRACE(std::string(slot.key) + " " + form.what);
            NetworkPage twice;
            fake(twice.bin, tools::network_quality, test::hostile::with_twice(slotted, form, sound, "9"));
            twice.speed();
            ASSERT_EQ(twice.view.speedState(), "result") << twice.view.error().toStdString();
            EXPECT_EQ(twice.figure(slot.label), "--");
            EXPECT_EQ(twice.view.speedSummary(), "en0 \u00B7 Couldn't read: " + QString::fromLatin1(slot.name));
        }
        // Cut short: no figure, and the test says it failed.
        for (const auto& cut : test::hostile::cut_short(slotted, sound)) {
            SCOPED_TRACE(std::string(slot.key) + " " + cut.what);
            NetworkPage cut_page;
            fake(cut_page.bin, tools::network_quality, cut.text);
            cut_page.speed();
            EXPECT_EQ(cut_page.view.speedState(), "prompt");
            EXPECT_TRUE(cut_page.view.speedFigures().isEmpty());
            EXPECT_TRUE(cut_page.view.error().startsWith("speed test failed")) << cut_page.view.error().toStdString();
        }
    }
}

// ping's summary with every value of the table in each of its figures, and ping answering every
// way: the latency shows the average round trip, "no reply" only when ping says none was heard
// (its exit 2), and "--" for a summary in another form than ping's (a decimal comma, a thousands
// mark) or a ping that heard replies it did not write where they are read, failed or is missing.
TEST(HostileFigures, PingLatencyIsItsFigureOrUnknown) {
    const std::string summary = "--- 1.1.1.1 ping statistics ---\n3 packets transmitted, 3 packets received, 0.0% packet loss\n"
                                "round-trip min/avg/max/stddev = {}/{}/{}/{} ms\n";
    const auto latency = [](NetworkPage& page) {
        page.read();
        const QStringList values = page.view.connectionValues();
        return values.size() == 6 ? values[5] : QStringLiteral("<none>");
    };
    for (const Figure& f : figures()) {
        SCOPED_TRACE(trace(f));
        NetworkPage page;
        fake(page.bin, tools::ping, with_figure(summary, f.text));
        const bool known = test::hostile::readable_printed(f, 0, 60'000);
        EXPECT_EQ(latency(page), known ? q(views::network::latency_text(std::strtod(f.text.c_str(), nullptr))) : "--");
    }
    for (const Answer a : answers()) {
        if (a == Answer::NeverEnds) continue;  // the connection reading's own bound, tested with the page
        SCOPED_TRACE(trace(a));
        NetworkPage page;
        fake(page.bin, tools::ping, with_figure(summary, "12.5"), a);
        EXPECT_EQ(latency(page), a == Answer::Replies ? "12 ms \u00B7 Low lag" : "--");
    }
    NetworkPage page;
    tools::set_override(tools::ping, test::write_script(page.bin / "ping", "echo '3 packets transmitted, 0 packets received'\n"
                                                                          "exit 2\n").string());
    EXPECT_EQ(latency(page), "no reply");
}

// A speed test that fails after a good-looking reply, is missing, never ends or floods shows no
// figures and says why; one that never ends is ended a little past its bound, one that floods at
// its byte bound, named.
TEST(HostileFigures, ASpeedTestThatDoesNotAnswerSaysSo) {
    for (Answer a : test::hostile::answers_and_flood()) {
        if (a == Answer::Replies) continue;
        SCOPED_TRACE(trace(a));
        NetworkPage page;
        page.view.set_speed_bound(bound_for(a));
        fake(page.bin, tools::network_quality, R"({"dl_throughput": 4e7, "ul_throughput": 2e7, "responsiveness": 1200})", a);
        page.speed();
        EXPECT_EQ(page.view.speedState(), "prompt");
        EXPECT_TRUE(page.view.speedFigures().isEmpty());
        const std::string said = page.view.error().toStdString();
        if (a == Answer::FailsWithReply) {
            EXPECT_EQ(said, "speed test failed: networkQuality exited with status 1");
        } else if (a == Answer::RepliesOnStderr) {
            EXPECT_TRUE(said.starts_with("speed test failed: {\"dl_throughput\"")) << said;
        } else if (a == Answer::Missing) {
            EXPECT_TRUE(said.starts_with("networkQuality is not available: ")) << said;
        } else if (a == Answer::Floods) {
            EXPECT_EQ(said, "speed test failed: networkQuality wrote more than 8 MB and was stopped");
        } else {
            EXPECT_EQ(said, "The speed test did not finish within 2 s. Try again.");
        }
    }
}

// After a process's count goes backwards, its row never passes the count since then for its
// total since it started: unknown at the drop, then counted since and said so.
TEST(HostileFigures, ATrafficCountThatWentBackwardsIsCountedSinceThen) {
    NetworkPage page;
    const auto reading = [&](const char* mail) {
        fake(page.bin, tools::nettop, with_figure(NETTOP, mail));
        page.read();
        return page.traffic("Mail").value_or(std::pair{QStringLiteral("<none>"), -1.0}).first;
    };
    EXPECT_EQ(reading("5000"), "\u2193 4.9 KB  \u2191 300 B");
    EXPECT_EQ(reading("1000"), "\u2193 --  \u2191 --");
    EXPECT_EQ(page.view.trafficUnread(), "Couldn't read the traffic of Mail");
    EXPECT_EQ(reading("3048"), "\u2193 2.0 KB  \u2191 0 B since a reset");
    EXPECT_EQ(page.view.trafficUnread(), "");
}

// --- The Doctor ---------------------------------------------------------------------------------

namespace {

constexpr const char* DF_HEAD = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n";

// The sound replies of the Doctor's probes, each with a "{}" where a case puts its figure, and
// the figure it holds there when sound.
struct Probe {
    std::string_view tool;
    std::string reply;
    std::string sound;
};

std::vector<Probe> probes() {
    return {
        {tools::memory_pressure, "The system has 17179869184 (1048576 pages with a page size of 16384).\n"
                                 "System-wide memory free percentage: {}%\n", "55"},
        {tools::sysctl, "{ sec = {}, usec = 0 } Mon Jan  1 00:00:00 2024\n", std::to_string(std::time(nullptr) - 3600)},
        {tools::csrutil, "System Integrity Protection status: {}.\n", "enabled"},
        {tools::fdesetup, "FileVault is {}.\n", "On"},
        {tools::socketfilterfw, "Firewall is enabled. (State = {})\n", "1"},
        {tools::spctl, "assessments {}\n", "enabled"},
        {tools::du, "{}\t/home/.Trash\n", "12"},
        {tools::xcode_select, "/Library/Developer/CommandLineTools{}\n", ""},
    };
}

// A Doctor run on fake probes: each answers its reply with `figure` in its place (its sound one
// when none is given) and as `answer` says; df gives `df`.
struct DoctorRun {
    TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home{"HOME", (dir / "home").string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR};

    // The rows of the run, and its summary in `summary`.
    // With `df_only`, the other probes are missing: a quick run for df's figures.
    std::vector<views::doctor::Check> run(const std::optional<std::string>& figure, const std::string& df,
                                          Answer answer = Answer::Replies, bool df_only = false) {
        fs::create_directories(dir / "bin");
        for (const Probe& p : probes())
            fake(dir / "bin", p.tool, with_figure(p.reply, figure.value_or(p.sound)), df_only ? Answer::Missing : answer);
        fake(dir / "bin", tools::df, df, answer);
        tools::set_override(tools::sudo_local, (dir / "sudo_local").string());
        for (const auto p : brew::brew_paths) tools::set_override(p, (dir / "no-brew").string());
        // A run whose probes all never end takes each one's bound.
        const views::kit::BoundOverride whole(views::kit::QUERY_BOUND, LONG);
        views::doctor::DoctorView view([a = answer](auto) { return views::doctor::run_checks(bound_for(a)); });
        view.run();
        EXPECT_TRUE(wait_until([&] { return !view.running(); }, WAIT_MS));
        summary = view.summary();
        return view.checks().value_or(std::vector<views::doctor::Check>{});
    }
    QString summary;
};

const views::doctor::Check* row(const std::vector<views::doctor::Check>& rows, std::string_view name) {
    for (const auto& c : rows)
        if (c.name == name) return &c;
    return nullptr;
}

std::string df_reply(const std::string& total, const std::string& available) {
    return std::string(DF_HEAD) + "/dev/disk3s5 " + total + " 1 " + available + " 50% 7 8 1% /\n";
}

}  // namespace

// Each probe's figure given every value of the table: a row shows the figure or says it could not
// be read; a status line is read in its exact form, so that no value but the one that says a
// feature is on reads as Good.
TEST(HostileFigures, DoctorRowsReadTheirFiguresAndStatusLinesInTheirOwnForm) {
    using views::doctor::Status;
    const auto unread = [](const views::doctor::Check* c, std::string_view tool) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->status, Status::Warning) << c->name;
        EXPECT_EQ(c->detail, "Could not be read: " + std::string(tool) + "'s reply could not be read") << c->name;
    };
    DoctorRun doctor;
    for (const Figure& f : figures()) {
        SCOPED_TRACE(trace(f));
        const auto rows = doctor.run(f.text, df_reply("1000", f.text));
        ASSERT_EQ(rows.size(), 13u);
        EXPECT_NE(doctor.summary, "Everything looks healthy");

        const auto* disk = row(rows, "Startup disk space");
        if (readable_text(f, 0, 1000, true))
            EXPECT_TRUE(disk->detail.starts_with(views::kit::format_bytes(std::uint64_t(std::strtod(f.text.c_str(), nullptr)) * 1024) +
                                                 " free of 1000 KB (")) << disk->detail;
        else
            EXPECT_EQ(disk->detail, "Couldn't read the free space: df gave no figures that can be read.");

        // The share in memory_pressure's own form: the figure and the one percent sign after it.
        const auto* memory = row(rows, "Memory");
        if (readable_text(f, 0, 100))
            EXPECT_EQ(memory->detail, views::kit::format_percent(std::strtod(f.text.c_str(), nullptr)) +
                                          " of memory is free or reclaimable");
        else
            unread(memory, "memory_pressure");

        unread(row(rows, "Uptime"), "sysctl");  // no value of the table is a boot time

        const auto* trash = row(rows, "Trash");
        if (readable_text(f, 0, MAX_KIB, true))
            EXPECT_EQ(trash->detail, views::kit::format_bytes(std::uint64_t(std::strtod(f.text.c_str(), nullptr)) * 1024) +
                                         " in the Trash");
        else
            unread(trash, "du");

        // A status line that says anything else than its feature is on is a Warning with that line.
        for (const auto& [name, line] : {std::pair{"System Integrity Protection", "System Integrity Protection status: {}."},
                                         std::pair{"FileVault disk encryption", "FileVault is {}."}}) {
            const auto* c = row(rows, name);
            EXPECT_EQ(c->status, Status::Warning) << name;
            EXPECT_EQ(c->detail, with_figure(line, f.text)) << name;
        }
        const auto* gatekeeper = row(rows, "Gatekeeper");
        EXPECT_EQ(gatekeeper->status, Status::Warning);
        const auto* firewall = row(rows, "Firewall");
        if (f.text == "0") {
            EXPECT_EQ(firewall->detail, "Off. Turn it on if you use public networks.");
        } else if (f.text == "1") {
            EXPECT_EQ(firewall->detail, "On");
        } else {
            unread(firewall, "socketfilterfw");
        }
    }
    // And the size of the disk.
    for (const Figure& f : figures()) {
        SCOPED_TRACE("disk size: " + trace(f));
        const auto rows = doctor.run(std::nullopt, df_reply(f.text, "500"), Answer::Replies, true);
        const auto* disk = row(rows, "Startup disk space");
        ASSERT_NE(disk, nullptr);
        if (readable_text(f, 500, MAX_KIB, true))
            EXPECT_TRUE(disk->detail.starts_with("500 KB free of " +
                                                 views::kit::format_bytes(std::uint64_t(std::strtod(f.text.c_str(), nullptr)) * 1024)))
                << disk->detail;
        else
            EXPECT_EQ(disk->detail, "Couldn't read the free space: df gave no figures that can be read.");
    }
}

// The sound replies are Good, as a control; the one the release app was tried with, where a part
// says "enabled" under a status that is not, is a Warning with its status line.
TEST(HostileFigures, DoctorSoundRepliesAndTheCustomConfiguration) {
    using views::doctor::Status;
    DoctorRun doctor;
    auto rows = doctor.run(std::nullopt, df_reply("1000", "500"));
    EXPECT_EQ(doctor.summary, "Everything looks healthy");
    for (const char* name : {"Startup disk space", "Memory", "Uptime", "System Integrity Protection",
                             "FileVault disk encryption", "Firewall", "Gatekeeper", "Trash", "Command Line Tools"})
        EXPECT_EQ(row(rows, name)->status, Status::Good) << name << ": " << row(rows, name)->detail;
    tools::set_override(tools::csrutil,
                        test::write_script(doctor.dir / "csrutil",
                                           "printf 'System Integrity Protection status: unknown (Custom Configuration).\\n\\n"
                                           "Configuration:\\n\\tKext Signing: disabled\\n\\tFilesystem Protections: disabled\\n"
                                           "\\tDebugging Restrictions: enabled\\n'\n")
                            .string());
    views::doctor::DoctorView view([](auto) { return views::doctor::run_checks(LONG); });
    view.run();
    ASSERT_TRUE(wait_until([&] { return !view.running(); }, WAIT_MS));
    const auto* sip = row(*view.checks(), "System Integrity Protection");
    ASSERT_NE(sip, nullptr);
    EXPECT_EQ(sip->status, Status::Warning);
    EXPECT_EQ(sip->detail, "System Integrity Protection status: unknown (Custom Configuration).");
    EXPECT_EQ(view.summary(), "1 thing worth a look");
}

// A probe that fails after a good-looking reply, is missing or never ends is said on its row,
// never a verdict on the Mac and never a row left out; the run ends with every row. One that never
// ends is named as not finished, with no verdict at all.
TEST(HostileFigures, DoctorProbesThatDoNotAnswerAreSaidOnTheirRows) {
    using views::doctor::Status;
    const std::regex unfinished("Did not finish: timed out after [0-9]+ s");
    DoctorRun doctor;
    for (Answer a : failing_answers()) {
        SCOPED_TRACE(trace(a));
        const auto rows = doctor.run(std::nullopt, df_reply("1000", "500"), a);
        ASSERT_EQ(rows.size(), 13u);
        EXPECT_NE(doctor.summary, "Everything looks healthy");
        const bool never_ends = a == Answer::NeverEnds;
        for (const char* name : {"Startup disk space", "Memory", "Uptime", "System Integrity Protection",
                                 "FileVault disk encryption", "Firewall", "Gatekeeper", "Command Line Tools", "Trash"}) {
            const auto* c = row(rows, name);
            EXPECT_FALSE(c->fix) << name;
            if (never_ends) {
                EXPECT_EQ(c->status, Status::Unfinished) << name;
                EXPECT_TRUE(std::regex_match(c->detail, unfinished)) << name << ": " << c->detail;
            } else if (std::string_view(name) == "Startup disk space") {
                EXPECT_TRUE(c->detail.starts_with("Couldn't read the free space: ")) << c->detail;
            } else if (std::string_view(name) == "Command Line Tools") {
                // xcode-select's failing exit is its own answer that there are none.
                EXPECT_EQ(c->status, a == Answer::FailsWithReply ? Status::Info : Status::Warning) << c->detail;
            } else {
                EXPECT_EQ(c->status, Status::Warning) << name;
                EXPECT_TRUE(c->detail.starts_with("Could not be read: ")) << name << ": " << c->detail;
            }
        }
        if (never_ends) {
            EXPECT_TRUE(doctor.summary.endsWith(QStringLiteral(" checks didn't finish"))) << doctor.summary.toStdString();
        }
    }
}

// --- Home ---------------------------------------------------------------------------------------

namespace {

struct HomePage {
    TempDir bin;
    test::ToolsReset reset;
    std::chrono::steady_clock::time_point now{};
    views::home::HomeView view;
    HomePage() {
        view.set_seam({[this] { return now; }, [] { return 1797206400.0; }, [] { return true; }, [] { return QSizeF(1200, 760); }});
    }
    ~HomePage() { views::ui::set_paused(false); }
    void read() {
        view.draw();
        ASSERT_TRUE(wait_until([&] { return !view.reading_disk(); }, WAIT_MS));
        now += 16ms;
        view.draw();
    }
    QString earth() const { return view.bodies()[2].toMap()["name"].toString(); }
};

}  // namespace

// Home's water card from df given every value of the table and every answer: the figures, or
// "--" with why, and then no water level, free line, Earth's share or button beside it.
TEST(HostileFigures, HomeWaterIsTheDiskOrUnknown) {
    const auto unknown = [](HomePage& home) {
        EXPECT_EQ(home.view.figure(), "--");
        EXPECT_EQ(home.view.freeLine(), "Free disk space");
        EXPECT_TRUE(home.view.water_message().startsWith("Couldn't measure your disk. ")) << home.view.water_message().toStdString();
        EXPECT_EQ(home.view.button(), "");
        EXPECT_FALSE(home.view.legend());
        EXPECT_EQ(home.earth(), "Earth");
        // An unknown fills no globe: the card's and the Earth's water are drawn from this level.
        EXPECT_EQ(home.view.level(), 0);
    };
    for (const bool size : {false, true}) {
        for (const Figure& f : figures()) {
            SCOPED_TRACE(std::string(size ? "size: " : "free: ") + trace(f));
            HomePage home;
            fake(home.bin, tools::df, size ? df_reply(f.text, "500") : df_reply("1000", f.text));
            home.read();
            const bool known = size ? readable_text(f, 500, MAX_KIB, true) : readable_text(f, 0, 1000, true);
            if (!known) {
                unknown(home);
                continue;
            }
            const std::uint64_t n = std::uint64_t(std::strtod(f.text.c_str(), nullptr)) * 1024;
            const std::uint64_t free = size ? 500 * 1024 : n, total = size ? n : 1000 * 1024;
            EXPECT_EQ(home.view.freeLine(), q(views::kit::format_bytes(free) + " free of " + views::kit::format_bytes(total)));
            EXPECT_FLOAT_EQ(float(home.view.level()), float(free) / float(total));
        }
    }
    for (Answer a : failing_answers()) {
        SCOPED_TRACE(trace(a));
        const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, bound_for(a));
        HomePage home;
        fake(home.bin, tools::df, df_reply("1000", "500"), a);
        home.read();
        unknown(home);
    }
}

// --- Every line form ----------------------------------------------------------------------------

namespace {

using test::hostile::LineForm;
using test::hostile::line_form_name;
using test::hostile::line_forms;
using test::hostile::reply_in_form;

std::string trace(LineForm form) { return std::string(line_form_name(form)); }

}  // namespace

// Each line the menu bar's figures are read from, in every line form: once it reads as before;
// given twice (one value or two, or the whole reply twice) or cut short, before its line too, the
// figures it feeds show "--", never the first or the last of two, nor a sum of what came before.
TEST(HostileFigures, MenuBarLinesInEveryLineForm) {
    MenuBarItem item;
    const std::string head = "Mach Virtual Memory Statistics: (page size of {} bytes)";
    const std::string free = "Pages free: 90000.\n", active = "Pages active: {}.", wired = "Pages wired down: {}.",
                      compressor = "Pages occupied by compressor: {}.";
    const auto filled = [](const std::string& line, const char* value) { return with_figure(line, value) + "\n"; };
    const struct {
        const char* what;
        std::string before, line, after;
        const char *value, *other;
    } vm_lines[] = {
        {"page size", "", head, free + filled(active, "500000") + filled(wired, "100000") + filled(compressor, "0"), "16384", "4096"},
        {"active", filled(head, "16384") + free, active, filled(wired, "100000") + filled(compressor, "0"), "500000", "400000"},
        {"wired down", filled(head, "16384") + free + filled(active, "500000"), wired, filled(compressor, "0"), "100000", "9"},
        {"compressor", filled(head, "16384") + free + filled(active, "500000") + filled(wired, "100000"), compressor, "", "0",
         "7000"},
    };
    const std::string df_head = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n";
    for (const LineForm form : line_forms()) {
        SCOPED_TRACE(trace(form));
        const bool once = form == LineForm::Once;
        for (const auto& l : vm_lines) {
            MenuBarReplies r;
            r.vm_stat = reply_in_form(form, l.before, l.line, l.after, l.value, l.other);
            EXPECT_EQ(sample(r).memory, once ? SOUND.memory : "Memory --") << "vm_stat: " << l.what;
        }
        {
            MenuBarReplies r;
            r.cores = reply_in_form(form, "", "{}", "", "8", "16");
            const TrayText t = sample(r);
            EXPECT_EQ(t.cpu, once ? SOUND.cpu : "CPU --") << "sysctl hw.logicalcpu";
            EXPECT_EQ(t.title, once ? SOUND.title : "--  245 GB") << "sysctl hw.logicalcpu";
        }
        {
            MenuBarReplies r;
            r.memsize = reply_in_form(form, "", "{}", "", "17179869184", "8589934592");
            EXPECT_EQ(sample(r).memory, once ? SOUND.memory : "Memory --") << "sysctl hw.memsize";
        }
        {
            MenuBarReplies r;
            r.df = reply_in_form(form, df_head, "/dev/disk3s5 488245288 1000 {} 46% 7 8 1% /System/Volumes/Data", "",
                                 "239550781", "100");
            const TrayText t = sample(r);
            EXPECT_EQ(t.free_space, once ? SOUND.free_space : "Free space --") << "df";
            EXPECT_EQ(t.title, once ? SOUND.title : "12%  --") << "df";
        }
    }
}

// The Doctor's probes in every line form, each probe's reply in that form at once: once, every row
// is Good; otherwise each row whose figure or status line the form touches says it could not be
// read, and the page never reads healthy.
TEST(HostileFigures, DoctorRepliesInEveryLineForm) {
    using views::doctor::Status;
    const std::string now = std::to_string(std::time(nullptr) - 3600), then = std::to_string(std::time(nullptr) - 7200);
    const struct {
        std::string_view tool;
        std::string before, line;
        std::string value, other;
        const char* row;
    } replies[] = {
        {tools::memory_pressure, "The system has 17179869184 (1048576 pages with a page size of 16384).\n",
         "System-wide memory free percentage: {}%", "55", "5", "Memory"},
        {tools::sysctl, "", "{ sec = {}, usec = 0 } Mon Jan  1 00:00:00 2024", now, then, "Uptime"},
        {tools::csrutil, "", "System Integrity Protection status: {}.", "enabled", "disabled", "System Integrity Protection"},
        {tools::fdesetup, "", "FileVault is {}.", "On", "Off", "FileVault disk encryption"},
        {tools::socketfilterfw, "", "Firewall is enabled. (State = {})", "1", "0", "Firewall"},
        {tools::spctl, "", "assessments {}", "enabled", "disabled", "Gatekeeper"},
        {tools::du, "", "{}\t/home/.Trash", "12", "99999", "Trash"},
        {tools::xcode_select, "", "/Library/Developer/CommandLineTools{}", "", "2", "Command Line Tools"},
    };
    for (const LineForm form : line_forms()) {
        SCOPED_TRACE(trace(form));
        TempDir dir;
        test::ToolsReset reset;
        test::ScopedEnv home{"HOME", (dir / "home").string()};
        test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR};
        fs::create_directories(dir / "bin");
        for (const auto& r : replies) fake(dir / "bin", r.tool, reply_in_form(form, r.before, r.line, "", r.value, r.other));
        fake(dir / "bin", tools::df,
             reply_in_form(form, DF_HEAD, "/dev/disk3s5 1000 1 {} 50% 7 8 1% /", "", "500", "900"));
        tools::set_override(tools::sudo_local, (dir / "sudo_local").string());
        for (const auto p : brew::brew_paths) tools::set_override(p, (dir / "no-brew").string());
        const views::kit::BoundOverride whole(views::kit::QUERY_BOUND, LONG);
        views::doctor::DoctorView view([](auto) { return views::doctor::run_checks(LONG); });
        view.run();
        ASSERT_TRUE(wait_until([&] { return !view.running(); }, WAIT_MS));
        const auto rows = view.checks().value_or(std::vector<views::doctor::Check>{});
        ASSERT_EQ(rows.size(), 13u);
        const bool once = form == LineForm::Once;
        for (const auto& r : replies) {
            const auto* c = row(rows, r.row);
            ASSERT_NE(c, nullptr) << r.row;
            if (once) {
                EXPECT_EQ(c->status, Status::Good) << r.row << ": " << c->detail;
            } else {
                EXPECT_EQ(c->status, Status::Warning) << r.row << ": " << c->detail;
                EXPECT_TRUE(c->detail.starts_with("Could not be read: ")) << r.row << ": " << c->detail;
            }
        }
        const auto* disk = row(rows, "Startup disk space");
        if (once)
            EXPECT_EQ(disk->detail, "500 KB free of 1000 KB (50%)");
        else
            EXPECT_EQ(disk->detail, "Couldn't read the free space: df gave no figures that can be read.");
        EXPECT_EQ(view.summary() == "Everything looks healthy", once) << view.summary().toStdString();
    }
}

// Home's water card with df's line in every line form: the figures once; otherwise "--" with why,
// and no water, free line or button beside it.
TEST(HostileFigures, HomeWaterInEveryLineForm) {
    const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, LONG);
    for (const LineForm form : line_forms()) {
        SCOPED_TRACE(trace(form));
        HomePage home;
        fake(home.bin, tools::df, reply_in_form(form, DF_HEAD, "/dev/disk3s5 1000 1 {} 20% 7 8 1% /", "", "800", "300"));
        home.read();
        if (form == LineForm::Once) {
            EXPECT_EQ(home.view.freeLine(), q(views::kit::format_bytes(800 * 1024) + " free of " + views::kit::format_bytes(1000 * 1024)));
            EXPECT_EQ(home.view.figure(), "80%");
            continue;
        }
        EXPECT_EQ(home.view.figure(), "--");
        EXPECT_EQ(home.view.freeLine(), "Free disk space");
        EXPECT_TRUE(home.view.water_message().startsWith("Couldn't measure your disk. ")) << home.view.water_message().toStdString();
        EXPECT_EQ(home.view.button(), "");
        EXPECT_EQ(home.view.level(), 0);
    }
}

// The network page's line readers in every line form: ping's summary, route's interface,
// ipconfig's address and a process's line of nettop. Once each reads as before; given twice or cut
// short it shows "--" and is named under its rows; a reply that stops before its line gives what
// a reply without it gives (no route, no address, no such process), and ping's count of replies
// without its summary is unknown.
TEST(HostileFigures, NetworkLinesInEveryLineForm) {
    const views::kit::BoundOverride bound(views::kit::QUERY_BOUND, LONG);
    for (const LineForm form : line_forms()) {
        SCOPED_TRACE(trace(form));
        const bool once = form == LineForm::Once, before = form == LineForm::CutBefore;
        {
            NetworkPage page;
            fake(page.bin, tools::ping,
                 reply_in_form(form, "--- 1.1.1.1 ping statistics ---\n3 packets transmitted, 3 packets received, 0.0% packet loss\n",
                               "round-trip min/avg/max/stddev = 10.1/{}/14.5/1.2 ms", "", "12.5", "90.5"));
            fake(page.bin, tools::route, reply_in_form(form, "   route to: default\n    gateway: 192.168.1.1\n",
                                                       "  interface: {}", "      flags: <UP>\n", "en0", "en1"));
            fake(page.bin, tools::ipconfig, reply_in_form(form, "", "{}", "", "192.168.1.20", "10.0.0.2"));
            page.read();
            const QStringList values = page.view.connectionValues();
            ASSERT_EQ(values.size(), 6);
            // A route given twice or cut short leaves the interface, and so its address, unknown.
            EXPECT_EQ(values[0], once ? "Network (en0)" : before ? "Network ()" : "--");
            EXPECT_EQ(values[1], once ? "192.168.1.20" : before ? "" : "--");
            EXPECT_EQ(values[5], once ? "12 ms \u00B7 Low lag" : "--");
            const QString unread = page.view.connectionUnread();
            EXPECT_EQ(unread.isEmpty(), once) << unread.toStdString();
            if (!once) {
                EXPECT_TRUE(unread.contains("internet latency")) << unread.toStdString();
            }
            if (!once && !before) {
                EXPECT_TRUE(unread.contains("interface") && unread.contains("IP address")) << unread.toStdString();
            }
        }
        {
            NetworkPage page;
            fake(page.bin, tools::nettop,
                 reply_in_form(form, ",bytes_in,bytes_out,\nSafari.733,900000,2000,\n", "Mail.512,{},300,", "", "5000", "7000"));
            page.read();
            const auto mail = page.traffic("Mail");
            if (before) {
                EXPECT_FALSE(mail);
                continue;
            }
            ASSERT_TRUE(mail);
            EXPECT_EQ(mail->first, once ? "\u2193 4.9 KB  \u2191 300 B" : "\u2193 --  \u2191 --");
            if (once)
                EXPECT_EQ(page.view.trafficUnread(), "");
            else
                EXPECT_TRUE(page.view.trafficUnread().contains("Mail")) << page.view.trafficUnread().toStdString();
        }
    }
}
