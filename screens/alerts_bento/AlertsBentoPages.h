#pragma once

// Adds the lunch-box ordering screen and the two alert lists to the page
// switchboard. Called once by main before the controller is made.
void registerAlertsBentoPages();
