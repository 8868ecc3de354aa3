#pragma once

#include <QString>

#include <stdexcept>

namespace kestro {

// A failure with the code and description the operator is shown.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description, qint32 code = 0)
        : std::runtime_error(description.toStdString()), m_description(description), m_code(code)
    {
    }
    const QString& description() const { return m_description; }
    qint32 code() const { return m_code; }

private:
    QString m_description;
    qint32 m_code;
};

} // namespace kestro
