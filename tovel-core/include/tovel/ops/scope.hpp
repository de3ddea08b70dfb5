#pragma once
// What each road that acts on a tool's listing is for, and the user's own places, which are no
// listing's whatever road lists them. Every judgement is made in every spelling of a path and
// where it really lies: the folders above resolved, a trailing separator or "/." judged as the
// entry it names.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/ops/listed.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/ops/place_index.hpp"

namespace tovel::ops {

// What one of the user's own places holds.
enum class Own : unsigned {
    Documents = 1,
    CloudDocuments = 2,
    Secrets = 4,           // keys, sign-ins, cookies
    MailAndMessages = 8,
    Settings = 16,         // kept by the clean; an uninstall moves an app's own preferences
};
using OwnKinds = unsigned;
inline constexpr OwnKinds own(Own kind) { return static_cast<OwnKinds>(kind); }
// What no road that acts on a listing takes: everything but settings.
inline constexpr OwnKinds USERS_FILES =
    own(Own::Documents) | own(Own::CloudDocuments) | own(Own::Secrets) | own(Own::MailAndMessages);
// What the clean keeps besides: settings too.
inline constexpr OwnKinds CLEAN_KEEPS = USERS_FILES | own(Own::Settings);
// What Purge never takes, even inside one of its roots (projects in Documents are its own).
inline constexpr OwnKinds PURGE_KEEPS = own(Own::CloudDocuments) | own(Own::Secrets) | own(Own::MailAndMessages);

struct OwnPlace {
    std::string_view where;  // below the home folder, or a full path
    Own kind;
};
inline constexpr OwnPlace OWN_PLACES[] = {
    {"Documents", Own::Documents},
    {"Desktop", Own::Documents},
    {"Pictures", Own::Documents},
    {"Movies", Own::Documents},
    {"Music", Own::Documents},
    {"Public", Own::Documents},
    {"Downloads", Own::Documents},
    {"/Users/Shared", Own::Documents},
    {"Library/Mobile Documents", Own::CloudDocuments},
    {"Library/CloudStorage", Own::CloudDocuments},
    {".ssh", Own::Secrets},
    {".gnupg", Own::Secrets},
    {"Library/Keychains", Own::Secrets},
    {"Library/Cookies", Own::Secrets},
    {"Library/Mail", Own::MailAndMessages},
    {"Library/Messages", Own::MailAndMessages},
    {"Library/Preferences", Own::Settings},
};

// The user's own places of some kinds, met as PlaceIndex meets places.
class OwnPlaces {
public:
    OwnPlaces(const std::filesystem::path& home, OwnKinds kinds);
    // Why `path` is no listing's: "it is in ~/Documents, where your own files are". A link there
    // stands for what it reaches. None for what is none of them.
    std::optional<std::string> reason(const std::filesystem::path& path) const;

private:
    struct Place {
        std::string shown;  // "~/Documents"
        Own kind;
    };
    std::vector<Place> places_;
    PlaceIndex index_;
};

// The same, made for one question.
std::optional<std::string> users_own(const std::filesystem::path& path, const std::filesystem::path& home,
                                     OwnKinds kinds);

// The entry a listed path names: repeated separators, "." components and a trailing separator
// dropped, so "Foo/", "Foo/." and "Foo//" name Foo itself (a link there is the link). Spelling
// only; ".." stays.
std::filesystem::path entry_of(const std::filesystem::path& listed);

inline constexpr std::string_view NOT_A_CACHE_PLACE = "it is not in a place where apps keep caches and logs";
inline constexpr std::string_view LINK_LEADS_OUT = "a link on its way leads outside your home folder";
inline constexpr std::string_view PLACE_UNTOLD = "where it really lies could not be told";
inline constexpr std::string_view OUTSIDE_PURGE_ROOTS = "it is outside your Purge scan roots";
inline constexpr std::string_view NOT_AN_APP_BUNDLE = "it is not an application bundle";

// A listed row judged where the road will act on it.
struct Judged {
    std::filesystem::path entry;  // the entry the listing names (entry_of)
    RealPlace place;              // where it really lies
    bool elsewhere = false;       // that is not where it is listed: rows and questions name `place.path`
    std::optional<std::string> refused;
};

// The clean removes caches and logs for good: in the home, below the folders of its Library
// (~/Library/Caches/x, not ~/Library/Caches) or inside a hidden folder (~/.npm/_cacache); outside
// it, below /Library's folders and in the system's variable and temporary folders. Never the
// user's own files or settings, a shared folder or the home, judged as listed and where it really
// lies. A link above the row is followed only into such a place in the home, or onto another
// volume (a whole cache folder kept on another disk), named where it leads. Reads the file system.
// `own`: the home's OwnPlaces of CLEAN_KEEPS, made once for a listing's rows.
Judged judge_clean(const std::filesystem::path& listed, const std::filesystem::path& home, const OwnPlaces& own);
Judged judge_clean(const std::filesystem::path& listed, const std::filesystem::path& home);

// The roots a Purge search uses, as the tool reads them: the purge paths file's entries that read
// one way ("~", "$HOME" and "${HOME}" made the home), or, when the file lists none, the tool's
// defaults as `defaults` gives them, made full paths alike. Why they cannot be told when the file
// cannot be read, or the defaults cannot be had or are none. Reads the file; `defaults` may run
// the tool.
inline constexpr std::string_view PURGE_ROOTS_UNREAD = "your Purge scan roots could not be read";
using PurgeDefaults = std::function<std::expected<std::vector<std::string>, std::string>()>;
std::expected<std::vector<std::filesystem::path>, std::string> purge_roots(const std::filesystem::path& home,
                                                                           const PurgeDefaults& defaults);

// Purge moves project build folders inside the roots its search used (each met where it really
// lies, below it, not the root itself), never the user's cloud documents, secrets, mail or
// messages, a shared folder or the home, even inside a root. Reads the file system.
// `own`: the home's OwnPlaces of PURGE_KEEPS, made once for a listing's rows.
Judged judge_purge(const std::filesystem::path& listed, const std::filesystem::path& home,
                   const std::vector<std::filesystem::path>& roots, const OwnPlaces& own);
Judged judge_purge(const std::filesystem::path& listed, const std::filesystem::path& home,
                   const std::vector<std::filesystem::path>& roots);

}  // namespace tovel::ops
