#pragma once

#include <QtGlobal>

namespace kestro::test {

// A loopback TCP port that refuses every connection for as long as this lives: a socket bound
// to port 0 that never listens. Holding the port, not probing and releasing it, keeps another
// program from starting to listen there mid-test.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no socket could be bound.
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace kestro::test
