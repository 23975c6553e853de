// Chirpd <beep count> <volume>: sounds the terminal's buzzer.
#include "ChirpdTool.h"

int main(int argc, char** argv)
{
    return chirpdMain(argc, argv);
}
