// Long lists on five pages, offscreen with Qt Quick's software renderer: each page is fed N rows
// of made-up data through its usual road (a fake tool, made-up files, the page's own search hook
// or real processes), then the program prints
//   - the first frame: from the start of the event that hands the data to the view (a job's
//     result, a scan tick) to the swap of the first frame that shows the list's first row, with
//     the UI thread's CPU time over the same stretch;
//   - scrolling: the list's contentY moved one fixed step a frame (down, and back up at the end),
//     each tick timed from the step to its frame's swap (wall and UI-thread CPU), and each
//     frame's own time from its start to its swap.
//
// Usage: bench_lists_page LIST [rows] [steps (240)] [step px (48)]
//   LIST: apps (500 apps, Uninstall tab), dupes (5,000 duplicate groups), analyze (a folder of
//   10,000 entries; rings, then the map), brew (1,000 Homebrew packages), status (2,000 processes)
//
// Ends with one "RESULT" line per measure for bench/lists.sh.
#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_frames.hpp"
#include "bench_window.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "kit/icons.hpp"
#include "pages/analyze/analyze.hpp"
#include "pages/apps/apps.hpp"
#include "pages/duplicates/duplicates.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "pages/status/status.hpp"
#include "tovel/brew.hpp"
#include "tovel/tools.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

extern char** environ;

namespace fs = std::filesystem;
using namespace tovel;
using tovel::bench::FrameClock;
using tovel::bench::find_item;
using tovel::bench::mean;
using tovel::bench::percentile;
using tovel::bench::thread_ms;
using tovel::bench::wait_for;
using tovel::bench::write_script;

namespace {

// A name of some length, so that rows are not all alike.
std::string word_name(int i) {
    static const char* words[] = {"Nova", "Quartz", "Atlas", "Ember", "Harbor", "Pixel", "Summit", "Lumen",
                                  "Orbit", "Cedar", "Vector", "Meadow", "Signal", "Tundra", "Falcon", "Willow"};
    return std::string(words[i % 16]) + " " + words[(i / 16) % 16] + (i % 3 ? " Studio" : "") + " " + std::to_string(i);
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// ---- the five lists -------------------------------------------------------------------------

struct List {
    const char* name;
    int rows;                  // default amount of data
    app::Page page;
    const char* list;          // the ListView's objectName
    // Files, fake tools and environment; runs before the window is made.
    std::function<void(const fs::path& root, int n)> prepare;
    // After the page's view exists: starts what brings the data (nothing when the page does).
    std::function<void(QObject* view, int n)> start = [](QObject*, int) {};
    // The whole data is in the view.
    std::function<bool(QObject* view, int n)> ready;
    // Nothing more arrives on its own soon (measurements, scans): scrolling may start.
    std::function<bool(QObject* view)> settled = [](QObject*) { return true; };
    // What the data amounts to, for the report.
    std::function<std::string(QObject* view)> amount;
};

std::vector<pid_t> g_children;  // the status list's processes, ended at exit

void end_children() {
    for (pid_t p : g_children) ::kill(p, SIGTERM);
    for (pid_t p : g_children) ::waitpid(p, nullptr, 0);
    g_children.clear();
}

// Processes with memory (kernel threads have none, and the table leaves them out).
int processes_with_memory() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream statm(e.path() / "statm");
        long size = 0, rss = 0;
        if (statm >> size >> rss && rss > 0) ++n;
    }
    return n;
}

List apps_list() {
    List l{"apps", 500, app::Page::Apps, "apps-list", {}};
    l.prepare = [](const fs::path& root, int n) {
        const fs::path home = std::getenv("HOME");
        std::string json = "[";
        for (int i = 0; i < n; ++i) {
            const std::string name = word_name(i);
            const fs::path bundle = home / "Applications" / (name + ".app");
            const std::string id = "com.bench.app" + std::to_string(i);
            write_file(bundle / "Contents/Info.plist",
                       "<plist><dict><key>CFBundleIdentifier</key><string>" + id + "</string></dict></plist>\n");
            write_file(bundle / "Contents/MacOS/bin", std::string(std::size_t(1024 + (i % 37) * 512), 'x'));
            if (i % 4 == 0) write_file(home / "Library/Application Support" / name / "data", std::string(4096, 'y'));
            json += std::string(i ? ",\n" : "\n") + R"({"name": ")" + name + R"(", "bundle_id": ")" + id +
                    R"(", "source": "~/Applications", "uninstall_name": ")" + name + R"(", "path": ")" +
                    bundle.string() + R"(", "size": "12.4 MB"})";
            // The icon as the page caches it once converted: a picture for every row.
            QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
            p.end();
            const fs::path cached = fs::path(views::icons::cache_dir()) / views::icons::cache_file_name(bundle.string());
            fs::create_directories(cached.parent_path());
            icon.save(QString::fromStdString(cached.string()), "PNG");
        }
        json += "\n]\n";
        write_file(root / "apps.json", json);
        // The tool lists the apps from the file; everything else goes to the stand-in.
        write_script(root / "tool/tov", "case \"$1 $2\" in\n\"uninstall --list\") cat '" + (root / "apps.json").string() +
                                            "' ;;\n*) exec '" TOVEL_VENDOR_DIR "/tov' \"$@\" ;;\nesac\n");
        ::setenv("TOVEL_GUI_CLI_ROOT", (root / "tool").c_str(), 1);
        const auto fake = [&](std::string_view tool, const std::string& name, const std::string& body) {
            write_script(root / "fake" / name, body);
            tools::set_override(tool, (root / "fake" / name).string());
        };
        // Two dates per path, NUL-separated, in one run.
        fake(tools::mdls, "mdls", "shift 5\nfor p; do printf '2024-03-05 09:07:02 +0000\\0002023-11-20 18:30:00 +0000\\000'; done\n");
        fake(tools::plutil, "plutil", "case \"$2\" in CFBundleShortVersionString) echo 2.4.1 ;; *) exit 1 ;; esac\n");
        fake(tools::sips, "sips", "exit 1\n");
    };
    l.ready = [](QObject* v, int n) {
        return int(static_cast<views::apps::AppsView*>(v)->uninstall()->apps().size()) >= n;
    };
    l.settled = [](QObject* v) { return !static_cast<views::apps::AppsView*>(v)->busy(); };
    l.amount = [](QObject* v) {
        return std::to_string(static_cast<views::apps::AppsView*>(v)->uninstall()->visible().size()) + " apps";
    };
    return l;
}

// Groups of two to four copies of one length, as sparse files in the personal folders.
views::duplicates::Groups make_groups(const fs::path& home, int n) {
    static const char* folders[] = {"Documents", "Downloads", "Desktop", "Movies", "Pictures", "Music"};
    static const char* kinds[] = {".mov", ".jpg", ".pdf", ".zip", ".dmg", ".mp3"};
    views::duplicates::Groups groups;
    groups.reserve(std::size_t(n));
    for (int g = 0; g < n; ++g) {
        dupes::DupeGroup group;
        group.size = 1'048'576 + std::uint64_t(g) * 4096;
        const int copies = 2 + g % 3;
        for (int c = 0; c < copies; ++c) {
            const fs::path p = home / folders[(g + c) % 6] / ("set " + std::to_string(g / 100)) /
                               (word_name(g) + (c ? " (" + std::to_string(c) + ")" : std::string()) + kinds[g % 6]);
            fs::create_directories(p.parent_path());
            { std::ofstream(p).flush(); }
            fs::resize_file(p, group.size);
            const std::int64_t when = 1'600'000'000 + std::int64_t(g) * 600 + c * 86400;
            const timeval times[2] = {{when, 0}, {when, 0}};
            ::utimes(p.c_str(), times);
            group.files.push_back({p, std::uint64_t(when)});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

List dupes_list() {
    List l{"dupes", 5000, app::Page::Duplicates, "dupes-scroll", {}};
    auto groups = std::make_shared<views::duplicates::Groups>();
    l.prepare = [groups](const fs::path&, int n) { *groups = make_groups(std::getenv("HOME"), n); };
    // The page's own search hook hands back the groups, recorded as a search's would be.
    l.start = [groups](QObject* v, int) {
        auto* view = static_cast<views::duplicates::DuplicatesView*>(v);
        view->set_finder([groups](const std::vector<fs::path>&, std::uint64_t, dupes::DupeProgress) { return *groups; });
        view->startScan();
    };
    l.ready = [](QObject* v, int n) {
        const auto& g = static_cast<views::duplicates::DuplicatesView*>(v)->groups();
        return g && int(g->size()) >= n;
    };
    l.amount = [](QObject* v) {
        auto* view = static_cast<views::duplicates::DuplicatesView*>(v);
        return std::to_string(view->groups()->size()) + " groups, " + std::to_string(view->cards()->rowCount()) + " cards";
    };
    return l;
}

List analyze_list() {
    List l{"analyze", 10000, app::Page::Analyze, "an-side", {}};
    l.prepare = [](const fs::path& root, int n) {
        const fs::path folder = root / "disk";
        fs::create_directories(folder);
        // Small files are counted together in their folder, so the entries are folders of 4-64
        // KiB and, one in fifty, files of 256 KiB to 2.3 MiB: each its own row, arc or tile.
        for (int i = 0; i < n; ++i) {
            const std::string name = word_name(i);
            if (i % 50 == 7) {
                std::ofstream(folder / (name + ".mov")) << std::string((std::size_t(256) << 10) * (1 + i % 9), 'z');
            } else {
                fs::create_directory(folder / name);
                std::ofstream(folder / name / "notes.txt") << std::string(std::size_t(4096) * (1 + (i * 37) % 16), 'z');
            }
        }
        ::setenv("TOVEL_GUI_ANALYZE", folder.c_str(), 1);
    };
    l.ready = [](QObject* v, int n) {
        auto* view = static_cast<views::analyze::AnalyzeView*>(v);
        return !view->folderBusy() && int(view->entries().size()) >= n;
    };
    l.settled = [](QObject* v) { return !static_cast<views::analyze::AnalyzeView*>(v)->ticking(); };
    l.amount = [](QObject* v) {
        auto* view = static_cast<views::analyze::AnalyzeView*>(v);
        const bool rings = view->viz() == views::analyze::Viz::Rings;
        return std::to_string(view->entries().size()) + " entries, " + std::to_string(view->sideRows()->rowCount()) +
               " side rows, " + (rings ? std::to_string(view->segs().size()) + " arcs" :
                                         std::to_string(view->tiles()->rowCount()) + " tiles");
    };
    return l;
}

List brew_list() {
    List l{"brew", 1000, app::Page::Homebrew, "brew-list", {}};
    l.prepare = [](const fs::path& root, int n) {
        const fs::path prefix = root / "brew";
        std::string json = R"({"formulae":[)";
        const int casks = n / 5;
        std::string autoremove;
        for (int i = 0; i < n - casks; ++i) {
            const std::string name = "formula-" + std::to_string(i) + (i % 4 ? "-lib" : "");
            const bool outdated = i % 7 == 0, leaf = i % 3 != 0;
            json += std::string(i ? ",\n" : "\n") + R"({"name":")" + name + R"(","desc":")" + word_name(i) +
                    R"( command-line tools and libraries","versions":{"stable":"2.)" + std::to_string(i % 9 + 1) +
                    R"(.0"},"installed":[{"version":"2.)" + std::to_string(i % 9) + R"(.0","installed_on_request":)" +
                    (leaf ? "true" : "false") + R"(}],"outdated":)" + (outdated ? "true" : "false") + "}";
            if (!leaf && i % 6 == 0) autoremove += name + "\n";
            write_file(prefix / "Cellar" / name / "2.0" / "bin" / "tool", std::string(std::size_t(4096 * (1 + i % 5)), 'b'));
        }
        json += R"(],"casks":[)";
        for (int i = 0; i < casks; ++i) {
            json += std::string(i ? ",\n" : "\n") + R"({"token":"cask-)" + std::to_string(i) + R"(","desc":")" +
                    word_name(i + 7) + R"( for the desktop","version":"5.1","installed":"5.0","outdated":)" +
                    (i % 5 == 0 ? "true" : "false") + "}";
            write_file(prefix / "Caskroom" / ("cask-" + std::to_string(i)) / "5.0" / "app", std::string(8192, 'c'));
        }
        json += "]}\n";
        write_file(root / "info.json", json);
        write_file(root / "autoremove.txt", "==> Would autoremove unneeded formulae:\n" + autoremove);
        write_script(prefix / "bin/brew", "case \"$1\" in\n"
                                          "info) cat '" + (root / "info.json").string() + "' ;;\n"
                                          "autoremove) cat '" + (root / "autoremove.txt").string() + "' ;;\n"
                                          "cleanup) echo 'This operation would free approximately 1.2GB of disk space.' ;;\n"
                                          "esac\n");
        tools::set_override(brew::brew_paths[0], (prefix / "bin/brew").string());
        tools::set_override(brew::brew_paths[1], (root / "none").string());
        tools::set_override(brew::brew_paths[2], (root / "none").string());
    };
    l.start = [](QObject* v, int) { static_cast<views::homebrew::HomebrewView*>(v)->scan(); };
    l.ready = [](QObject* v, int n) {
        const auto& inv = static_cast<views::homebrew::HomebrewView*>(v)->inventory();
        return inv && int(inv->packages.size()) >= n;
    };
    l.amount = [](QObject* v) {
        return std::to_string(static_cast<views::homebrew::HomebrewView*>(v)->rowCount()) + " packages";
    };
    return l;
}

List status_list() {
    List l{"status", 2000, app::Page::Status, "proc-list", {}};
    // Real processes: enough sleeping ones to bring the machine's table to n rows.
    l.prepare = [](const fs::path& root, int n) {
        const int have = processes_with_memory();
        char arg0[] = "sleep", arg1[] = "900";
        char* args[] = {arg0, arg1, nullptr};
        for (int i = have; i < n; ++i) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, args, environ) != 0) break;
            g_children.push_back(pid);
        }
        std::printf("processes: %d on the machine, %zu started\n", have, g_children.size());
        ::setenv("TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR, 1);
        write_script(root / "fake/top", "echo PID MEM POWER\necho PID MEM POWER\n");
        write_script(root / "fake/pmset", "exit 0\n");
        write_script(root / "fake/ioreg", "exit 1\n");
        tools::set_override(tools::top, (root / "fake/top").string());
        tools::set_override(tools::pmset, (root / "fake/pmset").string());
        tools::set_override(tools::ioreg, (root / "fake/ioreg").string());
    };
    l.ready = [](QObject* v, int n) {
        return int(static_cast<views::status::StatusView*>(v)->rows().size()) >= n * 9 / 10;
    };
    l.amount = [](QObject* v) {
        return std::to_string(static_cast<views::status::StatusView*>(v)->visible().size()) + " processes";
    };
    return l;
}

// ---- measuring ------------------------------------------------------------------------------

// The start of the event being handled (a queued call, such as a job's result, or a timer):
// where a view's data arrives.
struct EventStamp : QObject {
    FrameClock* clock;
    qint64 at = -1;
    double cpu = 0;
    explicit EventStamp(FrameClock* c) : clock(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall || e->type() == QEvent::Timer) {
            at = clock->now();
            cpu = thread_ms();
        }
        return false;
    }
};

struct Stats {
    double mean = 0, p95 = 0, max = 0;
    static Stats of(const std::vector<double>& v) { return {tovel::bench::mean(v), percentile(v, 0.95), percentile(v, 1.0)}; }
};

struct Measured {
    std::string label;
    std::string amount;
    double first = -1;  // ms from the data's arrival to the first frame with the list
    double first_cpu = 0;
    double first_frame = 0;  // that frame's own time
    int frames_before = 0;   // frames swapped after the arrival without the list
    Stats tick, tick_cpu, frame;
    int steps = 0;
    int updated = 0;         // ticks during which the view changed (new data came in)
    double updated_max = 0;  // the longest of those
    double step_px = 0;
};

class Bench {
public:
    Bench(QQuickWindow* window, const List& list, int rows)
        : window_(window), list_(list), rows_(rows), frames_(window), stamp_(&frames_) {
        qApp->installEventFilter(&stamp_);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { swapped(); }, Qt::DirectConnection);
    }

    QQuickItem* list_item() {
        if (!list_item_) list_item_ = find_item(window_->contentItem(), QString::fromUtf8(list_.list));
        return list_item_;
    }

    // The list is on screen with its first row made.
    bool shows_rows() {
        QQuickItem* l = list_item();
        if (!l || !l->isVisible() || l->property("count").toInt() <= 0) return false;
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(l, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        return first && first->isVisible();
    }

    // Watches the view (and the views inside it) for the whole data, from now on.
    void arm(QObject* view, std::function<bool()> busy = {}) {
        view_ = view;
        arrival_ = -1;
        first_ = -1;
        frames_before_ = 0;
        need_busy_ = std::move(busy);
        if (!hooked_) {
            hooked_ = true;
            std::vector<views::View*> watched{qobject_cast<views::View*>(view)};
            for (auto* child : view->findChildren<views::View*>()) watched.push_back(child);
            for (auto* w : watched)
                if (w) QObject::connect(w, &views::View::changed, w, [this] { check(); }, Qt::DirectConnection);
        }
        check();
    }

    // From the arrival of the data to the first frame that shows it.
    bool first_frame(Measured& m, int timeout_ms) {
        if (!wait_for([&] { return first_ >= 0; }, timeout_ms)) {
            std::fprintf(stderr, "%s: %s (%s)\n", list_.name, arrival_ < 0 ? "the data did not arrive" : "the list did not show",
                         list_.amount(view_).c_str());
            return false;
        }
        m.first = FrameClock::ms(arrival_, first_);
        m.first_cpu = first_cpu_ - arrival_cpu_;
        m.first_frame = first_frame_ms_;
        m.frames_before = frames_before_;
        // For a profile of the stretch: perf record -k CLOCK_MONOTONIC, perf report --time A,B.
        if (qEnvironmentVariableIsSet("BENCH_MONOTONIC")) {
            const double base = double(frames_.clock.msecsSinceReference()) / 1e3;
            std::fprintf(stderr, "first frame stretch, monotonic: %.6f,%.6f\n", base + double(arrival_) / 1e9,
                         base + double(first_) / 1e9);
        }
        return true;
    }

    // Moves the list one step a frame, down and back up at its ends.
    void scroll(Measured& m, int steps, double step) {
        QQuickItem* l = list_item();
        std::vector<double> ticks, cpus;
        frames_.frames.clear();
        frames_.recording = true;
        double y = l->property("contentY").toDouble();
        double dir = 1;
        for (int i = 0; i < steps; ++i) {
            const double origin = l->property("originY").toDouble();
            const double end = std::max(origin, origin + l->property("contentHeight").toDouble() - l->height());
            y += dir * step;
            if (y >= end) y = end, dir = -1;
            if (y <= origin) y = origin, dir = 1;
            const int before = frames_.swaps, changes = changes_;
            const double cpu0 = thread_ms();
            const qint64 t0 = frames_.now();
            l->setProperty("contentY", y);
            window_->update();
            if (!wait_for([&] { return frames_.swaps > before; }, 5000)) break;
            ticks.push_back(FrameClock::ms(t0, last_swap_));
            cpus.push_back(swap_cpu_ - cpu0);
            if (changes_ != changes) ++m.updated, m.updated_max = std::max(m.updated_max, ticks.back());
        }
        frames_.recording = false;
        m.tick = Stats::of(ticks);
        m.tick_cpu = Stats::of(cpus);
        m.frame = Stats::of(frames_.frames);
        m.steps = int(ticks.size());
        m.step_px = step;
    }

private:
    void check() {
        ++changes_;
        if (arrival_ >= 0 || !view_) return;
        if (need_busy_) {
            if (need_busy_()) need_busy_ = {};
            return;
        }
        if (!list_.ready(view_, rows_)) return;
        arrival_ = stamp_.at;
        arrival_cpu_ = stamp_.cpu;
    }
    void swapped() {
        last_swap_ = frames_.now();
        swap_cpu_ = thread_ms();
        if (arrival_ < 0 || first_ >= 0) return;
        if (!shows_rows()) {
            ++frames_before_;
            return;
        }
        first_ = last_swap_;
        first_cpu_ = swap_cpu_;
        first_frame_ms_ = frames_.last_frame;
    }

    QQuickWindow* window_;
    const List& list_;
    int rows_;
    FrameClock frames_;
    EventStamp stamp_;
    QPointer<QQuickItem> list_item_;
    QObject* view_ = nullptr;
    bool hooked_ = false;
    std::function<bool()> need_busy_;
    qint64 arrival_ = -1, first_ = -1, last_swap_ = -1;
    double arrival_cpu_ = 0, first_cpu_ = 0, swap_cpu_ = 0, first_frame_ms_ = 0;
    int frames_before_ = 0;
    int changes_ = 0;  // the watched views' changes so far
};

void report(const Measured& m) {
    std::printf("%s: %s\n", m.label.c_str(), m.amount.c_str());
    std::printf("  first frame with the list: %.1f ms after the data arrived (%d frame(s) before it without the "
                "list; UI thread CPU %.1f ms; the frame itself %.1f ms)\n",
                m.first, m.frames_before, m.first_cpu, m.first_frame);
    std::printf("  scrolling, %d steps of %.0f px: tick mean %.2f ms, p95 %.2f ms, max %.2f ms; UI CPU a tick mean %.2f "
                "ms, p95 %.2f ms, max %.2f ms; frame alone mean %.2f ms, p95 %.2f ms, max %.2f ms\n",
                m.steps, m.step_px, m.tick.mean, m.tick.p95, m.tick.max, m.tick_cpu.mean, m.tick_cpu.p95, m.tick_cpu.max,
                m.frame.mean, m.frame.p95, m.frame.max);
    std::printf("  ticks during which the view changed: %d, the longest %.2f ms\n", m.updated, m.updated_max);
    std::printf("RESULT list=%s amount=\"%s\" first_ms=%.1f first_cpu_ms=%.1f tick_mean=%.2f tick_p95=%.2f tick_max=%.2f "
                "cpu_mean=%.2f cpu_p95=%.2f cpu_max=%.2f frame_mean=%.2f frame_p95=%.2f frame_max=%.2f steps=%d updated=%d updated_max=%.2f\n",
                m.label.c_str(), m.amount.c_str(), m.first, m.first_cpu, m.tick.mean, m.tick.p95, m.tick.max,
                m.tick_cpu.mean, m.tick_cpu.p95, m.tick_cpu.max, m.frame.mean, m.frame.p95, m.frame.max, m.steps, m.updated,
                m.updated_max);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<List> lists{apps_list(), dupes_list(), analyze_list(), brew_list(), status_list()};
    const List* chosen = nullptr;
    for (const auto& l : lists)
        if (argc > 1 && std::strcmp(argv[1], l.name) == 0) chosen = &l;
    if (!chosen) {
        std::fprintf(stderr, "usage: bench_lists_page apps|dupes|analyze|brew|status [rows] [steps (240)] [step px (48)]\n");
        return 2;
    }
    const List& list = *chosen;
    // An empty or zero amount is the list's own.
    const int rows = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : list.rows;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 240;
    const double step = argc > 4 ? std::atof(argv[4]) : 48;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A requested frame is drawn at once, not after the platform's default 5 ms: ticks are work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    char tmpl[] = "/tmp/tidyvane-bench-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path home = root / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);

    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    list.prepare(root, rows);
    int code = 0;
    {
        QQmlEngine engine;
        QQuickWindow* window = tovel::bench::show_main_window(engine);
        if (!window) {
            end_children();
            return 1;
        }
        {
            Bench bench(window, list, rows);
            tovel::bench::pause_ms(500);
            auto* tovel_app = window->property("shell").value<app::shell::AppShell*>()->app();
            tovel_app->set_page(list.page);
            QObject* view = tovel_app->view_slot(list.page);
            bench.arm(view);
            list.start(view, rows);

            // The first frame once the data is there, then the scroll, when the page has settled.
            const auto measure = [&](const std::string& label) {
                Measured m;
                m.label = label;
                if (!bench.first_frame(m, 180000)) return false;
                wait_for([&] { return list.settled(view); }, 120000);
                tovel::bench::pause_ms(500);
                m.amount = list.amount(view);
                bench.scroll(m, steps, step);
                report(m);
                return true;
            };
            const bool analyze_page = list.page == app::Page::Analyze;
            bool ok = measure(analyze_page ? "analyze-rings" : list.name);
            // The disk page again with the map: the folder measured afresh.
            if (ok && analyze_page) {
                auto* analyze = static_cast<views::analyze::AnalyzeView*>(view);
                analyze->set_viz(views::analyze::Viz::Map);
                tovel::bench::pause_ms(500);
                bench.list_item()->setProperty("contentY", bench.list_item()->property("originY"));
                bench.arm(view, [analyze] { return analyze->folderBusy(); });
                analyze->refresh_folder();
                ok = measure("analyze-map");
            }
            code = ok ? 0 : 1;
        }
        delete window;
        set_window_engine(nullptr);
    }
    end_children();
    fs::remove_all(root);
    return code;
}
