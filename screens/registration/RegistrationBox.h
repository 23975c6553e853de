#pragma once

#include <QString>

// The boxes the card and finger vein registration screens open over their
// list, and the buttons each box has. A button id counts only while its box
// is the one shown: the box is the context of its answer (the selected
// employee, the card or templates read), and an answer meant for another box
// must not act on it.
class RegistrationBox
{
public:
    enum Box {
        None, // the list
        Ask, // asks for a card or a finger: "Pop_No"
        Action, // registered: "Pop_C_Yes", "Pop_C_Del", "Pop_No"
        Confirm, // store what was read: "Pop_Yes", "Pop_No"
        Caution, // already someone's: "Pop_Info"
        ConfirmDelete, // "Pop_Del", "Pop_No"
        Error, // "Pop_Err"
        Waiting, // the communicating panel: no button
    };

    static bool takes(Box box, const QString& id);
};
