#pragma once

#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// Camellia-128 on single 16-byte blocks (each block on its own, as the
// sensor's link enciphers them), through OpenSSL's EVP interface. One object
// per side of the link; it is not shared between threads.
class FvCipher
{
public:
    static constexpr std::size_t BlockSize = 16;
    static constexpr std::size_t KeySize = 16;

    FvCipher();
    ~FvCipher();
    FvCipher(const FvCipher&) = delete;
    FvCipher& operator=(const FvCipher&) = delete;

    // Expands the key (the "key schedule"); false when OpenSSL refused it.
    bool setKey(const std::uint8_t key[KeySize]);
    bool hasKey() const { return m_keyed; }

    // One block each; false without a key or when OpenSSL failed.
    bool encryptBlock(const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]) const;
    bool decryptBlock(const std::uint8_t in[BlockSize], std::uint8_t out[BlockSize]) const;

private:
    EVP_CIPHER_CTX* m_encrypt = nullptr;
    EVP_CIPHER_CTX* m_decrypt = nullptr;
    bool m_keyed = false;
};
