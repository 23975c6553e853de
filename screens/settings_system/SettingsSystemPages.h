#pragma once

// Adds the system and function settings screens to the page switchboard.
// Called once by main before the controller is made.
void registerSettingsSystemPages();
