/*
 * Tells whether a button id is an answer to the box now shown. Ids such as Pop_No belong to
 * several boxes, so the id alone cannot decide.
 */
#include "RegistrationBox.h"

bool RegistrationBox::takes(Box box, const QString& id)
{
    switch (box) {
    case Ask:
        return id == QLatin1String("Pop_No");
    case Action:
        return id == QLatin1String("Pop_C_Yes") || id == QLatin1String("Pop_C_Del")
            || id == QLatin1String("Pop_No");
    case Confirm:
        return id == QLatin1String("Pop_Yes") || id == QLatin1String("Pop_No");
    case Caution:
        return id == QLatin1String("Pop_Info");
    case ConfirmDelete:
        return id == QLatin1String("Pop_Del") || id == QLatin1String("Pop_No");
    case Error:
        return id == QLatin1String("Pop_Err");
    case None:
    case Waiting:
        return false;
    }
    // Reached only for a value outside the enumeration, since each named box returns above.
    return false;
}
