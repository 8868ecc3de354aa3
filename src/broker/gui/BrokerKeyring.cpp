/*
 * Keeps a broker logon in the desktop keyring and ties it to a check box and two text boxes. The
 * keyring functions each start an asynchronous QKeychain job for one entry and later hand an
 * Answer to a callback. RememberInKeyring looks the entry up in load, and in apply stores or
 * deletes it according to the check box. A refused logon reaches the installed listener, which
 * deletes the entry matching the application state.
 */
#include "broker/gui/BrokerKeyring.h"

#include "base/ApplicationState.h"
#include "base/Prompter.h"
#include "broker/LogonRefusal.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>
#include <qt6keychain/keychain.h>

namespace kestro::gui {

namespace keyring {

namespace {

const QString boxText = QStringLiteral("Remember in the keyring");

// Folds the QKeychain errors into the outcomes used here. The problem text is filled only for
// Unavailable and Failed. A successful read also comes out as Done, which read then turns into
// Found or NotFound.
Answer answerOf(const QKeychain::Job& job)
{
    Answer answer;
    switch (job.error()) {
    case QKeychain::NoError:
        answer.outcome = Outcome::Done;
        break;
    case QKeychain::EntryNotFound:
        answer.outcome = Outcome::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        answer.outcome = Outcome::Unavailable;
        break;
    default:
        // libsecret reports a missing Secret Service as a plain failure; it is no keyring.
        answer.outcome = job.errorString().contains(QLatin1String("org.freedesktop.secrets"))
                             ? Outcome::Unavailable
                             : Outcome::Failed;
        break;
    }
    if (answer.outcome == Outcome::Unavailable || answer.outcome == Outcome::Failed)
        answer.problem = job.errorString();
    return answer;
}

// Every job is deleted after it answers and never falls back to a file.
template <typename JobType> JobType* newJob(const QString& entry)
{
    auto* job = new JobType(serviceName());
    // The job deletes itself once finished, so its pointer must not be kept beyond the finished
    // handler.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entry);
    return job;
}

// Passes the finished job to interpret and the resulting Answer to done, which may be empty. The
// context limits how long the callback can fire: when a given context is destroyed, Qt drops the
// connection and done is not called. A null context is replaced by the application object, for
// work that must still report after its window has gone.
template <typename JobType>
void start(JobType* job, QObject* context, std::function<Answer(JobType&)> interpret,
           std::function<void(const Answer&)> done)
{
    QObject::connect(job, &QKeychain::Job::finished,
                     context ? context : QCoreApplication::instance(),
                     [job, interpret = std::move(interpret), done = std::move(done)] {
                         const Answer answer = interpret(*job);
                         if (done)
                             done(answer);
                     });
    // Started only after the connection is made, so the finished signal cannot be missed.
    job->start();
}

} // namespace

QString serviceName()
{
    return QStringLiteral("Kestro broker logon");
}

QString entryName(const QString& operatorId, const QString& interfaceName, const QString& address)
{
    // The parts are lowered so that capitals do not matter: "OP1", "ESCON" and "Host:7250" give
    // "operator=op1;interface=escon;broker=host:7250". Changing this format would put entries
    // already stored out of reach.
    return QStringLiteral("operator=%1;interface=%2;broker=%3")
        .arg(operatorId.toLower(), interfaceName.toLower(), address.toLower());
}

void read(const QString& entry, QObject* context, std::function<void(const Answer&)> done)
{
    start<QKeychain::ReadPasswordJob>(
        newJob<QKeychain::ReadPasswordJob>(entry), context,
        [](QKeychain::ReadPasswordJob& job) {
            Answer answer = answerOf(job);
            // A keyring that cannot even be read is no keyring to keep a logon in.
            if (answer.outcome == Outcome::Failed)
                answer.outcome = Outcome::Unavailable;
            if (answer.outcome != Outcome::Done)
                return answer;
            // Text that is not a JSON object gives an empty object here, so both values come out
            // empty and the entry ends as NotFound.
            const QJsonObject kept = QJsonDocument::fromJson(job.textData().toUtf8()).object();
            answer.logon = {kept.value(QLatin1String("user")).toString(),
                            kept.value(QLatin1String("password")).toString()};
            // An entry that is not what this program keeps counts as none.
            answer.outcome = answer.logon.userId.isEmpty() || answer.logon.password.isEmpty()
                                 ? Outcome::NotFound
                                 : Outcome::Found;
            return answer;
        },
        std::move(done));
}

void store(const QString& entry, const Logon& logon, QObject* context,
           std::function<void(const Answer&)> done)
{
    auto* job = newJob<QKeychain::WritePasswordJob>(entry);
    // The names "user" and "password" must stay the same as those that read looks up.
    job->setTextData(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("user"), logon.userId},
                                                    {QStringLiteral("password"), logon.password}})
                              .toJson(QJsonDocument::Compact)));
    start<QKeychain::WritePasswordJob>(
        job, context, [](QKeychain::WritePasswordJob& done) { return answerOf(done); },
        std::move(done));
}

void forget(const QString& entry, QObject* context, std::function<void(const Answer&)> done)
{
    start<QKeychain::DeletePasswordJob>(
        newJob<QKeychain::DeletePasswordJob>(entry), context,
        [](QKeychain::DeletePasswordJob& job) { return answerOf(job); }, std::move(done));
}

} // namespace keyring

namespace {

using keyring::Answer;
using keyring::Outcome;

// The entry of the logon the application state holds now.
QString currentEntry()
{
    const ApplicationState& state = appState();
    return keyring::entryName(state.userId, state.interfaceName, state.brokerAddress());
}

// The entries this session's operator chose to keep (in memory only): after a refusal the box
// stays on for them, so the corrected logon is kept again.
QSet<QString>& chosenThisSession()
{
    static QSet<QString> entries;
    return entries;
}

void tellFailure(const QString& what, const Answer& answer)
{
    showMessage(QStringLiteral("%1: %2").arg(what, answer.problem), QStringLiteral("Kestro"),
                MessageButtons::Ok, MessageIcon::Warning);
}

// Installed once, when the first connection parameters window opens; every broker logon of a
// session passes that window first.
void listenForRefusals()
{
    // The initialiser of a static runs once per process, so further windows do not install the
    // listener again.
    static const bool listening = [] {
        broker::setLogonRefusedListener([] {
            // The entry is worked out when the refusal arrives, not when the listener is
            // installed, so it follows the state of that moment. A missing entry or keyring is
            // passed over in silence.
            keyring::forget(currentEntry(), nullptr, [](const Answer& answer) {
                if (answer.outcome == Outcome::Failed)
                    tellFailure(QStringLiteral("The refused broker logon could not be removed from "
                                               "the keyring"),
                                answer);
            });
        });
        return true;
    }();
    (void)listening;
}

} // namespace

RememberInKeyring::RememberInKeyring(QCheckBox* box, QLineEdit* userBox, QLineEdit* passwordBox)
    : box(box), userBox(userBox), passwordBox(passwordBox)
{
    listenForRefusals();
    box->setText(keyring::boxText);
    box->setChecked(false);
}

void RememberInKeyring::setAsking()
{
    // While this is false apply does nothing, so an unanswered lookup can neither store nor delete
    // an entry.
    available = false;
    box->setEnabled(false);
    box->setText(keyring::boxText + QStringLiteral(" (asking the keyring...)"));
    box->setToolTip(QString());
}

void RememberInKeyring::load(const QString& server, const QString& port)
{
    const ApplicationState& state = appState();
    // Server and port are joined with a colon so that the name equals the one currentEntry builds
    // from the broker address; any other form would look up a different entry.
    const QString entry =
        keyring::entryName(state.userId, state.interfaceName, server + QLatin1Char(':') + port);
    // Both values are taken before the lookup starts, because the answer arrives later. A password
    // already in the state means the boxes are left alone.
    const bool fillBoxes = state.brokerPassword.isEmpty();
    const QString typedPassword = passwordBox->text();
    setAsking();
    // With the box as context, the callback no longer runs once the box is destroyed.
    keyring::read(entry, box, [this, entry, fillBoxes, typedPassword](const Answer& answer) {
        // Only what the operator has not changed meanwhile is filled in.
        answered(answer, fillBoxes && passwordBox && passwordBox->text() == typedPassword);
        // This must follow answered, which has just cleared the tick for NotFound.
        if (box && answer.outcome == Outcome::NotFound && chosenThisSession().contains(entry))
            box->setChecked(true);
    });
}

void RememberInKeyring::answered(const Answer& answer, bool fillBoxes)
{
    if (!box)
        return;
    // Failed leaves the box usable, with the problem in its tooltip; only Unavailable disables it.
    available = answer.outcome != Outcome::Unavailable;
    box->setEnabled(available);
    box->setChecked(answer.outcome == Outcome::Found);
    if (available) {
        box->setText(keyring::boxText);
        box->setToolTip(answer.outcome == Outcome::Failed ? answer.problem : QString());
    } else {
        box->setText(keyring::boxText + QStringLiteral(" (no keyring answers)"));
        box->setToolTip(answer.problem);
    }
    // Repeats the tooltip for screen readers, and clears the description when there is no problem.
    box->setAccessibleDescription(box->toolTip());
    if (answer.outcome == Outcome::Found && fillBoxes && userBox && passwordBox) {
        userBox->setText(answer.logon.userId);
        passwordBox->setText(answer.logon.password);
    }
}

// Works from the application state, not from the text boxes, so the state must already hold the
// operator's new values when this is called.
void RememberInKeyring::apply()
{
    if (!box || !available)
        return;
    const ApplicationState& state = appState();
    const QString entry = currentEntry();
    if (box->isChecked()) {
        chosenThisSession().insert(entry);
        // The null context lets a failure be told even after the window has closed.
        keyring::store(entry, {state.brokerUserId, state.brokerPassword}, nullptr,
                       [](const Answer& answer) {
                           if (answer.outcome != Outcome::Done)
                               tellFailure(QStringLiteral("The broker logon could not be kept in "
                                                          "the keyring"),
                                           answer);
                       });
        return;
    }
    // Dropping the choice also keeps load from ticking the box again for this entry.
    chosenThisSession().remove(entry);
    keyring::forget(entry, nullptr, [](const Answer& answer) {
        // NotFound is not reported, since an absent entry is just what an unticked box asks for.
        if (answer.outcome == Outcome::Failed || answer.outcome == Outcome::Unavailable)
            tellFailure(QStringLiteral("The broker logon could not be removed from the keyring"),
                        answer);
    });
}

} // namespace kestro::gui
