#pragma once
// A Mac-like world for the updater: an installed bundle, a disk image (a tar here), and fakes of
// hdiutil, PlistBuddy, codesign and ditto. curl and shasum are real.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "updater/check.hpp"
#include "updater/install.hpp"

namespace tovel::test {

inline const std::string FAKE_HDIUTIL =
    "case \"$1\" in\n"
    "attach) tar -xf \"$8\" -C \"$7\" 2>/dev/null || { echo ' hdiutil: attach failed - corrupt image ' >&2; exit 1; } ;;\n"
    "detach) rm -rf \"$4\"/* ;;\n"
    "esac\n";
inline const std::string FAKE_CODESIGN =
    "if [ \"$1\" = --verify ]; then [ ! -e \"$4/bad-signature\" ]; exit; fi\n"
    "echo \"Identifier=x\" >&2; echo \"TeamIdentifier=$(cat \"$2/team\" 2>/dev/null || echo 'not set')\" >&2\n";
inline const std::string FAKE_DITTO = "cp -R \"$1\" \"$2\"\n";

// A script body that writes its process id and its child's to `pids`, then never ends.
inline std::string hang(const std::filesystem::path& pids) {
    return "echo $$ >> '" + pids.string() + "'\nsleep 600 &\necho $! >> '" + pids.string() + "'\nwait\n";
}

struct UpdateWorld {
    TempDir root;
    ScopedEnv home{"HOME", (root / "home").string()};
    ToolsReset reset;
    std::filesystem::path apps = root / "Applications";
    std::filesystem::path target = apps / "Tidyvane.app";
    std::filesystem::path image_src = root / "image";
    std::filesystem::path image = root / "Tidyvane-2.0.0.dmg";

    UpdateWorld() {
        bundle(target, "app.tidyvane.Tidyvane", "1.0.2", "old");
        updater::set_executable_path(target / "Contents/MacOS/tidyvane");
        app("Tidyvane.app", "app.tidyvane.Tidyvane", "2.0.0");
        const auto bin = root / "bin";
        tools::set_override(tools::hdiutil, write_script(bin / "hdiutil", FAKE_HDIUTIL).string());
        tools::set_override(tools::plistbuddy, write_script(bin / "PlistBuddy",
            "key=\"${2#Print :}\"; sed -n \"s/^$key=//p\" \"$3\"\n").string());
        tools::set_override(tools::codesign, write_script(bin / "codesign", FAKE_CODESIGN).string());
        tools::set_override(tools::ditto, write_script(bin / "ditto", FAKE_DITTO).string());
    }
    ~UpdateWorld() { updater::set_executable_path(std::nullopt); }

    // A whole bundle at `at`: its Info.plist keys, the executable they name, a resource.
    static void bundle(const std::filesystem::path& at, const std::string& id, const std::string& version,
                       const std::string& executable) {
        write_file(at / "Contents/Info.plist", "CFBundleIdentifier=" + id + "\nCFBundleShortVersionString=" +
                                                   version + "\nCFBundleExecutable=tidyvane\n");
        write_file(at / "Contents/MacOS/tidyvane", executable);
        std::filesystem::permissions(at / "Contents/MacOS/tidyvane", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        write_file(at / "Contents/Resources/engine.dat", std::string(4096, 'e'));
    }
    // An app in the image.
    void app(const std::string& name, const std::string& id, const std::string& version) {
        bundle(image_src / name, id, version, "new");
    }
    // Packs the image and describes it as a release.
    updater::Release release() {
        auto packed = proc::run("/bin/tar", {"-cf", image.string(), "-C", image_src.string(), "."});
        (void)packed;
        auto sum = proc::run_text("/usr/bin/sha256sum", {image.string()});
        updater::Release r;
        r.version = "2.0.0";
        r.url = "file://" + image.string();
        r.sha256 = sum ? sum->out.substr(0, 64) : "";
        r.size = std::filesystem::file_size(image);
        return r;
    }
    std::filesystem::path cache() const { return root / "home/Library/Caches/Tidyvane/updates"; }
    std::filesystem::path staged() const { return apps / ".Tidyvane-2.0.0.app"; }
};

}  // namespace tovel::test
