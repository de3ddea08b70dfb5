// Must not build: the kit may use the platform layer but knows no page.
#include "platform/desktop.hpp"
#include "pages/page.hpp"
