#pragma once

// Adds the communication and chime settings screens to the page switchboard.
// Called once by main before the controller is made.
void registerSettingsCommPages();
