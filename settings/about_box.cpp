// SPDX-License-Identifier: MIT
#include "settings/about_box.h"

#include <utility>

#include "base/window/window_services.h"
#include "settings/settings_file.h"
#include "tansaku_version.h"

namespace tansaku {

namespace {

// Turns the program's facts into the about box's texts and answers its button and link actions.
// ProgramAboutInfo gathers the build's constants and the caller's memory figure into one record;
// AboutBox keeps it and at load pushes it into the view, with version and memory formatted through
// the two decimal overloads. After that, each action closes the view or calls a function given at
// construction, if there is one.
std::u16string decimal(std::uint64_t value) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Widens before negating, because the lowest int has no positive counterpart in int; -5 gives "-"
// and then "5".
std::u16string decimal(int value) {
    if (value < 0)
        return u"-" + decimal(static_cast<std::uint64_t>(-static_cast<long long>(value)));
    return decimal(static_cast<std::uint64_t>(value));
}

}  // namespace

std::u16string PhysicalMemoryText(std::uint64_t totalPhysicalBytes) {
    const std::uint64_t kilobytes = totalPhysicalBytes / 1024;
    if (kilobytes == 0) return {};
    const std::u16string digits = decimal(kilobytes);
    std::u16string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 523712 only
        // at i = 3. Excluding i = 0 keeps such a figure from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

std::u16string VersionText(int major, int minor, int revision) {
    return u"Version " + decimal(major) + u"." + decimal(minor) + u"." + decimal(revision);
}

AboutInfo ProgramAboutInfo(std::uint64_t totalPhysicalBytes) {
    AboutInfo info;
    info.title = ApplicationTitle;
    info.major = version::Major;
    info.minor = version::Minor;
    info.revision = version::Revision;
    info.legalNotice = std::u16string(version::LegalNotice) + u"\n" + version::LicenseNotice;
    info.url = version::HomePage;
    info.totalPhysicalBytes = totalPhysicalBytes;
    return info;
}

// The view is held by reference and must outlive this object; either function may be empty, which
// turns its action into a no-op.
AboutBox::AboutBox(AboutBoxView& view, AboutInfo info,
                   std::function<void(const std::u16string&)> openUrl,
                   std::function<void()> startSysInfo)
    : view_(view),
      info_(std::move(info)),
      openUrl_(std::move(openUrl)),
      startSysInfo_(std::move(startSysInfo)) {}

void AboutBox::onLoad() {
    ui::WindowServices& services = ui::services();
    services.setBusyPointer(true);
    view_.setCaption(info_.title + u"のﾊﾞｰｼﾞｮﾝ情報");
    view_.setTitle(info_.title);
    view_.setVersion(VersionText(info_.major, info_.minor, info_.revision));
    view_.setLegalNotice(info_.legalNotice);
    view_.setUrl(info_.url);
    // The line names Windows on every platform: it is the box's fixed wording.
    view_.setMemoryLine(u"Windowsが使用できる物理ﾒﾓﾘ: " +
                        PhysicalMemoryText(info_.totalPhysicalBytes) + u" KB");
    services.setBusyPointer(false);
}

void AboutBox::onOk() { view_.close(); }

void AboutBox::onSysInfo() {
    if (startSysInfo_) startSysInfo_();
}

void AboutBox::onUrlClick() {
    if (openUrl_ && !info_.url.empty()) openUrl_(info_.url);
}

}  // namespace tansaku
