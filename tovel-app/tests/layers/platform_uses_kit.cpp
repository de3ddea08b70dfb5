// Must not build: the platform layer knows only the core.
#include "tovel/utf8.hpp"
#include "kit/actions.hpp"
