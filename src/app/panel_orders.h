// The side panel's and the build menu's orders in a network game: the host
// tells its clients, a client asks its host.
#pragma once

void install_panel_orders();
