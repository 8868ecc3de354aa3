/* The least a client can do for the console's startProcess against a broker over TLS: connect
 * (TCP_NODELAY), handshake with certificate and host verification, logon, getDirectory, the
 * start statement, close. Plain OpenSSL, one context for every connection. The anchor for the
 * console's figure, driven step by step by bench_broker so that both take turns:
 *
 *   broker_client HOST PORT CA_FILE USER PASSWORD [STATEMENT]
 *
 * reads one command a line from standard input: "full" holds a conversation with a full
 * handshake (no session offered), "offer" one that offers the session of the previous
 * conversation. Each is timed here, from the connect to the close, and answered on standard
 * output as "TOTAL_MS HANDSHAKE_MS RESUMED" (RESUMED 1 when the server took the session), or
 * "failed" when the conversation did not succeed. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Sends one request line and reads its answer line; 0 when the answer says "ok":true. */
static int call(SSL* ssl, const char* line)
{
    if (SSL_write(ssl, line, (int)strlen(line)) <= 0)
        return -1;
    char answer[4096];
    size_t have = 0;
    while (have < sizeof answer - 1) {
        const int n = SSL_read(ssl, answer + have, (int)(sizeof answer - 1 - have));
        if (n <= 0)
            return -1;
        have += (size_t)n;
        if (memchr(answer, '\n', have))
            break;
    }
    answer[have] = '\0';
    return strstr(answer, "\"ok\":true") ? 0 : -1;
}

/* One startProcess conversation; the handshake's and the whole conversation's milliseconds.
 * Offers *session when it is set, and keeps the new session there. */
static int conversation(SSL_CTX* context, const char* host, int port, const char* logon,
                        const char* start, SSL_SESSION** session, double* handshake_ms,
                        double* total_ms, int* reused)
{
    const double begin = now_ms();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)port);
    if (fd < 0 || inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host);
    if (*session)
        SSL_set_session(ssl, *session);
    int result = -1;
    if (SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK) {
        *handshake_ms = now_ms() - begin;
        *reused = SSL_session_reused(ssl);
        char directory[64], statement[2048];
        snprintf(directory, sizeof directory, "{\"id\":2,\"op\":\"getDirectory\"}\n");
        snprintf(statement, sizeof statement,
                 "{\"id\":3,\"op\":\"runStatement\",\"statement\":\"%s\"}\n", start);
        if (call(ssl, logon) == 0 && call(ssl, directory) == 0 && call(ssl, statement) == 0)
            result = 0;
        /* TLS 1.3 sends its tickets after the handshake: they have come with the answers. */
        SSL_SESSION* next = SSL_get1_session(ssl);
        if (next) {
            if (*session)
                SSL_SESSION_free(*session);
            *session = next;
        }
        SSL_shutdown(ssl);
    } else {
        ERR_print_errors_fp(stderr);
    }
    SSL_free(ssl);
    close(fd);
    *total_ms = now_ms() - begin;
    return result;
}

int main(int argc, char** argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: broker_client HOST PORT CA_FILE USER PASSWORD [STATEMENT]\n");
        return 2;
    }
    const char* host = argv[1];
    const int port = atoi(argv[2]);
    /* The statement as it travels in JSON: each backslash doubled. */
    const char* start = argc > 6 ? argv[6]
                                 : "\\\\CRVWMS\\\\TransferObjects\\\\FWToVelk\\\\Receipts\\\\Create"
                                   "\\\\pfReceiptsCreate.start()";
    char logon[1024];
    snprintf(logon, sizeof logon,
             "{\"id\":1,\"op\":\"logon\",\"user\":\"%s\",\"password\":\"%s\",\"extra\":\"\"}\n",
             argv[4], argv[5]);

    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NULL);
    if (SSL_CTX_load_verify_locations(context, argv[3], NULL) != 1) {
        fprintf(stderr, "cannot read %s\n", argv[3]);
        return 2;
    }
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT);

    SSL_SESSION* session = NULL;
    char command[64];
    while (fgets(command, sizeof command, stdin)) {
        const int offer = strncmp(command, "offer", 5) == 0;
        if (!offer && strncmp(command, "full", 4) != 0) {
            fprintf(stderr, "unknown command %s", command);
            return 2;
        }
        SSL_SESSION* none = NULL;
        SSL_SESSION** kept = offer ? &session : &none;
        int reused = 0;
        double handshake = 0, total = 0;
        if (conversation(context, host, port, logon, start, kept, &handshake, &total, &reused) != 0) {
            printf("failed\n");
        } else {
            printf("%.4f %.4f %d\n", total, handshake, reused);
        }
        fflush(stdout);
        /* A full conversation's session is the one the next "offer" offers. */
        if (!offer && none) {
            if (session)
                SSL_SESSION_free(session);
            session = none;
        }
    }
    if (session)
        SSL_SESSION_free(session);
    SSL_CTX_free(context);
    return 0;
}
