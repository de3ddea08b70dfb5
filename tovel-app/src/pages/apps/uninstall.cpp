#include "pages/apps/uninstall.hpp"

#include <algorithm>
#include <set>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/icons.hpp"
#include "kit/tasks.hpp"
#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/outcome.hpp"
#include "tovel/process.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/text.hpp"
#include "tovel/names.hpp"

namespace tovel::views::apps {
namespace fs = std::filesystem;

namespace {

using names::within;

const Owner* find_owner(const std::vector<Owner>& staying, const auto& pred) {
    const auto it = std::ranges::find_if(staying, pred);
    return it != staying.end() ? &*it : nullptr;
}

}  // namespace

std::vector<Owner> system_apps(const std::vector<fs::path>& folders) {
    std::vector<Owner> out;
    for (const auto& folder : folders)
        for (const auto& app : leftovers::apps_in(folder, 2))
            out.push_back({app.string(), icons::plist_value(app.string(), "CFBundleIdentifier").value_or(""),
                           app.stem().string()});
    return out;
}

std::optional<Owner> owner_of(const fs::path& planned, const std::vector<Owner>& staying,
                              const std::vector<Owner>& removing) {
    if (const Owner* o = find_owner(staying, [&](const Owner& s) {
            return !s.path.empty() && (within(planned, s.path) || within(s.path, planned));
        }))
        return *o;
    std::set<std::string> removed_ids;
    for (const auto& r : removing)
        if (!r.bundle_id.empty()) removed_ids.insert(names::fold(r.bundle_id));
    // The nearest owner decides: of the apps whose identifier `id` is or lies below, the one whose
    // identifier is longest (a staying one where two are as near); a removed one answers null.
    // Where none is, a staying app whose identifier lies below `id` claims it: a parent of its own.
    const auto claimant = [&](std::string_view id) -> std::optional<const Owner*> {
        const std::string folded = names::fold(id);
        std::optional<const Owner*> best;
        std::size_t depth = 0;
        for (const bool stays : {true, false})
            for (const auto& a : stays ? staying : removing) {
                const std::string x = names::fold(a.bundle_id);
                if (x.empty() || !names::folded_id_within(folded, x)) continue;
                const std::size_t d = std::size_t(std::ranges::count(x, '.')) + 1;
                if (d > depth) {
                    best = stays ? &a : nullptr;
                    depth = d;
                }
            }
        if (best) return best;
        if (const Owner* o = find_owner(staying, [&](const Owner& s) {
                return !s.bundle_id.empty() && names::folded_id_within(names::fold(s.bundle_id), folded);
            }))
            return o;
        return std::nullopt;
    };
    for (const auto& part : planned) {
        const auto id = leftovers::bundle_id_of(part.string());
        if (!id) {
            // An identifier the parser does not read (letters beyond ASCII) is still a staying
            // app's own in any case or Unicode form.
            const std::string spelled = leftovers::id_spelling(part.string());
            if (spelled.find('.') == std::string::npos) continue;
            if (const auto o = claimant(spelled); o && *o) return **o;
            continue;
        }
        if (const auto o = claimant(*id)) {
            if (*o) return **o;
            continue;  // the removed app's own
        }
        if (leftovers::owned_by_id(*id, removed_ids)) continue;
        const std::string vendor = leftovers::vendor(*id);
        if (const Owner* o = find_owner(staying, [&](const Owner& s) {
                return !s.bundle_id.empty() && leftovers::vendor(s.bundle_id) == vendor;
            }))
            return *o;
    }
    const std::string name = planned.filename().string();
    if (const Owner* o = find_owner(staying, [&](const Owner& s) { return !name.empty() && names::same(s.name, name); }))
        return *o;
    return std::nullopt;
}

bool belongs_to_macos(const fs::path& planned) {
    return std::ranges::any_of(planned, [](const fs::path& part) {
        const auto id = leftovers::bundle_id_of(part.string());
        return id && leftovers::owned_by_macos(*id);
    });
}

std::vector<ops::ListedPath> removal_list(const std::string& bundle, const ops::UninstallPlan& plan,
                                         const fs::path& home, std::vector<Left>* refused) {
    std::vector<ops::ListedPath> list{{fs::path(bundle), std::nullopt}};
    for (const auto& file : plan.files) {
        // Exactly as planned: a space at either end belongs to the name.
        const std::string_view typed = file.path;
        if (typed.starts_with("Review only")) continue;
        fs::path p = ops::join_home(typed, home);
        if (!p.is_absolute()) {
            if (refused) refused->push_back({p, "not a full path"});
            continue;
        }
        if (std::ranges::any_of(list, [&](const ops::ListedPath& l) { return l.path == p; })) continue;
        list.push_back({std::move(p), file.refused});
    }
    return list;
}

std::optional<ops::UninstallPlan> tool_plan(const std::string& uninstall_name) {
    const fs::path home = kit::home_or_root();
    auto plan = views::kit::with_cli([&](const cli::TovelCli& tool) { return tool.uninstall_plan(uninstall_name, home); });
    if (!plan) return std::nullopt;
    return std::move(*plan);
}

namespace {

// Notes where a planned path really lies when that is not where it is named.
void note_lies(Planned& planned, const fs::path& path) {
    const auto real = ops::real_parents(path);
    if (real && ops::volume_key(*real) != ops::volume_key(path)) planned.lies[ops::path_key(path)] = *real;
}

// The staying applications as the ownership test meets them: each bundle as listed, and where it
// really is when that differs, so a plan line is met wherever either spelling of it lies.
std::vector<Owner> met_where_they_lie(std::vector<Owner> owners) {
    const std::size_t listed = owners.size();
    for (std::size_t i = 0; i < listed; ++i)
        if (const auto real = ops::real_path(owners[i].path); real && ops::path_key(*real) != ops::path_key(owners[i].path)) {
            Owner o = owners[i];
            o.path = real->string();
            owners.push_back(std::move(o));
        }
    return owners;
}

// The staying application whose bundle a path is, lies in or holds, as spelled or where it lies.
std::optional<Owner> bundle_owner(const fs::path& path, const std::vector<Owner>& owners) {
    std::vector<fs::path> spellings{path};
    if (const auto real = ops::real_parents(path)) spellings.push_back(*real);
    for (const auto& o : owners)
        for (const auto& p : spellings)
            if (!o.path.empty() && (within(p, o.path) || within(o.path, p))) return o;
    return std::nullopt;
}

// Whether an identifier is a removed app's own or below it (its helpers'), folded.
bool removed_own(std::string_view id, const std::set<std::string>& removed_ids) {
    const std::string folded = names::fold(id);
    return std::ranges::any_of(removed_ids, [&](const std::string& r) { return names::folded_id_within(folded, r); });
}

// The first identifier on a path's way, if it names one: whose place it is.
std::optional<std::string> first_id(const fs::path& path) {
    for (const auto& part : path)
        if (auto id = leftovers::bundle_id_of(part.string())) return id;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> known_app_size(const AppInfo& a) {
    if (const auto measured = kit::known_size(a.app_size)) return measured;
    return kit::known_size(a.app.size_bytes());
}

Planned uninstall_items(const std::vector<Chosen>& chosen, const std::vector<Owner>& staying,
                        const std::vector<fs::path>& system_folders, const PlanSource& plan,
                        const leftovers::Installed& installed, const kit::WorkProgress& progress,
                        std::stop_token stop) {
    const fs::path home = kit::home_or_root();
    std::vector<Owner> removing;
    // The chosen bundles as the entries they are: on a volume that tells case, "Foo.app" and
    // "foo.app" are two applications.
    ops::Entries picked;
    for (const auto& c : chosen) {
        removing.push_back({c.info.app.path, c.info.app.bundle_id, c.info.app.name});
        picked.insert(c.info.app.path);
    }
    const auto chosen_bundle = [&](const fs::path& path) { return picked.contains(path); };
    std::vector<Owner> owners;
    for (const auto& o : staying)
        if (!chosen_bundle(o.path)) owners.push_back(o);
    for (auto& o : system_apps(system_folders))
        if (!chosen_bundle(o.path)) owners.push_back(std::move(o));
    owners = met_where_they_lie(std::move(owners));

    // The user's own places worked out once for every line, and the mounts read once.
    const ops::AppScope app_scope(home);
    const files::MountTableScope mounts;
    // Each application's bundle rows, judged before any plan line, so that what a link leads to
    // counts as removed for every plan.
    ops::Entries bundles = picked;
    std::vector<std::vector<ops::BundleRow>> rows_of;
    for (const auto& c : chosen) {
        auto rows = app_scope.bundle_rows(c.info.app.path);
        for (const auto& r : rows)
            if (r.target && !r.refused && !bundle_owner(r.path, owners)) bundles.insert(r.path);
        rows_of.push_back(std::move(rows));
    }
    const auto removed = [&](const fs::path& path) { return bundles.contains(path); };

    // The installed apps the clean and Leftovers know own what a line names of theirs too: each
    // where it is, but the removed bundles and what lies in them (their helpers). An identifier
    // known without its bundle stays an owner unless it is a removed app's or below one.
    std::set<std::string> removed_ids;
    for (const auto& r : removing)
        if (!r.bundle_id.empty()) removed_ids.insert(names::fold(r.bundle_id));
    const ops::InstalledApps known = ops::installed_apps_of(installed);
    ops::Places removed_bundles;
    for (const auto& r : removing) removed_bundles.insert(r.path);
    const auto in_removed = [&](const fs::path& bundle) {
        for (fs::path at = bundle; at.has_relative_path(); at = at.parent_path())
            if (removed_bundles.contains(at)) return true;
        return false;
    };
    std::set<std::string> placed;
    for (const auto& [bundle, id] : installed.bundles) {
        placed.insert(id);
        if (in_removed(bundle)) continue;
        const auto name = known.names.find(id);
        owners.push_back({bundle.string(), id, name != known.names.end() ? name->second : id});
    }
    for (const auto& id : known.ids)
        if (!placed.contains(id) && !removed_own(id, removed_ids)) owners.push_back({{}, id, id});
    // Their folders, by identifier, name or profile folder: a line that is, lies in or holds one stays.
    std::vector<ops::StayingFolders::App> staying_apps;
    for (const auto& o : owners)
        staying_apps.push_back({o.bundle_id, o.name, !o.bundle_id.empty() && leftovers::owned_by_macos(o.bundle_id)});
    const ops::StayingFolders staying_folders(staying_apps);
    const std::size_t below_home = names::fold_parts(home).size();
    // While that set is not whole, a line of an app it may lack is not taken on a guess.
    const auto unsure = [&](const fs::path& path) -> std::optional<std::string> {
        const auto id = known.unread ? first_id(path) : std::nullopt;
        if (!id || removed_own(*id, removed_ids)) return std::nullopt;
        return std::string(MAY_BE_INSTALLED) + " (" + *id + "): the installed apps could not all be read (" +
               *known.unread + ")";
    };

    Planned planned;
    // Each spelling once; each entry that goes once, however the plan spells it, and two entries
    // spelled alike ("Foo" and "foo" where the volume tells case) are two. A spelling left alone
    // takes no place: another spelling of it is judged on its own.
    std::set<std::string> spelled;
    ops::Entries going;
    const auto trashes = ops::trash_folders(home);
    const auto kept = ops::KeptPlaces::of_home(home);
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        if (stop.stop_requested()) break;
        const Chosen& c = chosen[n];
        progress.begin(c.info.app.name);
        const auto got = plan ? plan(c.info.app.uninstall_name) : std::nullopt;
        if (plan && !got) planned.unplanned.push_back(c.info.app.path);
        const auto list = removal_list(c.info.app.path, got.value_or(ops::UninstallPlan{}), home, &planned.refused);
        const std::string& key = c.info.app.path;
        // Only what is the app's own goes: never the home, a folder every app shares or one
        // holding those, however the tool spells it.
        // A bundle that is no longer what was found is said to have changed, by the move.
        const fs::path bundle = ops::listed_entry(list.front().path);
        note_lies(planned, bundle);
        spelled.insert(ops::path_key(bundle));
        const bool changed = c.found && kit::changed_since(*c.found, bundle);
        for (const auto& row : changed ? std::vector<ops::BundleRow>{{bundle}} : rows_of[n]) {
            if (!row.target) {
                // A folder the list calls a bundle that holds, or lies in, another application
                // or the user's own would take it along.
                std::optional<std::string> why = row.refused;
                if (!why && !changed) why = app_scope.held(row.path, removed);
                if (why) {
                    planned.refused.push_back({row.path, std::move(*why)});
                    continue;
                }
                // A link takes nearly nothing; the bundle it leads to is measured on its own.
                const bool link = rows_of[n].size() > 1 && !changed;
                planned.items.push_back({key, row.path, link ? 0 : known_app_size(c.info).value_or(0), c.found});
                planned.bundles.push_back({key, row.path, c.found, known_app_size(c.info),
                                           c.info.app_partial && kit::known_size(c.info.app_size).has_value(), link});
                going.insert(row.path);
                continue;
            }
            // The bundle a link leads to: judged as a bundle of its own where it is; one chosen
            // itself goes as its own item.
            note_lies(planned, row.path);
            if (chosen_bundle(row.path) || !spelled.insert(ops::path_key(row.path)).second || going.contains(row.path)) continue;
            std::optional<std::string> why = row.refused;
            if (!why) why = ops::trash_refusal(row.path, trashes);
            if (!why) why = kept.reason(row.path);
            const auto owner = why ? std::nullopt : bundle_owner(row.path, owners);
            if (!why && !owner) why = app_scope.held(row.path, removed);
            if (why) {
                planned.refused.push_back({row.path, std::move(*why)});
            } else if (owner) {
                planned.kept.push_back({row.path, owner->name});
            } else {
                const auto usage = ops::du(row.path);
                const auto bytes = usage ? usage->bytes : std::nullopt;
                auto item = kit::listed_item(key, row.path, bytes.value_or(0));
                item.floor = !kit::known_size(bytes) || (usage && usage->partial());
                planned.bundles.push_back({key, row.path, item.found, bytes, usage && usage->partial()});
                planned.items.push_back(std::move(item));
                going.insert(row.path);
            }
        }
        for (std::size_t i = 1; i < list.size(); ++i) {
            // The entry the line names: "Foo/" would hand a mover the folder a link Foo leads to.
            const fs::path path = ops::listed_entry(list[i].path);
            note_lies(planned, path);
            // A refused line is kept as it is, with its reason: never moved, and it takes no
            // place another line of the plan could name.
            if (list[i].refused) {
                planned.items.push_back(kit::listed_item(key, path, 0, list[i].refused));
                continue;
            }
            // Another chosen bundle goes as its own item, as it was found; each place once.
            if (removed(path) || !spelled.insert(ops::path_key(path)).second || going.contains(path)) continue;
            // What lies in the Trash is already on its way out; what holds one never goes whole.
            if (auto why = ops::trash_refusal(path, trashes)) {
                planned.refused.push_back({path, std::move(*why)});
                continue;
            }
            // Its own cookie file is its own entry; every other cookie stays the user's.
            if (auto why = app_scope.outside_of(path, c.info.app.bundle_id)) {
                planned.refused.push_back({path, std::move(*why)});
                continue;
            }
            // What the app shows as kept stays, whichever plan lists it.
            if (auto why = kept.reason(path)) {
                planned.refused.push_back({path, std::move(*why)});
                continue;
            }
            // A line naming nothing there names nothing to move: shown with why, never going.
            if (auto why = ops::not_there(path)) {
                planned.refused.push_back({path, std::move(*why)});
                continue;
            }
            // Another application, wherever it lies, goes only when it is chosen itself; nor does
            // a line go that holds the user's own, another user's home or a staying app's folder.
            if (auto why = app_scope.held(path, removed, &staying_folders)) {
                planned.refused.push_back({path, std::move(*why)});
                continue;
            }
            // Apple's files stay because they are the system's, whichever app claims the id too;
            // as named and where they really lie.
            const auto real = planned.lies.find(ops::path_key(path));
            const auto owner = [&]() -> std::optional<Owner> {
                const fs::path* real_path = real != planned.lies.end() ? &real->second : nullptr;
                for (const fs::path* at : {&path, real_path}) {
                    if (!at) continue;
                    if (auto o = owner_of(*at, owners, removing)) return o;
                    if (auto name = staying_folders.owner_on_way(*at, below_home)) return Owner{{}, {}, std::move(*name)};
                }
                return std::nullopt;
            };
            const auto unsure_here = [&] {
                auto why = unsure(path);
                if (!why && real != planned.lies.end()) why = unsure(real->second);
                return why;
            };
            if (belongs_to_macos(path) || (real != planned.lies.end() && belongs_to_macos(real->second)))
                planned.kept.push_back({path, "macOS", true});
            else if (auto o = owner())
                planned.kept.push_back({path, o->name});
            else if (auto why = unsure_here())
                planned.refused.push_back({path, std::move(*why)});
            else if (going.insert(path))
                planned.items.push_back(kit::listed_item(key, path, 0));
        }
        progress.finish_item(0);
    }
    return planned;
}

UninstallResult uninstall_result(const kit::TrashReport& report, const std::vector<Chosen>& chosen,
                                 const std::vector<BundleItem>& bundles, std::vector<Kept> kept) {
    UninstallResult result;
    result.trashed = report.moved_paths();
    result.kept = std::move(kept);
    const auto result_of = [&](const BundleItem& b) -> const kit::TrashResult* {
        const auto it = std::ranges::find_if(report.items, [&](const kit::TrashResult& r) {
            return r.key == b.key && r.path == b.path;
        });
        return it == report.items.end() ? nullptr : &*it;
    };
    for (const auto& c : chosen) {
        // A move the stop ended under way may have taken part of what it moved.
        bool some = false, cut = false, stopped = false, begun = false;
        for (const auto& r : report.items) {
            if (r.key != c.info.app.path) continue;
            some = some || r.moved;
            cut = cut || r.partly();
            const bool halted = !r.moved && r.how == kit::Unmoved::Stopped;
            stopped = stopped || halted;
            begun = begun || (halted && r.reason != kit::STOPPED_BEFORE_MOVE);
        }
        if (cut || (stopped && some))
            result.partly.push_back(c.info.app.name);
        else if (stopped)
            (begun ? result.not_moved : result.not_started).push_back(c.info.app.name);
        // Only a bundle row the system refused for lack of permission goes to an administrator,
        // as it was found: a stop, a change since it was found or any other failure is never
        // handed on, nor anything but the bundle.
        bool handed = false;
        for (const auto& b : bundles) {
            if (b.key != c.info.app.path || !b.found) continue;
            const kit::TrashResult* r = result_of(b);
            if (!r || r->moved || r->how != kit::Unmoved::Failed || !ops::refused_for_permission(r->detail)) continue;
            result.to_admin.push_back({b.path, *b.found});
            handed = true;
        }
        if (handed) result.needs_admin.push_back(c.info.app.uninstall_name);
    }
    for (const auto& r : report.items) {
        if (r.moved || r.how != kit::Unmoved::Failed) continue;
        const bool handed_on = std::ranges::any_of(bundles, [&](const BundleItem& b) {
            return b.key == r.key && b.path == r.path &&
                   std::ranges::any_of(result.to_admin, [&](const kit::AdminMove& m) { return m.path == b.path; });
        });
        if (!handed_on) result.failed.push_back({r.path, r.reason});
    }
    return result;
}

std::string going_size(const Planned& planned) {
    kit::SizeSum sum;
    std::size_t counted = 0;
    for (const auto& b : planned.bundles) {
        if (b.link) continue;
        sum.add(b.bytes, b.partial && kit::known_size(b.bytes));
        ++counted;
    }
    if (sum.unknown && sum.unknown == counted) return std::string(kit::NO_FIGURE);
    return sum.text();
}

std::string uninstall_note(const Planned& planned) {
    const bool any = std::ranges::any_of(planned.items, [](const kit::TrashItem& i) { return !i.refused; });
    if (!planned.bundles.empty())
        return going_size(planned) +
               " of apps plus their caches, preferences and support files go to the Trash, so you can restore them. "
               "Quit the apps first. Items that need admin rights open in Terminal.";
    if (any)
        return "No app goes: each is left alone, as listed above. What is listed as going goes to the Trash, so you "
               "can restore it.";
    return "Nothing goes to the Trash: everything planned is left alone, as listed above.";
}

namespace {

std::vector<tovel::outcome::Left> shown(const std::vector<Left>& list) {
    std::vector<tovel::outcome::Left> out;
    for (const auto& l : list) out.push_back({ops::tilde_path(l.path, kit::home_or_root()), l.reason});
    return out;
}

}  // namespace

std::string uninstall_question(const std::vector<std::string>& names, const Planned& planned) {
    const fs::path home = kit::home_or_root();
    const auto path_text = [&](const fs::path& p) { return kit::name_line(ops::tilde_path(p, home)); };
    // A path with where it really lies, when that differs, and why it is left alone, if it is.
    const auto line = [&](const fs::path& p, const std::string& why) {
        std::vector<std::string> notes;
        if (const auto real = planned.lies.find(ops::path_key(p)); real != planned.lies.end())
            notes.push_back("through a link: " + path_text(real->second));
        if (!why.empty()) notes.push_back(why);
        return notes.empty() ? path_text(p) : path_text(p) + " (" + text::join(notes, "; ") + ")";
    };
    std::vector<std::string> going, left;
    for (const auto& i : planned.items) {
        if (i.refused)
            left.push_back(line(i.path, kit::name_line(*i.refused)));
        else
            going.push_back(line(i.path, {}));
    }
    for (const auto& r : planned.refused) left.push_back(line(r.path, kit::name_line(r.reason)));
    for (const auto& k : planned.kept)
        left.push_back(line(k.path, k.macos ? std::string("it belongs to macOS") : kit::name_line(k.owner) + " uses it"));
    std::string body = kit::middle_truncate(text::join(names, ", "), 240);
    const auto list = [&](const char* what, const std::vector<std::string>& parts) {
        if (!parts.empty())
            body += "\n" + std::string(what) + " (" + std::to_string(parts.size()) + "): " +
                    kit::middle_truncate(text::join(parts, ", "), 400);
    };
    list("Going to the Trash", going);
    list("Left alone", left);
    return body;
}

std::string uninstall_status(const UninstallResult& result, const std::optional<std::string>& hand_off_failure) {
    std::string line = "Moved " + std::to_string(result.trashed.size()) + " item(s) to the Trash.";
    if (!result.failed.empty())
        line += " " + std::to_string(result.failed.size()) + " could not be moved: " +
                tovel::outcome::left(shown(result.failed)) + ".";
    if (!result.refused.empty())
        line += " Left " + std::to_string(result.refused.size()) + " planned item(s) alone: " +
                tovel::outcome::left(shown(result.refused)) + ".";
    std::vector<std::string> owners;
    std::size_t by_apps = 0, by_macos = 0;
    for (const auto& k : result.kept) {
        if (k.macos) {
            ++by_macos;
            continue;
        }
        ++by_apps;
        if (std::ranges::find(owners, k.owner) == owners.end()) owners.push_back(k.owner);
    }
    if (by_apps)
        line += " Kept " + std::to_string(by_apps) + " item(s) that other apps use: " + tovel::outcome::names(owners) + ".";
    if (by_macos) line += " Kept " + std::to_string(by_macos) + " item(s) that belong to macOS.";
    line += tovel::outcome::stopped_parts(result.partly, {});
    if (!result.not_moved.empty())
        line += " Not moved (stopped): " + tovel::outcome::names(result.not_moved) + ".";
    line += tovel::outcome::stopped_parts({}, result.not_started);
    if (!result.unplanned.empty())
        line += " Support files could not be listed, so only the app went: " + tovel::outcome::names(result.unplanned) + ".";
    if (!result.needs_admin.empty() && result.stopped)
        line += " Needs admin rights, " + std::string(tovel::outcome::NOT_OPENED) + ": " + tovel::outcome::names(result.needs_admin);
    else if (!result.needs_admin.empty() && hand_off_failure)
        line += " Needs admin rights: " + tovel::outcome::names(result.needs_admin) + ". " + *hand_off_failure;
    else if (!result.needs_admin.empty())
        line += std::string(" Needs admin rights, opened in Terminal to move ") +
                (result.needs_admin.size() == 1 ? "the app" : "the apps") + " alone to the Trash: " +
                tovel::outcome::names(result.needs_admin);
    return line;
}

}  // namespace tovel::views::apps
