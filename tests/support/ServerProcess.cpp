/*
 * Leaves a process that is not running alone, and waits again after a kill so that it is reaped.
 */
#include "support/ServerProcess.h"

#include <QProcess>

namespace kestro::test {

void stopServerProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace kestro::test
