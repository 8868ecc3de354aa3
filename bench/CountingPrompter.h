#pragma once

#include "base/Prompter.h"

#include <cstdio>

namespace kestro::bench {

// Answers every message with Ok, writes it to stderr and counts it: a benchmark whose run was
// told of a failure reports it by its exit status.
class CountingPrompter final : public Prompter {
public:
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++count;
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool showConnectionParameters() override { return false; }
    int count = 0;
};

} // namespace kestro::bench
