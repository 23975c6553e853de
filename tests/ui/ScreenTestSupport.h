#pragma once

// The screen test bed is shared by every screen's tests.
#include "ScreenTestBed.h"
