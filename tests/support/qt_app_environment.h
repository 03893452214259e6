#pragma once
// Gives a test program one Qt application object (QCoreApplication or QApplication) for
// the whole run: made before the first test, destroyed after the last.
//
//   [[maybe_unused]] auto* const environment =
//       ::testing::AddGlobalTestEnvironment(new testsupport::QtAppEnvironment<QCoreApplication>);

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

}  // namespace testsupport
