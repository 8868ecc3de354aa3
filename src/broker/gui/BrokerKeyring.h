#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace kestro::gui {

// Broker logons kept in the desktop keyring (the Secret Service, through QtKeychain), one for
// each operator, interface and broker address. Nothing of a logon is ever written to a file:
// QtKeychain's fallback to a settings file stays off. Every call answers later, on the
// user-interface thread.
namespace keyring {

struct Logon {
    QString userId;
    QString password;
};

enum class Outcome {
    Found,       // read: the logon is in the keyring
    NotFound,    // read: nothing kept for that entry; forget: nothing was there
    Done,        // store or forget done
    Unavailable, // no keyring answers (no Secret Service, access refused, a read failed)
    Failed,      // store or forget: the keyring answered with another failure
};

struct Answer {
    Outcome outcome = Outcome::Failed;
    Logon logon;     // read, when found
    QString problem; // what the keyring said, when it failed or is unavailable
};

// The keyring's service name and the entry name of a logon, as the keyring's own tools show them.
QString serviceName();
QString entryName(const QString& operatorId, const QString& interfaceName, const QString& address);

// `done` runs when the keyring answers, unless `context` is gone by then.
void read(const QString& entry, QObject* context, std::function<void(const Answer&)> done);
void store(const QString& entry, const Logon& logon, QObject* context,
           std::function<void(const Answer&)> done);
void forget(const QString& entry, QObject* context, std::function<void(const Answer&)> done);

} // namespace keyring

// The "Remember in the keyring" box of the connection parameters window: off by default, on
// when the keyring holds the logon for the operator, interface and broker address shown; while
// the keyring is asked, and when none answers, the box is disabled and says why. Done keeps
// the logon when the box is on and removes it when it is off. A logon the broker refuses is
// removed from the keyring (the box stays on, so a corrected logon is kept again).
class RememberInKeyring {
public:
    RememberInKeyring(QCheckBox* box, QLineEdit* userBox, QLineEdit* passwordBox);

    // Asks the keyring for the logon of this operator and interface at server:port. It fills the
    // user and password boxes when this session has no broker password yet and the operator has
    // typed none meanwhile.
    void load(const QString& server, const QString& port);
    // Done was pressed and the application state holds the accepted logon.
    void apply();

private:
    void setAsking();
    void answered(const keyring::Answer& answer, bool fillBoxes);

    QPointer<QCheckBox> box;
    QPointer<QLineEdit> userBox;
    QPointer<QLineEdit> passwordBox;
    bool available = false;
};

} // namespace kestro::gui
