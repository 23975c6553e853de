#pragma once

#include <cstddef>
#include <cstdint>

// The sensor's error texts: an error reply (at least 4 bytes, status 1,
// length at least 1) is named by its error code, the first payload byte.
// Any other code gives "エラーコード: %02X"; a reply that is no error reply
// gives "不明なエラー". The text is cut to `size` with its zero.
void fv_get_error_string(char* out, std::size_t size, int length, const std::uint8_t* reply);

// The reply is an error reply.
bool fvIsErrorReply(int length, const std::uint8_t* reply);
