#pragma once

namespace kestro::devbroker {

// Qt gives every TLS connection a context of its own, and each context would encrypt its
// session tickets under a random key of its own: a ticket could then never be accepted by the
// next connection, and no client could resume its session. This makes every TLS context this
// process creates from now on encrypt and accept tickets under one key, drawn at start-up (and
// never written anywhere), so a client that offers the ticket of its last connection resumes
// it. False when OpenSSL refused the hook; the broker then serves full handshakes only.
bool shareSessionTicketKey();

} // namespace kestro::devbroker
