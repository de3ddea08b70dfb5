#pragma once
#include "frame/app.hpp"

namespace tovel::menubar {

// MainApp: a weak handle to the current application object.
void set_main_app(app::TovelApp* app);
app::TovelApp* main_app();

// Makes a page current from inside the window, after the current event has been handled.
void go_to(app::Page page);
// Brings up the main window (opening one if needed) and makes a page current at once.
void open_page(app::Page page);

}  // namespace tovel::menubar
