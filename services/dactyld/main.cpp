// Dactyld: the finger vein sensor's service, started by the platform's
// start-up. It serves the application's finger vein client on two message
// queues until the terminal powers off.
#include "Dactyld.h"

int main()
{
    return dactyldMain();
}
