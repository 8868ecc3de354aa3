#include "TicketKeys.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstring>

namespace kestro::devbroker {

namespace {

// The key of the tickets, as OpenSSL's ticket callback takes it: a name that tells the
// broker's tickets from others, an AES-256-CBC key and an HMAC-SHA256 key.
struct TicketKey {
    unsigned char name[16];
    unsigned char aes[32];
    unsigned char hmac[32];
};
TicketKey ticketKey;

int ticketKeyCallback(SSL*, unsigned char* name, unsigned char* iv, EVP_CIPHER_CTX* cipher,
                      EVP_MAC_CTX* mac, int encrypt)
{
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, ticketKey.hmac, sizeof ticketKey.hmac),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    if (encrypt) {
        std::memcpy(name, ticketKey.name, sizeof ticketKey.name);
        if (RAND_bytes(iv, EVP_CIPHER_get_iv_length(EVP_aes_256_cbc())) != 1 ||
            EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, ticketKey.aes, iv) != 1 ||
            EVP_MAC_CTX_set_params(mac, params) != 1)
            return -1;
        return 1;
    }
    if (std::memcmp(name, ticketKey.name, sizeof ticketKey.name) != 0)
        return 0; // not the broker's ticket: a full handshake
    if (EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, ticketKey.aes, iv) != 1 ||
        EVP_MAC_CTX_set_params(mac, params) != 1)
        return -1;
    // Accepted, and to be replaced by a fresh ticket: clients use a TLS 1.3 ticket once, so a
    // resumed connection must hand out the ticket for the next one.
    return 2;
}

// Called by OpenSSL for every SSL_CTX as it is made (the "new" function of an ex-data index).
void contextMade(void* context, void*, CRYPTO_EX_DATA*, int, long, void*)
{
    SSL_CTX_set_tlsext_ticket_key_evp_cb(static_cast<SSL_CTX*>(context), ticketKeyCallback);
}

} // namespace

bool shareSessionTicketKey()
{
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&ticketKey), sizeof ticketKey) != 1)
        return false;
    return CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, contextMade, nullptr,
                                   nullptr) >= 0;
}

} // namespace kestro::devbroker
