#pragma once

class QProcess;

namespace kestro::test {

// Ends a server started by a fixture: asks it to quit, and kills it if it has not gone within
// five seconds, so a hung server never outlives its test.
void stopServerProcess(QProcess& process);

} // namespace kestro::test
