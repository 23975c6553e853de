#pragma once

// Adds the registration and administration screens to the page switchboard.
// Called once by main before the controller is made.
void registerRegistrationPages();
