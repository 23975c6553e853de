#pragma once

// What both ends of the item-list socket agree on.
namespace ItemProtocol
{

// The most one request ("<items>" to "</items>") may hold, in characters:
// far more than any screen sends, far less than the memory of the terminal.
// The GUI server refuses a longer one and drops the client that sent it, so
// the screen client never sends one.
constexpr int MaxRequestChars = 4 * 1024 * 1024;

} // namespace ItemProtocol
