#pragma once

// The LZ77 coder of the image cache files.
//
// Stream: byte 0 is the marker M (the rarest byte value of the input, lowest on
// ties). Then tokens until the end of the stream:
//   any byte other than M       that byte
//   M 0x00                      the byte M
//   M varint L varint O         copy L bytes from O bytes back in the output
// Varints hold 7 bits a byte, most significant group first, bit 7 set on every
// byte but the last, in the fewest bytes.
//
// The exact bytes of every cache file follow from the compressor's choices, so
// the run-time compressor must make the same choices as the plain search of
// LZ_CompressReference, only faster.
//
// Plain functions without Qt or the drawing library, so that the coder builds
// alone into tests, benchmarks and fuzz harnesses.

#include <cstddef>

// The largest output of LZ_Compress for n input bytes: only literal markers
// grow, and the marker is the rarest byte value.
inline unsigned int LZ_CompressBound(unsigned int n)
{
    return n + n / 256 + 1;
}

// Writes the varint of value to out (room for 5 bytes); returns 1 to 5.
int _LZ_WriteVarSize(unsigned int value, unsigned char* out);

// Compresses n bytes of in into out (room for LZ_CompressBound(n) bytes) and
// returns the number of bytes written. Used at run time.
unsigned int LZ_Compress(const unsigned char* in, unsigned char* out, unsigned int n);

// The same output by the plain search over every offset at every position. Far
// too slow for a whole screen; kept as the definition the fast one is held to.
unsigned int LZ_CompressReference(const unsigned char* in, unsigned char* out, unsigned int n);

// Decodes the n bytes of in into out, which holds outSize bytes. Returns the
// number of bytes decoded, or -1 when the stream is damaged: a token cut off by
// the end of the input, a copy reaching before the start of the output, or
// output that would not fit. Decoding stops at the damage; nothing is read or
// written outside the two buffers.
long LZ_Uncompress(
    const unsigned char* in, unsigned char* out, unsigned int n, unsigned int outSize);
