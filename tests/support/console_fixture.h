#pragma once
// A console run's surroundings: its own home (so the single-instance guard
// never meets another test) and a work folder with an empty output folder.

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>

namespace quorvel::test {

class ConsoleFixture : public ::testing::Test {
protected:
    TempDir home;
    TempDir work;
    QString out = work.file(QStringLiteral("out"));
    void SetUp() override { QDir().mkpath(out); }
    RunResult Run(const QStringList& args) { return RunQuorvel(args, home.path()); }
};

}  // namespace quorvel::test
