// Must not build: a page may use the kit but not the frame that composes the pages.
#include "kit/page_view.hpp"
#include "frame/app.hpp"
