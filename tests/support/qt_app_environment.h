// SPDX-License-Identifier: MIT
#pragma once
// Gives a test program one Qt application object (QCoreApplication or QApplication) for
// the whole run, in one of two ways:
//
//   made before the first test, destroyed after the last:
//     [[maybe_unused]] auto* const environment =
//         ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);
//   made by the first test that needs it, kept to the end of the process (for tests whose
//   windows or threads may outlive a test):
//     QApplication& app = testsupport::ProcessApp<QApplication>();

#include <gtest/gtest.h>

namespace testsupport {

template <typename App>
class QtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tansaku_test";
        static char* argv[] = {name, nullptr};
        app_ = new App(argc, argv);
    }
    void TearDown() override { delete app_; }

  private:
    App* app_ = nullptr;
};

template <typename App>
App& ProcessApp() {
    static int argc = 1;
    static char name[] = "tansaku_test";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process: tearing Qt down among the exit handlers is fragile.
    static auto* app = new App(argc, argv);
    return *app;
}

}  // namespace testsupport
