#pragma once

#include "base/FileChooser.h"

namespace kestro::test {

// Answers every file question with one path, installed for its lifetime.
class FixedChooser final : public FileChooser {
public:
    explicit FixedChooser(QString path) : m_path(std::move(path)) { setFileChooser(this); }
    ~FixedChooser() override { setFileChooser(nullptr); }
    FixedChooser(const FixedChooser&) = delete;
    FixedChooser& operator=(const FixedChooser&) = delete;
    std::optional<QString> saveFileName(const QString&, const QString&, const QString&) override
    {
        return m_path;
    }

private:
    QString m_path;
};

} // namespace kestro::test
