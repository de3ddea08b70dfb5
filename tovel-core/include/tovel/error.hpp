#pragma once
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>

namespace tovel::error {

// Why an operation involving the Tovel tool, its replies or its files failed.
class TovelError {
public:
    struct NotFound { std::string what; };
    struct Spawn { std::string reason; };
    struct Failed {
        std::string message;
        int code = 0;
    };
    struct Parse { std::string text; };
    struct Io {
        std::error_code kind;
        std::string text;
    };
    using Variant = std::variant<NotFound, Spawn, Failed, Parse, Io>;

    // Implicit on purpose: `return TovelError::Parse{...};` reads best at the call sites.
    template <class T>
        requires std::is_constructible_v<Variant, T>
    TovelError(T v) : value_(std::move(v)) {}
    static TovelError io(std::error_code kind, std::string text) { return Io{kind, std::move(text)}; }
    static TovelError io(const std::error_code& kind) { return Io{kind, kind.message()}; }

    const Variant& value() const { return value_; }
    template <class T> bool is() const { return std::holds_alternative<T>(value_); }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    // The technical text, written to standard error after "tidyvane: tovel error: ".
    std::string display() const;
    // The sentence shown to the user.
    std::string user_message() const;

private:
    Variant value_;
};

// The web address of the app's support page (host and path, no scheme).
inline constexpr const char* SUPPORT_ADDRESS = "tidyvane.app/support";

}  // namespace tovel::error
