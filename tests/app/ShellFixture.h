#pragma once

// Shared by the shell tests: a prepared user database in a temporary folder and a login through
// the real login window.

#include "access/PasswordHasher.h"
#include "access/UserDatabase.h"
#include "access/UserDbSchema.h"
#include "base/Settings.h"
#include "base/gui/Modal.h"
#include "support/gui/Controls.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace kestro::test {

// One operator, "op" with the password "secret1", related to the given interfaces at both
// locations. Installed as the user database for its lifetime.
class UserDbFixture {
public:
    explicit UserDbFixture(const QStringList& interfaces)
        : m_path(m_dir.filePath(QStringLiteral("CRVDB.db")))
    {
        access::createUserDatabase(m_path);
        const access::UserDatabase db(m_path);
        db.insertUser(QStringLiteral("op"), access::PasswordHasher::hashPassword(QStringLiteral("secret1")));
        for (const QString& location : {QStringLiteral("Sweden"), QStringLiteral("Denmark")}) {
            for (const QString& name : interfaces) {
                db.insertInterface(name, location);
                db.insertRelation(QStringLiteral("op"), name, location);
            }
        }
        m_previous = settings().userDatabase;
        settings().userDatabase = m_path;
    }
    ~UserDbFixture() { settings().userDatabase = m_previous; }
    UserDbFixture(const UserDbFixture&) = delete;
    UserDbFixture& operator=(const UserDbFixture&) = delete;

    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_previous;
};

// A hook that logs "op" in with the interface through the shown login window.
inline gui::ModalHook loginHook(const QString& interfaceName, bool* shown = nullptr)
{
    return [interfaceName, shown](QDialog& dialog) {
        if (shown)
            *shown = dialog.objectName() == QLatin1String("frmLogin");
        auto* uid = child<QLineEdit>(dialog, "txtUid");
        auto* pwd = child<QLineEdit>(dialog, "txtPwd");
        auto* list = child<QComboBox>(dialog, "cmbInterface");
        auto* done = child<QPushButton>(dialog, "cmdDone");
        QVERIFY(uid && pwd && list && done);
        uid->setText(QStringLiteral("op"));
        pwd->setText(QStringLiteral("secret1"));
        list->setCurrentIndex(list->findText(interfaceName));
        QVERIFY2(list->currentIndex() >= 0, qPrintable(interfaceName));
        done->click();
    };
}

inline void queueLogin(const QString& interfaceName, bool* shown = nullptr)
{
    gui::queueModalHook(loginHook(interfaceName, shown));
}

} // namespace kestro::test
