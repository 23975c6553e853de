#pragma once

// Adds the communication, maintenance and update screens to the page
// switchboard. Called once by main before the controller is made.
void registerMaintenancePages();
