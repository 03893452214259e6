// SPDX-License-Identifier: MIT
#pragma once
// What a job needs of its process while it runs, made for the duration of one SendEmail
// call when the host has not made it, and undone when the call returns.
// One implementation per platform: job_application_qt.cpp (the Qt application object
// and the choice between the send dialog and the terminal form), job_application_win32.cpp
// (the Win32 windows need nothing made beforehand).

#include <memory>
#include <string>

namespace hikyaku {

class JobApplication {
  public:
    JobApplication();
    ~JobApplication();
    JobApplication(const JobApplication&) = delete;
    JobApplication& operator=(const JobApplication&) = delete;

    // Why a window that could have been shown is not (empty when nothing was lost).
    const std::u16string& note() const { return note_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::u16string note_;
};

}  // namespace hikyaku
