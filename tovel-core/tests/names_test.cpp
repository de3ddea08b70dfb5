#include <gtest/gtest.h>

#include "tovel/names.hpp"

using namespace tovel;

// Spellings a Mac volume takes for one name, and names it keeps apart.
TEST(Names, OneNameInAnyCaseOrUnicodeForm) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Com.Apple.Security", "com.apple.security", true},
        {"caf\u00e9", "cafe\u0301", true},                      // composed and decomposed
        {"CAF\u00c9", "cafe\u0301", true},
        {"\u00c5ngstr\u00f6m", "A\u030angstro\u0308m", true},
        {"\u1ead", "a\u0323\u0302", true},                      // ậ: marks in canonical order
        {"a\u0302\u0323", "a\u0323\u0302", true},
        {"\u0419", "\u0438\u0306", true},                      // Й
        {"\u304c", "\u304b\u3099", true},                      // が
        {"\ud55c", "\u1112\u1161\u11ab", true},                 // 한
        {"a\xFF" "B", "A\xFF" "b", true},                       // broken bytes stay, letters fold
        {"cafe", "caf\u00e9", false},
        {"caf\xFF", "caf\xFE", false},                          // two broken names
        {"caf\xFF", "caf\uFFFD", false},                        // a broken byte is not U+FFFD
        {"a\xCC", "a\u0301", false},
        {"com.apple", "com.applesauce", false},
    };
    for (const auto& c : cases) EXPECT_EQ(names::same(c.a, c.b), c.same) << c.a << " | " << c.b;

    const std::tuple<const char*, const char*, bool> within[] = {
        {"com.apple", "com.apple", true},      {"Com.Apple.Security", "com.apple", true},
        {"com.applesauce.x", "com.apple", false}, {"com.apple", "com.apple.security", false},
        {"com", "com.apple", false},
    };
    for (const auto& [id, parent, in] : within) EXPECT_EQ(names::id_within(id, parent), in) << id << " in " << parent;

    EXPECT_TRUE(names::within("/Users/Ann/LIBRARY/Caf\u00e9/x", "/users/ann/Library/cafe\u0301/"));
    EXPECT_FALSE(names::within("/users/ann/Library", "/users/ann/Library/x"));
    EXPECT_EQ(names::fold_path("//Users/./Ann/"), names::fold_path("/users/ann"));
}
