#pragma once

// Adds the records inquiry screens to the page switchboard. Called once by
// main before the controller is made.
void registerInquiryPages();
