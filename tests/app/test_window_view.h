// SPDX-License-Identifier: MIT
#pragma once
// The main window's test view: it keeps what the logic sets and records what it asks.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frm_system/system_window_view.h"

namespace testapp {

// The arguments of one selectMailField call, kept in the order the calls came.
struct Selection {
    tansaku::MailField field;
    int start;
    int length;
};

class TestWindowView final : public tansaku::SystemWindowView {
  public:
    explicit TestWindowView(tansaku::SystemWindowEvents& events) : events(events) {}

    // Only a reference: the window logic that receives the events must outlive this view.
    tansaku::SystemWindowEvents& events;
    std::u16string caption, drives, status;
    std::array<std::u16string, tansaku::panel::LabelCount> labels;
    std::array<std::u16string, 5> fields;
    std::vector<Selection> selections;
    int centred = 0, shown = 0, closed = 0;
    bool captionFails = false;  // setCaption throws, as a broken window would

    void setCaption(const std::u16string& text) override {
        if (captionFails) throw std::runtime_error("caption refused");
        caption = text;
    }
    void centreOnScreen() override { ++centred; }
    void setLabel(tansaku::panel::Label label, const std::u16string& text) override {
        labels[static_cast<std::size_t>(label)] = text;
    }
    std::u16string label(tansaku::panel::Label label) const override {
        return labels[static_cast<std::size_t>(label)];
    }
    void setDriveText(const std::u16string& text) override { drives = text; }
    std::u16string driveText() const override { return drives; }
    void setMailField(tansaku::MailField field, const std::u16string& text) override {
        fields[static_cast<std::size_t>(field)] = text;
    }
    std::u16string mailField(tansaku::MailField field) const override {
        return fields[static_cast<std::size_t>(field)];
    }
    void selectMailField(tansaku::MailField field, int start, int length) override {
        selections.push_back({field, start, length});
    }
    void setStatusText(const std::u16string& text) override { status = text; }
    std::u16string statusText() const override { return status; }
    void show() override { ++shown; }
    void close() override {
        ++closed;
        events.onUnload();
    }
    tansaku::NativeWindow dialogParent() override { return {}; }
};

}  // namespace testapp
