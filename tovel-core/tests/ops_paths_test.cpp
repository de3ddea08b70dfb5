/*
 * Table-driven tests check that ops::tilde_path shortens a home prefix to "~" and ops::expand_home
 * expands "~", "$HOME" and "${HOME}", both against the home "/Users/ann".
 */
#include <gtest/gtest.h>

#include "tovel/ops_paths.hpp"

using namespace tovel;

// Only a whole path component matches, so "/Users/anna" is unchanged; an invalid trailing byte is
// expected to come back replaced.
TEST(TildePath, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/ann", "~"},
        {"/Users/ann/", "~"},
        {"/Users/ann/Library/Caches", "~/Library/Caches"},
        {"/Users/anna/x", "/Users/anna/x"},
        {"/tmp/x", "/tmp/x"},
        {"/Users/ann/bad\xFF", "~/bad\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ops::tilde_path(in, "/Users/ann"), out) << in;
}

// Input is trimmed first, "$HOMEx" expands with no separator, "~bob" is left alone, and "~//abs"
// is expected to give "/abs".
TEST(ExpandHome, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"  ~/dev/app  ", "/Users/ann/dev/app"},
        {"${HOME}/dev/app", "/Users/ann/dev/app"},
        {"$HOME/dev/app", "/Users/ann/dev/app"},
        {"$HOMEx", "/Users/annx"},
        {"~", "/Users/ann"},
        {"~/", "/Users/ann/"},
        {"~bob/x", "~bob/x"},
        {"/opt/x", "/opt/x"},
        {"~//abs", "/abs"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ops::expand_home(in, "/Users/ann").string(), out) << in;
}
