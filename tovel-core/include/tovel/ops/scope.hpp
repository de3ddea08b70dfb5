#pragma once
// What each road that acts on a tool's listing is for, and the user's own places, which are no
// listing's whatever road lists them. Every judgement is made in every spelling of a path and
// where it really lies: the folders above resolved, a trailing separator or "/." judged as the
// entry it names.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/kinds.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/ops/place_index.hpp"
#include "tovel/process.hpp"

namespace tovel::ops {

// What an AI tool's own folder is named, letter case aside: the folder's whole name, or whole words
// of it, its words parted by what is neither a letter nor a digit ("~/.ollama", "~/.cache/lm-studio",
// "~/Library/Application Support/LM Studio", "~/Library/Caches/com.anthropic.claudefordesktop",
// "~/.config/github-copilot"), never letters inside a longer word ("django", "Cursory"). In the
// home a top folder, a folder of ~/Library's folders or of ~/.cache, ~/.config or ~/.local/share;
// elsewhere any folder on the way below what it shares with the home's (in_ai_tool). What it keeps
// as models and conversations is the user's own wherever it lies, while a package's code of the
// same names (in a project's node_modules, a package cache) is not.
inline constexpr std::string_view AI_TOOLS[] = {
    "lm-studio", "lmstudio", "ollama",   "gpt4all", "nomic.ai", "jan",        "msty",     "huggingface",
    "llama",     "openai",   "chatgpt",  "anthropic", "claude", "codex",      "gemini",   "cursor",
    "windsurf",  "copilot",  "codeium",  "aider",   "cline",    "perplexity", "deepseek", "mistral",
    "comfyui",   "diffusionbee", "continue",
};
// Whether `at` is an AI tool's own folder or lies in one, where AI_TOOLS says: never by the name of
// the home or of a folder above it.
bool in_ai_tool(const Spelled& at, const std::vector<std::vector<std::string>>& homes);

// What one of the user's own places holds, so each road keeps what it must.
enum class Own : unsigned {
    Documents = 1,
    CloudDocuments = 2,
    Secrets = 4,           // keys, sign-ins, cookies, credentials, keyrings, password stores, wallets
    MailAndMessages = 8,   // mail, messages and mail profiles
    Settings = 16,         // kept by the clean; an uninstall moves an app's own preferences
    PersonalData = 32,     // contacts, calendars, notes, photos, browsing history, bookmarks and profiles
    ModelsAndConversations = 64,  // an AI tool's local models and conversations, kept by the clean
    // What an app keeps of the user's sessions (cookies, web storage, saved sign-ins, history,
    // bookmarks, a browser's profiles): its own inside its entry, which goes with it to the Trash.
    AppState = 128,
};
using OwnKinds = unsigned;
inline constexpr OwnKinds own(Own kind) { return static_cast<OwnKinds>(kind); }
// What no road that acts on a listing takes: everything but settings.
inline constexpr OwnKinds USERS_FILES = own(Own::Documents) | own(Own::CloudDocuments) | own(Own::Secrets) |
                                        own(Own::MailAndMessages) | own(Own::PersonalData) | own(Own::AppState);
// What an app's own entry that moves to the Trash (Leftovers, an uninstall) stays for: the user's
// beyond any app, local models and conversations among them; the app's state and settings go with it.
inline constexpr OwnKinds APP_ENTRY_KEEPS = (USERS_FILES | own(Own::ModelsAndConversations)) & ~own(Own::AppState);
// What the clean keeps besides: settings, local models and conversations too.
inline constexpr OwnKinds CLEAN_KEEPS = USERS_FILES | own(Own::Settings) | own(Own::ModelsAndConversations);
// What the clean keeps of an app that is gone (an App leftovers row): its settings go with it.
inline constexpr OwnKinds LEFTOVER_KEEPS = CLEAN_KEEPS & ~own(Own::Settings);
// What Purge keeps, even inside one of its roots: the user's files, settings, local models and
// conversations, but documents (projects there are its own). A root in one of these places stands
// for itself (judge_purge); secrets never do.
inline constexpr OwnKinds PURGE_KEEPS =
    (USERS_FILES | own(Own::Settings) | own(Own::ModelsAndConversations)) & ~own(Own::Documents);

// How an own place is met: as one place (below the home, or a full path), or by the names on its
// way that make it what it is wherever it lies (any home, any volume).
enum class Met { Place, Name, NameEnd, NameInAiTool };

// What tells a place met by its name as the user's. Inside what a tool downloaded or built
// (tools_zone) a name decides nothing; a form still does: a model file by its format, and a
// repository's own folder, save where its tool clones.
enum class Form { Name, Model, Repository };
struct OwnPlace {
    // Place: below the home or a full path. Name: a whole name, or names in a row on the way, "*"
    // standing for any one ("Containers/*/Data/Documents"). NameEnd: how a name ends. NameInAiTool:
    // a whole name inside an AI tool's own folder (AI_TOOLS).
    std::string_view where;
    Own kind;
    std::string_view holds;  // what the reason says of it: "where your own files are"
    Met met = Met::Place;
    // A folder inside it whose whole name is a cache folder's (CACHE_NAMES) is the clean's all the
    // same: a browser profile's shader cache and crash reports.
    bool caches_inside = false;
};
inline constexpr OwnPlace OWN_PLACES[] = {
    // Documents.
    {"Documents", Own::Documents, "where your own files are"},
    {"Desktop", Own::Documents, "where your own files are"},
    {"Pictures", Own::Documents, "where your own files are"},
    {"Movies", Own::Documents, "where your own files are"},
    {"Music", Own::Documents, "where your own files are"},
    {"Public", Own::Documents, "where your own files are"},
    {"Downloads", Own::Documents, "where your own files are"},
    {"/Users/Shared", Own::Documents, "where your own files are"},
    {"Containers/*/Data/Documents", Own::Documents, "where an app keeps your documents", Met::Name},
    {"Group Containers/*/Data/Documents", Own::Documents, "where an app keeps your documents", Met::Name},
    {"Group Containers/*/Documents", Own::Documents, "where an app keeps your documents", Met::Name},
    {".git", Own::Documents, "a repository's history", Met::Name},
    // An editor's swap, backup and undo files: what it keeps of edits not yet saved.
    {".vim/swap", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {".vim/undo", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {".vim/tmp", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {".vim/backup", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {"nvim/swap", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {"nvim/undo", Own::Documents, "which holds an editor's unsaved edits", Met::Name},
    {"Backups.backupdb", Own::Documents, "which holds Time Machine backups", Met::Name},
    {".backupbundle", Own::Documents, "a Time Machine backup", Met::NameEnd},
    // Cloud documents.
    {"Library/Mobile Documents", Own::CloudDocuments, "where your cloud documents are"},
    {"Library/CloudStorage", Own::CloudDocuments, "where your cloud documents are"},
    {"Mobile Documents", Own::CloudDocuments, "where cloud documents are", Met::Name},
    // Keys, sign-ins and keychains.
    {".ssh", Own::Secrets, "which holds your keys and sign-ins"},
    {".gnupg", Own::Secrets, "which holds your keys and sign-ins"},
    {"Library/Keychains", Own::Secrets, "which holds your keys and sign-ins"},
    {"Library/Cookies", Own::Secrets, "which holds your keys and sign-ins"},
    {"/Library/Keychains", Own::Secrets, "which holds the system's keychains"},
    {".ssh", Own::Secrets, "which holds keys and sign-ins", Met::Name},
    {".gnupg", Own::Secrets, "which holds keys and sign-ins", Met::Name},
    {"Keychains", Own::Secrets, "which holds keychains", Met::Name},
    {".keychain", Own::Secrets, "a keychain", Met::NameEnd},
    {".keychain-db", Own::Secrets, "a keychain", Met::NameEnd},
    // Command-line credentials.
    {".aws", Own::Secrets, "which holds your credentials"},
    {".kube", Own::Secrets, "which holds your credentials"},
    {".docker/config.json", Own::Secrets, "which holds your credentials"},
    {".config/gh", Own::Secrets, "which holds your credentials"},
    {".aws", Own::Secrets, "which holds credentials", Met::Name},
    {".kube", Own::Secrets, "which holds credentials", Met::Name},
    {".azure", Own::Secrets, "which holds credentials", Met::Name},
    {".netrc", Own::Secrets, "which holds credentials", Met::Name},
    {"_netrc", Own::Secrets, "which holds credentials", Met::Name},
    {".git-credentials", Own::Secrets, "which holds credentials", Met::Name},
    {".npmrc", Own::Secrets, "which holds credentials", Met::Name},
    {".pypirc", Own::Secrets, "which holds credentials", Met::Name},
    {".pgpass", Own::Secrets, "which holds credentials", Met::Name},
    {".vault-token", Own::Secrets, "which holds credentials", Met::Name},
    {"credentials", Own::Secrets, "which holds credentials", Met::Name},
    {"credentials.json", Own::Secrets, "which holds credentials", Met::Name},
    {"credentials.toml", Own::Secrets, "which holds credentials", Met::Name},
    // Keyrings and password stores.
    {".password-store", Own::Secrets, "which holds your passwords"},
    {".local/share/keyrings", Own::Secrets, "which holds your keyrings"},
    {".local/share/kwalletd", Own::Secrets, "which holds your keyrings"},
    {".password-store", Own::Secrets, "which holds passwords", Met::Name},
    {"keyrings", Own::Secrets, "which holds keyrings", Met::Name},
    {"kwalletd", Own::Secrets, "which holds keyrings", Met::Name},
    {".kdbx", Own::Secrets, "a password database", Met::NameEnd},
    // Wallets.
    {".electrum", Own::Secrets, "which holds your wallets"},
    {".bitcoin", Own::Secrets, "which holds your wallets"},
    {".ethereum", Own::Secrets, "which holds your wallets"},
    {"Library/Application Support/Bitcoin", Own::Secrets, "which holds your wallets"},
    {"Library/Application Support/Electrum", Own::Secrets, "which holds your wallets"},
    {"Library/Application Support/Exodus", Own::Secrets, "which holds your wallets"},
    {"wallets", Own::Secrets, "which holds wallets", Met::Name},
    {"wallet.dat", Own::Secrets, "a wallet", Met::Name},
    {".electrum", Own::Secrets, "which holds wallets", Met::Name},
    {".bitcoin", Own::Secrets, "which holds wallets", Met::Name},
    {".ethereum", Own::Secrets, "which holds wallets", Met::Name},
    // Browser sign-ins, history, bookmarks and profiles, and the like in any app: its own state.
    {"Library/Safari", Own::PersonalData, "which holds your browsing history and bookmarks"},
    {"Library/Application Support/Firefox", Own::AppState, "which holds your browser profiles", Met::Place, true},
    {".mozilla", Own::AppState, "which holds your browser profiles"},
    {".mozilla", Own::AppState, "which holds browser profiles", Met::Name},
    {"Login Data", Own::AppState, "a browser's sign-ins", Met::Name},
    {"Login Data For Account", Own::AppState, "a browser's sign-ins", Met::Name},
    {"Cookies", Own::AppState, "a browser's sign-ins", Met::Name},
    {"Web Data", Own::AppState, "a browser's sign-ins", Met::Name},
    {"key4.db", Own::AppState, "a browser's sign-ins", Met::Name},
    {"logins.json", Own::AppState, "a browser's sign-ins", Met::Name},
    {"cookies.sqlite", Own::AppState, "a browser's sign-ins", Met::Name},
    {".binarycookies", Own::AppState, "a browser's sign-ins", Met::NameEnd},
    {"Local Storage", Own::AppState, "a browser's sign-ins", Met::Name},
    {"IndexedDB", Own::AppState, "a browser's sign-ins", Met::Name},
    {"Session Storage", Own::AppState, "a browser's sign-ins", Met::Name},
    {"Local Extension Settings", Own::AppState, "a browser extension's data", Met::Name},
    {"Sync Extension Settings", Own::AppState, "a browser extension's data", Met::Name},
    {"Managed Extension Settings", Own::AppState, "a browser extension's data", Met::Name},
    {"History", Own::AppState, "a browser's history", Met::Name},
    {"History.db", Own::AppState, "a browser's history", Met::Name},
    {"places.sqlite", Own::AppState, "a browser's history", Met::Name},
    {"formhistory.sqlite", Own::AppState, "a browser's history", Met::Name},
    {"Bookmarks", Own::AppState, "a browser's bookmarks", Met::Name},
    {"Bookmarks.plist", Own::AppState, "a browser's bookmarks", Met::Name},
    // Contacts, calendars, notes and photos.
    {"Library/Application Support/AddressBook", Own::PersonalData, "which holds your contacts"},
    {"Library/Calendars", Own::PersonalData, "which holds your calendars"},
    {"Library/Group Containers/group.com.apple.notes", Own::PersonalData, "which holds your notes"},
    {"Library/Containers/com.apple.Notes", Own::PersonalData, "which holds your notes"},
    {"AddressBook", Own::PersonalData, "which holds contacts", Met::Name},
    {"Calendars", Own::PersonalData, "which holds calendars", Met::Name},
    {"group.com.apple.notes", Own::PersonalData, "which holds notes", Met::Name},
    {"NoteStore.sqlite", Own::PersonalData, "notes", Met::Name},
    {"group.com.apple.reminders", Own::PersonalData, "which holds reminders", Met::Name},
    {"group.com.apple.VoiceMemos.shared", Own::PersonalData, "which holds voice recordings", Met::Name},
    {"Containers/com.apple.Stickies", Own::PersonalData, "which holds notes", Met::Name},
    {".photoslibrary", Own::PersonalData, "a photo library", Met::NameEnd},
    {".photolibrary", Own::PersonalData, "a photo library", Met::NameEnd},
    {".aplibrary", Own::PersonalData, "a photo library", Met::NameEnd},
    // Mail and messages.
    {"Library/Mail", Own::MailAndMessages, "which holds your mail and messages"},
    {"Library/Messages", Own::MailAndMessages, "which holds your mail and messages"},
    // Chat clients' transcripts, though their folders are called logs.
    {"irclogs", Own::MailAndMessages, "which holds your chat transcripts"},
    {"Adium 2.0/Users/*/Logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {".purple/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {".weechat/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"weechat/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"HexChat/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"xchatlogs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"Textual/Logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {".irssi/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"irclogs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"TpLogger/logs", Own::MailAndMessages, "which holds chat transcripts", Met::Name},
    {"Library/Thunderbird", Own::MailAndMessages, "which holds your mail"},
    {".thunderbird", Own::MailAndMessages, "which holds your mail"},
    {".thunderbird", Own::MailAndMessages, "which holds mail", Met::Name},
    {".mozilla-thunderbird", Own::MailAndMessages, "which holds mail", Met::Name},
    // Local models and conversations of AI tools.
    {".claude/projects", Own::ModelsAndConversations, "which holds your conversations"},
    {".codex/sessions", Own::ModelsAndConversations, "which holds your conversations"},
    {".gemini/tmp", Own::ModelsAndConversations, "which holds your conversations"},
    {".continue/sessions", Own::ModelsAndConversations, "which holds your conversations"},
    // Where llama.cpp downloads models and GPT4All keeps its models and saved chats: whatever lies
    // there is one, whatever its name.
    {"Library/Caches/llama.cpp", Own::ModelsAndConversations, "which holds your local models"},
    {".cache/llama.cpp", Own::ModelsAndConversations, "which holds your local models"},
    {"Library/Application Support/nomic.ai/GPT4All", Own::ModelsAndConversations,
     "which holds your local models and conversations"},
    {".local/share/nomic.ai/GPT4All", Own::ModelsAndConversations, "which holds your local models and conversations"},
    {"models", Own::ModelsAndConversations, "which holds local models", Met::NameInAiTool},
    {"conversations", Own::ModelsAndConversations, "which holds conversations", Met::NameInAiTool},
    {".gguf", Own::ModelsAndConversations, "a local model", Met::NameEnd},
    {".safetensors", Own::ModelsAndConversations, "a local model", Met::NameEnd},
    // Settings.
    {"Library/Preferences", Own::Settings, "which holds your settings"},
    {".config", Own::Settings, "which holds your settings"},
    {"/Library/Preferences", Own::Settings, "which holds the system's settings"},
    {"Preferences", Own::Settings, "which holds settings", Met::Name},
};

// The user's own places of some kinds, met as PlaceIndex meets places, and the names that are
// one wherever they lie, met in every spelling of where a path lies (as listed, where it really
// lies and, for a link, where it leads), below what a path shares with the home's own way.
class OwnPlaces {
public:
    OwnPlaces(const std::filesystem::path& home, OwnKinds kinds);
    // Why `path` is no listing's: "it is in ~/Documents, where your own files are". A link is met
    // where it lies itself, however it is reached, and stands for what it reaches. None for what is
    // none of them.
    std::optional<std::string> reason(const std::filesystem::path& path) const;
    // The same for a place worked out already.
    std::optional<std::string> reason(const Where& where) const;

    // The own place a path is, lies in or holds: its kind, its key (one per place) and the reason.
    struct Hit {
        Own kind;
        std::string place;
        std::string reason;
        bool holds = false;  // the path holds the place, rather than being or lying in it
        // The place's key when folders named for caches inside it are not its own (caches_inside).
        std::optional<std::vector<std::string>> caches_inside = std::nullopt;
        Form form = Form::Name;
    };
    std::optional<Hit> find(const Where& where) const;
    // Only the places met by their names wherever they lie (all but Met::Place), in every spelling;
    // a name inside what a tool downloaded or built only by its form (Form).
    std::optional<Hit> find_named(const Where& where) const;
    // The name among them that `at` ends in, what lies in it aside: the entry's own name, or names
    // in a row ending in it, whatever lies on its way. Reads no file.
    std::optional<Hit> named_at_end(const std::filesystem::path& at) const;

    const std::filesystem::path& home() const { return home_; }
    // The home's keys: as spelled and where it really is.
    const std::vector<std::vector<std::string>>& homes() const { return homes_; }
    // The other users' homes (users_homes), by what the file system knows them by.
    const std::set<FileId>& other_homes() const { return other_homes_; }

private:
    struct Place {
        std::string shown;  // "~/Documents"
        Own kind;
        std::string_view holds;
        std::string key;
        std::optional<std::vector<std::string>> caches_inside;
    };
    struct Name {
        std::vector<std::string> folded;  // the names in a row, "*" for any one
        const OwnPlace* place;
    };
    std::optional<Hit> named(const Spelled& at) const;
    // A cookie file right in ~/Library/Cookies or ~/Library/HTTPStorages, where the system keeps
    // every app's: a sign-in whichever app's entry names it (an uninstall's own aside).
    std::optional<Hit> shared_cookie(const Spelled& at) const;
    // Where the name `n` met at the `i`-th component of `key` ends; none when it is not met there.
    std::optional<std::size_t> met_at(const std::vector<std::string>& key, std::size_t i, const Name& n) const;

    std::vector<Place> places_;
    PlaceIndex index_;
    std::vector<Name> names_;
    std::filesystem::path home_;
    std::vector<std::vector<std::string>> homes_;
    std::set<FileId> other_homes_;
    bool cookies_ = false;  // shared_cookie counts: secrets are among its kinds
};

// The same, made for one question.
std::optional<std::string> users_own(const std::filesystem::path& path, const std::filesystem::path& home,
                                     OwnKinds kinds);

// Why a folder every app shares (shared_place) is no listing's, in the words that fit it: it is
// or lies in one of the user's own places of `own`, or is an AI tool's own folder directly in the
// home, which may hold the user's conversations; else SHARED_FOLDER.
std::string shared_reason(const Where& where, const OwnPlaces& own);

// Whether `at` names a cookie file ("….binarycookies") right in ~/Library/Cookies or
// ~/Library/HTTPStorages, where the system keeps every app's (`homes`: the home's keys). Reads no file.
inline constexpr std::string_view COOKIE_FILE = ".binarycookies";
bool shared_cookie_file(const Spelled& at, const std::vector<std::vector<std::string>>& homes);
// Whether `path` is the app `app_id`'s own cookie file: a file (not a link or a folder) named
// "<app_id>.binarycookies", the identifier compared as the system compares names, right in
// ~/Library/Cookies or ~/Library/HTTPStorages where it really lies. An `app_id` of fewer than
// three dotted parts owns none. Reads the file system.
bool own_cookie_file(const std::filesystem::path& path, const std::filesystem::path& home, std::string_view app_id);

// ops::outside_app_scope and ops::bundle_rows for the many lines of one plan: the user's own
// places and the home's spellings worked out once, each line's spellings once.
class AppScope {
public:
    explicit AppScope(const std::filesystem::path& home);
    std::optional<std::string> outside(const std::filesystem::path& path, bool bundle = false) const;
    // A plan line of the app whose identifier is `app_id`, judged as `outside` judges it, but the
    // app's own cookie file is its own entry: a file (not a link or a folder) named
    // "<app_id>.binarycookies", the identifier compared as the system compares names, right in
    // ~/Library/Cookies or ~/Library/HTTPStorages where it really lies. Every other cookie and
    // those folders stay the user's; an `app_id` of fewer than three dotted parts owns no cookie file.
    std::optional<std::string> outside_of(const std::filesystem::path& path, std::string_view app_id) const;
    std::vector<BundleRow> bundle_rows(const std::filesystem::path& listed) const;
    // Why a line stays for what it is, lies in or holds: another application's bundle
    // (is_application_bundle) that `removed` does not name, or what lies in one (as spelled or
    // where it really lies); one that holds one, one of the user's own places (APP_ENTRY_KEEPS) or
    // another user's home, in one look (held_back) that passes over a bundle `removed` names (what
    // it holds goes with it). Nothing is looked for inside a bundle that goes. A link at its end is
    // the link: it moves as itself and holds nothing. Reads the file system.
    std::optional<std::string> held(const std::filesystem::path& path, const IsRemoved& removed,
                                    const StayingFolders* staying = nullptr) const;

private:
    std::optional<std::string> judge(const Where& where, bool bundle, std::string_view app_id) const;

    std::filesystem::path home_;
    OwnPlaces own_;      // no app's own entry lies in these
    OwnPlaces bundles_;  // nor its bundle: documents aside
};

// The entry a listed path names: repeated separators, "." components and a trailing separator
// dropped, so "Foo/", "Foo/." and "Foo//" name Foo itself (a link there is the link). Spelling
// only; ".." stays.
std::filesystem::path listed_entry(const std::filesystem::path& listed);

// Why an offered row of the clean waits for the user's own tick.
inline constexpr std::string_view NOT_RECOGNISED = "not recognised as a cache: check it before ticking";
inline constexpr std::string_view LINK_LEADS_OUT =
    "a link on its way leads out of the cache folders: check it before ticking";
inline constexpr std::string_view LINK_ROW = "it is a link to a place not recognised as a cache: only the link goes";
inline constexpr std::string_view APPS_UNREAD =
    "the installed apps could not all be read, so it may be an installed app's: check it before ticking";
inline constexpr std::string_view LEFT_BY_A_GONE_APP = "left by an app that is no longer installed";
inline constexpr std::string_view ANOTHER_HOME = "it is in another user's home folder";
inline constexpr std::string_view PLACE_UNTOLD = "where it really lies could not be told";
inline constexpr std::string_view OUTSIDE_PURGE_ROOTS = "it is outside your Purge scan roots";
inline constexpr std::string_view NOT_A_KNOWN_BUILD_FOLDER = "not recognised as a build folder: check it before ticking";
inline constexpr std::string_view PURGE_FILE = "it is a file, not a folder: Purge moves only folders";
inline constexpr std::string_view PURGE_LINK = "it is a link, not a folder: Purge moves only folders";
inline constexpr std::string_view NOT_AN_APP_BUNDLE = "it is not an application bundle";

// A listed row judged where the road will act on it.
struct Judged {
    std::filesystem::path entry;  // the entry the listing names (listed_entry)
    RealPlace place;              // where it really lies
    bool elsewhere = false;       // that is not where it is listed: rows and questions name `place.path`
    std::optional<std::string> refused;
    std::string_view kind;        // what the road recognised it as, when it is offered
    bool preticked = true;        // offered ticked; else only on the user's own tick
    std::optional<std::string> unticked;  // why an offered row waits for the user's own tick
    // What a row recognised as `kind` holds that makes it wait: "it holds ~/a/.git, a repository's history".
    std::optional<std::string> held;
};

// Another user's home folder that `at` is or lies in: a folder directly in a folder named Users or
// home at the root of a volume (the start-up disk's or another one's), or a real user's home as
// the user database gives it; never one that holds the home (`homes`: its keys) or lies in it.
// Gives the number of the home's components in `at`'s key. Reads the file system.
std::optional<std::size_t> other_home(const Spelled& at, const std::vector<std::vector<std::string>>& homes);
// The homes of the real users the user database names (root's among them), as it gives them.
std::vector<std::filesystem::path> users_homes();
namespace testing {
// Makes the user database name these homes alone; none: the system's again.
void users_homes(std::optional<std::vector<std::filesystem::path>> homes);
}  // namespace testing

// What a folder holds that keeps it from being taken whole: one of the user's own places met by
// its name (a file, or a folder holding anything: an empty one keeps nothing), a bare repository
// (a HEAD file beside objects and refs folders, whatever the folder is called), an application
// bundle (is_application_bundle) or another user's home. Inside what a tool downloaded or built
// (tools_zone: the folder's own way, or a place met inside it) only a form holds it: a model file,
// a repository where the tool clones none; an application there is its download or product. Looked
// for inside it where it really is, links never followed, however many entries it holds, until
// `stop`: `unfinished` when the look could not read all of it. Reads the file system.
struct Held {
    std::optional<std::string> reason;
    bool unfinished = false;
    std::optional<Own> kind;  // what of the user's own it holds, when it is one (a repository's is Documents)
};
struct HeldLook {
    // The Stop that ends the look: by default the one of the worker that asks.
    std::stop_token stop = proc::current_stop();
    // A move to the Trash takes another volume mounted inside along, unseen: such a mount leaves
    // the look unfinished. The permanent clean never crosses into one, so there it is passed over.
    bool mount_unfinishes = false;
    // Bundles that go anyway (an uninstall's own): neither held nor looked inside.
    IsRemoved going = {};
    std::string_view application = "an application";
    // The apps an uninstall leaves: a folder of theirs inside holds it (StayingFolders::owner).
    const StayingFolders* staying = nullptr;
};
Held held_inside(const Spelled& at, const OwnPlaces& own, const HeldLook& look = {});

// The roads that move an app's entries to the Trash (Leftovers, an uninstall) leave an entry for
// what it holds (held_inside where it really lies: the folders above resolved, a link at its end
// the link; what a mount inside holds goes along), and leave it too when the look cannot finish;
// the clean then waits for the user's tick, saying the same. An entry that is or holds a mount
// point (mount_goes_with) is left too, with where. `own` is APP_ENTRY_KEEPS: the app's own
// cookies, web storage and sign-ins go with the entry.
inline const std::string HELD_LOOK_UNFINISHED =
    "it may hold your own files or an application: " + std::string(files::LOOK_UNFINISHED);
std::optional<std::string> held_back(const std::filesystem::path& path, const OwnPlaces& own, HeldLook look = {});

// The sections of the tool's clean list whose rows are told by a test of their own.
inline constexpr std::string_view APP_LEFTOVERS = "App leftovers";
inline constexpr std::string_view PROJECT_ARTIFACTS = "Project artifacts";

// Fewer installed apps found than this, and the set may lack installed ones: no entry is then called
// left behind, on the clean's App leftovers and the Leftovers page alike.
inline constexpr std::size_t FEWEST_INSTALLED = 5;
// The installed apps as an App leftovers row is judged by them: their identifiers and makers
// (folded), or why the set may lack an installed app (Spotlight failed, an app's identifier could
// not be read, fewer than FEWEST_INSTALLED were found).
struct InstalledApps {
    std::set<std::string> ids;
    std::set<std::string> vendors;
    std::optional<std::string> unread;
    std::map<std::string, std::string> names;  // by folded identifier, the app's name where its bundle is known
    // Why an entry of `id` that leftovers::is_owned calls owned stays, naming its owner: macOS, the
    // installed app nearest to it (its identifier's, a parent's or a child's) or one of its maker's.
    std::string owner(std::string_view id) const;
};
InstalledApps installed_apps_of(const leftovers::Installed& installed);

// What one clean judges its rows by, worked out once: the home's own places (CLEAN_KEEPS, and
// LEFTOVER_KEEPS for an App leftovers row) and the installed apps, read when an App leftovers row
// first asks. Not shared between threads.
class CleanTables {
public:
    using ReadInstalled = std::function<leftovers::Installed()>;
    explicit CleanTables(const std::filesystem::path& home, ReadInstalled read = leftovers::installed_apps);
    const OwnPlaces& own(std::string_view section) const;
    const InstalledApps& installed() const;

private:
    OwnPlaces keeps_, leftovers_;
    ReadInstalled read_;
    mutable std::optional<InstalledApps> installed_;
};

// The clean removes for good, so it preticks only what a table recognises where the row really
// lies (the folders above resolved): a cache place or what lies in one, a folder named for caches
// inside an app's own folder (cache_kind); for a row of `section` Project artifacts, a project's
// build folder (build_folder); for App leftovers, an entry of an app's identifier that no
// installed app owns. A place kept elsewhere through a link that is itself one of CACHE_PLACES is
// judged as listed. What is none of the user's own and not recognised is offered unticked, with
// why (`unticked`). Refused, never to be ticked: the user's own (OwnPlaces, and what a row that is
// a link reaches among them), another user's home, a shared folder or the home, the system's own
// places (system_place), what lies in an application bundle, a mount point, an App leftovers row
// of an installed app, and a folder holding any of these (held_inside). A row that is a link goes
// as the link, ticked only when what it reaches is recognised. Reads the file system.
Judged judge_clean(const std::filesystem::path& listed, const std::filesystem::path& home, const CleanTables& tables,
                   std::string_view section = {});
// The same, made for one question.
Judged judge_clean(const std::filesystem::path& listed, const std::filesystem::path& home,
                   std::string_view section = {});

// The roots a Purge search uses, as the tool reads them: the purge paths file's entries that read
// one way ("~", "$HOME" and "${HOME}" made the home), or, when the file lists none, the tool's
// defaults as `defaults` gives them, made full paths alike. Why they cannot be told when the file
// cannot be read, or the defaults cannot be had or are none. Reads the file; `defaults` may run
// the tool.
inline constexpr std::string_view PURGE_ROOTS_UNREAD = "your Purge scan roots could not be read";
using PurgeDefaults = std::function<std::expected<std::vector<std::string>, std::string>()>;
std::expected<std::vector<std::filesystem::path>, std::string> purge_roots(const std::filesystem::path& home,
                                                                           const PurgeDefaults& defaults);

// Purge moves folders that lie strictly inside the roots its search used, each met where it really
// lies; never a file or a link (PURGE_FILE, PURGE_LINK: the entry where it lies, whatever it is
// named), a shared folder, the home, another user's home, a mount point or the user's own places of
// PURGE_KEEPS, unless the root holding it lies in that same place (a root the user gave stands for
// itself), and never secrets or an app's state. A project's build folder (build_folder: the row
// or one holding it, below the root) is offered ticked, unless the row holds a local model
// (refused) or a repository (held_inside: then it waits for the user's tick, with why, keeping
// its kind and saying what it holds in `held`); any other folder only on the user's own tick, with why.
// Reads the file system. `tables`: made once for a listing's rows.
struct PurgeTables {
    explicit PurgeTables(const std::filesystem::path& home);
    OwnPlaces keeps;        // PURGE_KEEPS: what no row is, lies in or stands for
    OwnPlaces build_holds;  // what a build folder may not hold: documents, local models and conversations
};
Judged judge_purge(const std::filesystem::path& listed, const std::filesystem::path& home,
                   const std::vector<std::filesystem::path>& roots, const PurgeTables& tables);
Judged judge_purge(const std::filesystem::path& listed, const std::filesystem::path& home,
                   const std::vector<std::filesystem::path>& roots);

}  // namespace tovel::ops
