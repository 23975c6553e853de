#include "VellumState.h"

#include <new>

VellumState& vellumState()
{
    // Built at the first use, so no other start-up code can meet it
    // unconstructed; static storage, never a stack.
    static VellumState state;
    return state;
}

void resetVellumState()
{
    VellumState& s = vellumState();
    s.~VellumState();
    // Value-initialisation zeroes the whole record before the field
    // initialisers run, exactly as static storage starts it.
    new (&s) VellumState();
}
