/*
 * Keeps one OpenSSL context per direction, both set up by setKey() with the same key; until that
 * succeeds, the block calls return false.
 */
#include "FvCipher.h"

#include <openssl/evp.h>

namespace
{

bool runBlock(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::uint8_t* out)
{
    // The count is checked too: with padding on, a deciphering context would hold back the block
    // and report 0 bytes.
    int n = 0;
    return EVP_CipherUpdate(ctx, out, &n, in, int(FvCipher::BlockSize)) == 1
        && n == int(FvCipher::BlockSize);
}

} // namespace

FvCipher::FvCipher()
    : m_encrypt(EVP_CIPHER_CTX_new())
    , m_decrypt(EVP_CIPHER_CTX_new())
{
}

FvCipher::~FvCipher()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

bool FvCipher::setKey(const std::uint8_t key[KeySize])
{
    // Cleared first, so a failed change of key leaves no usable key instead of two contexts that
    // may hold different ones.
    m_keyed = false;
    if (!m_encrypt || !m_decrypt)
        return false;
    // Electronic-codebook use: no chaining, no initialisation vector, and no
    // padding (the link pads its last block itself).
    const EVP_CIPHER* cipher = EVP_camellia_128_ecb();
    if (EVP_CipherInit_ex(m_encrypt, cipher, nullptr, key, nullptr, 1) != 1
        || EVP_CipherInit_ex(m_decrypt, cipher, nullptr, key, nullptr, 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(m_encrypt, 0);
    EVP_CIPHER_CTX_set_padding(m_decrypt, 0);
    m_keyed = true;
    return true;
}

bool FvCipher::encryptBlock(const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]) const
{
    return m_keyed && runBlock(m_encrypt, in, out);
}

bool FvCipher::decryptBlock(const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]) const
{
    return m_keyed && runBlock(m_decrypt, in, out);
}
